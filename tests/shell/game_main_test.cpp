// GameMain run headless: every subsystem that is not built yet is a placeholder; the main
// loop's placeholder is steered by the tests that need it to do something.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/net/net.h"
#include "engine/platform/game_ticks.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/game_main.h"
#include "engine/shell/shell_services.h"
#include "engine/shell/turn_input.h"
#include "regression/harness.h"
#include "tests/support/fake_peer.h"
#include "tests/support/game_tree.h"
#include "tests/support/headless_game.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// GameMain runs `loop` in place of its main loop for the scope.
class ScopedMainLoop {
 public:
  // Installs `loop` as the main-loop hook for this object's lifetime, so the test's lambda runs
  // where GameMain would otherwise run its placeholder loop.
  explicit ScopedMainLoop(std::function<void()> loop) { SetMainLoopHook(std::move(loop)); }
  // An empty function clears the hook, so a later test that makes no ScopedMainLoop gets the
  // placeholder loop again.
  ~ScopedMainLoop() { SetMainLoopHook({}); }
  // Copying is deleted because each copy's destructor would clear the hook, ending the scope
  // early.
  ScopedMainLoop(const ScopedMainLoop&) = delete;
  ScopedMainLoop& operator=(const ScopedMainLoop&) = delete;
};

// Each test gets a fresh HeadlessGame; Run passes its words on as the command line, and Sleeps
// lists each sleep the start-up asked for, in milliseconds and in order.
class GameMainTest : public testing::Test {
 protected:
  int Run(std::vector<std::string> args = {}) { return game_.Run(std::move(args)); }
  const std::vector<unsigned>& Sleeps() const { return game_.hooks().Sleeps(); }

  HeadlessGame game_;
};

// Checks the order of the start-up's log lines by their indexes; a missing line gives a negative
// index, which the first assertion catches for the earliest line.
TEST_F(GameMainTest, DataFoundRunsThroughAndLogsInOrder) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  ScopedLogCapture capture;
  EXPECT_EQ(Run(), 0);
  auto& log = capture.sink();
  const int reading = log.IndexOf("Reading config.json file");
  const int finding = log.IndexOf("Finding Game Data...");
  const int found = log.IndexOf("Original Game Data Found!");
  const int exited = log.IndexOf("Exited Game");
  ASSERT_GE(reading, 0);
  EXPECT_LT(reading, finding);
  EXPECT_LT(finding, found);
  EXPECT_LT(found, exited);
  // "Exited Game" must be the very last captured line, so nothing is logged after the exit.
  EXPECT_EQ(exited, static_cast<int>(log.Lines().size()) - 1);
  EXPECT_EQ(ResolvedGameFolder, tree.root() + "/GLOAMRE");
  EXPECT_EQ(ResolvedCdFolder, tree.root() + "/CD_Files");
  EXPECT_EQ(StartupDone, 1);
  // The start-up's two fades to black, 16 steps of 10 ms each.
  EXPECT_EQ(Sleeps(), std::vector<unsigned>(32, 10));
}

// Fills TurnRunState with values no fresh game would have, so each expected value below can only
// come from the start-up resetting it.
TEST_F(GameMainTest, EveryGameStartsTheTurnInputsRunStateAfresh) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  TurnRunState.gameTimeBase = 77;
  TurnRunState.lastMatchNumber = 3;
  TurnRunState.gameLeft = true;
  TurnRunState.mismatchLevel = 4;
  TurnRunState.keptPointerByte = 9;
  TurnRunState.movePlayerPasses = 12;
  TurnInputRunState seen;
  // The hook runs after the start-up and before the shutdown, so `seen` is the state a game starts
  // its turns with.
  ScopedMainLoop loop([&] { seen = TurnRunState; });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(seen.gameTimeBase, 0);
  EXPECT_EQ(seen.lastMatchNumber, -1);
  EXPECT_FALSE(seen.gameLeft);
  EXPECT_EQ(seen.mismatchLevel, -1);
  EXPECT_EQ(seen.keptPointerByte, 0);
  EXPECT_EQ(seen.movePlayerPasses, 0u);
}

// FatalStop carries the exit code in place of ending the test process; the single 5000 ms sleep is
// the wait before that exit.
TEST_F(GameMainTest, MissingGameFolderWaitsFiveSecondsAndExitsWithCode1) {
  GameTree tree({.gameFolder = false});
  ScopedEnv home("HOME", tree.home().c_str());
  ScopedLogCapture capture;
  try {
    Run();
    FAIL() << "GameMain returned";
  } catch (const FatalStop& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_TRUE(capture.sink().Contains("Sub folder GLOAMRE does not exist!"));
  EXPECT_EQ(Sleeps(), std::vector<unsigned>{5000});
}

// Without the data marker the game folder does not count as installed, and the start-up logs that
// and goes on to install from the CD folder.
TEST_F(GameMainTest, GameFolderWithoutDataGoesOnToTheInstaller) {
  GameTree tree({.dataMarker = false});
  ScopedEnv home("HOME", tree.home().c_str());
  ScopedLogCapture capture;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(capture.sink().Contains("Original game not found in GLOAMRE sub folder "));
  EXPECT_TRUE(capture.sink().Contains("Installing game data from CD_Files..."));
}

// mend: with nothing to install from, the start-up made its working folders wherever the
// game folder resolved to and stopped on every missing file; it now ends before writing.
TEST_F(GameMainTest, WithNothingToInstallFromTheStartEndsBeforeMakingAnyFolder) {
  // One way of having nothing to install from, and the text the critical line must quote for the
  // game folder.
  struct Case {
    const char* name;
    GameTreeOptions options;
    const char* config;  // replaces the tree's config.json when not null
    const char* gameFolderText;
  };
  const Case cases[] = {
      {"a profile without paths (the game folder resolves to HOME's velkor folder)",
       {},
       R"({"settings": [{"name": "Mine", "isActive": true}]})",
       "the game folder \"\" ("},
      {"a game folder without data and no CD folder",
       {.dataMarker = false, .cdFolder = false, .resourceFiles = false},
       nullptr,
       "the game folder \"GLOAMRE\" ("},
  };
  // Each case builds its own tree and HOME, so folders made by one case cannot show up in the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree(c.options);
    if (c.config != nullptr) {
      tree.Write("config.json", c.config);
    }
    ScopedEnv home("HOME", tree.home().c_str());
    ScopedLogCapture capture;
    // Stays 0 when Run returns normally, so a start that fails to stop makes the check for 1 fail.
    int code = 0;
    try {
      Run();
    } catch (const FatalStop& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 1);
    // Exactly one line at critical level must appear, and rfind at position 0 checks that it
    // begins with the expected prefix.
    const std::vector<std::string> critical =
        capture.sink().LinesAtOrAbove(spdlog::level::critical);
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0].rfind(std::string("No game data: ") + c.gameFolderText, 0), 0u)
        << critical[0];
    EXPECT_NE(critical[0].find("no DATA/TMAPS0-0.DAT to install it from"), std::string::npos);
    EXPECT_FALSE(capture.sink().Contains("Installing game data from CD_Files..."));
    EXPECT_TRUE(Sleeps().empty()) << "nothing to wait for: the line is on the terminal";
    // Neither the tree's root nor the game folder may hold a working folder, which shows the start
    // ended before any folder was made.
    for (const char* folder : {"SAVE", "CDATA", "GLOAMRE/SAVE", "GLOAMRE/SOUND"}) {
      EXPECT_FALSE(std::filesystem::exists(tree.root() + "/" + folder)) << folder;
    }
  }
}

// Without the CD's LEVELS folder the install fails, and the start-up stops with code -1 on a
// single critical line that ends with "the game cannot start".
TEST_F(GameMainTest, AFailedInstallEndsOnACriticalLineNamingWhatCouldNotBeCopied) {
  GameTree tree({.cdLevels = false});
  ScopedEnv home("HOME", tree.home().c_str());
  ScopedLogCapture capture;
  int code = 0;
  try {
    Run();
  } catch (const FatalStop& e) {
    code = e.code;
  }
  EXPECT_EQ(code, -1);
  EXPECT_EQ(capture.sink().LinesAtOrAbove(spdlog::level::critical),
            std::vector<std::string>{"LEVELS.TAB and LEVELS.DAT could not be copied: the folder "
                                     "CD_Files/LEVELS is not found; the game cannot start"});
}

// A missing config.json makes Run return -1 itself, with no FatalStop and no "Exited Game", and
// StartupDone stays 0.
TEST_F(GameMainTest, ConfigErrorReturnsMinusOneWithoutExitedGame) {
  GameTree tree({.configFile = false});
  ScopedEnv home("HOME", tree.home().c_str());
  ScopedLogCapture capture;
  EXPECT_EQ(Run(), -1);
  EXPECT_TRUE(capture.sink().Contains("Error reading config.json file: Config.json not found!"));
  EXPECT_FALSE(capture.sink().Contains("Exited Game"));
  EXPECT_EQ(StartupDone, 0);
}

// thread_exit_exception from the main loop counts as a normal exit: code 0, and "Exited Game" is
// the line right after "Immediate Exit called".
TEST_F(GameMainTest, HarnessExitEndsWithZero) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  ScopedMainLoop mainLoop([] { throw thread_exit_exception(); });
  ScopedLogCapture capture;
  EXPECT_EQ(Run(), 0);
  const int immediate = capture.sink().IndexOf("Immediate Exit called");
  ASSERT_GE(immediate, 0);
  EXPECT_EQ(capture.sink().IndexOf("Exited Game"), immediate + 1);
}

// Any other exception ends with -1 but still logs "Exited Game", and its message is logged as a
// critical error.
TEST_F(GameMainTest, OtherExceptionEndsWithMinusOne) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  ScopedMainLoop mainLoop([] { throw std::runtime_error("boom"); });
  ScopedLogCapture capture;
  EXPECT_EQ(Run(), -1);
  EXPECT_TRUE(capture.sink().Contains("Critical Error: boom"));
  EXPECT_TRUE(capture.sink().Contains("Exited Game"));
}

// The first run leaves StartupDone set, so a second run in the same process stops with -1, which a
// process reports as exit status 255.
TEST_F(GameMainTest, SecondStartupInOneProcessEndsWithMinusOne) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  EXPECT_EQ(Run(), 0);
  try {
    Run();  // StartupDone is still set, as the harness would have to clear it
    FAIL() << "second start-up returned";
  } catch (const FatalStop& e) {
    EXPECT_EQ(e.code, -1);
    EXPECT_EQ(static_cast<uint8_t>(e.code), 255);
  }
}

// The start-up waits for Return before it stops on a missing resource file, and it ends on one
// critical line.
TEST_F(GameMainTest, MissingResourceFilesStopTheStartUpWithMinusOne) {
  GameTree tree({.resourceFiles = false});
  ScopedEnv home("HOME", tree.home().c_str());
  ScopedLogCapture capture;
  try {
    Run();
    FAIL() << "start-up went on without its resource files";
  } catch (const FatalStop& e) {
    EXPECT_EQ(e.code, -1);
  }
  EXPECT_GT(game_.hooks().ReturnWaits(), 0) << "each failed file waits for Return first";
  const std::vector<std::string> critical = capture.sink().LinesAtOrAbove(spdlog::level::critical);
  ASSERT_EQ(critical.size(), 1u);
  EXPECT_NE(critical[0].find("are missing or damaged"), std::string::npos) << critical[0];
}

// This test takes a reply of kNrcInvalidCommand to the probe as a sign that the network transport
// answers; the hook probes while the main loop would run.
TEST_F(GameMainTest, NetworkServerStartsProbesAndStops) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  bool transportUp = false;
  static NCB probe;  // the network thread may look at an NCB after it completed
  bool blocksReady = false;
  ScopedMainLoop mainLoop([&] {
    probe = NCB{};
    probe.command = kNcbProbe;
    CallNetbios(&probe);
    transportUp = probe.retcode == kNrcInvalidCommand;
    // The blocks count as ready only when the ready flag is 1, the second staging block exists and
    // every slot's NCB is allocated.
    blocksReady = NetNcbsReady == 1 && NetworkBlocks.staging[1] != nullptr;
    for (NCB* ncb : NetworkBlocks.slotNcbs) {
      blocksReady = blocksReady && ncb != nullptr;
    }
  });
  // FreeTcpPort gives a port the server can bind, so parallel test runs do not collide.
  EXPECT_EQ(Run({"--network", "server", std::to_string(FreeTcpPort())}), 0);
  EXPECT_TRUE(transportUp);
  EXPECT_TRUE(blocksReady) << "the start-up allocates every block after the probe";
  EXPECT_EQ(NetNcbsReady, 0) << "GameShutdown waits for the blocks and clears the flag";
  EXPECT_EQ(NetworkBlocks.mainNcb, nullptr) << "the blocks are released after StopNetwork";
  // The same probe after Run must get a different reply, which shows the network was stopped
  // during shutdown.
  probe = NCB{};
  probe.command = kNcbProbe;
  CallNetbios(&probe);
  EXPECT_NE(probe.retcode, kNrcInvalidCommand) << "the transport is gone after the main loop";
}

TEST_F(GameMainTest, NetworkDebugTurnsOnTheMessageLog) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  bool logOn = false;
  std::string logName;
  // The hook records whether the message log is on and which file it writes, while the network is
  // running.
  ScopedMainLoop mainLoop([&] {
    logOn = NetLogEnabled.load();
    logName = NetworkLogName();
  });
  EXPECT_EQ(Run({"--network", "--network_debug", "server", std::to_string(FreeTcpPort())}), 0);
  EXPECT_TRUE(logOn);
  std::ifstream log(logName);
  std::string line;
  EXPECT_TRUE(std::getline(log, line)) << logName << " holds no message line";
  // Without this reset the second run would stop with -1, as the second start-up test shows.
  StartupDone = 0;  // as the harness clears it between its tests
  EXPECT_EQ(Run({"--network", "server", std::to_string(FreeTcpPort())}), 0);
  EXPECT_FALSE(NetLogEnabled.load()) << "a later run without the option writes no message log";
}

// The peripheral warning comes twice when the tick thread keeps time and once when the AIL
// tick timer does (the timer goes with the sound layer's shutdown).
TEST_F(GameMainTest, ShutdownWarnsOfThePeripheralsByTheTickSource) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  // Runs the shutdown once with each tick source; StartupDone is reset each time so the second run
  // is allowed.
  for (const bool timerKeepsTime : {false, true}) {
    SCOPED_TRACE(timerKeepsTime ? "AIL tick timer" : "tick thread");
    StartupDone = 0;
    ScopedLogCapture capture;
    // Only the shutdown's warnings count: the start-up's palette steps warn as well.
    std::size_t shutdownFrom = 0;
    // Setting TickTimerActive in the hook makes the start-up's own choice of tick source
    // irrelevant, and shutdownFrom marks where the shutdown's lines begin.
    ScopedMainLoop mainLoop([&] {
      TickTimerActive = timerKeepsTime;
      shutdownFrom = capture.sink().Lines().size();
    });
    EXPECT_EQ(Run({"--show_debug_show_perifery"}), 0);
    int warnings = 0;
    const std::vector<std::string>& lines = capture.sink().Lines();
    for (std::size_t i = shutdownFrom; i < lines.size(); ++i) {
      // The bool result of the search adds as 0 or 1, so this counts matching lines.
      warnings += lines[i].find("unknown external pefifery!!!! - Fix It") != std::string::npos;
    }
    EXPECT_EQ(warnings, timerKeepsTime ? 1 : 2);
    // In both cases the tick thread has stopped when Run returns; TickTimerActive is cleared for
    // the next iteration and later tests.
    EXPECT_FALSE(TickThreadActive.load());
    TickTimerActive = false;
  }
}

TEST_F(GameMainTest, NetworkOptionWithoutAWordStartsNoNetwork) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  // Starts true, so a hook that never ran also fails the check.
  bool transportUp = true;
  static NCB probe;
  ScopedMainLoop mainLoop([&] {
    probe = NCB{};
    probe.command = kNcbProbe;
    CallNetbios(&probe);
    transportUp = probe.retcode == kNrcInvalidCommand;
  });
  EXPECT_EQ(Run({"--network"}), 0);
  EXPECT_FALSE(transportUp);
}

// A missing DIG.INI gets the default text with tab-separated keys and CRLF line ends, while an
// existing MDI.INI keeps the player's bytes.
TEST_F(GameMainTest, StartupWritesDefaultDriverFilesOnlyWhenMissing) {
  GameTree tree;
  tree.Write("GLOAMRE/SOUND/MDI.INI", "mine");
  ScopedEnv home("HOME", tree.home().c_str());
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(
      ReadFileBytes(tree.root() + "/GLOAMRE/SOUND/DIG.INI"),
      "DEVICE\t\tNone\r\nDRIVER\t\tNone\r\nIO_ADDR\t\t-1\r\nIRQ\t\t-1\r\nDMA_8_BIT\t\t-1\r\nDMA_16_BIT\t\t-1\r\n");
  EXPECT_EQ(ReadFileBytes(tree.root() + "/GLOAMRE/SOUND/MDI.INI"), "mine");
}

// The 5000-character argument must come out cut to a bounded length, at least 1023 characters of
// it logged; with console output off DebugPrintf logs nothing.
TEST(DebugPrintf, LongTextIsCutNeverOverrun) {
  CommandLineOptions.text_output_to_console = 1;
  InitLogging(0);
  ScopedLogCapture capture;
  const std::string longText(5000, 'x');
  DebugPrintf("%s|%d", longText.c_str(), 7);
  EXPECT_TRUE(capture.sink().Contains(std::string(1023, 'x')));
  CommandLineOptions.text_output_to_console = 0;
  DebugPrintf("hidden");
  EXPECT_FALSE(capture.sink().Contains("hidden"));
}

// The console's "Press return": the answering window counts its looks, `answerAt` (0: never)
// answers.
int gWindowLooks = 0;
int gAnswerAtLook = 0;
// Counts every call; with gAnswerAtLook 0 it never answers, because the count is at least 1 after
// the increment.
bool LookAtWindow() { return ++gWindowLooks == gAnswerAtLook; }

// A pseudo-terminal: `slave` is a terminal as standard input is when the program is started
// from a shell; what is written to `master` is typed on it.
struct PseudoTerminal {
  // On any failure `slave` stays -1, and the test's assertion on it stops the case.
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
  }
  ~PseudoTerminal() {
    close(slave);
    close(master);
  }
  int master = -1;
  int slave = -1;
};

// Each case sets whether a window poll exists and when it answers, whether the input is a terminal
// and what was typed, and the looks and message expected.
TEST(ReturnWait, EndsOnTheWindowOrATerminalLineAndGoesOnWithNeither) {
  struct Case {
    const char* name;
    bool window;
    int answerAt;       // the window's look that answers; 0 never
    bool terminal;      // else a pipe nobody writes to
    const char* typed;  // on the terminal before the wait
    int looks;
    bool nothingCanAnswer;
  };
  // For example, "a terminal line while the window says nothing" looks at the window once, then
  // ends on the "\n" already typed; "the window before a terminal line" has nothing typed and ends
  // at look 2.
  const Case cases[] = {
      {"no window, no terminal", false, 0, false, "", 0, true},
      {"the window at its third look", true, 3, false, "", 3, false},
      {"a terminal line", false, 0, true, "yes\n", 0, false},
      {"a terminal line while the window says nothing", true, 0, true, "\n", 1, false},
      {"the window before a terminal line", true, 2, true, "", 2, false},
  };
  InitLogging(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal;
    ASSERT_GE(terminal.slave, 0);
    // The pipe's read end is not a terminal and its write end stays open until after the wait, so
    // it never delivers a line or an end of file.
    int silent[2];
    ASSERT_EQ(pipe(silent), 0);
    // The typed text is written before the wait, so a line is already pending on the terminal when
    // WaitForReturnKey starts.
    ASSERT_EQ(write(terminal.master, c.typed, std::strlen(c.typed)),
              static_cast<ssize_t>(std::strlen(c.typed)));
    gWindowLooks = 0;
    gAnswerAtLook = c.answerAt;
    // SetWindowReturnPoll returns the previous poll, which is put back after the wait so later
    // tests see it unchanged.
    const WindowReturnPoll before = SetWindowReturnPoll(c.window ? &LookAtWindow : nullptr);
    ScopedLogCapture capture;
    WaitForReturnKey(c.terminal ? terminal.slave : silent[0]);
    SetWindowReturnPoll(before);
    close(silent[0]);
    close(silent[1]);
    EXPECT_EQ(gWindowLooks, c.looks);
    EXPECT_EQ(capture.sink().Contains(
                  "Nothing can answer \"Press return\" (no game window, no terminal): going on"),
              c.nothingCanAnswer);
  }
}

class CopyDataFilePairTest : public testing::Test {
 protected:
  void SetUp() override { AllocateProcessBuffers(); }
  void TearDown() override { FreeProcessBuffers(); }
  TempDir dir_;
};

// Codes as checked: 2 when the source folder is missing, even if the target is missing too; 1 for
// a missing target; 3 when either file of the pair is missing; 0 on success, where an empty DAT
// yields an empty copy.
TEST_F(CopyDataFilePairTest, ResultCodes) {
  const std::string src = dir_.MakeDir("src");
  const std::string dst = dir_.MakeDir("dst");
  const std::string none = dir_.str() + "/none";
  EXPECT_EQ(CopyDataFilePair(none.c_str(), none.c_str(), "X"), 2) << "source is checked first";
  EXPECT_EQ(CopyDataFilePair(src.c_str(), none.c_str(), "X"), 1);
  EXPECT_EQ(CopyDataFilePair(src.c_str(), dst.c_str(), "X"), 3) << "no X.TAB";
  dir_.Write("src/X.TAB", "tab");
  EXPECT_EQ(CopyDataFilePair(src.c_str(), dst.c_str(), "X"), 3) << "no X.DAT";
  dir_.Write("src/X.DAT", "");
  EXPECT_EQ(CopyDataFilePair(src.c_str(), dst.c_str(), "X"), 0);
  EXPECT_EQ(ReadFileBytes(dst + "/X.TAB"), "tab");
  EXPECT_TRUE(std::filesystem::exists(dst + "/X.DAT"));
  EXPECT_EQ(std::filesystem::file_size(dst + "/X.DAT"), 0u);
}

// Odd sizes and position-dependent bytes make any dropped, repeated or shifted chunk change the
// copy, so only a whole copy compares equal.
TEST_F(CopyDataFilePairTest, FilesLargerThanTheFileBufferCopyWhole) {
  std::string tab(1500001, '\0');
  std::string dat(200003, '\0');
  for (size_t i = 0; i < tab.size(); ++i) {
    tab[i] = static_cast<char>(i * 7);
  }
  for (size_t i = 0; i < dat.size(); ++i) {
    dat[i] = static_cast<char>(i * 13);
  }
  const std::string src = dir_.str() + "/src";
  dir_.Write("src/BIG.TAB", tab);
  dir_.Write("src/BIG.DAT", dat);
  const std::string dst = dir_.MakeDir("dst");
  EXPECT_EQ(CopyDataFilePair(src.c_str(), dst.c_str(), "BIG"), 0);
  EXPECT_EQ(ReadFileBytes(dst + "/BIG.TAB"), tab);
  EXPECT_EQ(ReadFileBytes(dst + "/BIG.DAT"), dat);
}

}  // namespace
