// The sound start-up on synthetic installations: which quality loads, which parts of sound
// end up on, what is printed, and which tick source runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "engine/platform/game_ticks.h"
#include "tests/platform/music_fixtures.h"
#include "tests/platform/sound_fixture.h"
#include "tests/support/audio_files.h"

namespace {

// Each case holds one start-up scenario. setUp alters a fresh tree, and startQuality is
// SoundQualityCode before InitSound. The other fields are expected results: samples is the
// GameSamples count, text is the exact console output, and tickTimer says whether the timer, not
// the tick thread, drives the ticks.
struct StartCase {
  const char* name;
  std::function<void(SoundTree&)> setUp;
  uint16_t startQuality = 822;
  uint16_t quality;
  int32_t rate;
  bool digital;
  bool music;
  size_t samples;
  const char* text;
  bool tickTimer;
};

// Each listed column gets one 3-sample bank as its bank 0. An empty list writes a SOUND.DAT in
// which no column loads.
SoundDatWriter Columns(std::initializer_list<int> columns) {
  SoundDatWriter writer;
  for (int c : columns) {
    writer.Bank(c, ShortBank(3));
  }
  return writer;
}

void WriteDat(SoundTree& tree, std::initializer_list<int> columns) {
  Columns(columns).Write(tree.SoundDat());
}

TEST(SoundStartUpTest, StepsDownToTheFirstColumnThatLoadsAndSwitchesFailedPartsOff) {
  namespace fs = std::filesystem;
  // The qualities map to columns and rates as follows: 1644 to column 0 at 44,100 Hz, 1622 to
  // column 1 and 822 to column 3 at 22,050 Hz, and 1611 to column 2 at 11,025 Hz. The start-up
  // walks down from startQuality. For example, 1644 with only column 3 lands on 822. When no
  // column loads, the quality ends at 0 and the rate reads 22,050.
  const std::vector<StartCase> cases = {
      {"column 3 only", [](SoundTree& t) { WriteDat(t, {3}); }, 822, 822, 22050, true, true, 10, "",
       true},
      {"column 2 only", [](SoundTree& t) { WriteDat(t, {2}); }, 822, 1611, 11025, true, true, 10,
       "", true},
      {"no column", [](SoundTree& t) { WriteDat(t, {}); }, 822, 0, 22050, false, true, 0,
       "\nCould not load any digital samples\n", true},
      {"1644 walks 1622",
       [](SoundTree& t) {
         WriteDat(t, {1, 3});
       },
       1644, 1622, 22050, true, true, 10, "", true},
      {"1644 walks 1622, 822", [](SoundTree& t) { WriteDat(t, {3}); }, 1644, 822, 22050, true, true,
       10, "", true},
      {"1644 itself",
       [](SoundTree& t) {
         WriteDat(t, {0, 3});
       },
       1644, 1644, 44100, true, true, 10, "", true},
      {"sound disabled",
       [](SoundTree& t) {
         WriteDat(t, {3});
         // These flag bits switch all sound off. Nothing starts, "Sound Disabled" is printed, and
         // the tick thread runs.
         GameModeFlags[0] = 0x40;
         GameModeFlags[1] = 0x01;
       },
       822, 822, 22050, false, false, 0, "Sound Disabled", false},
      {"packed data",
       [](SoundTree& t) {
         WriteDat(t, {3});
         // When a packed data file is named, neither part of sound starts and nothing is printed.
         PackedDataFile = "data.kvx";
       },
       822, 822, 22050, false, false, 0, "", false},
      {"no SOUND folder", [](SoundTree& t) { fs::remove_all(t.dir.path() / "GLOAMRE/SOUND"); }, 822,
       822, 22050, false, false, 0, "", false},
      {"SB16.DIG missing",
       [](SoundTree& t) {
         WriteDat(t, {3});
         // Without the digital driver, only digital sound is off. Music still comes up and keeps
         // the timer running.
         fs::remove(t.dir.path() / "GLOAMRE/SOUND/SB16.DIG");
       },
       822, 822, 22050, false, true, 0, "", true},
      {"SB16.DIG of 6 bytes",
       [](SoundTree& t) {
         WriteDat(t, {3});
         // A file carrying only "AIL3DI" does not hold the full signature, so digital sound stays
         // off.
         WriteDriverFile(t.dir.path() / "GLOAMRE/SOUND/SB16.DIG", "AIL3DI", 0);
       },
       822, 822, 22050, false, true, 0, "", true},
      {"lower-case signature",
       [](SoundTree& t) {
         WriteDat(t, {3});
         // The signature check ignores case, so "ail3dig" is accepted.
         WriteDriverFile(t.dir.path() / "GLOAMRE/SOUND/SB16.DIG", "ail3dig");
       },
       822, 822, 22050, true, true, 10, "", true},
      {"music driver as SB16.DIG",
       [](SoundTree& t) {
         WriteDat(t, {3});
         // A file carrying the music driver's signature is refused as the digital driver.
         WriteDriverFile(t.dir.path() / "GLOAMRE/SOUND/SB16.DIG", "AIL3MDI");
       },
       822, 822, 22050, false, true, 0, "", true},
      {"no CD SOUND folder",
       [](SoundTree& t) {
         WriteDat(t, {3});
         // Without CD_Files/SOUND, digital sound stays off as well as music.
         fs::remove_all(t.dir.path() / "CD_Files/SOUND");
       },
       822, 822, 22050, false, false, 0, "", false},
      {"SBPRO2.MDI missing",
       [](SoundTree& t) {
         WriteDat(t, {3});
         fs::remove(t.dir.path() / "GLOAMRE/SOUND/SBPRO2.MDI");
       },
       822, 822, 22050, true, false, 10, "", true},
      {"music bank fails",
       [](SoundTree& t) {
         WriteDat(t, {3});
         // Without MUSIC.DAT, only the music goes down, with this message, while the samples load.
         std::filesystem::remove(t.MusicDat());
       },
       822, 822, 22050, true, false, 10, "\nError opening music files\n", true},
      {"nothing at all",
       [](SoundTree& t) {
         WriteDat(t, {});
         // The timer runs only when digital sound or music came up. The cases show that the thread
         // runs when neither did.
         fs::remove(t.dir.path() / "GLOAMRE/SOUND/SBPRO2.MDI");
       },
       822, 0, 22050, false, false, 0, "\nCould not load any digital samples\n", false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    SoundTree tree;
    c.setUp(tree);
    // The quality is set after setUp, so a case's changes cannot override the starting quality.
    SoundQualityCode = c.startQuality;
    InitSound();
    EXPECT_EQ(SoundQualityCode, c.quality);
    EXPECT_EQ(SoundOutputRate, c.rate);
    EXPECT_EQ(FrontEndData.digitalSound != 0, c.digital);
    EXPECT_EQ(FrontEndData.soundOn != 0, c.digital);
    EXPECT_EQ(FrontEndData.musicDevice != 0, c.music);
    EXPECT_EQ(MusicInstalled != 0, c.music);
    EXPECT_EQ(GameSamples.size(), c.samples);
    EXPECT_EQ(SoundTree::Text(), c.text);
    EXPECT_EQ(TickTimerActive.load(), c.tickTimer);
    // Exactly one tick source is running, the timer or the thread.
    EXPECT_EQ(TickThreadActive.load(), !c.tickTimer);
    for (size_t i = 0; i < GameSamples.size(); ++i) {
      // Each sample is bound to the channel of its own index and starts out done.
      EXPECT_EQ(GameSamples[i]->channel, int(i));
      EXPECT_EQ(GameSamples[i]->status.load(), uint32_t(kAilDone));
    }
    if (c.digital) {
      EXPECT_EQ(AilPreferences[4], 11);
      // This slot is 1 only for the qualities 1611, 1622 and 1644. For 822 it is 0.
      EXPECT_EQ(AilPreferences[8], c.quality >= 1611 ? 1 : 0);
      EXPECT_EQ(FrontEndData.digitalReady, 1);
      EXPECT_EQ(FrontEndData.soundBank, 0);
    }
    if (c.music) {
      EXPECT_EQ(MusicDriverLetter, 'f');
      EXPECT_NE(MusicSequence, nullptr);
    }
  }
}

TEST(SoundStartUpTest, RunsOnceLoadsTheSecondMusicBankAndLeavesCdAudioWithoutSound) {
  SoundTree tree;
  WriteDat(tree, {3});
  // With this flag bit set, the start-up goes on from music bank 0 to the second bank.
  GameModeFlags[3] = 0x40;
  InitSound();
  EXPECT_EQ(SoundTree::MusicBankName(), "bank1") << "bank 0 at start-up, then the second";
  ASSERT_EQ(MusicInstalled, 1);
  // A second start-up would find no MUSIC.DAT and take the music down.
  std::filesystem::remove(tree.MusicDat());
  const std::string text = SoundTree::Text();
  // A repeat start-up changes nothing: the bank, the install flag and the console text all stay as
  // they were.
  InitSound();
  EXPECT_EQ(SoundTree::MusicBankName(), "bank1");
  EXPECT_EQ(MusicInstalled, 1);
  EXPECT_EQ(SoundTree::Text(), text);

  // The new tree resets the sound layer and zeroes GameModeFlags, so the next InitSound runs
  // afresh.
  SoundTree silent;
  GameModeFlags[0] = 0x40;
  GameModeFlags[2] = 0x40;  // CD audio available
  // A speech track holds the CD channel when the start-up finds sound disabled.
  ScopedMixer mixer;
  silent.dir.MakeDir("speech");
  WriteTrackWav(silent.dir.path() / "speech" / "TRACK01.WAV", 2);
  std::snprintf(ConfigGlobals.speechFolder, sizeof ConfigGlobals.speechFolder, "%s",
                (silent.dir.path() / "speech").string().c_str());
  ASSERT_TRUE(ProbeCdTracks());
  ASSERT_TRUE(PlayCdTrack(1, 0, 0));
  ASSERT_TRUE(CurrentCdAudioState().chunkHeld);
  InitSound();
  EXPECT_FALSE(CurrentCdAudioState().chunkHeld) << "the CD track was stopped";
  // The start-up stops the held track and also clears the CD-audio bit.
  EXPECT_EQ(GameModeFlags[2] & 0x40, 0);
}

TEST(SoundStartUpTest, ShutdownFreesDriversTimersAndFlags) {
  SoundTree tree;
  WriteDat(tree, {3});
  InitSound();
  ASSERT_TRUE(TickTimerActive.load());
  ASSERT_NE(DigitalDriver, nullptr);
  ShutdownSound();
  EXPECT_FALSE(TickTimerActive.load());
  // Timer handles are checked in steps of 4 from 0 to 56, which makes fifteen handles.
  for (int handle = 0; handle <= 56; handle += 4) {
    EXPECT_EQ(AilTimerStatus(handle).slotState, 0) << handle;
  }
  for (const auto& slot : AilDriverSlots) {
    EXPECT_EQ(slot, nullptr);
  }
  EXPECT_EQ(DigitalDriver, nullptr);
  EXPECT_EQ(MusicDriver, nullptr);
  EXPECT_TRUE(GameSamples.empty());
  EXPECT_EQ(FrontEndData.digitalSound, 0);
  EXPECT_EQ(FrontEndData.musicDevice, 0);
  EXPECT_EQ(MusicInstalled, 0);
}

TEST(SoundStartUpTest, CopiesTheEnableFlagsIntoTheOptionFlags) {
  SoundTree tree;
  FrontEndData.digitalSound = 0;
  FrontEndData.musicDevice = 1;
  FrontEndData.soundOn = 1;
  FrontEndData.musicOn = 0;
  // The copy overwrites soundOn with digitalSound and musicOn with musicDevice, whatever values
  // they held before.
  CopySoundEnableFlagsToOptions();
  EXPECT_EQ(FrontEndData.soundOn, 0);
  EXPECT_EQ(FrontEndData.musicOn, 1);
}

}  // namespace
