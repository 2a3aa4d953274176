// GenerateMap on four parameter sets, against a 3 x 3 box filter over one 256 x 256 plane in
// the same run. Targets: a typical map in at most 30 box filters; many rivers (as many as
// there is land for) in at most 10 typical maps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/shell/core/map_cells.h"
#include "engine/world/terrain_generator.h"
#include "tests/support/map_planes_fixture.h"
#include "tests/support/terrain_levels.h"

namespace {

// Each cell := the mean of its 3 x 3 neighbourhood, wrapping like the map.
void BoxFilter3x3(const uint8_t* source, uint8_t* target) {
  for (int y = 0; y < kMapSide; ++y) {
    const uint8_t* rows[3] = {source + CellIndex(0, y - 1), source + CellIndex(0, y),
                              source + CellIndex(0, y + 1)};
    for (int x = 0; x < kMapSide; ++x) {
      const int west = (x - 1) & 255, east = (x + 1) & 255;
      int sum = 0;
      for (const uint8_t* row : rows) {
        sum += row[west] + row[x] + row[east];
      }
      target[CellIndex(x, y)] = static_cast<uint8_t>(sum / 9);
    }
  }
}

void BM_BoxFilter3x3(benchmark::State& state) {
  std::vector<uint8_t> source(kMapCells), target(kMapCells);
  std::mt19937 random(1);
  for (uint8_t& value : source) {
    value = static_cast<uint8_t>(random());
  }
  for (auto _ : state) {
    BoxFilter3x3(source.data(), target.data());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BoxFilter3x3);

void BM_GenerateMap(benchmark::State& state, const TerrainLevel* level) {
  LimitPlaneBuffer limit;
  const auto record = MakeTerrainLevelRecord(*level);
  for (auto _ : state) {
    GenerateMap(*record, level->caveLevel);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_GenerateMap, typical, &kTypicalDayTerrain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateMap, all_water, &kAllWaterTerrain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateMap, many_rivers, &kManyRiversTerrain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateMap, cave, &kCaveTerrain)->Unit(benchmark::kMicrosecond);

}  // namespace
