// A real window on a private X server: what the screen shows after PresentFrame, read back
// from the server's frame buffer, at 1:1 and letterboxed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/shell/core/debug_text.h"
#include "engine/ui/ui.h"
#include "tests/support/platform_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_screen.h"

#include "tests/support/sanitizer_build.h"
#if defined(VELKOR_ASAN_BUILD)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr int kScreenW = 1280;
constexpr int kScreenH = 720;

// Four vertical stripes of palette entries 10, 20, 30, 40 with distinct colours.
constexpr uint8_t kEntries[4] = {10, 20, 30, 40};
constexpr uint8_t kColours[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {40, 20, 10}};

uint32_t Rgb(int stripe) {
  return static_cast<uint32_t>(kColours[stripe][0] * 4) << 16 |
         static_cast<uint32_t>(kColours[stripe][1] * 4) << 8 |
         static_cast<uint32_t>(kColours[stripe][2] * 4);
}

void ShowStripes(int width, int height) {
  std::vector<uint8_t> palette(768, 0);
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 3; ++c) {
      palette[kEntries[i] * 3 + c] = kColours[i][c];
    }
  }
  SetTestPalette(palette.data());
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      frame[static_cast<size_t>(y) * width + x] = kEntries[x * 4 / width];
    }
  }
  PresentFrame(frame.data());
}

// Waits until the server's screen shows `expected` at (x, y), presenting again meanwhile.
uint32_t WaitForPixel(const XvfbScreen& screen, int x, int y, uint32_t expected) {
  uint32_t seen = screen.Pixel(x, y);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PresentFrame(nullptr);
    seen = screen.Pixel(x, y);
  }
  return seen;
}

// The platform started on the X server. SDL's X11 start-up loads D-Bus and X libraries that
// keep allocations of their own and are unloaded again at SDL_Quit; the leak checker is
// off while they start (our own code's allocations are checked on the dummy driver).
std::unique_ptr<ScopedPlatform> StartOnX(const PlatformStart& start) {
#if defined(VELKOR_ASAN_BUILD)
  __lsan::ScopedDisabler noLeakChecks;
#endif
  return std::make_unique<ScopedPlatform>(start);
}

class RealWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_.ready()) << "Xvfb did not start";
    display_ = std::make_unique<ScopedEnv>("DISPLAY", screen_.display().c_str());
    driver_ = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11");
    // SDL's software renderer, as on a machine without a GPU: the same picture, and no GL
    // driver loaded and unloaded under the leak checker.
    renderer_ = std::make_unique<ScopedEnv>("SDL_RENDER_DRIVER", "software");
  }
  void TearDown() override { ResetPlatformGlobals(); }

  XvfbScreen screen_{kScreenW, kScreenH};
  std::unique_ptr<ScopedEnv> display_, driver_, renderer_;
};

TEST_F(RealWindowTest, StripesShowTheirExactColoursAtOneToOne) {
  auto platform = StartOnX({.windowWidth = kScreenW,
                            .windowHeight = kScreenH,
                            .gameWidth = kScreenW,
                            .gameHeight = kScreenH,
                            .keepAspect = false});
  ShowStripes(kScreenW, kScreenH);
  for (int stripe = 0; stripe < 4; ++stripe) {
    const int left = stripe * kScreenW / 4;
    for (int x : {left, left + kScreenW / 8, left + kScreenW / 4 - 1}) {
      for (int y : {0, kScreenH / 2, kScreenH - 1}) {
        EXPECT_EQ(WaitForPixel(screen_, x, y, Rgb(stripe)), Rgb(stripe)) << x << "," << y;
      }
    }
  }
}

TEST_F(RealWindowTest, KeptAspectLetterboxesWithBlackBars) {
  auto platform = StartOnX({.windowWidth = kScreenW,
                            .windowHeight = kScreenH,
                            .gameWidth = 640,
                            .gameHeight = 480,
                            .keepAspect = true});
  ShowStripes(640, 480);
  // 640 x 480 scaled by 1.5 lands at {160, 0, 960, 720}: stripes of 240 pixels.
  for (int stripe = 0; stripe < 4; ++stripe) {
    const int middle = 160 + stripe * 240 + 120;
    for (int x : {middle - 100, middle, middle + 100}) {
      for (int y : {2, 360, 717}) {
        EXPECT_EQ(WaitForPixel(screen_, x, y, Rgb(stripe)), Rgb(stripe)) << x << "," << y;
      }
    }
  }
  for (int x : {0, 80, 159, 1120, 1200, 1279}) {
    for (int y : {0, 360, 719}) {
      EXPECT_EQ(screen_.Pixel(x, y), 0u) << x << "," << y;
    }
  }
}

TEST_F(RealWindowTest, ReturnEscapeOrTheCloseBoxAnswerPressReturnInTheWindow) {
  auto platform = StartOnX({});
  const WindowReturnPoll window = SetWindowReturnPoll(nullptr);
  SetWindowReturnPoll(window);
  ASSERT_NE(window, nullptr) << "a window a player can see answers \"Press return\"";
  struct Case {
    const char* name;
    SDL_Scancode key;  // unknown: a quit request
    bool answers;
  };
  const Case cases[] = {
      {"Return", SDL_SCANCODE_RETURN, true},         {"keypad Enter", SDL_SCANCODE_KP_ENTER, true},
      {"Escape", SDL_SCANCODE_ESCAPE, true},         {"another key", SDL_SCANCODE_B, false},
      {"the close box", SDL_SCANCODE_UNKNOWN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowCloseRequested = 0;
    SDL_Event e{};
    e.type = c.key == SDL_SCANCODE_UNKNOWN ? SDL_QUIT : SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = c.key;
    SDL_PushEvent(&e);
    EXPECT_EQ(window(), c.answers);
  }
  platform.reset();
  EXPECT_EQ(SetWindowReturnPoll(nullptr), nullptr) << "the closed window answers no more";
}

}  // namespace
