// The Original renderer's world pass per frame: plain terrain with sky at roll 0 and 150,
// reflections, a cave (no things), at 320 x 200 and 640 x 480; the sky alone; the set-up,
// scan tables, grid and projection alone; and a memset of the same view as the floor to
// compare with. Counters: frames per second and nanoseconds per view pixel.
#include "engine/render/world_pass.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "engine/render/game_render.h"
#include "engine/render/scan_tables.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_scene.h"

namespace {

enum SceneKind { kPlainRoll0, kPlainRoll150, kReflection, kCave };

SceneSettings SettingsOf(int kind) {
  switch (kind) {
    case kReflection:
      return SceneSettings{true, true};
    case kCave:
      return SceneSettings{false, false, false, false, true, 2};
    default:
      return SceneSettings{true};
  }
}

WorldPassView ViewOf(int kind) {
  return WorldPassView{
      0x8080, 0x8080, 300, 3700, 20, static_cast<uint16_t>(kind == kPlainRoll150 ? 150 : 0), 146};
}

void Count(benchmark::State& state, int64_t pixels) {
  state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns/pixel"] = benchmark::Counter(
      static_cast<double>(pixels) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OriginalFrame(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  const int kind = static_cast<int>(state.range(2));
  RenderWorld world(width, height);
  TerrainScene scene(32, SettingsOf(kind));
  scene.PaintAnalyticTerrain();
  auto renderer = std::make_unique<GameRenderOriginal>();
  for (auto _ : state) {
    renderer->DrawTerrainAndParticles_3C080(ViewOf(kind));
    benchmark::ClobberMemory();
  }
  Count(state, int64_t{width} * height);
}

void BM_MemsetView(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  RenderWorld world(width, height);
  for (auto _ : state) {
    for (int32_t r = 0; r < ViewPort.ViewHeight; ++r) {
      std::memset(ViewPort.Row(r), 254, ViewPort.ViewWidth);
    }
    benchmark::ClobberMemory();
  }
  Count(state, int64_t{width} * height);
}

void BM_Sky(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  const auto roll = static_cast<uint16_t>(state.range(2));
  RenderWorld world(width, height);
  TerrainScene scene(32);
  auto renderer = std::make_unique<GameRenderOriginal>();
  WorldPassView view = ViewOf(kPlainRoll0);
  view.roll = roll;
  renderer->DrawTerrainAndParticles_3C080(view);  // sets the projection the sky reads
  for (auto _ : state) {
    renderer->DrawSky(roll);
    benchmark::ClobberMemory();
  }
  Count(state, int64_t{width} * height);
}

// The pass without its background and cell passes.
void BM_GridProjectionAndScanTables(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  RenderWorld world(width, height);
  TerrainScene scene(32, SettingsOf(kPlainRoll0));
  scene.PaintAnalyticTerrain();
  auto renderer = std::make_unique<GameRenderOriginal>();
  const TerrainPassSettings settings = CurrentTerrainPassSettings();
  const WorldPassView view = ViewOf(kPlainRoll150);
  for (auto _ : state) {
    TerrainPassTarget target{renderer->Pass, renderer->ViewProjection, renderer->VertexGrid,
                             kOriginalGrid, renderer->TerrainWindow};
    SetUpViewProjection(target, view, ViewPort);
    BuildScanTables(renderer->ScanState, renderer->ScanRecords, renderer->ScanStepList, ViewPort,
                    static_cast<uint16_t>(-view.roll) & 0x7FF);
    FillVertexGrid(target, view, settings, ViewPort);
    benchmark::ClobberMemory();
  }
  Count(state, int64_t{width} * height);
}

}  // namespace

BENCHMARK(BM_OriginalFrame)
    ->ArgNames({"w", "h", "scene"})
    ->ArgsProduct({{320}, {200}, {kPlainRoll0, kPlainRoll150, kReflection, kCave}})
    ->ArgsProduct({{640}, {480}, {kPlainRoll0, kPlainRoll150, kReflection, kCave}});
BENCHMARK(BM_MemsetView)->ArgNames({"w", "h"})->Args({320, 200})->Args({640, 480});
BENCHMARK(BM_Sky)
    ->ArgNames({"w", "h", "roll"})
    ->Args({320, 200, 0})
    ->Args({640, 480, 0})
    ->Args({640, 480, 150});
BENCHMARK(BM_GridProjectionAndScanTables)->ArgNames({"w", "h"})->Args({640, 480});
