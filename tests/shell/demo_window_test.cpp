// Demo level 1 played in a real window of a private X server: a flying frame with view size
// 34, the webs, the debug overlay's labels and the flight pointer, drawn by the game's own
// renderer from the demo tree, reaches the window pixel for pixel through the level's palette.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/game_frame_output.h"
#include "engine/ui/ingame/debug_overlay.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/ui.h"
#include "tests/support/demo_palette.h"
#include "tests/support/demo_tree.h"
#include "tests/support/headless_game.h"
#include "tests/support/lifecycle_script.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_screen.h"

#include "tests/support/sanitizer_build.h"
#if defined(VELKOR_ASAN_BUILD)
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSetUpTurn = 10;  // the level is shown from its first turns
constexpr int kCheckTurn = 14;
constexpr int kPointerX = 400;
constexpr int kPointerY = 300;
constexpr int kPointerBox = 24;  // the flight cross is 21 pixels square

using Frame = std::vector<uint8_t>;

Frame ScreenBytes() {
  return {ScreenBuffer, ScreenBuffer + std::size_t{ScreenWidth} * ScreenHeight};
}

// The columns of the pixels that differ between two frames.
std::set<int> ChangedColumns(const Frame& before, const Frame& after) {
  std::set<int> columns;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i] != after[i]) {
      columns.insert(static_cast<int>(i % kWidth));
    }
  }
  return columns;
}

// The colour the window shows for a palette index: the 6-bit entry on screen, times 4.
uint32_t Shown(uint8_t colour) {
  const uint8_t* p = FadeSourcePalette + 3 * colour;
  return uint32_t(p[0] * 4 & 0xFF) << 16 | uint32_t(p[1] * 4 & 0xFF) << 8 |
         uint32_t(p[2] * 4 & 0xFF);
}

bool InPointerBox(int x, int y) {
  return x >= kPointerX - kPointerBox && x < kPointerX + kPointerBox &&
         y >= kPointerY - kPointerBox && y < kPointerY + kPointerBox;
}

// What the check turn saw.
struct Seen {
  Frame plain;     // no webs, no overlay
  Frame webbed;    // with the webs
  Frame labelled;  // and the overlay
  uint8_t border = 0;
  int mismatches = -1;    // window pixels outside the pointer's box not showing the frame
  int pointerPixels = 0;  // window pixels in the box showing white where the frame is not
};

// Presents the frame and reads the window until it shows the frame outside the pointer's
// box, or ten seconds passed.
void ReadWindow(const XvfbScreen& screen, Seen& seen) {
  CapturePalette();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    PresentGameFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<uint32_t> window = screen.Pixels();
    if (window.size() != seen.labelled.size()) {
      continue;
    }
    seen.mismatches = 0;
    seen.pointerPixels = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
        const uint32_t frame = Shown(seen.labelled[i]);
        if (!InPointerBox(x, y)) {
          seen.mismatches += window[i] != frame;
        } else if (window[i] != frame && window[i] == Shown(kDemoWhite)) {
          ++seen.pointerPixels;
        }
      }
    }
  } while (seen.mismatches != 0 && std::chrono::steady_clock::now() < deadline);
}

class DemoWindowTest : public testing::Test {
 protected:
  XvfbScreen screen_{kWidth, kHeight};
  ScopedEnv display_{"DISPLAY", screen_.display().c_str()};
  ScopedEnv driver_{"SDL_VIDEODRIVER", "x11"};
  ScopedEnv renderer_{"SDL_RENDER_DRIVER", "software"};
};

TEST_F(DemoWindowTest, AFlyingFrameOfLevelOneReachesTheWindowWithItsLayers) {
  ASSERT_TRUE(screen_.ready()) << "Xvfb did not start";
  TempDir dir;
  const fs::path tree = dir.path() / "demo";
  ASSERT_EQ(WriteDemoTree(tree, BuildDemoTree()).result, DemoWriteResult::Written);

  Seen seen;
  HeadlessGame game;
  ScriptedTurns script({{kCheckTurn + 1, {kQuitCommand}}}, [&](int turn) {
    PlayerRecord& local = LocalPlayerRecord();
    WizardRecord& wizard = local.dword_0x3E6_2BE4_12228;
    if (turn == kSetUpTurn) {
      // A level starts at 320 x 200; the player's resolution key switches to the configured
      // 640 x 480.
      SwitchResolution();
      D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = 34;
      DebugSelectedThing = local.playerIndex_0x00a_2BE4_11240;
      ExternalControlMode = 7;
      SetPlayerMenuState(local, 0, false, 1);  // the flight pointer
      SetPointerPosition(kPointerX, kPointerY);
      PointerVisible = 1;
    }
    if (turn != kCheckTurn) {
      DrawGameFrame();
      return;
    }
    ASSERT_EQ(ScreenWidth, kWidth);
    ASSERT_EQ(ScreenHeight, kHeight);
    wizard.mobilizeCounter_0x14E_334 = 0;
    local.ShowDebugTextFlag_0x005_2BE0_11235 = 0;
    DrawGameFrame();
    seen.plain = ScreenBytes();
    wizard.mobilizeCounter_0x14E_334 = 1;
    DrawGameFrame();
    seen.webbed = ScreenBytes();
    local.ShowDebugTextFlag_0x005_2BE0_11235 = 0x48;
    DrawDebugScreen();
    seen.labelled = ScreenBytes();
    seen.border = BorderColour;
    ReadWindow(screen_, seen);
  });
  {
#if defined(VELKOR_ASAN_BUILD)
    // SDL's X11 start-up inside GameMain keeps allocations of a library it unloads again,
    // which no suppression can name; the same level on the dummy driver is leak-checked by
    // test_demo_levels.
    __lsan::ScopedDisabler noLeakChecks;
#endif
    ASSERT_EQ(game.Run({"--config_file_path", (tree / "config.json").string(), "skipscreens",
                        "--set_level", "1"}),
              0);
  }
  ASSERT_GE(script.Turns(), kCheckTurn);
  ASSERT_EQ(seen.labelled.size(), std::size_t{kWidth} * kHeight);

  const Frame& frame = seen.labelled;
  EXPECT_EQ(seen.plain[100 * kWidth + 4], seen.border) << "the border left of the view";
  std::set<uint8_t> viewColours;
  for (int y = 200; y < 280; ++y) {
    for (int x = 280; x < 360; ++x) {
      viewColours.insert(frame[static_cast<std::size_t>(y) * kWidth + x]);
    }
  }
  EXPECT_GE(viewColours.size(), 8u) << "the 3D view: terrain and things";
  EXPECT_FALSE(ChangedColumns(seen.plain, seen.webbed).empty()) << "the web's threads";
  const std::set<int> labels = ChangedColumns(seen.webbed, seen.labelled);
  EXPECT_TRUE(labels.contains(10) || labels.contains(11)) << "a label at x 10";
  EXPECT_TRUE(labels.contains(320) || labels.contains(321)) << "a label at x 320";
  EXPECT_EQ(seen.mismatches, 0) << "the window shows the frame through the level's palette";
  EXPECT_GE(seen.pointerPixels, 10) << "the flight cross over the frame";
}

}  // namespace
