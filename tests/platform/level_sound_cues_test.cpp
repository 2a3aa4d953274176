// The level's sound cues frame by frame: the announcement's messages, the end states with
// and without CD audio, the end speech chosen, the ducking and its restore, and the game
// state unchanged by whether a mixer plays the speech.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/ui.h"
#include "tests/platform/music_fixtures.h"
#include "tests/support/audio_files.h"
#include "tests/support/temp_dir.h"

namespace {

// Copies the raw bytes of D41A0_0 into a vector, so a whole game state can be saved, put back with
// memcpy, or compared frame against frame.
std::vector<uint8_t> StateBytes() {
  std::vector<uint8_t> bytes(sizeof D41A0_0);
  std::memcpy(bytes.data(), static_cast<const void*>(&D41A0_0), sizeof D41A0_0);
  return bytes;
}

// Puts back the game state and the globals the cues read.
class ScopedCueGlobals {
 public:
  // Being the fixture's first member, this snapshot is taken before any other member or SetUp
  // changes the globals, and its destructor runs last, after every hook and sound record has been
  // put back.
  ScopedCueGlobals()
      : state_(StateBytes()),
        level_(CurrentLevelNumber),
        stage_(LevelPaletteStage),
        options_(GameOptions) {
    std::memcpy(flags_, GameModeFlags, sizeof flags_);
  }
  ~ScopedCueGlobals() {
    // Writes the whole saved game state back byte for byte, undoing SetUp's memset and everything
    // the tests set.
    std::memcpy(static_cast<void*>(&D41A0_0), state_.data(), state_.size());
    CurrentLevelNumber = level_;
    LevelPaletteStage = stage_;
    GameOptions = options_;
    std::memcpy(GameModeFlags, flags_, sizeof flags_);
  }

 private:
  std::vector<uint8_t> state_;
  int16_t level_;
  uint8_t stage_;
  GameOptionsRecord options_;
  // Four bytes, the count copied from and back to GameModeFlags, which covers the indices 0 and 2
  // the tests set.
  uint8_t flags_[4];
};

class LevelSoundCuesTest : public testing::Test {
 protected:
  // Every test starts from a zeroed game state with CD music on, palette stage 3 and level 5. The
  // volumes 90 and 60 are the settings the ducking restore must climb back to.
  void SetUp() override {
    std::memset(static_cast<void*>(&D41A0_0), 0, sizeof D41A0_0);
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    GameModeFlags[2] = 0x40;  // CD music
    LevelPaletteStage = 3;
    CurrentLevelNumber = 5;
    GameOptions.soundVolume = 90;
    GameOptions.musicVolume = 60;
    ConfigGlobals.autoShowObjectivesForForeignLanguages = false;
    std::snprintf(ConfigGlobals.speechFolder, sizeof ConfigGlobals.speechFolder, "%s",
                  dir_.str().c_str());
    // Empty TRACK01.WAV to TRACK27.WAV files in the speech folder let ProbeCdTracks find CD audio.
    // The end speech cases expect tracks up to 27.
    for (int t = 1; t <= 27; ++t) {
      char name[32];
      std::snprintf(name, sizeof name, "TRACK%02d.WAV", t);
      dir_.Write(name, std::string());
    }
    ASSERT_TRUE(ProbeCdTracks());
  }
  // The objective status of the current level index; with the state zeroed this is entry 0 unless
  // a test sets LevelIndex_0xc.
  ObjectiveStatus& Local() { return D41A0_0.struct_0x3659C[D41A0_0.LevelIndex_0xc]; }

  // Members are built in declaration order, so globals_ saves UnderHarness before harness_ sets
  // it. Each ScopedHook replaces a UiServices entry with a lambda that records the call in the
  // fields above.
  ScopedCueGlobals cueGlobals_;
  ScopedSoundGlobals globals_;
  TempDir dir_;
  TestSoundLayer sound_;
  bool announcements_ = true;
  uint8_t displayMode_ = 0;
  std::vector<std::pair<uint16_t, uint8_t>> messages_;
  int closes_ = 0;
  std::vector<uint8_t> displayStates_;
  ScopedHook<bool()> switch_{UiServices.announcementSwitchOn, [this] { return announcements_; }};
  ScopedHook<void(uint16_t, uint8_t)> message_{
      UiServices.setGamePanelMessage,
      [this](uint16_t m, uint8_t kind) { messages_.emplace_back(m, kind); }};
  ScopedHook<void()> close_{UiServices.closeGamePanel, [this] { ++closes_; }};
  ScopedHook<void(uint8_t)> display_{UiServices.setLevelEndDisplayState,
                                     [this](uint8_t s) { displayStates_.push_back(s); }};
  ScopedHook<uint8_t()> mode_{UiServices.objectiveDisplayMode, [this] { return displayMode_; }};
  ScopedHook<void()> palette_{UiServices.updateLevelPalette, [] {}};
  // The initializer sets UnderHarness as a side effect while the fixture is constructed; globals_
  // puts the saved value back.
  bool harness_ = (UnderHarness = true);  // no mixer: the plays are only recorded
};

// Each case first shows a kind-0 announcement so message 72 becomes the last one shown, then sets
// the countdown to 2. The first call only counts down to 1, and the second shows one message of
// kind 8, closes the panel once and leaves the countdown at 0. Kinds 4 and 6, and objective 9,
// leave the last message in place.
TEST_F(LevelSoundCuesTest, TheAnnouncementShowsTheMessageOfTheObjectiveKind) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint8_t objective;
    bool levelEnd;
    uint16_t message;  // after a first announcement of kind 0 (72)
  };
  const Case cases[] = {
      {"kind 0", 0, 2, false, 72},
      {"kind 1", 1, 2, false, 75},
      {"kind 2", 2, 2, false, 73},
      {"kind 3", 3, 2, false, 77},
      {"kind 5", 5, 2, false, 79},
      {"kind 7", 7, 2, false, 76},
      {"kind 8", 8, 2, false, 78},
      {"kind 9", 9, 2, false, 74},
      {"kind 0xFF", 0xFF, 2, false, 80},
      {"kind 4 keeps the last", 4, 2, false, 72},
      {"kind 6 keeps the last", 6, 2, false, 72},
      {"objectives met", 3, 2, true, 80},
      {"an objective past the 8 keeps the last", 3, 9, false, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Priming: objective 0 reads kind 0 from entry 0 of struct_0x3654C, and countdown 1 shows it
    // on this call.
    D41A0_0.struct_0x3654C[0].str_3654C_byte0 = 0;
    Local().substr_3659C.ObjectiveText_1 = 0;
    Local().substr_3659C.IsLevelEnd_0 = 0;
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 1;
    LevelSoundCues();
    // The objective number picks the entry of struct_0x3654C whose kind is read, so objective 2
    // reads entry 2.
    D41A0_0.struct_0x3654C[2].str_3654C_byte0 = c.kind;
    Local().substr_3659C.ObjectiveText_1 = c.objective;
    Local().substr_3659C.IsLevelEnd_0 = c.levelEnd;
    messages_.clear();
    closes_ = 0;
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 2;
    LevelSoundCues();
    EXPECT_TRUE(messages_.empty()) << "2 -> 1 shows nothing";
    LevelSoundCues();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], std::make_pair(c.message, uint8_t(8)));
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(D41A0_0.byte_counter_current_objective_box_0x36E04, 0);
  }
  // With the announcement switch off the countdown still runs from 1 to 0, but nothing is shown.
  announcements_ = false;
  messages_.clear();
  D41A0_0.byte_counter_current_objective_box_0x36E04 = 1;
  LevelSoundCues();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(D41A0_0.byte_counter_current_objective_box_0x36E04, 0);
}

// Each call advances byte_0x36E02 by one. At 7 sound 41 is requested and display state 8 is set,
// and at 8 display state 8 is set again. 255 wraps to 0 as a uint8_t.
TEST_F(LevelSoundCuesTest, EndStatesCountOnWithTheSoundAndSpeechAtSevenAndEight) {
  struct Case {
    uint8_t state;
    uint8_t next;
    std::vector<int> sounds;  // requested this frame
    std::vector<uint8_t> display;
  };
  const Case cases[] = {
      {1, 2, {}, {}},  {2, 3, {}, {}},  {6, 7, {}, {}},   {7, 8, {41}, {8}},
      {8, 9, {}, {8}}, {9, 10, {}, {}}, {255, 0, {}, {}},
  };
  D41A0_0.byte_0x36E0B = 1;  // won: no sound at 8
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    TestSoundLayer::ClearRequestedSounds();
    displayStates_.clear();
    D41A0_0.byte_0x36E02 = c.state;
    LevelSoundCues();
    EXPECT_EQ(D41A0_0.byte_0x36E02, c.next);
    EXPECT_EQ(TestSoundLayer::RequestedSounds(), c.sounds);
    EXPECT_EQ(displayStates_, c.display);
  }
}

// State 8 picks the speech segment. A won level plays track 26, or 27 with the player's speech
// byte set, with no start or duration. A lost level plays a timed segment from the track one above
// its set, so set 5 gives track 6 and set 10 gives track 11. Track 0 means no segment, yet the
// mixer is still ducked to 30.
TEST_F(LevelSoundCuesTest, TheEndSpeechIsChosenByTheOutcomeAndLevel) {
  struct Case {
    const char* name;
    bool won;
    uint8_t speechByte;
    int16_t level;
    uint8_t objective;
    bool levelEnd;
    int track, startMs, durationMs;
    bool lostSound;
  };
  const Case cases[] = {
      {"won", true, 0, 5, 0, true, 26, 0, 0, false},
      {"won with the player's speech byte", true, 1, 5, 0, true, 27, 0, 0, false},
      {"lost on objective 2: set 5 entry 3", false, 0, 5, 2, false, 6, 25000, 7000, true},
      {"lost with the objectives met: entry 9", false, 0, 5, 0, true, 6, 40000, 5000, false},
      {"level 32, objectives met: set 10 entry 9", false, 0, 32, 1, true, 11, 36000, 4000, true},
      {"level 32: set 0 entry 4", false, 0, 32, 0, false, 1, 30000, 5000, false},
      {"level 28 has no set", false, 0, 28, 1, false, 0, 0, 0, true},
      {"an entry past the 10", false, 0, 5, 9, false, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh speech state, so the tracks are probed again after the reset.
    ResetSpeechForTests();
    ASSERT_TRUE(ProbeCdTracks());
    TestSoundLayer::ClearRequestedSounds();
    D41A0_0.byte_0x36E0B = c.won;
    D41A0_0.array_0x2BDE[0].byte_0x3E4_2BE4_12226 = c.speechByte;
    CurrentLevelNumber = c.level;
    Local().substr_3659C.ObjectiveText_1 = c.objective;
    Local().substr_3659C.IsLevelEnd_0 = c.levelEnd;
    D41A0_0.byte_0x36E02 = 8;
    LevelSoundCues();
    const CdAudioState cd = CurrentCdAudioState();
    EXPECT_EQ(cd.currentTrack, c.track);
    EXPECT_EQ(cd.startMs, c.startMs);
    EXPECT_EQ(cd.durationMs, c.durationMs);
    // Sound 61 is requested only in the lost cases flagged lostSound.
    const std::vector<int> lost{61};
    EXPECT_EQ(TestSoundLayer::RequestedSounds(), c.lostSound ? lost : std::vector<int>{});
    EXPECT_TRUE(cd.speechPlaying) << "ducked for the speech";
    EXPECT_EQ(sound_.Volume(), 30);
  }
}

// After the end speech, the announcement countdown is set to 200 only when auto-show is on and the
// objective display mode is not 2.
TEST_F(LevelSoundCuesTest, TheAnnouncementReturnsAfterTheSpeechUnlessModeTwo) {
  for (auto [autoShow, mode, countdown] : {std::tuple{true, 0, 200}, {true, 2, 0}, {false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << autoShow << " " << mode);
    ConfigGlobals.autoShowObjectivesForForeignLanguages = autoShow;
    displayMode_ = uint8_t(mode);
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 0;
    D41A0_0.byte_0x36E02 = 8;
    LevelSoundCues();
    EXPECT_EQ(D41A0_0.byte_counter_current_objective_box_0x36E04, countdown);
  }
}

// From state 4, multiplayer (0x10 in flags[0]) or no CD music (flags[2] clear) jumps straight to
// state 0. Without CD music the countdown becomes 200 and the end sound is requested at once: 41
// when won, 61 when lost on an objective. At palette stage 2 nothing happens.
TEST_F(LevelSoundCuesTest, WithoutCdOrInMultiplayerTheEndIsImmediate) {
  struct Case {
    const char* name;
    uint8_t flags0, flags2;
    bool won;
    uint8_t objective;
    uint8_t stage;
    uint8_t state, countdown;
    std::vector<int> sounds;  // requested this frame
  };
  const Case cases[] = {
      {"multiplayer", 0x10, 0x40, true, 0, 3, 0, 0, {}},
      {"no CD, won", 0, 0, true, 0, 3, 0, 200, {41}},
      {"no CD, lost on an objective", 0, 0, false, 2, 3, 0, 200, {61}},
      {"no CD, lost without one", 0, 0, false, 0, 3, 0, 200, {}},
      {"palette stage 2: not yet", 0, 0, true, 0, 2, 4, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSoundLayer::ClearRequestedSounds();
    GameModeFlags[0] = c.flags0;
    GameModeFlags[2] = c.flags2;
    LevelPaletteStage = c.stage;
    D41A0_0.byte_0x36E0B = c.won;
    Local().substr_3659C.ObjectiveText_1 = c.objective;
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 0;
    D41A0_0.byte_0x36E02 = 4;
    LevelSoundCues();
    EXPECT_EQ(D41A0_0.byte_0x36E02, c.state);
    EXPECT_EQ(D41A0_0.byte_counter_current_objective_box_0x36E04, c.countdown);
    EXPECT_EQ(TestSoundLayer::RequestedSounds(), c.sounds);
  }
}

// DuckForSpeech lowers digital to 30 and music to 20. Under the harness the speech channel is
// silent, so one cue call ends the speech and starts the restore on SDL's timer thread, which is
// polled here.
TEST_F(LevelSoundCuesTest, DuckingRestoresOneStepPerTickUntilTheSettings) {
  DuckForSpeech();
  CdAudioState cd = CurrentCdAudioState();
  EXPECT_EQ(cd.duckedDigital, 30);
  EXPECT_EQ(cd.duckedMusic, 20);
  EXPECT_EQ(PlayingMusicVolume(), 20);
  EXPECT_TRUE(cd.speechPlaying);
  EXPECT_EQ(sound_.Volume(), 30);
  LevelSoundCues();  // the speech channel is silent: the restore starts
  EXPECT_FALSE(CurrentCdAudioState().speechPlaying);
  // The master volume follows the steps: it only rises, up to the setting.
  std::vector<int> seen{30};
  // Polls every 5 ms for up to 10 s and records each distinct master volume. The timer thread sets
  // the volume under the sound lock that Volume takes.
  ASSERT_TRUE(WaitFor(
      [&] {
        const int volume = sound_.Volume();
        if (volume != seen.back()) {
          seen.push_back(volume);
        }
        const CdAudioState s = CurrentCdAudioState();
        return s.duckedDigital == 90 && s.duckedMusic == 60 && volume == 90;
      },
      10))
      << testing::PrintToString(seen) << " digital " << CurrentCdAudioState().duckedDigital
      << " music " << CurrentCdAudioState().duckedMusic << " held "
      << CurrentCdAudioState().restoreTimerHeld;
  // A sorted list shows the volume never dropped, and more than two values show at least one step
  // between 30 and 90.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << testing::PrintToString(seen);
  EXPECT_GT(seen.size(), 2u) << "in steps, not at once";
  EXPECT_EQ(PlayingMusicVolume(), 60);
  EXPECT_TRUE(CurrentCdAudioState().restoreTimerHeld) << "ended; released by the main thread";
  // Ducking again after a finished restore brings the master volume back to 30.
  DuckForSpeech();
  EXPECT_EQ(sound_.Volume(), 30);
}

// One scripted level end, frame by frame: a real mixer playing the speech and the harness
// (no mixer) leave the same game state in every frame.
TEST_F(LevelSoundCuesTest, TheGameStateIsTheSameWithAndWithoutAMixer) {
  // A real TRACK05.WAV replaces the empty file so the mixer has audio to play; with level 4 the
  // chosen track is 5.
  WriteTrackWav(dir_.path() / "TRACK05.WAV", 20);
  ConfigGlobals.autoShowObjectivesForForeignLanguages = true;
  CurrentLevelNumber = 4;
  // One run zeroes the state and resets the speech, then sets objective 1 with kind 3 at entry 1
  // and starts the level end at frame 5. It records the state bytes after every frame.
  auto run = [&](bool mixer) {
    std::memset(static_cast<void*>(&D41A0_0), 0, sizeof D41A0_0);
    ResetSpeechForTests();
    UnderHarness = !mixer;
    // The mixer, on SDL's dummy driver, is closed when the lambda returns, before the next run
    // opens or skips its own.
    std::unique_ptr<ScopedMixer> device = mixer ? std::make_unique<ScopedMixer>() : nullptr;
    EXPECT_TRUE(ProbeCdTracks());
    Local().substr_3659C.ObjectiveText_1 = 1;
    D41A0_0.struct_0x3654C[1].str_3654C_byte0 = 3;
    std::vector<std::vector<uint8_t>> frames;
    bool speechPlayed = false;
    for (int frame = 0; frame < 230; ++frame) {
      if (frame == 5) {
        D41A0_0.byte_0x36E02 = 1;
      }
      LevelSoundCues();
      frames.push_back(StateBytes());
      // Seen while the frames run: on a slow machine (ThreadSanitizer) the segment may have
      // played out by the last frame.
      speechPlayed = speechPlayed || CdChannelPlaying();
    }
    EXPECT_EQ(CurrentCdAudioState().currentTrack, 5);
    if (mixer) {
      EXPECT_TRUE(speechPlayed) << "the speech plays";
    }
    return frames;
  };
  // The mixer run goes first, and the two runs are then compared frame by frame. The first
  // differing frame stops the test and names its index.
  const auto withMixer = run(true);
  const auto without = run(false);
  ASSERT_EQ(withMixer.size(), without.size());
  for (size_t i = 0; i < withMixer.size(); ++i) {
    ASSERT_TRUE(withMixer[i] == without[i]) << "frame " << i;
  }
}

}  // namespace
