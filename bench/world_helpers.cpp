// The world's small helpers against plain references on the same inputs:
// IntegerSqrt vs (uint32_t)std::sqrt((double)v) (goal: at most 2x its time), VectorAngle vs
// atan2f (goal: at most 1x), TerrainHeightAt vs plain reads of the height plane at the
// same cells (goal: at most 3x the four corner cells the interpolation reads; the
// position's own cell is shown too). Each goal also runs target and reference in turns,
// with their ratio as the "ratio" counter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/terrain_queries.h"

namespace {

constexpr int kValues = 1000000;
constexpr int kPositions = 65536;

const std::vector<uint32_t>& SeededValues() {
  static const std::vector<uint32_t> values = [] {
    std::mt19937 random(5);
    std::vector<uint32_t> v(kValues);
    for (uint32_t& value : v) {
      value = random();
    }
    return v;
  }();
  return values;
}

struct Vector2 {
  int16_t a, b;
};

const std::vector<Vector2>& SeededVectors() {
  static const std::vector<Vector2> vectors = [] {
    std::mt19937 random(6);
    std::vector<Vector2> v(kValues);
    for (Vector2& vector : v) {
      vector = {static_cast<int16_t>(random()), static_cast<int16_t>(random())};
    }
    return v;
  }();
  return vectors;
}

struct Position {
  uint16_t x, y;
};

// Random heights and 65,536 random positions over the whole map.
const std::vector<Position>& SeededPositions() {
  static const std::vector<Position> positions = [] {
    std::mt19937 random(7);
    for (uint8_t& height : MapHeightPlane) {
      height = static_cast<uint8_t>(random() % 200);
    }
    std::vector<Position> p(kPositions);
    for (Position& position : p) {
      position = {static_cast<uint16_t>(random()), static_cast<uint16_t>(random())};
    }
    return p;
  }();
  return positions;
}

// Sums fn over the items, so that no call is optimised away.
template <typename Items, typename Fn>
void SumAll(const Items& items, Fn fn) {
  decltype(fn(items[0])) sum{};
  for (const auto& item : items) {
    sum += fn(item);
  }
  benchmark::DoNotOptimize(sum);
}

// Sums fn over the items once per iteration.
template <typename Items, typename Fn>
void SumOver(benchmark::State& state, const Items& items, Fn fn) {
  for (auto _ : state) {
    SumAll(items, fn);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(items.size()));
}

// Sums fn and reference over the same items in turns; "ratio" is fn's time over the
// reference's.
template <typename Items, typename Fn, typename Reference>
void SumAgainst(benchmark::State& state, const Items& items, Fn fn, Reference reference) {
  TimeAgainstReference(
      state, [&] { SumAll(items, fn); }, [&] { SumAll(items, reference); }, PairClock::kThreadCpu);
}

uint32_t SqrtOfDouble(uint32_t v) {
  return static_cast<uint32_t>(std::sqrt(static_cast<double>(v)));
}
uint32_t IntegerSqrtOf(uint32_t v) { return IntegerSqrt(v); }
uint32_t AngleOf(const Vector2& v) { return uint32_t{VectorAngle(v.a, v.b)}; }
// The C function: libstdc++ does not declare std::atan2f.
float Atan2fOf(const Vector2& v) {
  return atan2f(static_cast<float>(v.a), static_cast<float>(v.b));
}
int HeightAt(const Position& p) { return TerrainHeightAt(p.x, p.y); }
// Plain reads of the four corner cells that TerrainHeightAt reads, summed.
int CornerReads(const Position& p) {
  const int column = p.x >> 8, east = (column + 1) & 255, row = p.y & 0xFF00,
            below = (row + 256) & 0xFF00;
  return MapHeightPlane[row | column] + MapHeightPlane[row | east] +
         MapHeightPlane[below | column] + MapHeightPlane[below | east];
}

void BM_IntegerSqrt(benchmark::State& state) { SumOver(state, SeededValues(), IntegerSqrtOf); }
BENCHMARK(BM_IntegerSqrt);

void BM_IntegerSqrtReference(benchmark::State& state) {
  SumOver(state, SeededValues(), SqrtOfDouble);
}
BENCHMARK(BM_IntegerSqrtReference);

// Goal: ratio at most 2.
void BM_IntegerSqrtAgainstReference(benchmark::State& state) {
  SumAgainst(state, SeededValues(), IntegerSqrtOf, SqrtOfDouble);
}
BENCHMARK(BM_IntegerSqrtAgainstReference);

void BM_VectorAngle(benchmark::State& state) { SumOver(state, SeededVectors(), AngleOf); }
BENCHMARK(BM_VectorAngle);

void BM_VectorAngleReferenceAtan2f(benchmark::State& state) {
  SumOver(state, SeededVectors(), Atan2fOf);
}
BENCHMARK(BM_VectorAngleReferenceAtan2f);

// Goal: ratio at most 1.
void BM_VectorAngleAgainstAtan2f(benchmark::State& state) {
  SumAgainst(state, SeededVectors(), AngleOf, Atan2fOf);
}
BENCHMARK(BM_VectorAngleAgainstAtan2f);

void BM_TerrainHeightAt(benchmark::State& state) { SumOver(state, SeededPositions(), HeightAt); }
BENCHMARK(BM_TerrainHeightAt);

// The plain read of each position's own cell.
void BM_TerrainHeightReferenceCellRead(benchmark::State& state) {
  SumOver(state, SeededPositions(),
          [](const Position& p) { return int{MapHeightPlane[(p.y >> 8) * 256 + (p.x >> 8)]}; });
}
BENCHMARK(BM_TerrainHeightReferenceCellRead);

void BM_TerrainHeightReferenceCornerReads(benchmark::State& state) {
  SumOver(state, SeededPositions(), CornerReads);
}
BENCHMARK(BM_TerrainHeightReferenceCornerReads);

// Goal: ratio at most 3.
void BM_TerrainHeightAgainstCornerReads(benchmark::State& state) {
  SumAgainst(state, SeededPositions(), HeightAt, CornerReads);
}
BENCHMARK(BM_TerrainHeightAgainstCornerReads);

}  // namespace
