// The world's per-frame effects against plain references, each pair timed in turns:
// - the dynamic lights: taking 50 lights off the shade plane and putting them back against
//   1,250 TerrainHeightAt calls at the centres of the same cells (goal: at most 4x);
// - FindSolidOverlap and ApplyDamage of a 3 x 3-cell box among 999 things spread over
//   64 x 64 cells against one BoxesOverlap pass over all 999 (goal: each at most 0.25x).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/thing_world.h"

namespace {

constexpr int kLights = 50;

void BM_LightsAgainstHeightQueries(benchmark::State& state) {
  ThingWorld world(LevelKind::Night);
  std::mt19937 random(11);
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapHeightPlane[cell] = static_cast<uint8_t>(random() % 60);
    MapShadePlane[cell] = static_cast<uint8_t>(random() % 50);
  }
  D41A0_0.m_GameSettings.str_0x2196.m_wDynamicLighting = 1;
  std::vector<Axis3D> cells;
  for (int i = 0; i < kLights; ++i) {
    const uint16_t x = static_cast<uint16_t>(random()), y = static_cast<uint16_t>(random());
    Thing* owner =
        world.Spawn(10, 0, 0, {x, y, static_cast<uint16_t>(TerrainHeightAt(x, y) + 100)});
    owner->dword_0x8 = 100;
    AddDynamicLight(owner, 128, 7, 0);
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const int cell = CellIndex((x >> 8) + dx, (y >> 8) + dy);
        cells.push_back({static_cast<uint16_t>(CellX(cell) * 256 + 128),
                         static_cast<uint16_t>(CellY(cell) * 256 + 128), 0});
      }
    }
  }
  ApplyLightsToShading();
  TimeAgainstReference(
      state,
      [] {
        RemoveLightsFromShading();
        ApplyLightsToShading();
        benchmark::ClobberMemory();
      },
      [&cells] {
        int sum = 0;
        for (const Axis3D& at : cells) {
          sum += TerrainHeightAt(at.x, at.y);
        }
        benchmark::DoNotOptimize(sum);
      });
}
BENCHMARK(BM_LightsAgainstHeightQueries);

// 999 things with boxes of a cell over 64 x 64 cells, and the searcher among them.
struct CrowdedWorld {
  ThingWorld world;
  Thing* searcher = nullptr;
  std::vector<Thing*> things;
  CrowdedWorld() {
    std::mt19937 random(12);
    for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
      const Axis3D at{static_cast<uint16_t>(random() % (64 * 256)),
                      static_cast<uint16_t>(random() % (64 * 256)), 1000};
      Thing* thing = world.Spawn(5, 3, 24, at);
      thing->array_0x52_82 = {0, 128, 128, 128};
      thing->word_0x1A_26 = static_cast<uint16_t>(1 + random() % 4);
      thing->byte_0x38_56 = 1;
      things.push_back(thing);
    }
    searcher = things[things.size() / 2];
    searcher->array_0x52_82 = {0, 384, 384, 256};  // 3 x 3 cells
    searcher->word_0x1A_26 = 9;
    searcher->byte_0x41_65 = searcher->byte_0x42_66 = 0xFF;
    RebuildPerTurnThingLists();
  }
  void OverlapPass() const {
    int overlapping = 0;
    for (const Thing* thing : things) {
      overlapping += BoxesOverlap(searcher, thing) ? 1 : 0;
    }
    benchmark::DoNotOptimize(overlapping);
  }
};

void BM_FindSolidOverlapAgainstOnePass(benchmark::State& state) {
  CrowdedWorld crowd;
  TimeAgainstReference(
      state, [&crowd] { benchmark::DoNotOptimize(FindSolidOverlap(crowd.searcher)); },
      [&crowd] { crowd.OverlapPass(); });
}
BENCHMARK(BM_FindSolidOverlapAgainstOnePass);

void BM_ApplyDamageAgainstOnePass(benchmark::State& state) {
  CrowdedWorld crowd;
  TimeAgainstReference(
      state,
      [&crowd] {
        benchmark::DoNotOptimize(ApplyDamage(crowd.searcher, 5));
        benchmark::ClobberMemory();
      },
      [&crowd] { crowd.OverlapPass(); });
}
BENCHMARK(BM_ApplyDamageAgainstOnePass);

}  // namespace
