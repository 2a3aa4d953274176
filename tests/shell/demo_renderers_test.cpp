// Every demo level drawn by each of the three renderers, chosen by the configured renderer
// name as the main loop chooses it: each frame shows the world, and where none of the reworked
// renderer's differences can show (no reflections, water that cannot ripple) its frame is the
// 1995 renderer's, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/demo_levels.h"

namespace {

constexpr int kDrawnTurn = 30;
constexpr uint8_t kWaterBit = 0x08;

std::string KindOf(const GameRenderInterface* renderer) {
  if (dynamic_cast<const GameRenderHD*>(renderer) != nullptr) {
    return "HD";
  }
  if (dynamic_cast<const GameRenderNG*>(renderer) != nullptr) {
    return "NG";
  }
  if (dynamic_cast<const GameRenderOriginal*>(renderer) != nullptr) {
    return "Original";
  }
  return "none";
}

std::vector<uint8_t> Screen() { return {ScreenBuffer, ScreenBuffer + ScreenTargetBytes()}; }

// The colours of the 3D view's pixels.
std::set<uint8_t> ViewColours() {
  std::set<uint8_t> colours;
  for (int32_t r = 0; r < ViewPort.ViewHeight; ++r) {
    colours.insert(ViewPort.Row(r), ViewPort.Row(r) + ViewPort.ViewWidth);
  }
  return colours;
}

struct DrawnLevel {
  std::string built;                // the renderer the main loop built
  std::set<uint8_t> viewColours;    // of the frame of the drawn turn, as the level is
  std::vector<uint8_t> stillFrame;  // drawn again without reflections, its water still
};

DrawnLevel DrawLevel(int level, const std::string& renderer) {
  DrawnLevel drawn;
  DemoLevelsTest::RunLevel(
      level, kDrawnTurn + 1,
      [&](int turn) {
        if (turn != kDrawnTurn) {
          return;
        }
        drawn.built = KindOf(ActiveGameRender.get());
        DrawGameFrame();
        drawn.viewColours = ViewColours();
        // The player quits on the next turn: the level's state may change for the drawing.
        D41A0_0.m_GameSettings.m_Graphics.m_wReflections = 0;
        for (std::size_t m = 0; m < kMapCells; ++m) {
          if (CaveLevel != 0) {
            MapTilePlane[m] = MapTilePlane[m] == 0 ? 5 : MapTilePlane[m];
          } else {
            MapTerrainPlane[m] &= static_cast<uint8_t>(~kWaterBit);
          }
        }
        DrawGameFrame();
        drawn.stillFrame = Screen();
      },
      nullptr, renderer);
  return drawn;
}

TEST_F(DemoLevelsTest, EveryLevelIsDrawnByEachRendererAndNgDrawsTheOriginalsStillFrames) {
  for (std::size_t level = 0; level < DemoLevels().size(); ++level) {
    SCOPED_TRACE(DemoLevels()[level].name);
    std::vector<DrawnLevel> drawn;
    for (const std::string renderer : {"Original", "NG", "HD"}) {
      drawn.push_back(DrawLevel(static_cast<int>(level), renderer));
      EXPECT_EQ(drawn.back().built, renderer);
      EXPECT_GE(drawn.back().viewColours.size(), 16u) << renderer << ": the world in the view";
    }
    EXPECT_EQ(drawn[1].stillFrame, drawn[0].stillFrame) << "NG beside Original";
  }
}

}  // namespace
