// The map windows: the full map at 1920 x 1080 with scale 2 (766 x 800, the terrain, 999
// things and the markers) against translating that window's pixels through a 256-byte
// table (the terrain's floor: every pixel looked up once); and the 256 x 256 mini map (its
// circle blended) against the same translation of its own pixels, and the mini map against
// the full map. Targets: the full map's ratio at most 2, the mini map's cost per drawn pixel
// within 2 x the full map's; no heap allocation per call (the "allocations" counter, per call).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/paired_ratio.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_textures.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/sprite_book.h"

namespace {

struct MapScene {
  SpriteBook hud{kSpriteSetCapacity};
  std::vector<uint8_t> colours = std::vector<uint8_t>(0x1000, 15);
  std::vector<uint8_t> screen;
  std::unique_ptr<ScopedDrawTarget> target;
  uint8_t table[256];

  MapScene(int width, int height) {
    for (int i = 58; i <= 84; ++i) {
      hud.Solid(i, 8, 8);
    }
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud.data();
    ColourData = colours.data();
    screen.assign(std::size_t(width) * height, 0);
    target = std::make_unique<ScopedDrawTarget>(screen.data(), screen.size(), uint32_t(width),
                                                uint32_t(height));
    ScreenMode = 8;
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    for (int cell = 0; cell < kMapCells; ++cell) {
      MapTilePlane[cell] = static_cast<uint8_t>(cell * 7);
      MapShadePlane[cell] = static_cast<uint8_t>(20 + cell % 40);
    }
    for (int i = 0; i < 83456; ++i) {
      ColourLookupBlock[i] = static_cast<uint8_t>(i * 13);
    }
    for (int h = 0; h < 256; ++h) {
      ColourLookupBlock[82688 + h] = static_cast<uint8_t>(255 - h / 2);
      table[h] = static_cast<uint8_t>(h ^ 0x5A);
    }
    PlayerRecord& local = D41A0_0.array_0x2BDE[0];
    local.playerIndex_0x00a_2BE4_11240 = 1;
    Thing& wizard = ThingAt(1);
    wizard.dword_0xA4_164x = &local.dword_0x3E6_2BE4_12228;
    wizard.array_0x4C_76 = {32768, 32768, 0};
    static constexpr uint8_t kClasses[] = {2, 3, 5, 9, 10, 12, 14};
    for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
      Thing& t = ThingAt(i);
      t.type_0x3F_63 = kClasses[i % 7];
      t.subtype_0x40_64 = static_cast<uint8_t>(i % 50);
      t.word_0x1A_26 = static_cast<uint16_t>(i);
      t.dword_0xA4_164x = &local.dword_0x3E6_2BE4_12228;
      t.array_0x4C_76 = {static_cast<uint16_t>(32768 + (i * 977) % 60000 - 30000),
                         static_cast<uint16_t>(32768 + (i * 1523) % 60000 - 30000), 0};
    }
    D41A0_0.struct_0x3654C[0].str_3654C_byte0 = 1;
    D41A0_0.struct_0x3654C[0].str_3654D_byte1 = 1;
    D41A0_0.struct_0x3654C[0].str_36552_un.thing = &ThingAt(500);
    TurnTick = 0x40;
  }
  // The window's pixels once through the table, as the floor of a map drawing.
  void Translate(int width, int height) {
    const int pitch = static_cast<int>(ScreenWidth);
    for (int row = 0; row < height; ++row) {
      uint8_t* line = screen.data() + std::size_t(row) * pitch;
      for (int column = 0; column < width; ++column) {
        line[column] = table[line[column]];
      }
    }
    benchmark::DoNotOptimize(screen.data());
  }
};

// One of the two windows, as the game frame draws it.
struct MapWindowDraw {
  bool full;
  uint16_t width = full ? 766 : 256;
  uint16_t height = full ? 800 : 256;
  uint16_t zoom = full ? 102 : 128;
  void operator()() const {
    constexpr uint8_t kScale = 2;
    DrawMapTerrain(0, 0, 32768, 32768, width, height, 300, zoom, full ? 1 : 0);
    DrawMapThings(0, 0, 32768, 32768, width, height, 300, zoom, kScale);
    DrawMapMarkers(0, 0, 32768, 32768, width, height, 300, zoom, kScale);
  }
  // The pixels drawn: the circle covers pi / 4 of the mini map's square.
  double Pixels() const { return full ? double(width) * height : 3.14159 / 4 * width * height; }
};

void BM_MapWindow(benchmark::State& state) {
  MapScene scene(1920, 1080);
  const MapWindowDraw draw{state.range(0) != 0};
  draw();
  // Counted round each call only: the timing's own counters allocate as they are added.
  int64_t allocations = 0;
  int64_t calls = 0;
  TimeAgainstReference(
      state,
      [&] {
        const int64_t before = HeapAllocations();
        draw();
        allocations += HeapAllocations() - before;
        ++calls;
      },
      [&] { scene.Translate(draw.width, draw.height); }, PairClock::kThreadCpu);
  state.counters["allocations"] = double(allocations) / double(calls);
  state.counters["ns_per_pixel"] = state.counters["target_ns"] / draw.Pixels();
}

// The mini map timed in turns with the full map; "per_pixel_ratio" is the mini map's cost per
// drawn pixel over the full map's (goal: at most 2).
void BM_MiniMapAgainstFullMap(benchmark::State& state) {
  MapScene scene(1920, 1080);
  const MapWindowDraw mini{false};
  const MapWindowDraw full{true};
  TimeAgainstReference(state, mini, full, PairClock::kThreadCpu);
  state.counters["per_pixel_ratio"] = state.counters["ratio"] * full.Pixels() / mini.Pixels();
}

BENCHMARK(BM_MapWindow)->ArgNames({"full"})->Arg(1)->Arg(0);
BENCHMARK(BM_MiniMapAgainstFullMap);

}  // namespace
