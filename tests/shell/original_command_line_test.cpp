// The 1995 command-line words. The screens and platform services they call are recording
// fakes linked in place of the placeholders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/platform/speech.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/game_main.h"
#include "engine/shell/original_command_line.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ui.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {
// Every mode the controller fake receives, in call order; SetUp clears it, so one case sees only
// its own parse, which always starts with mode 7 in the shown cases.
std::vector<int> gControlModes;
std::vector<std::string> gScreenText;
}  // namespace

namespace {

// Installed as the debug-text output; emplace_back copies the text, so the caller's buffer need
// not outlive the call.
void RecordScreenText(const char* text) { gScreenText.emplace_back(text); }

// Members are built in declaration order before SetUp runs, so inCwd_ has already moved into cwd_
// when SetUp first starts logging. The body of each looping test calls SetUp again per case, since
// globals from the previous case would otherwise leak in.
class OriginalWordsTest : public testing::Test {
 protected:
  // Fakes of the controller and banner placeholders, and the debug-text output. The CD
  // probe is the real one over a speech folder of the test's own.
  ScopedInGameHooks controlFake_{{.initExternalControl = [](uint8_t mode) -> uint16_t {
    // Records the mode and mirrors it into ExternalControlMode; every mode gets 1 back.
    gControlModes.push_back(mode);
    ExternalControlMode = mode;
    return 1;
  }}};
  // SetDebugTextOutput hands back the output it replaced, kept so the destructor can put it back.
  DebugTextOutput previousOutput_ = SetDebugTextOutput(&RecordScreenText);
  ~OriginalWordsTest() override {
    SetDebugTextOutput(previousOutput_);
    ResetSpeechForTests();
    // Restores the folder captured at construction, before SetUp pointed it at speech_; "%s" with
    // sizeof truncates to the buffer and terminates it.
    std::snprintf(ConfigGlobals.speechFolder, sizeof ConfigGlobals.speechFolder, "%s",
                  savedSpeechFolder_.c_str());
  }
  // Speech tracks present or not: the probe finds TRACK01.WAV or nothing.
  void SetCdTracks(bool present) {
    if (present) {
      // An empty file is written.
      speech_.Write("TRACK01.WAV", std::string());
    } else {
      // remove returns false rather than throwing when the file is already gone, so a case may ask
      // for no tracks twice.
      std::filesystem::remove(speech_.path() / "TRACK01.WAV");
    }
  }
  // Whether the probe ran since the last reset (it sets the CD status word).
  static bool CdProbed() { return CurrentCdAudioState().statusWord == 0x300; }

  TempDir speech_;
  // Read at construction, before SetUp overwrites the folder.
  std::string savedSpeechFolder_ = ConfigGlobals.speechFolder;

  void SetUp() override {
    // Logging starts once per process; later fixtures reuse the existing logger.
    if (!MainLogger) {
      InitLogging(2);  // log.txt goes to cwd_
    }
    gControlModes.clear();
    std::snprintf(ConfigGlobals.speechFolder, sizeof ConfigGlobals.speechFolder, "%s",
                  speech_.str().c_str());
    // The track is removed before ResetSpeechForTests so each case starts with no track and a
    // cleared CD status word.
    SetCdTracks(false);
    ResetSpeechForTests();
    gScreenText.clear();
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    NetworkSettings = NetworkSettingsRecord{};
    NetServerFlag = NetClientFlag = 0;
    LevelSelectionByte = 0;
    RegLevelNumber = 0;
    ExternalControlAddress = 0;
    ExternalControlState = ExternalControlStateRecord{};
    SkipScreens = 0;
    // 77 is never a parse result here, so an empty parse that yields 0 shows the parser itself
    // writes CurrentLevelNumber.
    CurrentLevelNumber = 77;
    // Filling with 0xAA lets GameStateBlockIsClearedWhateverTheArguments tell that the parse
    // zeroes every byte.
    std::memset(static_cast<void*>(&D41A0_0), 0xAA, sizeof D41A0_0);
  }

  // Runs the parser on "velkor" followed by `args`.
  static void Parse(const std::vector<std::string>& args) {
    // argv[0] is the program name; storage owns the strings while argv holds pointers into them,
    // and the trailing null is not counted in argc.
    std::vector<std::string> storage = {"velkor"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    ParseOriginalCommandLine(static_cast<int>(storage.size()), argv.data());
  }

  TempDir cwd_;
  ScopedCwd inCwd_{cwd_.path()};
};

struct LevelCase {
  std::vector<std::string> args;
  int16_t level;      // CurrentLevelNumber after the walk
  bool levelGiven;    // bit 0x80 of byte 2
  uint8_t selection;  // the level-selection byte
};

TEST_F(OriginalWordsTest, LevelWordSpellingsAndValues) {
  // The level is the value's low byte read as signed: 200 gives -56 and byte 200, -3 gives byte
  // 253, and 99999999999999 clamps to 0x7FFFFFFF whose low byte 0xFF reads as -1. Leading spaces
  // are skipped, trailing junk ignored, and "abc" still sets the given bit with value 0; the last
  // "level" wins.
  const LevelCase cases[] = {
      {{"level", "5"}, 5, true, 5},
      {{"LEVEL", "5"}, 5, true, 5},
      {{"/level", "5"}, 5, true, 5},
      {{"-level", "5"}, 5, true, 5},
      {{"lEvEl", "5"}, 5, true, 5},
      {{"--level", "5"}, 0, false, 0},  // only one leading character is dropped
      {{"//level", "5"}, 0, false, 0},
      {{"levels", "5"}, 0, false, 0},
      {{"level", "200"}, -56, true, 200},
      {{"level", "  12abc"}, 12, true, 12},
      {{"level", "abc"}, 0, true, 0},
      {{"level", "2", "level", "-3"}, -3, true, 253},
      {{"level", "99999999999999"}, -1, true, 255},  // saturates at INT32_MAX
      {{"--set_level", "5"}, 0, false, 0},
      {{}, 0, false, 0},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    SetUp();
    Parse(c.args);
    EXPECT_EQ(CurrentLevelNumber, c.level);
    EXPECT_EQ((GameModeFlags[2] & 0x80) != 0, c.levelGiven);
    EXPECT_EQ(LevelSelectionByte, c.selection);
  }
}

struct NetworkCase {
  const char* label;
  std::vector<std::string> args;
  uint8_t server;
  uint8_t client;
  std::string address;
  int32_t controlPort;
  int32_t dataPort;
  // Left null, the case checks no log line.
  const char* logStart = nullptr;  // a warning or error the walk must log
};

std::vector<NetworkCase> NetworkCases() {
  const std::string address255(255, 'a');
  const std::string address300(300, 'b');
  return {
      {"server", {"server", "3030"}, 1, 1, "127.0.0.1", 3030, 3030},
      {"server port above the TCP range",
       {"SERVER", "70000"},
       1,
       1,
       "127.0.0.1",
       65535,
       65535,
       "Port 70000 is outside 0..65535"},
      {"server after a client address",
       {"client", "10.1.1.1", "1", "2", "server", "9"},
       1,
       1,
       "127.0.0.1",
       9,
       9},
      {"client with a negative first port",
       {"client", "10.0.0.2", "-5", "2000"},
       0,
       1,
       "10.0.0.2",
       0,
       2000,
       "Port -5 is outside 0..65535"},
      {"client with a 255-character address",
       {"/client", address255, "1", "2"},
       0,
       1,
       address255,
       1,
       2},
      {"client with a 300-character address is refused",
       {"client", address300, "1", "2"},
       0,
       0,
       "127.0.0.1",
       0,
       0,
       "The server address of \"client\" is longer than 255 characters"},
      {"client without its second port",
       {"client", "10.0.0.2", "1"},
       0,
       0,
       "127.0.0.1",
       0,
       0,
       "Command word \"client\" needs 3 value(s) after it"},
      {"server without its port",
       {"server"},
       0,
       0,
       "127.0.0.1",
       0,
       0,
       "Command word \"server\" needs 1"},
      {"the value of --record_file is no word",
       {"--record_file", "server", "5"},
       0,
       0,
       "127.0.0.1",
       0,
       0},
      {"a word after an option's value still counts",
       {"--record_file", "x", "server", "5"},
       1,
       1,
       "127.0.0.1",
       5,
       5},
      {"an option value stays one when a word took its option",
       {"harddrive", "--play_file", "server", "7"},
       0,
       0,
       "127.0.0.1",
       0,
       0},
      {"an option that takes no value hides nothing",
       {"--network", "server", "4"},
       1,
       1,
       "127.0.0.1",
       4,
       4},
  };
}

TEST_F(OriginalWordsTest, NetworkWords) {
  for (const NetworkCase& c : NetworkCases()) {
    SCOPED_TRACE(c.label);
    SetUp();
    // A capture per case, so a line logged by an earlier case cannot satisfy this one.
    ScopedLogCapture capture;
    Parse(c.args);
    EXPECT_EQ(NetServerFlag.load(), c.server);
    EXPECT_EQ(NetClientFlag, c.client);
    EXPECT_EQ(NetworkWordsGiven(), c.server || c.client);
    EXPECT_EQ(std::string(NetworkSettings.serverAddress), c.address);
    EXPECT_EQ(NetworkSettings.controlPort, c.controlPort);
    EXPECT_EQ(NetworkSettings.dataPort, c.dataPort);
    if (c.logStart) {
      bool logged = false;
      for (const std::string& line : capture.sink().Lines()) {
        // rfind with position 0 matches only at the start, making this a prefix test.
        logged = logged || line.rfind(c.logStart, 0) == 0;
      }
      EXPECT_TRUE(logged) << c.logStart;
    }
  }
}

TEST_F(OriginalWordsTest, RefusedClientStillConsumesItsValues) {
  // The refused client still takes its three values, so "level" and "4" become its ports and no
  // level is set.
  Parse({"client", std::string(300, 'c'), "level", "4"});
  EXPECT_EQ(NetClientFlag, 0);
  EXPECT_EQ(CurrentLevelNumber, 0);  // "level" was the first port, not a word
}

TEST_F(OriginalWordsTest, GameStateBlockIsClearedWhateverTheArguments) {
  const std::vector<uint8_t> zeros(sizeof D41A0_0, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"level", "3", "nocd", "server", "1"}, {"reglevel"}}) {
    SetUp();
    Parse(args);
    // Compared bytewise against zeros after SetUp's 0xAA fill, so any byte the parse skips shows
    // up.
    EXPECT_EQ(std::memcmp(&D41A0_0, zeros.data(), zeros.size()), 0) << testing::PrintToString(args);
  }
}

TEST_F(OriginalWordsTest, CdTracksAreProbedUnlessNocd) {
  struct Case {
    std::vector<std::string> args;
    bool present;
    int probes;
    bool cdBit;
  };
  for (const Case& c :
       {Case{{}, true, 1, true}, Case{{}, false, 1, false}, Case{{"level", "1"}, true, 1, true},
        Case{{"nocd"}, true, 0, false}, Case{{"-NOCD", "level", "1"}, true, 0, false}}) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    SetUp();
    SetCdTracks(c.present);
    Parse(c.args);
    EXPECT_EQ(CdProbed() ? 1 : 0, c.probes);
    EXPECT_EQ((GameModeFlags[2] & 0x40) != 0, c.cdBit);
  }
}

TEST_F(OriginalWordsTest, ModeWordsSetTheirBitsAndKeepTheOthers) {
  struct Case {
    const char* word;
    int byte;
    uint8_t bit;
  };
  for (const Case& c : {Case{"spellsedit", 2, 0x10}, Case{"showversion", 3, 0x08},
                        Case{"langcheck", 3, 0x10}, Case{"music2", 3, 0x40}, Case{"network", -1, 0},
                        Case{"editor", -1, 0}, Case{"detectoff", -1, 0}}) {
    SCOPED_TRACE(c.word);
    SetUp();
    // Bits preset in every byte check that a word ORs in its own bit and leaves the rest; byte -1
    // marks words that change none of the four bytes.
    const uint8_t before[4] = {0x01, 0x02, 0x04, 0x81};
    std::memcpy(GameModeFlags, before, sizeof before);
    Parse({c.word});
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(GameModeFlags[b], before[b] | (b == c.byte ? c.bit : 0)) << "byte " << b;
    }
  }
}

TEST_F(OriginalWordsTest, CcClearsItsBitWhenTheLowByteIsNotZero) {
  struct Case {
    std::vector<std::string> args;
    bool cleared;
  };
  for (const Case& c : {Case{{}, false}, Case{{"cc", "1"}, true}, Case{{"cc", "0"}, false},
                        Case{{"cc", "256"}, false}, Case{{"cc", "257"}, true},
                        Case{{"cc", "x"}, false}, Case{{"cc", "0", "cc", "3"}, true},
                        Case{{"cc", "3", "cc", "0"}, false}, Case{{"cc"}, false}}) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    SetUp();
    GameModeFlags[3] = 0xFF;
    Parse(c.args);
    // Bits 0x08, 0x10 and 0x40 belong to other words and start cleared at every parse.
    EXPECT_EQ(GameModeFlags[3], c.cleared ? 0xA5 : 0xA7);
  }
}

// The harness runs the game many times in one process: a parse sees only its own words.
TEST_F(OriginalWordsTest, AParseForgetsTheWordsOfTheParseBefore) {
  // Every word that leaves state behind is given once, so the empty parse after it must reset each
  // of them.
  Parse({"server", "5000", "level", "3", "reglevel", "4", "skipscreens", "extern", "99",
         "showversion", "langcheck", "music2", "spellsedit"});
  ASSERT_EQ(NetServerFlag.load(), 1);
  Parse({});
  EXPECT_EQ(NetServerFlag.load(), 0);
  EXPECT_EQ(NetClientFlag, 0);
  EXPECT_FALSE(NetworkWordsGiven());
  EXPECT_EQ(NetworkSettings.controlPort, 0);
  EXPECT_STREQ(NetworkSettings.serverAddress, "127.0.0.1");
  EXPECT_EQ(LevelSelectionByte, 0);
  EXPECT_EQ(RegLevelNumber, 0);
  EXPECT_EQ(ExternalControlAddress, 0u);
  EXPECT_EQ(SkipScreens, 0);
  EXPECT_EQ(GameModeFlags[2], 0);
  EXPECT_EQ(GameModeFlags[3], 0);
}

TEST_F(OriginalWordsTest, ExternalControllers) {
  struct Case {
    std::vector<std::string> args;
    std::vector<int> modes;
  };
  for (const Case& c :
       {Case{{}, {7}}, Case{{"VFX1"}, {7, 2}}, Case{{"/vfx1", "vio", "1", "2"}, {7, 2, 1}},
        Case{{"extern", "5"}, {7, 6}}, Case{{"vio", "1"}, {7}}}) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    SetUp();
    Parse(c.args);
    EXPECT_EQ(gControlModes, c.modes);
  }

  SetUp();
  Parse({"vio", "3", "70000"});
  EXPECT_EQ(ExternalControlState.vioParameters[0], 3);
  // The second vio value is cut to 16 bits: 70000 & 0xFFFF is 4464.
  EXPECT_EQ(ExternalControlState.vioParameters[1], 70000 & 0xFFFF);

  SetUp();
  Parse({"extern", "888"});
  EXPECT_EQ(ExternalControlAddress, 888u);
  EXPECT_EQ(gScreenText, std::vector<std::string>{"External ctrl at 888l\n"});  // kept: "%ul"
  SetUp();
  Parse({"extern", "-1"});
  // -1 is printed as the unsigned 32-bit value 4294967295, with the same trailing 'l'.
  EXPECT_EQ(gScreenText, std::vector<std::string>{"External ctrl at 4294967295l\n"});
}

TEST_F(OriginalWordsTest, SkipScreensAndRegLevel) {
  Parse({"skipscreens", "reglevel", "12"});
  EXPECT_EQ(SkipScreens, 1);
  EXPECT_EQ(RegLevelNumber, 12);
  SetUp();
  // 2147483648 is one past INT32_MAX and clamps to it; "reglevel" with no value leaves 0.
  Parse({"reglevel", "2147483648"});
  EXPECT_EQ(RegLevelNumber, INT32_MAX);
  SetUp();
  Parse({"reglevel"});
  EXPECT_EQ(RegLevelNumber, 0);
}

TEST_F(OriginalWordsTest, OverlongAndOddArgumentsAreHarmless) {
  // None of the odd words matches a word, so only the start-up controller mode 7 is recorded; the
  // 600 sevens clamp like any overlarge level.
  Parse({std::string(5000, 'x'), "-" + std::string(600, 'L'), "/", "-", "", "level",
         std::string(600, '7')});
  EXPECT_EQ(CurrentLevelNumber, -1);  // 77...7 saturates at INT32_MAX, whose low byte is 0xFF
  EXPECT_EQ(gControlModes, std::vector<int>{7});
}

using OriginalWordsDeathTest = OriginalWordsTest;

TEST_F(OriginalWordsDeathTest, ShowVersion2PrintsTheBannerAndExitsWithCode1) {
  // The threadsafe style re-runs the test binary for the child, and the banner pattern must appear
  // in the child's stderr before it exits with code 1.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Parse({"level", "3", "showversion2"}), testing::ExitedWithCode(1),
              "velkor 0.9.15.1-beta-stable");
}

}  // namespace
