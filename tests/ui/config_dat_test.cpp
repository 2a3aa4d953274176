// CONFIG.DAT on real files: what a file makes of the options, what reaches the sound layer,
// the files that send the player to the language screen, and the writes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/game_sound.h"
#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/ui.h"
#include "tests/support/config_dat_writer.h"
#include "tests/support/forked_child.h"
#include "tests/support/language_file_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Ten key bytes put into GameOptionKeys before each test, so keys read from a file can be told
// apart from the start state.
constexpr std::array<uint8_t, 10> kStartKeys = {72, 80, 75, 77, 28, 29, 56, 54, 54, 56};

// The options and the folders of one test: start-up options, the game folder GLOAMRE and the
// CD folder CD of a temporary tree; everything put back afterwards.
class ConfigDatTest : public testing::Test {
 protected:
  // Saves every global that a test or the loader may change, then sets a known start; the
  // destructor puts each one back. The hook turns the language screen into a counter.
  ConfigDatTest()
      : options_(GameOptions),
        frontEnd_(FrontEndData),
        gameFolder_(ResolvedGameFolder),
        cdFolder_(ResolvedCdFolder),
        packed_(PackedDataFile),
        digitalVolume_(DigitalVolume),
        playingMusic_(PlayingMusicVolume()),
        musicInstalled_(MusicInstalled),
        frontEndStep_(FrontEndStep),
        subtitles_(SubtitlesEnabled),
        languageScreen_(UiServices.chooseLanguage, [this] { ++languageScreens_; }) {
    std::memcpy(keys_, GameOptionKeys, sizeof keys_);
    // These start values match what the packed-data test expects back as defaults: both volumes
    // 127 and help 1.
    GameOptions = GameOptionsRecord{0, 127, 127, 1};
    std::memcpy(GameOptionKeys, kStartKeys.data(), sizeof GameOptionKeys);
    // While ConfigDirty is 0, WriteConfigDat leaves the file alone, so each test chooses when a
    // write happens.
    ConfigDirty = 0;
    ResolvedGameFolder = dir_.MakeDir("GLOAMRE");
    ResolvedCdFolder = dir_.MakeDir("CD");
    // An empty name means loose files. The packed-data test sets a path to get the other way of
    // loading.
    PackedDataFile.clear();
    // Every load is expected to leave this at 1, whichever way it went.
    FrontEndStep = 0;
    ClearGameTexts();
  }
  ~ConfigDatTest() override {
    GameOptions = options_;
    std::memcpy(GameOptionKeys, keys_, sizeof keys_);
    ConfigDirty = 0;
    FrontEndData = frontEnd_;
    ResolvedGameFolder = gameFolder_;
    ResolvedCdFolder = cdFolder_;
    PackedDataFile = packed_;
    DigitalVolume = digitalVolume_;
    // The playing music volume is set through its setter, matching how it was read.
    SetPlayingMusicVolume(playingMusic_);
    MusicInstalled = musicInstalled_;
    FrontEndStep = frontEndStep_;
    SubtitlesEnabled = subtitles_;
    ClearGameTexts();
  }

  fs::path GameFolder() const { return dir_.path() / "GLOAMRE"; }
  std::string FileBytes(const std::string& name = "CONFIG.DAT") const {
    return ReadFileBytes(GameFolder() / name);
  }
  static std::string AsString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  }
  // The record as WriteConfigDat would write it, so the options in memory can be compared with a
  // writer's bytes.
  static std::vector<uint8_t> OptionsInMemory() {
    const ConfigDatRecord record = ConfigDatBytes();
    return std::vector<uint8_t>(record.begin(), record.end());
  }

  TempDir dir_;
  // Declared before languageScreen_, so the count already exists when the hook whose lambda
  // increments it is set up.
  int languageScreens_ = 0;

 private:
  GameOptionsRecord options_;
  uint8_t keys_[10] = {};
  FrontEndDataRecord frontEnd_;
  std::string gameFolder_, cdFolder_, packed_;
  int16_t digitalVolume_;
  int playingMusic_;
  uint8_t musicInstalled_;
  uint32_t frontEndStep_;
  uint8_t subtitles_;
  ScopedHook<void()> languageScreen_;
};

// The language word 0x0103 counts as language 3, so L3.TXT in the CD folder supplies text 5, and 3
// is written back.
TEST_F(ConfigDatTest, AStoredRecordBecomesTheOptionsAndIsWrittenBackByteForByte) {
  const ConfigDatWriter file = ConfigDatWriter()
                                   .Language(0x0103)
                                   .Volumes(90, 60)
                                   .Help(0)
                                   .Brightness(1, 2, 3)
                                   .Spares(0xBEEF, 0xDEADC0DE, 0x5A, 0xA5)
                                   .Keys({1, 2, 3, 4, 5, 6, 7, 8, 9, 200});
  file.Write(dir_, "GLOAMRE");
  // The language file lives under the CD folder, not the game folder.
  dir_.Write("CD/LANGUAGE/L3.TXT", LanguageFileWriter().Text(5, "language three").Bytes());

  LoadConfigAndLanguage();

  EXPECT_EQ(languageScreens_, 0);
  EXPECT_EQ(FrontEndStep, 1u);
  EXPECT_EQ(LanguageNumber(), 3);
  EXPECT_STREQ(GameText(5), "language three");
  EXPECT_EQ(GameOptions.soundVolume, 90);
  EXPECT_EQ(GameOptions.musicVolume, 60);
  EXPECT_EQ(GameOptions.help, 0);
  // The brightness bytes are stored day, night, cave; the record's members go day, cave, night.
  EXPECT_EQ(GameOptions.dayBrightness, 1);
  EXPECT_EQ(GameOptions.nightBrightness, 2);
  EXPECT_EQ(GameOptions.caveBrightness, 3);
  EXPECT_EQ(GameOptionKeys[9], 200);

  // The language word goes back as the language number alone.
  const std::vector<uint8_t> expected = ConfigDatWriter(file).Language(3).Bytes();
  EXPECT_EQ(OptionsInMemory(), expected);
  // ConfigDirty is still 0, so the file keeps its word 0x0103.
  WriteConfigDat();
  EXPECT_EQ(FileBytes(), AsString(file.Bytes())) << "nothing is written while no option changed";
  // Once marked dirty, the write replaces 0x0103 with 3 and clears the mark.
  ConfigDirty = 1;
  WriteConfigDat();
  EXPECT_EQ(FileBytes(), AsString(expected));
  EXPECT_EQ(ConfigDirty, 0);
}

// Turns on digital sound and music so that volumes can reach the sound layer, which starts at 100
// for both.
TEST_F(ConfigDatTest, VolumesAboveTheSoundLayersRangeStayInTheOptionsOnly) {
  FrontEndData.digitalReady = 1;
  FrontEndData.musicDevice = 1;
  MusicInstalled = 1;
  DigitalVolume = 100;
  SetPlayingMusicVolume(100);
  struct Case {
    uint16_t sound, music;
    int16_t digitalAfter;
    int musicAfter;
  };
  // Under the harness the playing music volume stays at 100 in every case.
  const bool harness = UnderHarness;
  // 127/127 reaches both layers, 40000 and 128 leave both at 100, 32768 and 200 give 127 for both,
  // and 0 reaches both as 0; the options keep the file's numbers in every case.
  for (const Case& c : {Case{40000, 128, 100, 100}, Case{127, 127, 127, 127},
                        Case{32768, 200, 127, 127}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.sound << "/" << c.music);
    ConfigDatWriter().Volumes(c.sound, c.music).Write(dir_, "GLOAMRE");
    LoadConfigAndLanguage();
    EXPECT_EQ(GameOptions.soundVolume, c.sound);
    EXPECT_EQ(GameOptions.musicVolume, c.music);
    EXPECT_EQ(DigitalVolume, c.digitalAfter);
    EXPECT_EQ(PlayingMusicVolume(), harness ? 100 : c.musicAfter);
    ConfigDirty = 1;
    WriteConfigDat();
    EXPECT_EQ(FileBytes(), AsString(ConfigDatWriter().Volumes(c.sound, c.music).Bytes()));
  }
}

TEST_F(ConfigDatTest, AFileThatIsNotAWholeRecordSendsThePlayerToTheLanguageScreen) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Differs from the defaults in volumes, help and keys, so any byte taken from a broken file
  // would show in the options.
  const ConfigDatWriter changed = ConfigDatWriter().Volumes(5, 6).Help(0).Keys({});
  // Sizes 0, 3, 4 and 31 are all short of a whole record, since 31 is one byte short; the last two
  // cases change only the magic, once to -8 and once to 9.
  for (const Case& c :
       {Case{"empty", changed.Sized(0)}, Case{"the magic only", changed.Sized(4)},
        Case{"three bytes", changed.Sized(3)}, Case{"one byte short", changed.Sized(31)},
        Case{"another magic", ConfigDatWriter(changed).Magic(-8).Bytes()},
        Case{"the magic's sign lost", ConfigDatWriter(changed).Magic(9).Bytes()}}) {
    SCOPED_TRACE(c.what);
    // Reset for each case, so each broken file must open the language screen exactly once.
    languageScreens_ = 0;
    dir_.Write("GLOAMRE/CONFIG.DAT", c.bytes);
    LoadConfigAndLanguage();
    EXPECT_EQ(languageScreens_, 1);
    EXPECT_EQ(OptionsInMemory(), ConfigDatWriter().Bytes()) << "nothing of the file applied";
    EXPECT_EQ(FrontEndStep, 1u);
  }
}

TEST_F(ConfigDatTest, WithoutTheMenusAMissingFileIsWrittenFromTheOptionsAsTheyAre) {
  // With no language screen, a missing file is written straight from the current options, help 0
  // included.
  ScopedHook<void()> noMenus(UiServices.chooseLanguage, nullptr);
  GameOptions.help = 0;
  LoadConfigAndLanguage();
  EXPECT_EQ(FileBytes(), AsString(ConfigDatWriter().Help(0).Bytes()));
  EXPECT_EQ(FrontEndStep, 1u);
}

TEST_F(ConfigDatTest, PackedGameDataWithoutAFileRunsOnDefaultsAndEmptyTexts) {
  // Loads language 0 first, so the empty text after the packed load shows that the texts were
  // cleared rather than never loaded.
  dir_.Write("CD/LANGUAGE/L0.TXT", LanguageFileWriter().Bytes());
  LoadLanguageTexts(0);
  ASSERT_STREQ(GameText(7), "t7");
  GameOptions.soundVolume = 3;
  GameOptions.help = 0;
  // Only the path is set, with no file behind it, yet the options return to defaults and no
  // CONFIG.DAT is written.
  PackedDataFile = (dir_.path() / "data.pak").string();

  LoadConfigAndLanguage();
  EXPECT_EQ(languageScreens_, 0);
  EXPECT_EQ(GameOptions.soundVolume, 127);
  EXPECT_EQ(GameOptions.musicVolume, 127);
  EXPECT_EQ(GameOptions.help, 1);
  EXPECT_STREQ(GameText(7), "");
  EXPECT_FALSE(fs::exists(GameFolder() / "CONFIG.DAT"));

  // A foreign file is still the language screen's business.
  dir_.Write("GLOAMRE/CONFIG.DAT", ConfigDatWriter().Sized(10));
  LoadConfigAndLanguage();
  EXPECT_EQ(languageScreens_, 1);
}

TEST_F(ConfigDatTest, SubtitlesAreOffOnlyForLanguageTwoWithDigitalSound) {
  struct Case {
    uint16_t language;
    uint8_t digitalSound;
    uint8_t subtitles;
  };
  // Subtitles go off for 2 and for 0x0302, which counts as 2, with digital sound on; they stay on
  // for 2 without digital sound and for 3.
  for (const Case& c : {Case{2, 1, 0}, Case{2, 0, 1}, Case{0x0302, 1, 0}, Case{3, 1, 1}}) {
    SCOPED_TRACE(c.language);
    FrontEndData.digitalSound = c.digitalSound;
    ConfigDatWriter().Language(c.language).Write(dir_, "GLOAMRE");
    LoadConfigAndLanguage();
    EXPECT_EQ(SubtitlesEnabled, c.subtitles);
  }
}

TEST_F(ConfigDatTest, AFileNamedInLowerCaseIsReadAndRewrittenUnderItsOwnName) {
  ConfigDatWriter().Help(0).Write(dir_, "GLOAMRE", "config.dat");
  LoadConfigAndLanguage();
  EXPECT_EQ(GameOptions.help, 0);
  GameOptions.help = 1;
  ConfigDirty = 1;
  WriteConfigDat();
  EXPECT_EQ(FileBytes("config.dat"), AsString(ConfigDatWriter().Bytes()));
  EXPECT_FALSE(fs::exists(GameFolder() / "CONFIG.DAT"));
  std::vector<std::string> names;
  // Listing the folder shows that the write went through a temporary file, which is gone, and
  // added no upper-case name.
  for (const auto& entry : fs::directory_iterator(GameFolder())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"config.dat"}) << "no temporary file left";
}

TEST_F(ConfigDatTest, AWriteThatFailsIsReportedAndKeepsTheChangeForTheNextWrite) {
  ConfigDatWriter().Write(dir_, "GLOAMRE");
  GameOptions.dayBrightness = 1;
  ConfigDirty = 1;
  // The temporary file cannot be created: the player may not write into the game folder.
  const int status = RunWithReadOnlyFolder(GameFolder(), [] {
    ScopedLogCapture log;
    WriteConfigDat();
    return ConfigDirty == 1 && log.sink().LinesAtOrAbove(spdlog::level::err).size() == 1u ? 0 : 1;
  });
  // kChildSetUpFailed means the child could not make the folder read-only, and the test can say
  // nothing then.
  ASSERT_NE(status, kChildSetUpFailed);
  EXPECT_EQ(status, 0) << "the change kept, one error line";
  EXPECT_EQ(FileBytes(), AsString(ConfigDatWriter().Bytes())) << "the old file stays whole";

  // ConfigDirty is still 1 here, so this write succeeds and stores the day brightness of 1.
  WriteConfigDat();
  EXPECT_EQ(ConfigDirty, 0);
  EXPECT_EQ(FileBytes(), AsString(ConfigDatWriter().Brightness(1, 0, 0).Bytes()));
}

}  // namespace
