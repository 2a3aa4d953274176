// GenerateMap on four parameter sets, against a 3 x 3 box filter over one 256 x 256 plane in
// the same run. The reference filter is the fast form: each row copied once with its
// wrapped neighbours beside it, so the inner loop has no wrap and vectorises (the same
// output as the plain wrapping loop, which is checked and shown too). Targets: a typical
// map in at most 250 box filters (the "ratio" counter of GenerateMapAgainstBoxFilter);
// many rivers (as many as there is land for) in at most 10 typical maps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/shell/core/map_cells.h"
#include "engine/world/terrain_generator.h"
#include "tests/support/map_planes_fixture.h"
#include "tests/support/terrain_levels.h"

namespace {

// Each cell := the mean of its 3 x 3 neighbourhood, wrapping like the map: the plain loop.
void BoxFilter3x3Wrapping(const uint8_t* source, uint8_t* target) {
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

// The same filter over padded rows: column sums of three rows once per row, then three
// neighbouring column sums per cell, with no wrap inside the loops.
void BoxFilter3x3(const uint8_t* source, uint8_t* target) {
  uint16_t columns[kMapSide + 2];
  for (int y = 0; y < kMapSide; ++y) {
    const uint8_t* above = source + CellIndex(0, y - 1);
    const uint8_t* row = source + CellIndex(0, y);
    const uint8_t* below = source + CellIndex(0, y + 1);
    for (int x = 0; x < kMapSide; ++x) {
      columns[x + 1] = static_cast<uint16_t>(above[x] + row[x] + below[x]);
    }
    columns[0] = columns[kMapSide];
    columns[kMapSide + 1] = columns[1];
    uint8_t* out = target + CellIndex(0, y);
    for (int x = 0; x < kMapSide; ++x) {
      const auto sum = static_cast<uint16_t>(columns[x] + columns[x + 1] + columns[x + 2]);
      // sum / 9 for every sum up to 9 * 255, as a 16-bit high multiply that vectorises.
      out[x] = static_cast<uint8_t>((uint32_t{sum} * 7282) >> 16);
    }
  }
}

std::vector<uint8_t> RandomPlane() {
  std::vector<uint8_t> plane(kMapCells);
  std::mt19937 random(1);
  for (uint8_t& value : plane) {
    value = static_cast<uint8_t>(random());
  }
  return plane;
}

// Runs filter over a random plane, after checking that it gives the wrapping loop's output.
template <typename Filter>
void RunBoxFilter(benchmark::State& state, Filter filter) {
  const std::vector<uint8_t> source = RandomPlane();
  std::vector<uint8_t> target(kMapCells), expected(kMapCells);
  BoxFilter3x3Wrapping(source.data(), expected.data());
  filter(source.data(), target.data());
  if (target != expected) {
    std::fprintf(stderr, "terrain_bench: the padded box filter differs from the plain one\n");
    std::abort();
  }
  for (auto _ : state) {
    filter(source.data(), target.data());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}

void BM_BoxFilter3x3(benchmark::State& state) { RunBoxFilter(state, BoxFilter3x3); }
BENCHMARK(BM_BoxFilter3x3);

void BM_BoxFilter3x3Wrapping(benchmark::State& state) { RunBoxFilter(state, BoxFilter3x3Wrapping); }
BENCHMARK(BM_BoxFilter3x3Wrapping);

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

// A typical map and 64 box filters in turns; "ratio" is the map's time in box filters.
void BM_GenerateMapAgainstBoxFilter(benchmark::State& state) {
  LimitPlaneBuffer limit;
  const auto record = MakeTerrainLevelRecord(kTypicalDayTerrain);
  const std::vector<uint8_t> source = RandomPlane();
  std::vector<uint8_t> target(kMapCells);
  TimeAgainstReference(
      state,
      [&] {
        GenerateMap(*record, kTypicalDayTerrain.caveLevel);
        benchmark::ClobberMemory();
      },
      [&] {
        BoxFilter3x3(source.data(), target.data());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
      },
      PairClock::kThreadCpu, 64);
}
BENCHMARK(BM_GenerateMapAgainstBoxFilter)->Unit(benchmark::kMicrosecond);

}  // namespace
