// A day level's palette on a real window of a private X server: once the level's palette
// handler reaches stage 3 and its fade in ends, the frame shows the day palette's colours.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/ui/draw/game_frame_output.h"
#include "tests/support/demo_palette.h"
#include "tests/support/platform_session.h"
#include "tests/support/xvfb_screen.h"
#include "tests/ui/palette_fixture.h"

#include "tests/support/sanitizer_build.h"
#if defined(VELKOR_ASAN_BUILD)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Four stripes of day colours across the frame.
const uint8_t kStripes[4] = {DemoColour(DemoRamp::Grass, 9), DemoColour(DemoRamp::Sky, 12),
                             DemoColour(DemoRamp::Red, 14), DemoColour(DemoRamp::Gold, 6)};

// Packs a 6-bit palette entry into a 0xRRGGBB pixel, each channel times four. For example, an
// entry of (63, 0, 10) gives 252 << 16 | 0 << 8 | 40.
uint32_t Shown(const Palette& palette, uint8_t colour) {
  return static_cast<uint32_t>(palette[3 * colour] * 4) << 16 |
         static_cast<uint32_t>(palette[3 * colour + 1] * 4) << 8 |
         static_cast<uint32_t>(palette[3 * colour + 2] * 4);
}

class PaletteOnX : public PaletteTest {
 protected:
  // Fails the test before any platform or palette work if the private X server never came up.
  void SetUp() override { ASSERT_TRUE(screen_.ready()) << "Xvfb did not start"; }

  // Declared before the environment members so that its display name exists when `display_` is
  // built, since members are built in declaration order.
  XvfbScreen screen_{640, 480};
  ScopedEnv display_{"DISPLAY", screen_.display().c_str()};
  ScopedEnv driver_{"SDL_VIDEODRIVER", "x11"};
  ScopedEnv renderer_{"SDL_RENDER_DRIVER", "software"};
};

TEST_F(PaletteOnX, ADayLevelAtStageThreeShowsTheDayPalette) {
  const Palette day = DemoPalette(DemoLight::Day);
  cd_.Write("DATA/PALD-0.DAT", day, 1);
  cd_.Write("DATA/CLRD-0.DAT", DemoColourTable(DemoLight::Day), 1);
  // The platform is built inside its own block so that, in sanitizer builds, the leak disabler
  // covers only SDL's start-up.
  std::unique_ptr<ScopedPlatform> platform;
  {
#if defined(VELKOR_ASAN_BUILD)
    __lsan::ScopedDisabler noLeakChecks;  // SDL's X11 start-up keeps allocations of its own
#endif
    platform = std::make_unique<ScopedPlatform>();
  }
  UnderHarness = false;
  ConfigGlobals.maxGameFps = 0;
  SetFrameOutput({});  // the real window this time
  InstalledScreen frame(640, 480);
  // Each 160-pixel column band takes one stripe colour. For example, x = 500 gives 500 / 160 = 3,
  // the gold stripe.
  for (int x = 0; x < 640; ++x) {
    for (int y = 0; y < 480; ++y) {
      frame.target.pixels()[y * 640 + x] = kStripes[x / 160];
    }
  }
  ScreenMode = 8;
  StereoMode() = 0;
  D41A0_0.str_2FECE.MapType = 0;
  BeginLevelPalette();
  int frames = 0;
  // Stops once stage 3 is reached and the palette effect is cleared. The 20-frame cap turns a
  // handler that never settles into failed expectations rather than a hang.
  while ((LevelPaletteStage < 3 || PaletteEffect != 0) && frames < 20) {
    UpdateLevelPalette();
    if (LevelPaletteStage >= 3) {
      PresentGameFrame();
    }
    ++frames;
  }
  EXPECT_EQ(LevelPaletteStage, 3);
  EXPECT_EQ(PaletteEffect, 0);
  EXPECT_EQ(PlatformPalette(), day);
  for (int stripe = 0; stripe < 4; ++stripe) {
    const uint32_t expected = Shown(day, kStripes[stripe]);
    // Samples the middle of each stripe, at x = stripe × 160 + 80 and y = 240.
    uint32_t seen = screen_.Pixel(stripe * 160 + 80, 240);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The X server can show a frame late, so the frame is presented again every 20 ms for up to 10
    // s until the expected pixel appears.
    while (seen != expected && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      PresentGameFrame();
      seen = screen_.Pixel(stripe * 160 + 80, 240);
    }
    EXPECT_EQ(seen, expected) << "stripe " << stripe;
  }
}

}  // namespace
