// The velkor program as a user starts it: options it cannot use end it with exit code 1 and
// a line naming the option, before anything else runs; on the demo tree in a window of a
// private X server it runs a level at the configured frame rate until the window is closed;
// a missing data file's "Press return" is answered in the window, and with nothing to
// answer it (no window, no terminal) the start-up goes on; option keys typed in the level
// reach the options file when the program ends; the run command's level shows its view,
// flies on the forward key and casts on the mouse button. Every start that fails ends with
// one clear line on the terminal and in the log and a failure exit code, and a game killed
// in its level keeps its log lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/shell/core/program_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/config_dat_writer.h"
#include "tests/support/demo_palette.h"
#include "tests/support/demo_tree.h"
#include "tests/support/level_progress.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_screen.h"

namespace {

struct BadOptionCase {
  std::vector<std::string> args;
  const char* expectedText;
};

TEST(VelkorProgram, UnusableOptionsEndWithCode1NamingTheOption) {
  const BadOptionCase cases[] = {
      {{"--log_level"}, "option --log_level needs a value"},
      {{"--network", "--record_file"}, "option --record_file needs a value"},
      {{"--set_level", "abc"}, "option --set_level needs a number"},
      {{"--set_level", "99999999999"}, "the value of option --set_level is out of range"},
  };
  for (const BadOptionCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    TempDir work;
    ScopedEnv home("HOME", work.str().c_str());
    ChildProcess velkor(VELKOR_PROGRAM_PATH, c.args, work.str(), ChildProcess::Stderr::IntoOutput);
    ASSERT_TRUE(velkor.started());
    std::string output;
    while (auto line = velkor.ReadLine()) {
      output += *line + "\n";
    }
    EXPECT_EQ(velkor.Wait(), 1);
    EXPECT_NE(output.find(c.expectedText), std::string::npos) << output;
    EXPECT_EQ(output.find("Initializing logger"), std::string::npos) << "the game did not start";
  }
}

// The day palette: its loss stops the start-up after the "Press return" of the file report.
constexpr const char* kDayPalette = "CD_Files/DATA/PALD-0.DAT";

// Writes into `dir` the demo tree velkor-demo-data writes, by the writer it calls.
void WriteDemoTreeInto(const TempDir& dir) {
  EXPECT_EQ(WriteDemoTree(dir.path(), DemoTreeBuiltOnce()).result, DemoWriteResult::Written);
}

// A demo tree written once for the test program, whole or with one file removed.
const std::filesystem::path& DemoTree(const std::string& missing = "") {
  static std::map<std::string, std::unique_ptr<TempDir>> trees;
  std::unique_ptr<TempDir>& tree = trees[missing];
  if (!tree) {
    tree = std::make_unique<TempDir>();
    WriteDemoTreeInto(*tree);
    if (!missing.empty()) {
      std::filesystem::remove(tree->path() / missing);
    }
  }
  return tree->path();
}

// velkor started in a folder of its own on a demo tree, its log read as it comes.
class DemoRun {
 public:
  DemoRun(std::vector<std::string> args, const std::filesystem::path& tree) {
    args.insert(args.begin(), {"--config_file_path", (tree / "config.json").string()});
    velkor_ = std::make_unique<ChildProcess>(VELKOR_PROGRAM_PATH, args, work_.str(),
                                             ChildProcess::Stderr::IntoOutput);
  }

  ChildProcess& velkor() { return *velkor_; }
  const std::string& output() const { return output_; }
  // The working folder: log.txt is written there.
  const std::filesystem::path& work() const { return work_.path(); }

  // Reads the log until a line holds `text`; false when the time ran out or the log ended.
  bool ReadUntil(const std::string& text, int timeoutMs = 60000) {
    return ReadLogUntil(*velkor_, output_, progress_, text, timeoutMs);
  }
  // Reads the log for `ms` while the program runs on.
  void ReadFor(int ms) { ReadUntil("\x01never", ms); }
  // Reads the log until the running level has run `frame` frames, or `count` frames more than
  // on the call; false when the time ran out first (a hang guard).
  bool ReadUntilFrame(int frame, int timeoutMs = 120000) {
    return progress_.ReadUntilFrame(frame, timeoutMs, LogReader());
  }
  bool RunFrames(int count, int timeoutMs = 120000) {
    return progress_.RunFrames(count, timeoutMs, LogReader());
  }
  // Waits for the end and reads the rest of the log.
  std::optional<int> End(int timeoutMs = 30000) {
    const std::optional<int> code = velkor_->Wait(timeoutMs);
    while (std::optional<std::string> line = velkor_->ReadLine(100)) {
      output_ += *line + "\n";
    }
    return code;
  }

 private:
  LevelProgress::Reader LogReader() {
    return [this](const std::string& text, int timeoutMs) { return ReadUntil(text, timeoutMs); };
  }

  TempDir work_;
  std::unique_ptr<ChildProcess> velkor_;
  std::string output_;
  LevelProgress progress_;
};

TEST(VelkorProgram, WithNoWindowAndNoTerminalAMissingFileDoesNotWaitForReturn) {
  // The test program keeps SDL on its dummy driver: a window that nobody sees or answers.
  for (bool inputClosed : {true, false}) {
    SCOPED_TRACE(inputClosed ? "standard input closed" : "standard input open, silent");
    DemoRun run({}, DemoTree(kDayPalette));
    ASSERT_TRUE(run.velkor().started());
    if (inputClosed) {
      run.velkor().CloseStdin();
    }
    EXPECT_EQ(run.End(), 255) << run.output();
    EXPECT_NE(run.output().find("Nothing can answer \"Press return\""), std::string::npos)
        << run.output();
  }
}

// --- Starts that fail ----------------------------------------------------------------

// How a start ended: its exit code, what it printed and the log.txt of its working folder.
struct StartOutcome {
  std::optional<int> code;
  std::string output;
  std::string log;
};

// The user the failed starts run as. Root writes into any folder, so for a read-only tree a
// test run by root starts the game as the unprivileged "nobody", for whom the tree's modes
// hold; another user is already bound by them.
std::vector<std::string> AsUserBoundByFileModes(std::vector<std::string> command) {
  if (::geteuid() != 0) {
    return command;
  }
  command.insert(command.begin(),
                 {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  return command;
}

// velkor with `args`, HOME at `home`, run to its end in a working folder of its own (that
// anyone may write, for the runs as "nobody").
StartOutcome StartAndWait(const std::vector<std::string>& args, const std::string& home,
                          bool asUserBoundByFileModes = false) {
  TempDir work;
  std::filesystem::permissions(work.path(), std::filesystem::perms::all);
  ScopedEnv homeVariable("HOME", home.c_str());
  std::vector<std::string> command = {VELKOR_PROGRAM_PATH};
  command.insert(command.end(), args.begin(), args.end());
  if (asUserBoundByFileModes) {
    command = AsUserBoundByFileModes(command);
  }
  const std::vector<std::string> rest(command.begin() + 1, command.end());
  ChildProcess velkor(command.front(), rest, work.str(), ChildProcess::Stderr::IntoOutput);
  StartOutcome outcome;
  while (std::optional<std::string> line = velkor.ReadLine(120000)) {
    outcome.output += *line + "\n";
  }
  outcome.code = velkor.Wait(120000);
  const std::filesystem::path log = work.path() / "log.txt";
  outcome.log = std::filesystem::exists(log) ? ReadFileBytes(log) : "(no log.txt)";
  return outcome;
}

// The last line of `text` logged at error level or above.
std::string LastErrorLine(const std::string& text) {
  std::string last;
  for (const std::string& line : SplitLines(text)) {
    if (line.find("] [error") != std::string::npos ||
        line.find("] [critical") != std::string::npos) {
      last = line;
    }
  }
  return last;
}

// A demo tree of its own, changed by `change` (given the tree's folder).
std::unique_ptr<TempDir> ChangedDemoTree(
    const std::function<void(const std::filesystem::path&)>& change) {
  auto tree = std::make_unique<TempDir>();
  WriteDemoTreeInto(*tree);
  change(tree->path());
  return tree;
}

// Every folder and file of `root` read-only (or writable again) for everyone.
void SetTreeWritable(const std::filesystem::path& root, bool writable) {
  namespace fs = std::filesystem;
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const fs::perm_options how = writable ? fs::perm_options::add : fs::perm_options::remove;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    fs::permissions(entry.path(), write, how);
  }
  fs::permissions(root, write, how);
}

// Each way a start can fail that a new user meets ends with one clear line, on the terminal
// and in log.txt, as the last line of error level or above, and with a failure exit code.
TEST(VelkorProgram, EveryFailedStartEndsWithOneClearLineOnTheTerminalAndInTheLog) {
  namespace fs = std::filesystem;
  const fs::path& demo = DemoTree();
  const fs::path& withoutLevels = DemoTree("CD_Files/LEVELS/LEVELS.DAT");
  const std::unique_ptr<TempDir> cutLevels = ChangedDemoTree([](const fs::path& tree) {
    const fs::path levels = tree / "CD_Files" / "LEVELS" / "LEVELS.DAT";
    fs::resize_file(levels, fs::file_size(levels) / 2);
  });
  const std::unique_ptr<TempDir> readOnly =
      ChangedDemoTree([](const fs::path& tree) { SetTreeWritable(tree, false); });
  struct WritableAgain {
    const fs::path& tree;
    ~WritableAgain() { SetTreeWritable(tree, true); }  // so that it can be removed
  } writableAgain{readOnly->path()};
  TempDir freshHome;
  TempDir homeWithoutPaths;
  homeWithoutPaths.Write("velkor/config.json",
                         R"({"settings": [{"name": "Mine", "isActive": true}]})");

  const auto config = [](const fs::path& tree) {
    return std::vector<std::string>{"--config_file_path", (tree / "config.json").string()};
  };
  const auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string home;
    bool readOnlyTree;
    int code;
    std::vector<std::string> line;  // the parts of the clear line, in order
  };
  const Case cases[] = {
      {"the CD's LEVELS.DAT deleted",
       config(withoutLevels),
       freshHome.str(),
       false,
       255,
       {"[critical] LEVELS.TAB and LEVELS.DAT could not be copied: ",
        "/CD_Files/LEVELS/LEVELS.DAT cannot be read (No such file or directory); the game "
        "cannot start"}},
      {"a read-only game tree",
       config(readOnly->path()),
       freshHome.str(),
       true,
       255,
       {"[critical] LEVELS.TAB and LEVELS.DAT could not be copied: ",
        "/GLOAMRE/CLEVELS/.LEVELS.TAB.",
        ".tmp cannot be written (Permission denied); the game "
        "cannot start"}},
      {"--set_level 999",
       plus(config(demo), {"skipscreens", "--set_level", "999"}),
       freshHome.str(),
       false,
       255,
       {"[critical] Level 999 cannot be played: LEVELS.TAB has no entry for level 999 (it "
        "lists 60 levels, 0 to 59); the game ends"}},
      {"--set_level 1000",
       plus(config(demo), {"skipscreens", "--set_level", "1000"}),
       freshHome.str(),
       false,
       255,
       {"[critical] Level 1000 cannot be played: level numbers end at 999; the game ends"}},
      {"LEVELS.DAT cut short",
       plus(config(cutLevels->path()), {"skipscreens", "--set_level", "59"}),
       freshHome.str(),
       false,
       255,
       {"[critical] Level 59 cannot be played: LEVELS.DAT: level 59 has no usable block",
        "; the game ends"}},
      {"a config.json without paths",
       {},
       homeWithoutPaths.str(),
       false,
       1,
       {"[critical] No game data: the game folder \"\" (" + homeWithoutPaths.str() + "/velkor/",
        ") holds no CDATA/TMAPS0-0.DAT, and the CD folder \"\" (",
        " no DATA/TMAPS0-0.DAT to install it from; set gameFolder and cdFolder in config.json"}},
      {"no config.json",
       {},
       freshHome.str(),
       false,
       255,
       {"[critical] Error reading config.json file: Config.json not found!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StartOutcome outcome = StartAndWait(c.args, c.home, c.readOnlyTree);
    EXPECT_EQ(outcome.code, c.code) << outcome.output;
    for (const std::string& text : {outcome.output, outcome.log}) {
      const std::string line = LastErrorLine(text);
      std::size_t at = 0;
      for (const std::string& part : c.line) {
        at = line.find(part, at);
        ASSERT_NE(at, std::string::npos) << "\"" << part << "\" in: " << line << "\n" << text;
      }
    }
    EXPECT_EQ(outcome.output.find("Press return"), std::string::npos) << outcome.output;
  }
  const std::vector<fs::path> inHome(fs::directory_iterator(homeWithoutPaths.path() / "velkor"),
                                     fs::directory_iterator());
  EXPECT_EQ(inHome, std::vector<fs::path>{homeWithoutPaths.path() / "velkor" / "config.json"})
      << "nothing made in HOME";
}

// The log is written as the game runs: a line of a running level (at debug level, below the
// level flushed at once) reaches the terminal and log.txt while the game runs on, and a game
// killed then keeps every line the terminal showed up to it.
TEST(VelkorProgram, AKilledGameKeepsItsLogLines) {
  constexpr const char* kLevelStarted = "InGameSave-end";
  DemoRun run({"skipscreens", "--set_level", "0", "--log_level", "debug"}, DemoTree());
  ASSERT_TRUE(run.ReadUntil(kLevelStarted)) << run.output();
  const std::filesystem::path file = run.work() / "log.txt";
  std::string log;
  for (int waited = 0; waited < 15000; waited += 100) {
    log = ReadFileBytes(file);
    if (log.find(kLevelStarted) != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(log.find(kLevelStarted), std::string::npos) << "log.txt while the game runs:\n" << log;
  run.velkor().Kill();
  EXPECT_EQ(run.End(), 128 + SIGKILL);
  log = ReadFileBytes(file);
  // Each line the terminal showed up to the level's start is in the file, in order: its text
  // after the level field (the file's time stamp has microseconds, the terminal's has not).
  std::size_t at = 0;
  for (const std::string& line : SplitLines(run.output())) {
    const std::size_t level = line.find("] [");
    const std::size_t text = level == std::string::npos ? level : line.find("] ", level + 3);
    if (line.rfind("[", 0) != 0 || text == std::string::npos) {
      continue;  // not a log line
    }
    at = log.find(line.substr(text), at);
    ASSERT_NE(at, std::string::npos) << "missing in log.txt: " << line;
    if (line.find(kLevelStarted) != std::string::npos) {
      break;
    }
  }
}

// The same on a private X server, in a window a user could answer.
class VelkorOnX : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen_.ready()) << "Xvfb did not start"; }

  // The id of the game window, as xdotool finds it by its title.
  std::string GameWindow() { return WindowTitled("^Tarnmoor 2 HD"); }
  std::string WindowTitled(const std::string& pattern) {
    ChildProcess search("/usr/bin/xdotool", {"search", "--sync", "--name", pattern}, ".");
    const std::optional<std::string> id = search.ReadLine(20000);
    search.Wait();
    return id.value_or("");
  }
  int Xdotool(const std::vector<std::string>& args) {
    ChildProcess xdotool("/usr/bin/xdotool", args, ".");
    return xdotool.Wait(20000).value_or(-1);
  }
  // What a window manager does on the close box: WM_DELETE_WINDOW to the window.
  int CloseBox(const std::string& window) {
    ChildProcess close(VELKOR_SOURCE_DIR "/scripts/close-window.py", {window}, ".");
    return close.Wait(20000).value_or(-1);
  }

  XvfbScreen screen_{1024, 768};
  ScopedEnv display_{"DISPLAY", screen_.display().c_str()};
  ScopedEnv driver_{"SDL_VIDEODRIVER", "x11"};
  ScopedEnv renderer_{"SDL_RENDER_DRIVER", "software"};
  // SDL's X11 start-up loads libraries that keep allocations of their own and are unloaded
  // at SDL_Quit, where the leak checker can no longer name them; the program's own leaks are
  // checked in the runs on the dummy driver.
  ScopedEnv noLeakCheck_{"ASAN_OPTIONS", "detect_leaks=0"};
};

TEST_F(VelkorOnX, ClosingTheWindowEndsTheLevelRunKeptToTheFrameLimitWithCode0) {
  DemoRun run({"--set_level", "0", "--log_level", "debug"}, DemoTree());
  ASSERT_TRUE(run.ReadUntil("sub_46830_main_loop:init game level passed")) << run.output();
  // A second of the level at its frame limit, a minute under the sanitizers on a loaded machine.
  ASSERT_TRUE(run.ReadUntilFrame(kFramesPerProgressLine)) << run.output();
  const std::string window = GameWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(CloseBox(window), 0);
  EXPECT_EQ(run.End(), 0) << run.output();
  EXPECT_NE(run.output().find("Exited Game"), std::string::npos);

  const size_t at = run.output().find("Level run ended after ");
  ASSERT_NE(at, std::string::npos) << run.output();
  int frames = 0;
  int ms = 0;
  ASSERT_EQ(std::sscanf(run.output().c_str() + at, "Level run ended after %d frames in %d ms",
                        &frames, &ms),
            2);
  EXPECT_GE(frames, 3) << "the level ran its frames";
  // Paced: never faster than the limit (a sleep is cut to whole milliseconds, hence 15 %).
  EXPECT_LE(frames * 1000.0 / ms, kDemoFrameRate * 1.15) << frames << " frames in " << ms << " ms";
  // And they reached the window.
  const size_t presentedAt = run.output().find("Level run presented ");
  ASSERT_NE(presentedAt, std::string::npos) << run.output();
  int presented = 0;
  ASSERT_EQ(
      std::sscanf(run.output().c_str() + presentedAt, "Level run presented %d frames", &presented),
      1);
  EXPECT_GE(presented, frames / 2);
}

// Screen pixels (`width` wide) kept beside the test's run in the build tree as `name`.png.
void Keep(const std::vector<uint32_t>& pixels, int width, const std::string& name) {
  const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
  std::ofstream(name + ".png", std::ios::binary) << PngFromWindowPixels(width, height, pixels);
}
// What the X server shows, kept so.
std::vector<uint32_t> Screenshot(const XvfbScreen& screen, const std::string& name) {
  std::vector<uint32_t> pixels = screen.Pixels();
  Keep(pixels, screen.width(), name);
  return pixels;
}

std::size_t Colours(const std::vector<uint32_t>& pixels) {
  return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

// The changed pixels of the X screen (`width` wide) in rows [top, bottom) of the game window,
// which stands at its top left (no window manager places it) at the demo profile's 640 x 480.
constexpr int kWindowWidth = 640, kWindowHeight = 480;
std::size_t ChangedPixels(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
                          int width, int top = 0, int bottom = kWindowHeight) {
  std::size_t changed = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      changed += i >= before.size() || i >= after.size() || before[i] != after[i];
    }
  }
  return changed;
}

// Whether the window shows the day palette, the run command's level's: the palette fades in
// over the level's first frames, which draw the view in darker colours, none of them its own.
bool ShowsTheDayPalette(const std::vector<uint32_t>& pixels, int width) {
  static const std::set<uint32_t> colours = [] {
    const std::vector<uint8_t> palette = DemoPalette(DemoLight::Day);
    std::set<uint32_t> shown;
    for (std::size_t at = 0; at + 2 < palette.size(); at += 3) {
      shown.insert(uint32_t{palette[at]} << 18 | uint32_t{palette[at + 1]} << 10 |
                   uint32_t{palette[at + 2]} << 2);
    }
    return shown;
  }();
  std::size_t inPalette = 0;
  for (int y = 0; y < kWindowHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      inPalette += i < pixels.size() && colours.count(pixels[i]) != 0;
    }
  }
  return inPalette >= std::size_t{kWindowWidth} * kWindowHeight * 99 / 100;
}

// Reads the screen, from `shown`, until the game window has changed `frames` times (each
// change at least one frame the game drew, in which something moved), or `timeoutMs` ran out;
// what it shows then, or nothing.
std::optional<std::vector<uint32_t>> AfterFrames(const XvfbScreen& screen,
                                                 std::vector<uint32_t> shown, int frames,
                                                 int timeoutMs = 60000) {
  const uint64_t end = ProgramMillis() + timeoutMs;
  for (int seen = 0; seen < frames;) {
    if (ProgramMillis() >= end) {
      return std::nullopt;
    }
    std::vector<uint32_t> now = screen.Pixels();
    if (ChangedPixels(shown, now, screen.width()) > 0) {
      shown = std::move(now);
      ++seen;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return shown;
}

TEST_F(VelkorOnX,
       TheRunCommandsLevelShowsItsViewFliesOnTheForwardKeyCastsOnTheButtonAndEndsOnTheCloseBox) {
  // What scripts/play.sh starts, on a demo tree with the in-game help off: its boxes come and
  // go by themselves, and the view at rest is to show only what moves in the level.
  TempDir tree;
  WriteDemoTreeInto(tree);
  ConfigDatWriter().Help(0).Write(tree, "GLOAMRE");
  DemoRun run({"skipscreens", "--set_level", "0", "--log_level", "debug"}, tree.path());
  ASSERT_TRUE(run.ReadUntil("Original Game Data Found!")) << run.output();
  const std::vector<uint32_t> banner = Screenshot(screen_, "velkor-banner");
  ASSERT_TRUE(run.ReadUntil("InGameSave-end")) << run.output();
  const std::string window = GameWindow();
  ASSERT_FALSE(window.empty());
  const int width = screen_.width();
  // The level's view is up once its palette has faded in (from black, which is the palette's
  // too).
  const auto up = [width](const std::vector<uint32_t>& pixels) {
    return Colours(pixels) >= 16 && ShowsTheDayPalette(pixels, width);
  };
  std::vector<uint32_t> level = screen_.Pixels();
  for (const uint64_t end = ProgramMillis() + 60000; !up(level) && ProgramMillis() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    level = screen_.Pixels();
  }
  Keep(level, width, "velkor-level");
  EXPECT_GE(Colours(level), 16u) << "the level's view: terrain, sky and things";
  ASSERT_TRUE(ShowsTheDayPalette(level, width)) << "the level's palette faded in";
  constexpr std::size_t kWindowPixels = std::size_t{kWindowWidth} * kWindowHeight;
  EXPECT_GT(ChangedPixels(banner, level, width), kWindowPixels / 2)
      << "the view replaced the banner";

  // Left alone the view comes to rest but for what moves in it (the trees swaying, the water's
  // waves below the horizon): in the level's first turns it still levels out. The forward key held
  // as long carries the wizard over the land, and the horizon and the hills above it move too.
  // Frames, not seconds, measure both: a loaded machine plays fewer turns in a second. The rows
  // compared are the 3D view's above the horizon, below the HUD's top bar; at rest fewer than an
  // eightieth of the window's pixels change there.
  constexpr int kViewTop = 60, kHorizon = kWindowHeight / 2;
  constexpr int kFrames = 20;
  std::vector<uint32_t> resting = level;
  std::size_t still = 0;
  for (const uint64_t end = ProgramMillis() + 120000;;) {
    const std::optional<std::vector<uint32_t>> later = AfterFrames(screen_, resting, kFrames);
    ASSERT_TRUE(later) << "the window showed no new frame for a minute";
    still = ChangedPixels(resting, *later, width, kViewTop, kHorizon);
    resting = *later;
    if (still < kWindowPixels / 80 || ProgramMillis() >= end) {
      break;
    }
  }
  Keep(resting, width, "velkor-resting");
  ASSERT_LT(still, kWindowPixels / 80) << "the view came to rest";
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", window, "keydown", "Up"}), 0);
  const std::optional<std::vector<uint32_t>> flown = AfterFrames(screen_, resting, kFrames);
  ASSERT_EQ(Xdotool({"keyup", "Up"}), 0);
  ASSERT_TRUE(flown) << "the window showed no new frame for a minute";
  Keep(*flown, width, "velkor-flown");
  const std::size_t moved = ChangedPixels(resting, *flown, width, kViewTop, kHorizon);
  EXPECT_GT(moved, 5 * still + kWindowPixels / 40)
      << "the forward key moved the view: " << moved << " pixels above the horizon changed, "
      << still << " at rest";

  // The left button casts the spell in the left hand: the missile.
  ASSERT_EQ(Xdotool({"mousemove", "--window", window, std::to_string(kWindowWidth / 2),
                     std::to_string(kHorizon), "click", "1"}),
            0);
  EXPECT_TRUE(run.ReadUntil("Player 0 casts spell 0")) << "a button press started a cast";

  // The close box ends the program; how soon is a benchmark's business, the bound here only
  // guards against a hang on a shared machine.
  ASSERT_EQ(CloseBox(window), 0);
  EXPECT_EQ(run.End(120000), 0) << run.output();
  EXPECT_NE(run.output().find("Exited Game"), std::string::npos);
  for (const char* level : {"[error", "[critical"}) {
    EXPECT_EQ(run.output().find(level), std::string::npos) << run.output();
  }
}

// A first start (no CONFIG.DAT) opens on the language screen; its close box ends the program
// there as on every other screen.
TEST_F(VelkorOnX, AFirstStartsLanguageScreenEndsTheProgramOnTheCloseBox) {
  DemoRun run({"--log_level", "debug"}, DemoTree("GLOAMRE/CONFIG.DAT"));
  // The screen's search for the language files.
  ASSERT_TRUE(run.ReadUntil("LANGUAGE/L*.TXT")) << run.output();
  run.ReadFor(2000);
  const std::string window = GameWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_FALSE(run.velkor().Wait(0).has_value()) << "it waits for a language" << run.output();
  ASSERT_EQ(CloseBox(window), 0);
  EXPECT_EQ(run.End(120000), 0) << run.output();
  EXPECT_NE(run.output().find("Exited Game"), std::string::npos) << run.output();
}

TEST_F(VelkorOnX, AMissingFilesPressReturnIsAnsweredInTheWindow) {
  struct Case {
    const char* name;
    std::vector<std::string> key;  // xdotool's key command, none for the close box
  };
  const Case cases[] = {
      {"Return", {"key", "Return"}},
      {"Escape", {"key", "Escape"}},
      {"close box", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoRun run({"--text_output_to_console", "--log_level", "debug"}, DemoTree(kDayPalette));
    ASSERT_TRUE(run.ReadUntil("Press return to continue")) << run.output();
    EXPECT_FALSE(run.velkor().Wait(1000)) << "the message did not wait for the player";
    const std::string window = GameWindow();
    ASSERT_FALSE(window.empty());
    if (c.key.empty()) {
      ASSERT_EQ(CloseBox(window), 0);
    } else {
      std::vector<std::string> args = {"windowfocus", "--sync", window};
      args.insert(args.end(), c.key.begin(), c.key.end());
      ASSERT_EQ(Xdotool(args), 0);
    }
    // The start-up goes on to its next step: the screens group failed, so it stops.
    EXPECT_EQ(run.End(), 255) << run.output();
    EXPECT_NE(run.output().find("NOT ENOUGH MEMORY"), std::string::npos) << run.output();
  }
}

TEST_F(VelkorOnX, OptionKeysInALevelReachTheOptionsFileAtTheEnd) {
  // A tree of its own: the run rewrites its options file.
  TempDir tree;
  WriteDemoTreeInto(tree);
  const std::filesystem::path options = tree.path() / "GLOAMRE" / "CONFIG.DAT";
  ASSERT_TRUE(std::filesystem::exists(options));
  DemoRun run({"--set_level", "0", "--log_level", "debug"}, tree.path());
  // The level's palette comes in with the save of its start: from then on the level runs and
  // reads its keys.
  ASSERT_TRUE(run.ReadUntil("InGameSave-end")) << run.output();
  ASSERT_TRUE(run.ReadUntilFrame(kFramesPerProgressLine)) << run.output();
  const std::string window = GameWindow();
  ASSERT_FALSE(window.empty());
  // F1: help (on in the tree) goes off; F7: the day's brightness steps from 0 to 1. A frame takes
  // the last key pressed since the one before, so each key is held while the level runs frames
  // (the private server repeats no key), however slow a loaded machine makes them.
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", window, "keydown", "F1"}), 0);
  ASSERT_TRUE(run.RunFrames(1)) << run.output();
  ASSERT_EQ(Xdotool({"keyup", "F1", "keydown", "F7"}), 0);
  ASSERT_TRUE(run.RunFrames(1)) << run.output();
  ASSERT_EQ(Xdotool({"keyup", "F7"}), 0);
  ASSERT_EQ(CloseBox(window), 0);
  EXPECT_EQ(run.End(), 0) << run.output();
  std::vector<uint8_t> bytes(32);
  FILE* file = std::fopen(options.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  EXPECT_EQ(bytes[10], 0) << "help" << run.output();
  EXPECT_EQ(bytes[11], 1) << "the day's brightness";
  EXPECT_EQ(bytes[12], 0) << "the night's";
  EXPECT_EQ(bytes[13], 0) << "the cave's";
}

TEST_F(VelkorOnX, TheStateMonitorWritesInTheShippedFontAndClosesAloneOnItsBox) {
  TempDir home;  // no font/UbuntuMono-B.ttf under it, nor beside the program
  ScopedEnv homeVariable("HOME", home.str().c_str());
  DemoRun run({"skipscreens", "--set_level", "0", "--state_monitor", "--log_level", "debug"},
              DemoTree());
  ASSERT_TRUE(run.ReadUntil("InGameSave-end")) << run.output();
  run.ReadFor(2000);
  // The font the build places beside the program.
  EXPECT_NE(run.output().find("State monitor: text in " +
                              (std::filesystem::path(VELKOR_PROGRAM_PATH).parent_path() /
                               "font/DejaVuSansMono.ttf")
                                  .lexically_normal()
                                  .string()),
            std::string::npos)
      << run.output();
  EXPECT_EQ(run.output().find("State monitor: font"), std::string::npos) << run.output();
  const std::string monitor = WindowTitled("^StateMonitor$");
  ASSERT_FALSE(monitor.empty());
  ASSERT_EQ(CloseBox(monitor), 0);
  ASSERT_TRUE(run.ReadUntil("State monitor closed")) << run.output();
  run.ReadFor(1500);
  EXPECT_FALSE(run.velkor().Wait(0).has_value()) << "the level runs on" << run.output();

  ASSERT_EQ(CloseBox(GameWindow()), 0);
  EXPECT_EQ(run.End(), 0) << run.output();
  EXPECT_NE(run.output().find("Exited Game"), std::string::npos);
  EXPECT_EQ(run.output().find("ERROR: AddressSanitizer"), std::string::npos) << run.output();
}

}  // namespace
