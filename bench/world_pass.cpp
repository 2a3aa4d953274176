// The Original renderer's world pass per frame: plain terrain with sky at roll 0 and 150,
// reflections, a cave (no things), at 320 x 200 and 640 x 480; the NG renderer's pass on the
// same views at 640 x 480, timed in turns with the Original's (ratio: NG over Original);
// the sky alone; the set-up,
// scan tables, grid and projection alone; and a memset of the same view as the floor to
// compare with. The HD renderer's frame with about 200 things: at factor 2 and 1920 x 1080
// with 0 workers, and at factor 1 and 640 x 480 beside the Original renderer's frame of the
// same scene; at factor 2 with 1, 3 and 7 workers timed in turns against 0 workers, on an
// idle machine and under a competing load on every core. Counters: frames per second and
// nanoseconds per view pixel; the 0-worker HD frame also gives the time it spends outside
// the work it would post, and the speed-up that part allows; the worker rows give their
// speed-up over 0 workers (goals: at least 0.9 loaded, the best count at least 1 idle).
#include "engine/render/world_pass.h"

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/render/game_render.h"
#include "engine/render/scan_tables.h"
#include "tests/support/render_scenes.h"
#include "tests/support/render_workers_fixture.h"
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

// The NG pass and the Original pass of one view, in turns.
void BM_NgFrame(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  const int kind = static_cast<int>(state.range(2));
  RenderWorld world(width, height);
  TerrainScene scene(32, SettingsOf(kind));
  scene.PaintAnalyticTerrain();
  auto ng = std::make_unique<GameRenderNG>();
  auto original = std::make_unique<GameRenderOriginal>();
  TimeAgainstReference(
      state,
      [&] {
        ng->DrawTerrainAndParticles_3C080(ViewOf(kind));
        benchmark::ClobberMemory();
      },
      [&] {
        original->DrawTerrainAndParticles_3C080(ViewOf(kind));
        benchmark::ClobberMemory();
      },
      PairClock::kThreadCpu);
  // Of the NG pass alone (an iteration draws both).
  const double ngSeconds = state.counters["target_ns"] * 1e-9;
  state.counters["frames/s"] = 1.0 / ngSeconds;
  state.counters["ns/pixel"] = state.counters["target_ns"] / (static_cast<double>(width) * height);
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

ThingSceneFrame ThingFrameOf(int kind) {
  ThingSceneFrame frame{"bench", SettingsOf(kind), ViewOf(kind)};
  frame.settings.shadows = true;
  frame.things = 200;
  return frame;
}

double SecondsPerFrame(const std::function<void()>& frame, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    frame();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

// The part of the 0-worker frame `hd` draws that it would not post: seven stand-in workers
// that draw nothing leave the serial part S plus an eighth of the posted part P, and
// without them the frame is S + P. Returns S and the whole frame, in seconds.
std::pair<double, double> SerialPart(GameRenderHD& hd, const WorldPassView& view) {
  constexpr int kFrames = 20;
  const double whole = SecondsPerFrame([&] { hd.DrawTerrainAndParticles_3C080(view); }, kFrames);
  RecordingPoster poster(hd, 7, false);
  const double eighth = SecondsPerFrame(
      [&] {
        poster.posts.clear();
        hd.DrawTerrainAndParticles_3C080(view);
      },
      kFrames);
  const double posted = (whole - eighth) * 8.0 / 7.0;
  return {whole - posted, whole};
}

// Frames of a scene with about 200 things; args: width, height, scene, factor, workers.
void BM_HdFrame(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  const int kind = static_cast<int>(state.range(2));
  const auto factor = static_cast<uint8_t>(state.range(3));
  const auto workers = static_cast<uint8_t>(state.range(4));
  DrawThingSceneFrame(ThingFrameOf(kind), width, height,
                      [&](const WorldPassView& view, TmapCache* tmaps) {
                        auto hd = std::make_unique<GameRenderHD>(nullptr, workers, 10.0f, factor);
                        hd->Tmaps = tmaps;
                        for (auto _ : state) {
                          hd->DrawTerrainAndParticles_3C080(view);
                          benchmark::ClobberMemory();
                        }
                        if (workers != 0) {
                          return;
                        }
                        const auto [serial, whole] = SerialPart(*hd, view);
                        state.counters["serial ms"] = serial * 1e3;
                        state.counters["speed-up bound"] = serial > 0 ? whole / serial : 0.0;
                      });
  Count(state, int64_t{width} * height);
}

// Spins one thread per core the process may run on, at the lowest priority, for its
// lifetime: the cores are busy, as on a player's machine with other work, but the frame's
// threads are served first when they are ready.
class CompetingLoad {
 public:
  CompetingLoad() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cores = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
      cores = CPU_COUNT(&allowed);
    }
    if (cores <= 0) {
      cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    for (int i = 0; i < cores; ++i) {
      spinners_.emplace_back([this] {
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
        uint64_t spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) {
          benchmark::DoNotOptimize(++spins);
        }
      });
    }
  }
  ~CompetingLoad() {
    stop_.store(true);
    for (std::thread& spinner : spinners_) {
      spinner.join();
    }
  }
  CompetingLoad(const CompetingLoad&) = delete;
  CompetingLoad& operator=(const CompetingLoad&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> spinners_;
};

// A frame with `workers` workers timed in turns against the same frame with none, at 1920 x
// 1080 and factor 2; args: scene, workers, loaded (1: a competing load on every core).
void BM_HdWorkers(benchmark::State& state) {
  constexpr uint32_t kWidth = 1920;
  constexpr uint32_t kHeight = 1080;
  const int kind = static_cast<int>(state.range(0));
  const auto workers = static_cast<uint8_t>(state.range(1));
  const bool loaded = state.range(2) != 0;
  DrawThingSceneFrame(ThingFrameOf(kind), kWidth, kHeight,
                      [&](const WorldPassView& view, TmapCache* tmaps) {
                        auto threaded = std::make_unique<GameRenderHD>(nullptr, workers, 10.0f, 2);
                        auto alone = std::make_unique<GameRenderHD>(nullptr, 0, 10.0f, 2);
                        threaded->Tmaps = tmaps;
                        alone->Tmaps = tmaps;
                        const auto [serial, whole] = SerialPart(*alone, view);
                        std::unique_ptr<CompetingLoad> load;
                        if (loaded) {
                          load = std::make_unique<CompetingLoad>();
                        }
                        TimeAgainstReference(
                            state,
                            [&] {
                              threaded->DrawTerrainAndParticles_3C080(view);
                              benchmark::ClobberMemory();
                            },
                            [&] {
                              alone->DrawTerrainAndParticles_3C080(view);
                              benchmark::ClobberMemory();
                            });
                        state.counters["workers used"] = RenderWorkerCount(*threaded);
                        state.counters["speed-up bound"] = serial > 0 ? whole / serial : 0.0;
                      });
  const double threadedNs = state.counters["target_ns"];
  const double aloneNs = state.counters["reference_ns"];
  state.counters["frames/s"] = threadedNs > 0 ? 1e9 / threadedNs : 0.0;
  state.counters["0-worker frames/s"] = aloneNs > 0 ? 1e9 / aloneNs : 0.0;
  state.counters["speed-up"] = threadedNs > 0 ? aloneNs / threadedNs : 0.0;
}

// The Original renderer on the HD frame's scene, for the factor-1 comparison.
void BM_OriginalThingFrame(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  const int kind = static_cast<int>(state.range(2));
  DrawThingSceneFrame(ThingFrameOf(kind), width, height,
                      [&](const WorldPassView& view, TmapCache* tmaps) {
                        auto renderer = std::make_unique<GameRenderOriginal>();
                        renderer->Tmaps = tmaps;
                        for (auto _ : state) {
                          renderer->DrawTerrainAndParticles_3C080(view);
                          benchmark::ClobberMemory();
                        }
                      });
  Count(state, int64_t{width} * height);
}

}  // namespace

BENCHMARK(BM_OriginalFrame)
    ->ArgNames({"w", "h", "scene"})
    ->ArgsProduct({{320}, {200}, {kPlainRoll0, kPlainRoll150, kReflection, kCave}})
    ->ArgsProduct({{640}, {480}, {kPlainRoll0, kPlainRoll150, kReflection, kCave}});
BENCHMARK(BM_NgFrame)
    ->ArgNames({"w", "h", "scene"})
    ->ArgsProduct({{640}, {480}, {kPlainRoll0, kPlainRoll150, kReflection, kCave}});
BENCHMARK(BM_MemsetView)
    ->ArgNames({"w", "h"})
    ->Args({320, 200})
    ->Args({640, 480})
    ->Args({1920, 1080});
BENCHMARK(BM_HdFrame)
    ->ArgNames({"w", "h", "scene", "f", "workers"})
    ->ArgsProduct({{1920}, {1080}, {kPlainRoll0, kPlainRoll150, kReflection}, {2}, {0}})
    ->Args({640, 480, kPlainRoll0, 1, 0})
    ->Args({640, 480, kReflection, 1, 0})
    ->UseRealTime();
BENCHMARK(BM_HdWorkers)
    ->ArgNames({"scene", "workers", "loaded"})
    ->ArgsProduct({{kPlainRoll0, kPlainRoll150, kReflection}, {1, 3, 7}, {0, 1}})
    ->UseRealTime();
BENCHMARK(BM_OriginalThingFrame)
    ->ArgNames({"w", "h", "scene"})
    ->Args({640, 480, kPlainRoll0})
    ->Args({640, 480, kReflection});
BENCHMARK(BM_Sky)
    ->ArgNames({"w", "h", "roll"})
    ->Args({320, 200, 0})
    ->Args({640, 480, 0})
    ->Args({640, 480, 150});
BENCHMARK(BM_GridProjectionAndScanTables)->ArgNames({"w", "h"})->Args({640, 480});
