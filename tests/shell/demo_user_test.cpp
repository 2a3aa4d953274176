// What a new user meets on the generated demo tree, tried as a user would: the real velkor in
// a window of a private X server, steered with xdotool, its window kept as PNG pictures in the
// test's working folder of the build tree (never in the checkout) for a person to look at.
// The run command's level shows the game and both hands' spells cast where they are seen;
// the gentle day and the delta keep their colours and HUD while a new player looks around; a
// click with the flight pointer's aim on the options list's OK closes it; the menus, the key
// and language screens, the level map and the lobby show their pictures and texts; and
// velkor-demo-data keeps what the player set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/core/program_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_menu_screens.h"
#include "tests/support/demo_palette.h"
#include "tests/support/demo_things.h"
#include "tests/support/demo_tree.h"
#include "tests/support/level_progress.h"
#include "tests/support/png_writer.h"
#include "tests/support/pointer_aim.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_screen.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWindowWidth = 640, kWindowHeight = 480;  // the demo profile's window
// The longest wait for what the program is to show or log next: a hang guard, generous for a
// sanitized program on a loaded machine.
constexpr int kEventWaitMs = 120000;

// The milliseconds left until `end` of the program clock, 0 once it passed.
int MillisUntil(uint64_t end) {
  const uint64_t now = ProgramMillis();
  return now < end ? static_cast<int>(end - now) : 0;
}

// A rectangle of the window, which stands at the screen's top left.
struct Rect {
  int x, y, width, height;
};
constexpr Rect kWholeWindow{0, 0, kWindowWidth, kWindowHeight};

// A demo tree written by velkor-demo-data into a folder of its own.
class ToolTree {
 public:
  ToolTree() {
    ChildProcess tool(VELKOR_DEMO_DATA_PATH, {dir_.str()}, dir_.str());
    code_ = tool.Wait(120000);
  }
  const fs::path& path() const { return dir_.path(); }
  std::optional<int> code() const { return code_; }

 private:
  TempDir dir_;
  std::optional<int> code_;
};

// velkor on the demo tree in a window of a private X server, its log read as it comes; it and
// the tools that steer it are started on that server.
class WindowedVelkor {
 public:
  WindowedVelkor(const XvfbScreen& screen, const fs::path& tree, std::vector<std::string> args)
      : screen_(screen) {
    args.insert(args.begin(),
                {"--config_file_path", (tree / "config.json").string(), "--log_level", "debug"});
    const ScopedEnv display = OnScreen();
    velkor_ = std::make_unique<ChildProcess>(VELKOR_PROGRAM_PATH, args, work_.str(),
                                             ChildProcess::Stderr::IntoOutput);
  }
  ~WindowedVelkor() {
    if (!ended_) {
      CloseBox();
      velkor_->Wait(30000);
    }
  }

  const std::string& output() const { return output_; }

  // Reads the log until a line holds `text`; false when the time ran out or the log ended.
  bool ReadUntil(const std::string& text, int timeoutMs = 60000) {
    const uint64_t end = ProgramMillis() + timeoutMs;
    while (ProgramMillis() < end) {
      if (const std::optional<std::string> line = velkor_->ReadLine(50)) {
        output_ += *line + "\n";
        progress_.Note(*line);
        if (line->find(text) != std::string::npos) {
          return true;
        }
      }
    }
    return false;
  }
  void ReadFor(int ms) { ReadUntil("\x01never", ms); }

  // The frames the running level has run, as far as its log has told them.
  int frames() const { return progress_.frames(); }
  // Reads the log until the level has run `frame` frames; false when the time ran out first.
  bool ReadUntilFrame(int frame, int timeoutMs = kEventWaitMs) {
    return progress_.ReadUntilFrame(frame, timeoutMs, LogReader());
  }
  // Reads the log until the level has run `count` frames more than it had on the call.
  bool RunFrames(int count, int timeoutMs = kEventWaitMs) {
    return progress_.RunFrames(count, timeoutMs, LogReader());
  }

  // The game window, as xdotool finds it by its title: the shown window of that title found
  // twice in a row (SDL may make the window anew as its renderer starts), looked up again once
  // it is gone. Empty when none was found within the bound.
  const std::string& Window() {
    if (!window_.empty() && Xdotool({"getwindowname", window_}) == 0) {
      return window_;
    }
    window_.clear();
    std::string previous;
    const uint64_t end = ProgramMillis() + kEventWaitMs;
    while (window_.empty() && ProgramMillis() < end) {
      const ScopedEnv display = OnScreen();
      ChildProcess search("/usr/bin/xdotool",
                          {"search", "--onlyvisible", "--name", "^Tarnmoor 2 HD"}, ".");
      const std::string found = search.ReadLine(20000).value_or("");
      search.Wait();
      if (!found.empty() && found == previous) {
        window_ = found;
      }
      previous = found;
      if (window_.empty()) {
        ReadFor(500);
      }
    }
    return window_;
  }
  int Xdotool(std::vector<std::string> args) {
    const ScopedEnv display = OnScreen();
    ChildProcess xdotool("/usr/bin/xdotool", args, ".");
    return xdotool.Wait(20000).value_or(-1);
  }
  // The pointer moved to (x, y) of the window.
  int MovePointer(int x, int y) {
    return Xdotool({"mousemove", "--window", Window(), std::to_string(x), std::to_string(y)});
  }
  // A click of `button` at (x, y) of the window.
  int Click(int x, int y, int button = 1) {
    return Xdotool({"mousemove", "--window", Window(), std::to_string(x), std::to_string(y),
                    "click", std::to_string(button)});
  }
  int Key(const std::string& key) {
    return Xdotool({"windowfocus", "--sync", Window(), "key", "--window", Window(), key});
  }
  int CloseBox() {
    const ScopedEnv display = OnScreen();
    ChildProcess close(VELKOR_SOURCE_DIR "/scripts/close-window.py", {Window()}, ".");
    return close.Wait(20000).value_or(-1);
  }
  std::optional<int> End() {
    CloseBox();
    const std::optional<int> code = velkor_->Wait(60000);
    while (std::optional<std::string> line = velkor_->ReadLine(100)) {
      output_ += *line + "\n";
    }
    ended_ = true;
    return code;
  }

  // The pixels of `rect` (0xRRGGBB, row by row; black where the screen cannot be read).
  std::vector<uint32_t> Pixels(const Rect& rect) const {
    std::vector<uint32_t> pixels = screen_.Region(rect.x, rect.y, rect.width, rect.height);
    pixels.resize(static_cast<std::size_t>(rect.width) * rect.height);
    return pixels;
  }
  // The window's pixels; kept as `name`.png when a name is given.
  std::vector<uint32_t> Window640(const std::string& name = "") const {
    std::vector<uint32_t> window = Pixels(kWholeWindow);
    if (!name.empty()) {
      Keep(window, name);
    }
    return window;
  }
  // Hands `look` the pixels of `rect` as often as they can be read, until it answers true or
  // `ms` passed: the frames the window shows meanwhile, each seen once or more. Whether it
  // answered true.
  template <typename Look>
  bool Watch(int ms, const Rect& rect, Look look) const {
    const uint64_t end = ProgramMillis() + ms;
    while (ProgramMillis() < end) {
      if (look(Pixels(rect))) {
        return true;
      }
    }
    return false;
  }
  // The window's pixels once `shows` accepts them, kept as `name`.png when a name is given;
  // the last look when it did not within `ms`.
  template <typename Shows>
  std::vector<uint32_t> WindowShowing(Shows shows, const std::string& name = "",
                                      int ms = kEventWaitMs) const {
    std::vector<uint32_t> window;
    Watch(ms, kWholeWindow, [&](std::vector<uint32_t> look) {
      window = std::move(look);
      return shows(window);
    });
    if (!name.empty()) {
      Keep(window, name);
    }
    return window;
  }
  // The pixels of `rect` once two looks a second of the level apart agree; none when they did
  // not within `ms`.
  std::optional<std::vector<uint32_t>> Settled(const Rect& rect, int ms = kEventWaitMs) {
    const uint64_t end = ProgramMillis() + ms;
    std::vector<uint32_t> last = Pixels(rect);
    while (RunFrames(kFramesPerProgressLine, MillisUntil(end))) {
      std::vector<uint32_t> look = Pixels(rect);
      if (look == last) {
        return look;
      }
      last = std::move(look);
    }
    return std::nullopt;
  }
  // Keeps the pixels of a rectangle of `rect`'s size as `name`.png.
  static void Keep(const std::vector<uint32_t>& pixels, const std::string& name,
                   const Rect& rect = kWholeWindow) {
    std::ofstream(name + ".png", std::ios::binary)
        << PngFromWindowPixels(rect.width, rect.height, pixels);
  }

 private:
  ScopedEnv OnScreen() const { return ScopedEnv("DISPLAY", screen_.display().c_str()); }
  LevelProgress::Reader LogReader() {
    return [this](const std::string& text, int timeoutMs) { return ReadUntil(text, timeoutMs); };
  }

  const XvfbScreen& screen_;
  TempDir work_;
  std::unique_ptr<ChildProcess> velkor_;
  std::string output_;
  std::string window_;
  LevelProgress progress_;
  bool ended_ = false;
};

// The distinct colours of pixels inside a box of the window.
std::size_t ColoursIn(const std::vector<uint32_t>& window, int x0, int y0, int x1, int y1) {
  std::set<uint32_t> colours;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      colours.insert(window[static_cast<std::size_t>(y) * kWindowWidth + x]);
    }
  }
  return colours.size();
}

// The pixels inside a box of the window that differ between two pictures of it.
int ChangedIn(const std::vector<uint32_t>& window, const std::vector<uint32_t>& before, int x0,
              int y0, int x1, int y1) {
  int changed = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * kWindowWidth + x;
      changed += window[at] != before[at];
    }
  }
  return changed;
}

// Whether the colour of `pixel` (0xRRGGBB) satisfies `test` (red, green, blue).
template <typename Test>
bool ColourSatisfies(Test test, uint32_t pixel) {
  return test(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
              static_cast<int>(pixel & 0xFF));
}

// Pixels whose colour satisfies `test` in the box from (x0, y0) to (x1, y1).
template <typename Test>
int PixelsIn(const std::vector<uint32_t>& window, Test test, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      count += ColourSatisfies(test, window[static_cast<std::size_t>(y) * kWindowWidth + x]);
    }
  }
  return count;
}

// Pixels whose colour satisfies `test`, in the rows from `top` down.
template <typename Test>
int PixelsWhere(const std::vector<uint32_t>& window, Test test, int top = 0) {
  return PixelsIn(window, test, 0, top, kWindowWidth, kWindowHeight);
}

// Pixels whose colour satisfies `test` in `frame` and was another in `before`, a frame of the
// same rectangle: what appeared there since.
template <typename Test>
int NewPixelsWhere(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& before,
                   Test test) {
  int count = 0;
  for (std::size_t at = 0; at < frame.size() && at < before.size(); ++at) {
    count += frame[at] != before[at] && ColourSatisfies(test, frame[at]);
  }
  return count;
}

// The 3D view below the HUD's top bar.
constexpr int kViewTop = 60;

// A missile's fire: orange and yellow, bright, hardly any blue.
bool Fire(int r, int g, int b) { return r >= 220 && g >= 90 && g <= 235 && b <= 90; }
// The next level's PLAY icon: gold.
bool Gold(int r, int g, int b) { return r >= 150 && g >= 110 && b <= 80 && r > b + 90; }
// The level map with the next level's PLAY icon, large enough to see.
constexpr int kLeastPlayIconPixels = 300;
bool ShowsThePlayIcon(const std::vector<uint32_t>& window) {
  return PixelsWhere(window, Gold) >= kLeastPlayIconPixels;
}
// The menus' pointer: white.
bool White(int r, int g, int b) { return std::min({r, g, b}) >= 240; }

class DemoOnX : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen_.ready()) << "Xvfb did not start"; }

  XvfbScreen screen_{1024, 768};
  ScopedEnv display_{"DISPLAY", screen_.display().c_str()};
  ScopedEnv driver_{"SDL_VIDEODRIVER", "x11"};
  ScopedEnv renderer_{"SDL_RENDER_DRIVER", "software"};
  ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
  // SDL's X11 start-up loads libraries that keep allocations of their own; the program's own
  // leaks are checked in its runs on the dummy driver.
  ScopedEnv noLeakCheck_{"ASAN_OPTIONS", "detect_leaks=0"};
};

// Two seconds of a level at its frame limit, in frames: time for the level to come in, for the
// mana to come back after a cast, for the skiff to follow the pointer.
constexpr int kTwoSecondsOfLevel = 60;

// Waits until the level that `game` starts has saved its start and shows in the window.
void WaitForTheLevel(WindowedVelkor& game) {
  ASSERT_TRUE(game.ReadUntil("InGameSave-end")) << game.output();
  ASSERT_TRUE(game.ReadUntilFrame(kTwoSecondsOfLevel)) << game.output();
  ASSERT_FALSE(game.Window().empty());
}

// What scripts/play.sh starts: level 0, the level built to show the game. The left button
// casts the missile in the left hand, seen flying off as fire; the right button the castle
// spell in the right hand.
TEST_F(DemoOnX, TheRunCommandsLevelShowsTheGameAndBothHandsCastWhereTheyAreSeen) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens", "--set_level", "0"});
  ASSERT_NO_FATAL_FAILURE(WaitForTheLevel(game));
  const std::vector<uint32_t> level = game.Window640("demo-level-0");
  EXPECT_GE(ColoursIn(level, 0, 0, kWindowWidth, kWindowHeight), 32u)
      << "terrain, sky, trees, barrels, the orb, the HUD";

  // The left button: a missile flies off from the hand, fire among the view's colours.
  const int fireBefore = PixelsWhere(level, Fire, kViewTop);
  ASSERT_EQ(game.Click(kWindowWidth / 2, kWindowHeight / 2 + 40, 1), 0);
  int mostFire = 0;
  std::vector<uint32_t> missile;
  game.Watch(kEventWaitMs, kWholeWindow, [&](std::vector<uint32_t> view) {
    const int fire = PixelsWhere(view, Fire, kViewTop);
    if (fire > mostFire) {
      mostFire = fire;
      missile = std::move(view);
    }
    return mostFire >= fireBefore + 20;
  });
  if (!missile.empty()) {
    WindowedVelkor::Keep(missile, "demo-missile");
  }
  EXPECT_TRUE(game.ReadUntil("Player 0 casts spell 0", 10000)) << "the left hand cast";
  EXPECT_GE(mostFire, fireBefore + 20) << "the missile was seen flying";

  // The right button, once the mana is back: the castle spell.
  ASSERT_TRUE(game.RunFrames(kTwoSecondsOfLevel)) << game.output();
  ASSERT_EQ(game.Click(kWindowWidth / 2, kWindowHeight / 2 + 60, 3), 0);
  EXPECT_TRUE(game.ReadUntil("Player 0 casts spell 2", 10000)) << "the right hand cast";
  game.ReadFor(2000);
  game.Window640("demo-castle");

  EXPECT_EQ(game.End(), 0) << game.output();
  for (const char* level : {"[error", "[critical"}) {
    EXPECT_EQ(game.output().find(level), std::string::npos) << game.output();
  }
}

// Where the user looks: a left click with the pointer resting at the window's centre sends the
// missile from the left hand into the middle of the view, where it is seen frame after frame
// as it flies off, until the distance dims it. The pointer rests there first: the skiff follows
// the pointer over some turns and the missile keeps the pitch the skiff had at the cast, so a
// click right after a move sends it off the centre while the view levels out (in the level's
// first seconds, below it, under the objective box that stands there).
TEST_F(DemoOnX, ALeftClickAtTheCentreShowsTheMissileWhereTheUserLooks) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens", "--set_level", "0"});
  ASSERT_TRUE(game.ReadUntil("InGameSave-end")) << game.output();
  constexpr int kCentreX = kWindowWidth / 2, kCentreY = kWindowHeight / 2;
  ASSERT_EQ(game.MovePointer(kCentreX, kCentreY), 0);
  ASSERT_TRUE(game.RunFrames(kTwoSecondsOfLevel)) << game.output();
  // Round the pointer: a quarter of the view's width, a sixth of its height.
  constexpr Rect kMiddle{kCentreX - 80, kCentreY - 60, 160, 80};
  const std::vector<uint32_t> before = game.Pixels(kMiddle);
  ASSERT_EQ(game.Click(kCentreX, kCentreY, 1), 0);
  // The frames that show the missile there, and its fire's pixels in each.
  std::vector<int> fireByFrame;
  std::vector<uint32_t> last = before, missile;
  game.Watch(kEventWaitMs, kMiddle, [&](std::vector<uint32_t> frame) {
    const int fire = NewPixelsWhere(frame, before, Fire);
    if (frame != last && fire >= 20) {
      fireByFrame.push_back(fire);
      if (missile.empty()) {
        missile = frame;
      }
    }
    last = std::move(frame);
    return fireByFrame.size() >= 3;
  });
  if (!missile.empty()) {
    WindowedVelkor::Keep(missile, "demo-missile-middle", kMiddle);
  }
  EXPECT_TRUE(game.ReadUntil("Player 0 casts spell 0", 10000)) << "the left hand cast";
  EXPECT_GE(fireByFrame.size(), 3u) << "the missile flying off where the user looks; its pixels: "
                                    << testing::PrintToString(fireByFrame);
  EXPECT_EQ(game.End(), 0) << game.output();
}

// The hands' spell icons of the HUD's top bar: the missile's red in the left hand, the castle
// spell's green in the right.
bool IconRed(int r, int g, int b) { return r >= 80 && r > 2 * g && r > 2 * b; }
bool IconGreen(int r, int g, int b) { return g >= 90 && g > r + 20 && g > b + 40; }
bool ShowsHandIcons(const std::vector<uint32_t>& window) {
  constexpr int kLeft = 505, kBottom = 50, kLeastPixels = 200;
  return PixelsIn(window, IconRed, kLeft, 0, kWindowWidth, kBottom) >= kLeastPixels &&
         PixelsIn(window, IconGreen, kLeft, 0, kWindowWidth, kBottom) >= kLeastPixels;
}
// A pixel of colour: a grey view has none, the level's sky and water few else.
bool Coloured(int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 16; }
constexpr int kLeastColouredPixels = kWindowWidth * kWindowHeight / 8;

// The frames the level ran, from the line the level run logs at its end; -1 without it.
int LevelFrames(const std::string& output) {
  const std::size_t at = output.find("Level run ended after ");
  int frames = -1;
  if (at == std::string::npos ||
      std::sscanf(output.c_str() + at, "Level run ended after %d frames", &frames) != 1) {
    return -1;
  }
  return frames;
}

// A new player starts a level (--set_level N), leaves the wizard where it starts and presses
// the left button once: for as long as the look lasts (15 seconds of the level at the least,
// time for a creature near the start to strike) the view keeps its colours and the HUD with
// the missile and the castle spell in the hands, never the grey view of a fallen wizard
// without it. On the gentle day a wizard left there fell within 18 seconds, pushed by the
// blows onto the claim spell lying by the start, which took the missile's hand; the delta's
// start lies in a lake.
TEST_F(DemoOnX, TheGentleDayAndTheDeltaLeftStillKeepTheirColoursAndHudWhileANewPlayerLooksAround) {
  // Fifteen seconds of the level at its 30 frames a second, which the sanitizers on a loaded
  // machine stretch to minutes; the click comes after ten.
  constexpr int kLeastFrames = 450;
  constexpr int kClickFrame = 300;
  constexpr uint64_t kLookBoundMs = 420000;
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  // The two levels side by side, each in a window of a private X server of its own.
  XvfbScreen deltaScreen{1024, 768};
  ASSERT_TRUE(deltaScreen.ready()) << "Xvfb did not start";
  struct LookAround {
    int level;
    WindowedVelkor game;
    bool clicked = false;
    int looks = 0, grey = 0, withoutHud = 0;
  };
  LookAround players[] = {
      {1, WindowedVelkor(screen_, tree.path(), {"skipscreens", "--set_level", "1"})},
      {4, WindowedVelkor(deltaScreen, tree.path(), {"skipscreens", "--set_level", "4"})},
  };
  for (LookAround& player : players) {
    SCOPED_TRACE(player.level);
    ASSERT_NO_FATAL_FAILURE(WaitForTheLevel(player.game));
  }
  // Each look lasts until its level has run the frames.
  const uint64_t end = ProgramMillis() + kLookBoundMs;
  const auto looking = [&](const LookAround& player) {
    return player.game.frames() < kLeastFrames && ProgramMillis() < end;
  };
  while (std::ranges::any_of(players, looking)) {
    for (LookAround& player : players) {
      if (!looking(player)) {
        continue;
      }
      SCOPED_TRACE(player.level);
      WindowedVelkor& game = player.game;
      if (!player.clicked && game.frames() >= kClickFrame) {
        ASSERT_EQ(game.Click(kWindowWidth / 2, kWindowHeight / 2, 1), 0);
        player.clicked = true;
      }
      const std::vector<uint32_t> view = game.Window640();
      ++player.looks;
      const bool greyView = PixelsWhere(view, Coloured) < kLeastColouredPixels;
      const bool hud = ShowsHandIcons(view);
      if ((greyView || !hud) && player.grey + player.withoutHud == 0) {
        WindowedVelkor::Keep(view, "level-" + std::to_string(player.level) + "-first-amiss");
      }
      player.grey += greyView;
      player.withoutHud += !hud;
      game.ReadUntilFrame(kLeastFrames, 500);
    }
  }
  for (LookAround& player : players) {
    SCOPED_TRACE(player.level);
    WindowedVelkor& game = player.game;
    game.Window640("level-" + std::to_string(player.level) + "-last-look");
    EXPECT_EQ(game.End(), 0) << game.output();
    EXPECT_NE(game.output().find("Player 0 casts spell 0"), std::string::npos) << "the left button";
    EXPECT_EQ(player.grey, 0) << "grey views in " << player.looks << " looks";
    EXPECT_EQ(player.withoutHud, 0) << "views without the HUD in " << player.looks << " looks";
    EXPECT_GE(LevelFrames(game.output()), kLeastFrames) << "the level ran long enough to tell";
  }
}

// The in-game options list (key D) at 640 x 480: a strip down the middle of its rows, which
// run from 67 to 373 (the list is as wide as its labels and stands in the middle), and its OK
// button, 82 x 18 from (279, 377).
constexpr Rect kOptionsRows{300, 67, 40, 306};
constexpr int kOkMiddleX = 279 + 82 / 2, kOkMiddleY = 377 + 18 / 2;

// How many pixels two pictures of one rectangle share.
std::size_t SamePixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::size_t same = 0;
  for (std::size_t at = 0; at < a.size() && at < b.size(); ++at) {
    same += a[at] == b[at];
  }
  return same;
}

// The user opens the options list in flight, puts the flight pointer's aim, as its picture
// shows it, on the OK button and clicks: the list closes. The game takes the click at the
// pointer image's top-left pixel, so the picture must aim with that pixel.
TEST_F(DemoOnX, AClickWithThePointersAimOnTheOptionsListsOkClosesIt) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens", "--set_level", "0"});
  ASSERT_NO_FATAL_FAILURE(WaitForTheLevel(game));
  const std::vector<uint32_t> flying = game.Pixels(kOptionsRows);
  const std::size_t all = flying.size();
  ASSERT_EQ(game.Key("d"), 0);
  ASSERT_EQ(game.MovePointer(600, 450), 0);  // away from the rows, which light under it
  ASSERT_TRUE(game.Watch(kEventWaitMs, kOptionsRows, [&](const std::vector<uint32_t>& rows) {
    return SamePixels(rows, flying) < all / 2;
  })) << "the list opened over the view";
  const std::optional<std::vector<uint32_t>> open = game.Settled(kOptionsRows);
  game.Window640("options-open");
  ASSERT_TRUE(open) << "the open list's picture settled";
  ASSERT_LT(SamePixels(*open, flying), all / 2) << "the list opened over the view";
  ASSERT_TRUE(game.RunFrames(kFramesPerProgressLine)) << game.output();
  // A help box may come and go over a part of it.
  ASSERT_GE(SamePixels(game.Pixels(kOptionsRows), *open), all * 3 / 4) << "the list stays";

  const PointerAim aim = AimOf(DemoFlightPointer());
  ASSERT_EQ(game.Click(kOkMiddleX - aim.x, kOkMiddleY - aim.y), 0);
  const bool closed = game.Watch(
      kEventWaitMs, kOptionsRows,
      [&](const std::vector<uint32_t>& rows) { return SamePixels(rows, *open) < all / 2; });
  game.Window640("options-after-ok");
  EXPECT_TRUE(closed) << "the list closed; the pointer's aim is " << aim.x << ", " << aim.y
                      << " in its picture";
  EXPECT_EQ(game.End(), 0) << game.output();
}

// Whether the window's pixel (0xRRGGBB) shows entry `colour` of the day's palette, the menus'
// own: a menu's fade-in stops a step short of its palette, up to two 6-bit steps darker.
bool ShowsDayColour(uint32_t pixel, uint8_t colour) {
  static const std::vector<uint8_t> palette = DemoPalette(DemoLight::Day);
  for (int channel = 0; channel < 3; ++channel) {
    const int shown = static_cast<int>(pixel >> (16 - 8 * channel) & 0xFF);
    if (std::abs(shown - (palette[3u * colour + channel] << 2)) > 8) {
      return false;
    }
  }
  return true;
}

// How many pixels of the `width` x `height` box at (x, y) of the window show `sprite`, its
// top-left at (x, y), in their colours.
int PixelsShowing(const std::vector<uint32_t>& window, const SpriteImage& sprite, int x, int y,
                  int width, int height) {
  int shown = 0;
  for (int row = 0; row < std::min<int>(height, sprite.height); ++row) {
    for (int column = 0; column < std::min<int>(width, sprite.width); ++column) {
      const uint8_t colour = sprite.at(column, row);
      shown += colour != 0 &&
               ShowsDayColour(window[static_cast<std::size_t>(y + row) * kWindowWidth + x + column],
                              colour);
    }
  }
  return shown;
}

// Whether the title band of a framed menu picture reads `title`: lettered in gold at three
// times the demo font's size, centred from y 417, each pixel gold exactly where a letter is.
bool ShowsTitle(const std::vector<uint32_t>& window, const char* title) {
  constexpr int kScale = 3, kTop = 417;
  SpriteImage letters(255, kDemoGlyphHeight * kScale);
  const int width = DrawDemoText(letters, 0, 0, title, kScale, 1);
  const int left = kWindowWidth / 2 - width / 2;
  const uint8_t gold = DemoColour(DemoRamp::Gold, 15);
  for (int row = 0; row < letters.height; ++row) {
    for (int column = 0; column < width; ++column) {
      const uint32_t pixel =
          window[static_cast<std::size_t>(kTop + row) * kWindowWidth + left + column];
      if (ShowsDayColour(pixel, gold) != (letters.at(column, row) != 0)) {
        return false;
      }
    }
  }
  return true;
}

// Whether `game`'s window comes to show the framed menu picture titled `title`, kept as
// `name`.png when a name is given.
bool ShowsMenuTitled(const WindowedVelkor& game, const char* title, const std::string& name = "") {
  const auto titled = [title](const std::vector<uint32_t>& window) {
    return ShowsTitle(window, title);
  };
  return titled(game.WindowShowing(titled, name));
}

// The main menu with a help line, the quit panel, the key screen, the lobby with the wizard's
// portrait, and the level map with the next level's PLAY icon: each shows its picture (none
// stays black), as the pictures kept show a person.
TEST_F(DemoOnX, TheMenusTheKeyScreenTheLobbyAndTheLevelMapShowTheirPictures) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  const std::string port = std::to_string(20000 + getpid() % 20000);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens", "--network", "server", port});
  ASSERT_TRUE(game.ReadUntil("Music started")) << game.output();
  ASSERT_FALSE(game.Window().empty());
  ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
  const auto shows = [&](const std::vector<uint32_t>& window, const char* name, int x0, int y0,
                         int x1, int y1, std::size_t colours = 8) {
    WindowedVelkor::Keep(window, name);
    EXPECT_GE(ColoursIn(window, x0, y0, x1, y1), colours) << name << " is not black";
  };
  // The main menu, its name button's help line.
  ASSERT_EQ(game.Xdotool({"mousemove", "--window", game.Window(), "321", "105"}), 0);
  game.ReadFor(2500);
  const std::vector<uint32_t> menu = game.Window640();
  shows(menu, "menu-main", 0, 0, kWindowWidth, kWindowHeight);
  // A sliding panel of the main menu, 180 x 80 from (x, y) in a frame line of one colour: it
  // slides open 16 rows a frame and takes keys and clicks only once whole.
  constexpr int kPanelWidth = 180, kPanelHeight = 80;
  const auto at = [](int x, int y) { return static_cast<std::size_t>(y) * kWindowWidth + x; };
  // The rows of the panel's left frame line that show `frame`.
  const auto frameRows = [&at](const std::vector<uint32_t>& window, int x, int y, uint32_t frame) {
    int rows = 0;
    for (int row = 0; row < kPanelHeight; ++row) {
      rows += window[at(x, y + row)] == frame;
    }
    return rows;
  };
  const auto panelOpen = [&](int x, int y) {
    return [&, x, y](const std::vector<uint32_t>& window) {
      const uint32_t frame = window[at(x, y)];
      return frame != menu[at(x, y)] && frameRows(window, x, y, frame) == kPanelHeight;
    };
  };
  // The quit panel: its caption, and Escape closes it.
  ASSERT_EQ(game.Click(320, 47), 0);
  const std::vector<uint32_t> quit = game.WindowShowing(panelOpen(352, 26));
  shows(quit, "menu-quit-panel", 352, 26, 352 + 120, 26 + 60, 3);  // its face, border and caption
  ASSERT_EQ(game.Key("Escape"), 0);
  const auto closed = [&, frame = quit[at(352, 26)]](const std::vector<uint32_t>& window) {
    return frameRows(window, 352, 26, frame) <= kPanelHeight / 10;
  };
  EXPECT_TRUE(closed(game.WindowShowing(closed))) << "Escape closes it";
  // The key screen: its rows' labels on its picture.
  ASSERT_EQ(game.Click(435, 253), 0);
  ASSERT_TRUE(ShowsMenuTitled(game, "YOUR KEYS"));
  shows(game.Window640(), "menu-keys", 200, 40, 420, 380, 3);  // its bands, labels and key names
  ASSERT_EQ(game.Key("Escape"), 0);
  ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
  // The lobby: the session's panel, whose two buttons say OK and CANCEL, then Return.
  ASSERT_EQ(game.Click(402, 112), 0);
  const std::vector<uint32_t> panel = game.WindowShowing(panelOpen(430, 78));
  shows(panel, "menu-session-panel", 430, 78, 430 + kPanelWidth, 78 + kPanelHeight, 3);
  EXPECT_GE(ColoursIn(panel, 445, 136, 485, 152), 2u) << "the OK button's word on its face";
  EXPECT_GE(ColoursIn(panel, 571, 136, 610, 152), 2u) << "the CANCEL button's word on its face";
  ASSERT_EQ(game.Key("Return"), 0);
  // The players' list: the host, alone in slot 0, in its colour on the first row; the second
  // row stays an empty slot's.
  const auto rowAt = [](const std::vector<uint32_t>& window, int y) {
    return window[static_cast<std::size_t>(y) * kWindowWidth + 100];
  };
  const auto portrait = [](const std::vector<uint32_t>& window) {
    return ColoursIn(window, 248, 215, 368, 385);
  };
  const std::vector<uint32_t> lobby = game.WindowShowing([&](const std::vector<uint32_t>& window) {
    return ChangedIn(window, menu, 0, 0, kWindowWidth, kWindowHeight) >=
               kWindowWidth * kWindowHeight / 2 &&
           portrait(window) >= 6 && rowAt(window, 126) != rowAt(window, 162) &&
           rowAt(window, 162) == rowAt(window, 198);
  });
  shows(lobby, "menu-lobby", 0, 0, kWindowWidth, kWindowHeight);
  EXPECT_GE(portrait(lobby), 6u) << "the wizard's portrait";
  EXPECT_NE(rowAt(lobby, 126), rowAt(lobby, 162)) << "the host's own row is lit";
  EXPECT_EQ(rowAt(lobby, 162), rowAt(lobby, 198)) << "rows of empty slots look alike";
  ASSERT_EQ(game.Click(606, 449), 0);  // leave
  ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
  // The level map: the next level's icon, PLAY, large enough to see.
  ASSERT_EQ(game.Click(246, 107), 0);
  const std::vector<uint32_t> map = game.WindowShowing(ShowsThePlayIcon);
  shows(map, "menu-level-map", 0, 0, kWindowWidth, kWindowHeight);
  EXPECT_TRUE(ShowsThePlayIcon(map)) << "the PLAY icon";

  EXPECT_EQ(game.End(), 0) << game.output();
}

// The language screen as a user meets it, from the main menu's language button (picture set
// 12) and at a first start without the options file (set 14): both buttons stand at their
// places in the faces the demo draws, the pointer is drawn where the pointer is, the title
// says what the screen is for, and the done button leads to the main menu.
TEST_F(DemoOnX, TheLanguageScreenShowsItsButtonsThePointerAndItsTitle) {
  constexpr int kPointerX = 520, kPointerY = 160;  // on the screen's bare background
  for (const bool fromMainMenu : {true, false}) {
    const std::string name = fromMainMenu ? "language-from-menu" : "language-at-first-start";
    SCOPED_TRACE(name);
    ToolTree tree;
    ASSERT_EQ(tree.code(), 0);
    if (!fromMainMenu) {
      fs::remove(tree.path() / "GLOAMRE" / "CONFIG.DAT");
    }
    WindowedVelkor game(screen_, tree.path(), {"skipscreens"});
    ASSERT_TRUE(game.ReadUntil("Music started")) << game.output();
    ASSERT_FALSE(game.Window().empty());
    if (fromMainMenu) {
      ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
      ASSERT_EQ(game.Click(319, 177), 0);  // the LANG button
    }
    ASSERT_TRUE(ShowsMenuTitled(game, kDemoLanguageScreenTitle));
    ASSERT_EQ(game.MovePointer(kPointerX, kPointerY), 0);
    // Each button's 60 x 60 place shows its face, but for the language's name and the help
    // lines' arrows that lie over parts of them.
    constexpr int kButtonSide = 60, kLeastShown = kButtonSide * kButtonSide * 85 / 100;
    const SpriteImage pointer = DemoMainMenuSprite(37);
    const auto nextButton = [](const std::vector<uint32_t>& window) {
      return PixelsShowing(window, DemoMainMenuSprite(35), 291, 205, kButtonSide, kButtonSide);
    };
    const auto doneButton = [](const std::vector<uint32_t>& window) {
      return PixelsShowing(window, DemoMainMenuSprite(77), 288, 99, kButtonSide, kButtonSide);
    };
    const auto pointerShown = [&](const std::vector<uint32_t>& window) {
      return PixelsShowing(window, pointer, kPointerX, kPointerY, pointer.width, pointer.height);
    };
    const auto pointerPixels =
        std::ranges::count_if(pointer.pixels, [](uint8_t colour) { return colour != 0; });
    // The screen once the pointer's move has reached it.
    const std::vector<uint32_t> window = game.WindowShowing(
        [&](const std::vector<uint32_t>& look) {
          return nextButton(look) >= kLeastShown && doneButton(look) >= kLeastShown &&
                 pointerShown(look) == pointerPixels && ShowsTitle(look, kDemoLanguageScreenTitle);
        },
        name);
    EXPECT_GE(nextButton(window), kLeastShown) << "the next-language button";
    EXPECT_GE(doneButton(window), kLeastShown) << "the done button";
    // The pointer: the white arrow, whole, at the pointer.
    EXPECT_EQ(pointerShown(window), pointerPixels);
    EXPECT_GE(PixelsIn(window, White, kPointerX, kPointerY, kPointerX + 16, kPointerY + 16), 20)
        << "the pointer";
    EXPECT_TRUE(ShowsTitle(window, kDemoLanguageScreenTitle));
    // Done leads to the main menu, after a first start too.
    ASSERT_EQ(game.Click(318, 110), 0);
    EXPECT_TRUE(ShowsMenuTitled(game, "MAIN MENU", name + "-done"));
    EXPECT_EQ(game.End(), 0) << game.output();
  }
}

// The close box on the level map ends the game as promptly as in a level: the way out shows
// no fade, no main menu picture and no menu frame, only the map's frame that read the close
// (the log counts the frames shown after the close was asked for).
TEST_F(DemoOnX, TheCloseBoxEndsTheGameFromTheLevelMapWithoutFurtherFrames) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens"});
  ASSERT_TRUE(game.ReadUntil("Music started")) << game.output();
  ASSERT_FALSE(game.Window().empty());
  ASSERT_TRUE(ShowsMenuTitled(game, "MAIN MENU"));
  ASSERT_EQ(game.Click(246, 107), 0);  // the main menu's map button
  EXPECT_TRUE(ShowsThePlayIcon(game.WindowShowing(ShowsThePlayIcon, "map-before-close")))
      << "the map is shown";

  EXPECT_EQ(game.End(), 0) << game.output();
  const std::string counted = "Frames shown after the window's close was asked for: ";
  const std::size_t at = game.output().find(counted);
  ASSERT_NE(at, std::string::npos) << game.output();
  EXPECT_LE(std::stoi(game.output().substr(at + counted.size())), 1) << game.output();
  EXPECT_NE(game.output().find("Exited Game"), std::string::npos);
}

// velkor-demo-data as scripts/play.sh runs it on every start: a second run keeps what the
// player set in config.json and in the game's options file.
TEST(DemoDataTool, ASecondRunKeepsThePlayersConfigJsonAndOptionsFile) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  const fs::path config = tree.path() / "config.json", options = tree.path() / "GLOAMRE/CONFIG.DAT";
  std::string mine = ReadFileBytes(config);
  const std::size_t at = mine.find("\"maxGameFps\": 30");
  ASSERT_NE(at, std::string::npos) << mine;
  mine.replace(at, 16, "\"maxGameFps\": 60");
  std::ofstream(config, std::ios::binary) << mine;
  std::ofstream(options, std::ios::binary) << "the player's options";
  ChildProcess again(VELKOR_DEMO_DATA_PATH, {tree.path().string()}, tree.path().string());
  EXPECT_EQ(again.Wait(120000), 0);
  EXPECT_EQ(ReadFileBytes(config), mine);
  EXPECT_EQ(ReadFileBytes(options), "the player's options");
}

}  // namespace
