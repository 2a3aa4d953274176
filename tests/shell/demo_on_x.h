#pragma once
// The demo as a user meets it on a private X server: velkor on a demo tree written by
// velkor-demo-data, in a window steered with xdotool and read back pixel by pixel, its log
// followed as it comes; the waits on what it shows or logs, and the colour tests of its
// pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
#include "tests/support/level_progress.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_screen.h"

namespace fs = std::filesystem;

constexpr int kWindowWidth = 640, kWindowHeight = 480;  // the demo profile's window
// The longest wait for what the program is to show or log next: a hang guard, generous for a
// sanitized program on a loaded machine.
constexpr int kEventWaitMs = 120000;

// The milliseconds left until `end` of the program clock, 0 once it passed.
inline int MillisUntil(uint64_t end) {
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
    return ReadLogUntil(*velkor_, output_, progress_, text, timeoutMs);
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
inline std::size_t ColoursIn(const std::vector<uint32_t>& window, int x0, int y0, int x1, int y1) {
  std::set<uint32_t> colours;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      colours.insert(window[static_cast<std::size_t>(y) * kWindowWidth + x]);
    }
  }
  return colours.size();
}

// The pixels inside a box of the window that differ between two pictures of it.
inline int ChangedIn(const std::vector<uint32_t>& window, const std::vector<uint32_t>& before,
                     int x0, int y0, int x1, int y1) {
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
inline bool ColourSatisfies(Test test, uint32_t pixel) {
  return test(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF),
              static_cast<int>(pixel & 0xFF));
}

// Pixels whose colour satisfies `test` in the box from (x0, y0) to (x1, y1).
template <typename Test>
inline int PixelsIn(const std::vector<uint32_t>& window, Test test, int x0, int y0, int x1,
                    int y1) {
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
inline int PixelsWhere(const std::vector<uint32_t>& window, Test test, int top = 0) {
  return PixelsIn(window, test, 0, top, kWindowWidth, kWindowHeight);
}

// Pixels whose colour satisfies `test` in `frame` and was another in `before`, a frame of the
// same rectangle: what appeared there since.
template <typename Test>
inline int NewPixelsWhere(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& before,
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
inline bool Fire(int r, int g, int b) { return r >= 220 && g >= 90 && g <= 235 && b <= 90; }
// The next level's PLAY icon: gold.
inline bool Gold(int r, int g, int b) { return r >= 150 && g >= 110 && b <= 80 && r > b + 90; }
// The level map with the next level's PLAY icon, large enough to see.
constexpr int kLeastPlayIconPixels = 300;
inline bool ShowsThePlayIcon(const std::vector<uint32_t>& window) {
  return PixelsWhere(window, Gold) >= kLeastPlayIconPixels;
}
// The menus' pointer: white.
inline bool White(int r, int g, int b) { return std::min({r, g, b}) >= 240; }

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
inline void WaitForTheLevel(WindowedVelkor& game) {
  ASSERT_TRUE(game.ReadUntil("InGameSave-end")) << game.output();
  ASSERT_TRUE(game.ReadUntilFrame(kTwoSecondsOfLevel)) << game.output();
  ASSERT_FALSE(game.Window().empty());
}
