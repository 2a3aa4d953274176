// A building's rise against stamping its shape at once, timed in turns: the 30 turns of
// BuildFootprintObject that raise a 16 x 16 shape against 30 StampFootprintShape calls of
// the same shape on the same ground (goal: at most 2x).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/building_params_writer.h"
#include "tests/support/level_fakes.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/thing_world.h"

namespace {

constexpr int kSide = 16;
constexpr int kTurns = 30;

SpriteSetWriter Shapes() {
  std::vector<uint8_t> grid;
  for (int k = 0; k < kSide * kSide; ++k) {
    grid.push_back(static_cast<uint8_t>(k % 9 == 0 ? 0xFF : 9 + k % 3));
    grid.push_back(static_cast<uint8_t>(k % 7 == 0 ? 0xFF : k % 40));
  }
  SpriteSetWriter shapes;
  shapes.AddEntry(0, 0, 0);
  shapes.AddCoded(kSide, kSide, grid);
  return shapes;
}

void BM_RisingAgainstStamping(benchmark::State& state) {
  ThingWorld world;
  ScreenMode = 0;
  ScopedThingSprites sprites;
  ScopedFootprintShapes shapes(Shapes());
  ScopedBuildingParams params(BuildingParamsWriter().Design(1, 10, 0x01).Bytes());
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapHeightPlane[cell] = static_cast<uint8_t>((cell * 7) % 50);
    MapTerrainPlane[cell] = 1;
  }
  const std::vector<uint8_t> ground(MapHeightPlane, MapHeightPlane + kMapCells);
  Thing* building = world.Spawn(10, 45, 51, {100 * 256, 100 * 256, 0});
  // Not a site blocker (model 42), which would stop the rise.
  Thing* stamp = world.Spawn(10, 45, 52, {100 * 256, 100 * 256, 32 * 30});
  stamp->byte_0x46_70 = 1;
  RebuildPerTurnThingLists();
  TimeAgainstReference(
      state,
      [&] {
        std::copy(ground.begin(), ground.end(), MapHeightPlane);
        building->byte_0x45_69 = 51;
        PlaceFootprintObject(building, 1);
        building->dword_0x4 = kTurns;
        for (int turn = 0; turn < kTurns; ++turn) {
          BuildFootprintObject(building);
        }
      },
      [&] {
        std::copy(ground.begin(), ground.end(), MapHeightPlane);
        for (int turn = 0; turn < kTurns; ++turn) {
          StampFootprintShape(stamp);
        }
      },
      PairClock::kThreadCpu);
}
BENCHMARK(BM_RisingAgainstStamping);

}  // namespace
