// The level music: MUSIC.DAT banks by driver column, tracks converted and played through
// FluidSynth, the music state (volumes, fades, stop), the OGG file choice and the danger
// layer's fade heard in a capture.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <SDL_mixer.h>

#include "engine/platform/xmi_to_midi.h"
#include "engine/shell/core/game_options.h"
#include "tests/platform/music_fixtures.h"
#include "tests/support/audio_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/music_dat_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xmi_builder.h"

namespace {

TEST_F(MusicTest, LoadsTheBankOfTheDriversColumn) {
  // Each case sets the driver letter and the bank, then loads. LoadMusicBank returns true on
  // failure, so its result is compared directly with `fails`.
  UnderHarness = true;  // the bank only: no track is converted or loaded
  struct Case {
    const char* name;
    char letter;
    uint8_t bank;
    bool fails;
    int tracks;
    const char* firstName;
  };
  // Bank 0 holds only columns 0 to 2, so 'w' with bank 0 finds no column. Only banks 0 and 1 are
  // written, so bank 2 is past the count.
  const Case cases[] = {
      {"'f' takes column 2", 'f', 0, false, 2, "fm-1"},
      {"'F' too", 'F', 0, false, 2, "fm-1"},
      {"'r' takes column 1", 'r', 0, false, 3, "mt-1"},
      {"'w' takes column 3", 'w', 1, false, 1, "awe-b1"},
      {"any other letter takes column 0", 'g', 1, false, 1, "gm-b1"},
      {"bank beyond the count", 'g', 2, true, 0, ""},
      {"absent column", 'w', 0, true, 0, ""},
  };
  MusicDatWriter writer;
  // Bank 1's columns are written in the order 0, 3, 1, 2. Its cases still find the track names of
  // the column they asked for, so a column is found by its index and not by the order it was
  // written in.
  writer.Column(0, 0, Column({"gm-1", "gm-2"}))
      .Column(0, 1, Column({"mt-1", "mt-2", "mt-3"}))
      .Column(0, 2, Column({"fm-1", "fm-2"}))
      .Column(1, 0, Column({"gm-b1"}))
      .Column(1, 3, Column({"awe-b1"}))
      .Column(1, 1, Column({"mt-b1"}))
      .Column(1, 2, Column({"fm-b1"}));
  WriteMusicDat(writer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMusicForTests();
    MusicDriverLetter = c.letter;
    // The sequence's track count is zeroed before each load, so the check below counts only the
    // tracks this load handed over.
    sound_.sequence().track = 0;
    EXPECT_EQ(LoadMusicBank(c.bank), c.fails);
    const MusicBank& bank = CurrentMusicBank();
    EXPECT_EQ(bank.trackCount, c.tracks);
    // A failed load is checked only for its count of zero tracks.
    if (!c.fails) {
      EXPECT_STREQ(bank.tracks[0].name, c.firstName);
      // Tag and header are expected to be the same for every column that loads, so they do not
      // depend on which column the letter chose.
      EXPECT_EQ(std::memcmp(bank.tag, "XMIDI bank tag", 14), 0);
      EXPECT_EQ(bank.header[0], 0xA0 + 18);
      EXPECT_EQ(sound_.sequence().track, c.tracks) << "every track given to the sequence";
    }
  }
}

TEST_F(MusicTest, BankTablesAndBlocksAreReadWithinTheirBounds) {
  // The bank is read from the table in the file. A table holds at most six entries. Entries past
  // the real tracks stay empty, and so does a track whose offset points outside the data. Only an
  // overlong table warns.
  UnderHarness = true;
  struct Case {
    const char* name;
    MusicDatColumn column;
    int tracks;
    std::vector<bool> inside;
    bool warns;
  };
  auto seven = Column({"1", "2", "3", "4", "5", "6", "7"});
  auto packed = Column({"a", "b"});
  packed.packData = packed.packTable = true;
  auto padded = Column({"a", "b"});
  // The padding makes the table the 300 bytes the case name gives, with only two real entries in
  // it.
  padded.tablePadding = 300 - 96;
  auto outside = Column({"a", "b"});
  // Track 1's offset of 100000 lies far beyond the data of two short tracks.
  outside.trackOffsetOverride = {{1, 100000}};
  const Case cases[] = {
      {"RNC-packed data and table", packed, 2, {true, true}, false},
      {"7 entries: the first 6", seven, 6, {true, true, true, true, true, true}, true},
      {"a 300-byte table: 6 tracks, those past the entries empty",
       padded,
       6,
       {true, true, false, false, false, false},
       true},
      {"a track outside the data stays empty", outside, 2, {true, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMusicForTests();
    WriteMusicDat(MusicDatWriter().Column(0, 0, c.column));
    ScopedLogCapture log;
    EXPECT_FALSE(LoadMusicBank(0));
    const MusicBank& bank = CurrentMusicBank();
    ASSERT_EQ(bank.trackCount, c.tracks);
    for (int i = 0; i < c.tracks; ++i) {
      EXPECT_EQ(bank.tracks[i].inside, bool(c.inside[size_t(i)])) << i;
      // The second test keeps the index within the tracks the column wrote, so padded entries with
      // no source track are skipped.
      if (c.inside[size_t(i)] && size_t(i) < c.column.tracks.size()) {
        const auto& xmi = c.column.tracks[size_t(i)].xmi;
        ASSERT_EQ(bank.tracks[i].length, xmi.size());
        // For the packed case this compares the bank's data with the unpacked source XMI. So
        // `bank.data` holds the data after unpacking, and `offset` indexes into that.
        EXPECT_EQ(std::memcmp(bank.data.data() + bank.tracks[i].offset, xmi.data(), xmi.size()), 0);
      }
    }
    // The warning comes exactly when the table overflows six entries: the seven-entry case and the
    // padded case.
    EXPECT_EQ(!log.sink().LinesAtOrAbove(spdlog::level::warn).empty(), c.warns);
  }
}

TEST_F(MusicTest, AMissingFileOrDeviceLoadsNothing) {
  UnderHarness = true;
  // A true result means failure, both here and for the cut file below.
  EXPECT_TRUE(LoadMusicBank(0)) << "no MUSIC.DAT";
  WriteMusicDat(MusicDatWriter().Column(0, 0, Column({"a"})));
  // A file cut inside its directory.
  {
    auto bytes = MusicDatWriter().Column(0, 0, Column({"a"})).Build();
    // Dropping the last 10 bytes overwrites the good file that was written just before.
    bytes.resize(bytes.size() - 10);
    std::ofstream(dir_.path() / "SOUND" / "MUSIC.DAT", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  EXPECT_TRUE(LoadMusicBank(0)) << "a cut file";
  // The whole file is written again so the loads that follow read valid data.
  WriteMusicDat(MusicDatWriter().Column(0, 0, Column({"a"})));
  sound_.SetMusicDevice(false);
  // With the music device off, the load still reports success but reads no track.
  EXPECT_FALSE(LoadMusicBank(0));
  EXPECT_EQ(CurrentMusicBank().trackCount, 0);
  sound_.SetMusicDevice(true);
  EXPECT_FALSE(LoadMusicBank(0));
  EXPECT_EQ(CurrentMusicBank().trackCount, 1);
}

TEST_F(MusicTest, WithoutAnOpenAudioDeviceATrackLoadsNothingAndLogsNoError) {
  // As on a machine with no sound: the start-up could not open the device.
  ASSERT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
  // The harness flag is cleared so the real track load runs. It is set again before the checks, so
  // the log and table are read the way the other tests read them.
  UnderHarness = false;
  WriteMusicDat(MusicDatWriter().Column(0, 0, Column({"a"})));
  ASSERT_FALSE(LoadMusicBank(0));
  LoadMusicTrack(0);
  UnderHarness = true;
  EXPECT_EQ(MusicTableEntry(0), nullptr);
  EXPECT_EQ(log_.sink().LinesAtOrAbove(spdlog::level::err), std::vector<std::string>{});
}

// The music state over a bank of two tracks that play OGG tones.
class MusicStateTest : public MusicTest {
 protected:
  // The two-track bank loads against OGG tones for day, night and the day's danger layer, so
  // StartMusic plays OGG through SDL_mixer. If the load fails, gtest skips the test body.
  void SetUp() override {
    MusicTest::SetUp();
    WriteMusicDat(MusicDatWriter().Column(0, 0, Column({"a", "b"})));
    WriteOggTone(dir_.path() / "ogg" / "000-day.ogg", 440, 0.5);
    WriteOggTone(dir_.path() / "ogg" / "001-night.ogg", 660, 0.5);
    WriteOggTone(dir_.path() / "ogg" / "000-day-danger.ogg", 880, 0.5);
    ConfigGlobals.oggMusic = true;
    SetOggFolder(dir_.path() / "ogg");
    ASSERT_FALSE(LoadMusicBank(0));
  }
  // As a member, the mixer opens when the fixture is built, before SetUp writes and loads the
  // bank. It closes only after TearDown.
  ScopedMixer mixer_;
};

TEST_F(MusicStateTest, StartKeepsTheCurrentTrackAndPutsTheRememberedVolumeBack) {
  StartMusic(1, 127);
  MusicStateView state = CurrentMusicState();
  EXPECT_EQ(state.currentTrack, 1u);
  EXPECT_EQ(state.currentVolume, 100) << "the first play sets 100";
  EXPECT_EQ(state.rememberedVolume, 100);
  EXPECT_TRUE(state.fadeEnabled);
  // The danger layer is present because a danger file was written for the day track.
  EXPECT_TRUE(state.dangerPresent);
  EXPECT_EQ(Mix_VolumeMusic(-1), 100);
  EXPECT_EQ(AIL_sequence_status(&sound_.sequence()), uint32_t(kAilPlaying));
  EXPECT_EQ(Mix_PlayingMusic(), 1);

  // A new init would load the track again into a new music object.
  Mix_Music* const playing = CurrentMusicObject();
  // Asking again for the track that is already playing, at another volume, neither reloads it nor
  // changes its music object.
  StartMusic(1, 30);
  EXPECT_EQ(CurrentMusicObject(), playing) << "the current track is left alone";
  StartMusic(2, 50);
  state = CurrentMusicState();
  EXPECT_EQ(state.currentTrack, 2u);
  EXPECT_EQ(state.currentVolume, 100) << "kept: the remembered volume wins over StartMusic's";
  EXPECT_EQ(sound_.sequence().track, 2) << "the first track ended, the second given";
  EXPECT_EQ(AIL_sequence_status(&sound_.sequence()), uint32_t(kAilPlaying));
  // The bank has two tracks, so track 3 is ignored and track 2 keeps playing.
  StartMusic(3, 127);
  EXPECT_EQ(CurrentMusicState().currentTrack, 2u) << "track beyond the bank";

  StopMusic();
  EXPECT_EQ(CurrentMusicState().currentTrack, 0u);
  EXPECT_EQ(AIL_sequence_status(&sound_.sequence()), uint32_t(kAilDone));
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  StartMusic(1, 127);
  EXPECT_EQ(CurrentMusicState().currentTrack, 1u);
  // Forgetting the track drops the pointer to the music object right after a start.
  ForgetCurrentMusicTrack();
  EXPECT_EQ(CurrentMusicObject(), nullptr);
}

TEST_F(MusicStateTest, FadesRunOnceToTheirEndAndResetWhenMusicGoesOff) {
  // FadeMusic(2) fades up with step +1 until the level reaches 127. FadeMusic(1) fades down with
  // step -1 to 0. A timer drives the steps, so WaitFor polls the state until `fading` clears.
  StartMusic(1, 127);
  FadeMusic(2);
  FadeMusic(2);  // the same target again: no second fade
  MusicStateView state = CurrentMusicState();
  EXPECT_TRUE(state.fading);
  EXPECT_EQ(state.fadeStep, 1);
  EXPECT_EQ(state.fadeTarget, 2);
  ASSERT_TRUE(WaitFor([] { return !CurrentMusicState().fading; }, 10));
  EXPECT_EQ(CurrentMusicState().fadeLevel, 127) << "the tick stops at 127";
  EXPECT_EQ(Mix_Volume(DangerChannel(), -1), 100) << "127 x the remembered 100 / 127";

  FadeMusic(1);
  EXPECT_EQ(CurrentMusicState().fadeStep, -1);
  ASSERT_TRUE(WaitFor([] { return !CurrentMusicState().fading; }, 10));
  EXPECT_EQ(CurrentMusicState().fadeLevel, 0);

  FadeMusic(2);
  // Waiting until the level passes 10 makes sure the music goes off while a fade up is still
  // running.
  ASSERT_TRUE(WaitFor([] { return CurrentMusicState().fadeLevel > 10; }, 10));
  sound_.SetMusicOn(false);  // music switched off mid-fade
  ASSERT_TRUE(WaitFor([] { return !CurrentMusicState().fading; }, 10));
  // Switching music off turns the fade into a fade down that runs to 0. This is the same state
  // FadeMusic(1) leaves.
  state = CurrentMusicState();
  EXPECT_EQ(state.fadeLevel, 0);
  EXPECT_EQ(state.fadeTarget, 1);
  EXPECT_EQ(state.fadeStep, -1);
  sound_.SetMusicOn(true);
  StopMusic();
  EXPECT_FALSE(CurrentMusicState().fadeTimerHeld) << "a stop releases the ended timer";
}

TEST_F(MusicStateTest, TheDangerLayerIsFreedWhenTheLevelLoopEnds) {
  // Freeing the danger chunk also stops its channel, and a second free finds nothing to free.
  StartMusic(1, 127);
  EXPECT_TRUE(CurrentMusicState().dangerPresent);
  EXPECT_EQ(Mix_Playing(DangerChannel()), 1);
  FreeDangerMusicChunk();
  EXPECT_FALSE(CurrentMusicState().dangerPresent);
  EXPECT_EQ(Mix_Playing(DangerChannel()), 0);
  FreeDangerMusicChunk();  // twice is harmless
}

// The level's music can be chosen with the music device and music on and a sequence to play
// it; a level run ends with its sound torn down: the music stopped and the options' volumes
// set again (the music's only when it differs, and a stored volume past 127 left alone).
TEST_F(MusicStateTest, TheLevelsMusicIsChosenWhenItCanPlayAndEndsWithTheLevel) {
  // Each of the three conditions is switched off alone and then restored: music on, the music
  // device, and a sequence.
  EXPECT_TRUE(LevelMusicAvailable());
  sound_.SetMusicOn(false);
  EXPECT_FALSE(LevelMusicAvailable());
  sound_.SetMusicOn(true);
  sound_.SetMusicDevice(false);
  EXPECT_FALSE(LevelMusicAvailable());
  sound_.SetMusicDevice(true);
  MusicSequence = nullptr;
  EXPECT_FALSE(LevelMusicAvailable());
  MusicSequence = &sound_.sequence();

  // The loop writes the game options, so they are copied here and put back after it.
  const GameOptionsRecord savedOptions = GameOptions;
  struct Case {
    const char* name;
    uint16_t sound, music;
    int16_t digitalAfter;
    int musicAfter;
  };
  const Case cases[] = {
      {"both set", 90, 60, 90, 60},
      {"volumes past 127 stay out of the sound layer", 40000, 300, 127, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets both volumes first, so the values after EndLevelSound show whether it changed
    // them.
    SetDigitalVolume(127);
    SetMusicVolume(100);
    StartMusic(1, 127);
    ASSERT_EQ(Mix_PlayingMusic(), 1);
    GameOptions.soundVolume = c.sound;
    GameOptions.musicVolume = c.music;
    EndLevelSound();
    EXPECT_EQ(CurrentMusicState().currentTrack, 0u);
    EXPECT_EQ(AIL_sequence_status(&sound_.sequence()), uint32_t(kAilDone));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(sound_.Volume(), c.digitalAfter);
    EXPECT_EQ(CurrentMusicState().rememberedVolume, c.musicAfter);
  }
  GameOptions = savedOptions;
}

TEST_F(MusicStateTest, UnderTheHarnessNoMixerCallIsMade) {
  // The music volume is set straight through SDL_mixer. Still reading 77 after StartMusic and
  // FadeMusic shows that neither called the mixer, while the music state still follows the track.
  UnderHarness = true;
  Mix_VolumeMusic(77);
  StartMusic(2, 40);
  FadeMusic(2);
  EXPECT_EQ(CurrentMusicState().currentTrack, 2u);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(Mix_VolumeMusic(-1), 77);
  StopMusic();
  EXPECT_EQ(CurrentMusicState().currentTrack, 0u);
}

// The folders are day, night and cave for indexes 0, 1 and 2. A draw of 0 gives musicN.ogg, and a
// draw of k from 1 to the count gives the kth file. The wrap cases agree with the draw being taken
// modulo the capped count plus one: 4 mod 4 and 301 mod 301 are both 0. musicN.ogg is returned
// without that file existing.
TEST(MusicOggChoiceTest, PicksTheTrackFileByTheSettings) {
  ScopedSoundGlobals globals;
  TempDir dir;
  // `touch` writes into the outer folder, which the danger lookup after the loop uses.
  auto touch = [&](const std::string& relative) { dir.Write(relative, std::string("x")); };
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    bool alternative;
    int index;
    int draw;
    std::string expected;  // relative to the folder; "" none
  };
  const std::vector<std::string> night = {"alternative/night/a.ogg", "alternative/night/b.ogg",
                                          "alternative/night/c.ogg"};
  std::vector<std::string> many;
  // This makes 301 files, f000 to f300, one more than the 300 that take part in the draw.
  for (int i = 0; i < 301; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "alternative/cave/f%03d.ogg", i);
    many.push_back(name);
  }
  const Case cases[] = {
      {"draw 0 takes music1.ogg", night, {}, true, 1, 0, "music1.ogg"},
      {"draw 1 takes the first file", night, {}, true, 1, 1, "alternative/night/a.ogg"},
      {"draw 3 takes the third", night, {}, true, 1, 3, "alternative/night/c.ogg"},
      {"draw 4 wraps to music1.ogg", night, {}, true, 1, 4, "music1.ogg"},
      {"day levels (index 0) draw from day", night, {}, true, 0, 2, "music0.ogg"},
      {"an empty folder", {}, {"alternative/night"}, true, 1, 1, "music1.ogg"},
      {"only regular files count",
       {"alternative/night/z.ogg"},
       {"alternative/night/sub", "alternative/night/.."},
       true,
       1,
       1,
       "alternative/night/z.ogg"},
      {"301 files: the first 300 draw", many, {}, true, 2, 300, "alternative/cave/f299.ogg"},
      {"301 files: draw 301 wraps", many, {}, true, 2, 301, "music2.ogg"},
      {"the danger file is not the main track",
       {"000-day.ogg", "000-day-danger.ogg"},
       {},
       false,
       0,
       0,
       "000-day.ogg"},
      {"letter case is ignored", {"000DAY.OGG"}, {}, false, 0, 0, "000DAY.OGG"},
      {"no match", {"010-x.ogg", "000-day.wav"}, {}, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh folder, so files from one case never count in another.
    TempDir folder;
    for (const auto& f : c.files) {
      folder.Write(f, std::string("x"));
    }
    for (const auto& d : c.folders) {
      folder.MakeDir(d);
    }
    // snprintf copies the path into the fixed-size config buffer and always ends it with a
    // terminating zero.
    std::snprintf(ConfigGlobals.oggFolder, sizeof ConfigGlobals.oggFolder, "%s",
                  folder.str().c_str());
    ConfigGlobals.oggMusicAlternative = c.alternative;
    SetMusicDraw([&] { return c.draw; });
    // The chooser returns a full path, the folder plus "/" plus the relative name. An empty
    // expected value stands for no track.
    const std::string expected = c.expected.empty() ? "" : folder.str() + "/" + c.expected;
    EXPECT_EQ(ChooseOggTrack(c.index), expected);
  }
  // Only the danger file is in the outer folder, and FindDangerTrack(0) must find it by the 000
  // prefix.
  touch("000-a-danger.ogg");
  std::snprintf(ConfigGlobals.oggFolder, sizeof ConfigGlobals.oggFolder, "%s", dir.str().c_str());
  EXPECT_EQ(FindDangerTrack(0), dir.str() + "/000-a-danger.ogg");
  ConfigGlobals.oggFolder[0] = 0;
  ConfigGlobals.oggMusicAlternative = true;
  EXPECT_EQ(ChooseOggTrack(1), "") << "an empty oggFolder finds nothing, never the root";
  EXPECT_EQ(FindDangerTrack(0), "");
}

class MusicCaptureTest : public MusicTest {};

// The main track is silent and the danger tone is 4 s long, so everything heard comes from the
// danger layer as its volume follows the fade.
TEST_F(MusicCaptureTest, TheDangerLayerRampsUpOverTheFade) {
  const auto file = dir_.path() / "danger.raw";
  WriteMusicDat(MusicDatWriter().Column(0, 0, Column({"a"})));
  WriteOggTone(dir_.path() / "ogg" / "000-quiet.ogg", 0, 1.0);  // silence
  WriteOggTone(dir_.path() / "ogg" / "000-loud-danger.ogg", 500, 4.0);
  ConfigGlobals.oggMusic = true;
  SetOggFolder(dir_.path() / "ogg");
  ScopedMixer mixer(file, true);
  ASSERT_FALSE(LoadMusicBank(0));
  StartMusic(1, 127);
  SetMusicVolume(127);
  // The 300 ms sleep lets playback start before the capture rate is measured.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The rate relates captured audio time to wall time, because the fade steps come from a
  // wall-clock timer.
  const CaptureRate rate(file);
  FadeMusic(2);
  ASSERT_TRUE(WaitFor([] { return !CurrentMusicState().fading; }, 10));
  const double audioPerSecond = rate.AudioPerWallSecond();
  // The 500 ms sleep captures some audio at full level after the fade has ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  StopMusic();
  mixer.Close();
  const auto capture = AudioCapture::FromFile(file, CaptureFormat::S16Stereo);
  const auto heard = capture.NonSilentSpan(0.01f);
  ASSERT_TRUE(heard.has_value());
  // From the first sound to full level: 127 steps at 90 Hz.
  const auto full = SoundingSpans(capture, 0.6f, 0.1);
  ASSERT_FALSE(full.empty());
  // Full level (0.6 of a 0.7 tone) is step 110 of 127 at 90 steps a second.
  EXPECT_NEAR(capture.Seconds(full.front().first - heard->first), 108.0 / 90 * audioPerSecond, 0.3);
  // The pitch check confirms that the loud span is the 500 Hz danger tone, within 10 Hz.
  EXPECT_NEAR(capture.ZeroCrossingPitch({full.front().first, full.front().end}), 500, 10);
}

}  // namespace
