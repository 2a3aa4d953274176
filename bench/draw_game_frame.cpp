// One in-level frame's layers and the debug overlay (DrawGameFrame, DrawDebugScreen) with a
// renderer, HUD and map layers that draw nothing, against one memset of the frame: what the
// frame itself costs is the border fill, the webs (threads over a tenth of each piece), the
// map's fill and separators and the overlay's text. Flying (view 30, both overlay bits, with
// and without the webs) and the map, at 640 x 480 and at 1920 x 1080 with scale 2. Targets:
// ratio <= 3 at 640 x 480, <= 1.5 at 1920 x 1080 (the text is fixed, the rest grows with the
// pixels); no heap allocation in a frame (the "allocations" counter, per frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/paired_ratio.h"
#include "engine/render/game_render.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/debug_overlay.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "tests/support/sprite_book.h"

namespace {

class IdleRenderer : public GameRenderInterface {
 public:
  void DrawWorld(uint16_t, uint16_t, uint16_t, uint16_t, int16_t, uint16_t, int16_t) override {}
};

// A web piece: threads over about a tenth of its pixels, the rest transparent.
SpriteBitmap WebPiece(int width, int height) {
  SpriteBitmap piece{width, height, std::vector<int>(std::size_t(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool thread = (x + 2 * y) % 23 == 0 || (3 * x - y + 1000) % 29 == 0 || y % 30 == 0;
      piece.pixels[std::size_t(y) * width + x] = thread ? 24 : SpriteBitmap::kClear;
    }
  }
  return piece;
}

// The HUD's and the map's layers have benchmarks of their own (bench/map_hud.cpp).
FrameCalls IdleHudAndMap() {
  const MapLayerCall idleMap = [](int16_t, int16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                  uint16_t, uint16_t, uint8_t) {};
  const auto idleScaled = [](uint8_t) {};
  const auto idleAt = [](int16_t, int16_t, uint8_t) {};
  FrameCalls calls;
  calls.drawMapTerrain = idleMap;
  calls.drawMapTerrainStereo = idleMap;
  calls.drawMapThings = idleMap;
  calls.drawMapThingsStereo = idleMap;
  calls.drawMapMarkers = idleMap;
  calls.drawSpellIcon = [](int16_t, int16_t, Thing&, uint8_t) {};
  calls.drawTopBar = [](Thing&, uint8_t) {};
  calls.drawMessagePanel = [] {};
  calls.drawPauseMenu = idleScaled;
  calls.drawOptionsMenu = idleScaled;
  calls.drawVolumeSlider = idleScaled;
  calls.drawConfirmDialog = idleAt;
  calls.drawMessageLines = idleAt;
  calls.drawSpellPanel = [] {};
  calls.drawScoreList = idleScaled;
  calls.drawObjectiveBox = idleScaled;
  return calls;
}

struct Scene {
  ScopedFrameCalls idleLayers{IdleHudAndMap()};
  SpriteBook webs{kMenuSpriteCapacity};
  SpriteBook font{kSpriteSetCapacity};
  std::vector<uint8_t> colours = std::vector<uint8_t>(0x1000, 15);
  std::vector<uint8_t> screen;
  std::unique_ptr<ScopedDrawTarget> target;

  Scene(int width, int height, uint8_t scale, uint8_t menuState, uint8_t withWebs) {
    for (int i = 1; i <= 26; ++i) {
      webs.Put(i, WebPiece(107, 120));
    }
    for (int c = 0; c < 128; ++c) {
      font.Solid(c + 1, 8, 12);
    }
    WebSprites = webs.data();
    CurrentFont = font.data();
    FontSetKind = 1;
    ColourData = colours.data();
    screen.assign(std::size_t(width) * height, 0);
    target = std::make_unique<ScopedDrawTarget>(screen.data(), screen.size(), uint32_t(width),
                                                uint32_t(height));
    ScreenMode = 8;
    ConfigGlobals.gameUiScale = scale;
    ActiveGameRender = std::make_unique<IdleRenderer>();
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    PlayerRecord& local = D41A0_0.array_0x2BDE[0];
    local.playerIndex_0x00a_2BE4_11240 = 1;
    local.MenuState_0x3DF_2BE4_12221 = menuState;
    local.ShowDebugTextFlag_0x005_2BE0_11235 = 0x48;
    local.dword_0x3E6_2BE4_12228.mobilizeCounter_0x14E_334 = withWebs;
    Thing& wizard = ThingAt(1);
    wizard.dword_0x8 = 100;
    wizard.dword_0xA4_164x = &local.dword_0x3E6_2BE4_12228;
    D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = 30;
    DebugSelectedThing = 1;
  }
  ~Scene() {
    ActiveGameRender.reset();
    WebSprites = nullptr;
    CurrentFont = nullptr;
    ColourData = nullptr;
  }
};

void BM_DrawGameFrame(benchmark::State& state) {
  const int width = int(state.range(0));
  const int height = int(state.range(1));
  Scene scene(width, height, uint8_t(state.range(2)), uint8_t(state.range(3)),
              uint8_t(state.range(4)));
  DrawGameFrame();  // the placeholders' first-call notes
  DrawDebugScreen();
  const int64_t before = HeapAllocations();
  int64_t frames = 0;
  TimeAgainstReference(
      state,
      [&] {
        DrawGameFrame();
        DrawDebugScreen();
        ++frames;
      },
      [&] {
        std::memset(scene.screen.data(), 0x4B, scene.screen.size());
        benchmark::DoNotOptimize(scene.screen.data());
      },
      PairClock::kThreadCpu);
  state.counters["allocations"] = double(HeapAllocations() - before) / double(frames);
}

BENCHMARK(BM_DrawGameFrame)
    ->ArgNames({"w", "h", "scale", "state", "webs"})
    ->Args({640, 480, 1, 0, 1})
    ->Args({640, 480, 1, 0, 0})
    ->Args({640, 480, 1, 6, 0})
    ->Args({1920, 1080, 2, 0, 1})
    ->Args({1920, 1080, 2, 0, 0})
    ->Args({1920, 1080, 2, 6, 0});

}  // namespace
