// The HD renderer's worker threads: how many start, pinned where, what they log; failures,
// stops and resizes that must not hang; and frames that are the same bytes whoever draws
// their shares, and the 1995 renderer's bytes at factor 1.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/terrain_textures.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/data/level_textures.h"
#include "engine/shell/data/resource_table.h"
#include "tests/support/log_capture.h"
#include "tests/support/render_scenes.h"
#include "tests/support/render_workers_fixture.h"
#include "tests/support/render_world.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/terrain_scene.h"
#include "tests/support/watchdog.h"

namespace {

using namespace std::chrono_literals;

// The debug and trace lines of the workers reach the capture for the scope.
class ScopedVerboseLog {
 public:
  ScopedVerboseLog() : saved_(Log().level()) { Log().set_level(spdlog::level::debug); }
  ~ScopedVerboseLog() { Log().set_level(saved_); }

 private:
  spdlog::level::level_enum saved_;
};

// The configuration's pin setting for the scope.
class ScopedPinning {
 public:
  explicit ScopedPinning(bool on)
      : saved_(ConfigGlobals.RenderThreadSettings.assignToSpecificCores) {
    ConfigGlobals.RenderThreadSettings.assignToSpecificCores = on;
  }
  ~ScopedPinning() { ConfigGlobals.RenderThreadSettings.assignToSpecificCores = saved_; }

 private:
  bool saved_;
};

int CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Pinning x hardware threads x count: the workers started (pinned ones only on cores the
// machine has), the list, the lines logged, and the clamp to seven.
TEST(HdWorkers, StartByPinningHardwareAndCount) {
  // Forty-eight renderers with their threads: slow under ThreadSanitizer, never a hang.
  Watchdog watchdog(600s, "starting and stopping workers");
  for (const bool pin : {false, true}) {
    for (const uint32_t hardware : {0u, 2u, 4u, 8u}) {
      for (const int count : {0, 1, 3, 7, 8, 255}) {
        SCOPED_TRACE("pin " + std::to_string(pin) + " hardware " + std::to_string(hardware) +
                     " count " + std::to_string(count));
        ScopedPinning pinning(pin);
        ScopedWorkerMachine machine(hardware);
        ScopedVerboseLog verbose;
        ScopedLogCapture log;
        const int asked = std::min(count, 7);
        std::vector<int> cores;
        {
          auto hd = std::make_unique<GameRenderHD>(nullptr, static_cast<uint8_t>(count), 10.0f, 1);
          for (const auto& worker : hd->Workers) {
            cores.push_back(worker->CoreOf());
            EXPECT_TRUE(worker->IsRunning());
          }
          EXPECT_EQ(RenderWorkerCount(*hd), cores.size());
        }
        std::vector<int> expected;
        for (int k = 1; k <= asked; ++k) {
          if (!pin) {
            expected.push_back(-1);
          } else if (static_cast<uint32_t>(k) <= hardware) {
            expected.push_back(k);
          }
        }
        EXPECT_EQ(cores, expected);
        EXPECT_EQ(machine.starts(), static_cast<int>(expected.size()));
        const std::vector<std::string> lines = log.sink().Lines();
        for (int k = 1; k <= asked; ++k) {
          const std::string line = "Starting Worker Thread: " + std::to_string(pin ? k : -1);
          EXPECT_EQ(CountOf(lines, line), pin ? 1 : asked) << line;
        }
        EXPECT_EQ(CountOf(lines, "Stoping Worker Thread"), static_cast<int>(expected.size()));
        EXPECT_EQ(log.sink().LinesAtOrAbove(spdlog::level::warn).size(), count > 7 ? 1u : 0u);
      }
    }
  }
}

// A worker that never started stops without a word; a thread that cannot be created reaches
// the caller, and the workers started before it are stopped, not leaked.
TEST(HdWorkers, NeverStartedAndFailingStarts) {
  Watchdog watchdog(60s, "failing starts");
  ScopedVerboseLog verbose;
  {
    ScopedLogCapture log;
    WorkerThread idle([](const RenderTask&) {});
    idle.Stop();
    ScopedWorkerMachine machine(4);
    WorkerThread refused([](const RenderTask&) {});
    refused.Start(5);
    EXPECT_FALSE(refused.IsRunning());
    refused.Stop();
    EXPECT_EQ(log.sink().Lines(), std::vector<std::string>{"Starting Worker Thread: 5"});
  }
  {
    ScopedWorkerMachine machine(8, 3);
    EXPECT_THROW(std::make_unique<GameRenderHD>(nullptr, 5, 10.0f, 1), std::system_error);
    EXPECT_EQ(machine.starts(), 3);
  }
  {
    auto hd = std::make_unique<GameRenderHD>(nullptr, 0, 10.0f, 1);
    ScopedWorkerMachine machine(8, 3);
    ScopedLogCapture log;
    EXPECT_THROW(SetRenderThreads(*hd, 6), std::system_error);
    EXPECT_EQ(RenderWorkerCount(*hd), 2);
    StopWorkerThreads(*hd);
    EXPECT_EQ(RenderWorkerCount(*hd), 0);
    EXPECT_EQ(CountOf(log.sink().Lines(), "Stoping Worker Thread"), 2);
  }
}

// The cores this process may use, less the caller's, bound the workers (unknown: no bound);
// the cut is logged once per renderer, however often the count is set.
TEST(HdWorkers, CutToTheCoresThisProcessMayUse) {
  Watchdog watchdog(120s, "cutting the workers");
  struct Case {
    uint32_t usable;
    int count;
    uint8_t used;
  };
  const Case cases[] = {{0, 7, 7}, {1, 3, 0}, {2, 1, 1}, {2, 7, 1},
                        {4, 3, 3}, {4, 4, 3}, {4, 7, 3}, {8, 7, 7}};
  ScopedVerboseLog verbose;
  for (const Case& c : cases) {
    SCOPED_TRACE("usable " + std::to_string(c.usable) + " count " + std::to_string(c.count));
    ScopedWorkerMachine machine(8, 0, c.usable);
    ScopedLogCapture log;
    auto hd = std::make_unique<GameRenderHD>(nullptr, static_cast<uint8_t>(c.count), 10.0f, 1);
    EXPECT_EQ(RenderWorkerCount(*hd), c.used);
    SetRenderThreads(*hd, static_cast<uint8_t>(c.count));
    EXPECT_EQ(RenderWorkerCount(*hd), c.used);
    const std::string cut = std::to_string(c.count) + " render threads asked for; " +
                            std::to_string(c.used) + " run beside the main thread on the " +
                            std::to_string(c.usable) + " cores this process may use";
    EXPECT_EQ(CountOf(log.sink().Lines(), cut), c.used < c.count ? 1 : 0);
  }
}

// A posted share is drawn once: by its worker when the worker has begun it, else by the
// caller. So a worker that the system has not run yet never holds up a frame.
TEST(HdWorkers, SharesNotBegunAreDrawnByTheCaller) {
  Watchdog watchdog(300s, "shares of workers not yet run");
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> onWorker{0};
  std::atomic<int> here{0};
  std::latch begun(1);
  std::latch finish(1);
  const auto run = [&](const RenderTask&) {
    if (std::this_thread::get_id() == caller) {
      ++here;
      return;
    }
    ++onWorker;
    begun.count_down();
    finish.wait();
  };
  RenderTask task;
  task.kind = RenderTask::Kind::Sky;
  {
    WorkerThread worker(run);
    worker.Start(-1);
    worker.Post(task);
    begun.wait();
    EXPECT_FALSE(worker.RunHereIfNotStarted());
    EXPECT_TRUE(worker.IsBusy());
    finish.count_down();
    worker.WaitUntilDone();
    EXPECT_FALSE(worker.IsBusy());
    worker.Stop();
  }
  EXPECT_EQ(onWorker.load(), 1);
  EXPECT_EQ(here.load(), 0);
  {
    ScopedWorkerMachine machine(8);
    machine.Hold();
    WorkerThread worker(run);
    worker.Start(-1);
    worker.Post(task);
    EXPECT_TRUE(worker.IsBusy());
    EXPECT_TRUE(worker.RunHereIfNotStarted());
    EXPECT_FALSE(worker.IsBusy());
    machine.Release();
    worker.Stop();
  }
  EXPECT_EQ(onWorker.load(), 1);
  EXPECT_EQ(here.load(), 1);

  // A frame whose every quad is posted to seven held workers: the caller draws it all, the
  // same bytes as alone; once the workers run, the same bytes again.
  const ThingSceneFrame frame{
      "reflection", {true, true, false, true}, {0x8080, 0x8080, 300, 3700, 60, 150, 146}};
  std::unique_ptr<GameRenderHD> hd;
  ScopedWorkerMachine machine(8);
  auto draw = [&] {
    return DrawThingSceneFrame(frame, 640, 480,
                               [&](const WorldPassView& view, TmapCache* tmaps) {
                                 hd->Tmaps = tmaps;
                                 hd->DrawTerrainAndParticles_3C080(view);
                                 hd->Tmaps = nullptr;
                               })
        .crc;
  };
  hd = std::make_unique<GameRenderHD>(nullptr, 0, 0.0f, 2);
  const uint32_t alone = draw();
  machine.Hold();
  SetRenderThreads(*hd, 7);
  ASSERT_EQ(RenderWorkerCount(*hd), 7);
  EXPECT_EQ(draw(), alone);
  machine.Release();
  EXPECT_EQ(draw(), alone);
  hd.reset();
}

// Inside a task a pinned worker runs on its one core, where this machine lets it.
TEST(HdWorkers, PinnedTaskRunsOnItsCore) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int core = -1;
  for (int c = 1; c < 64 && core < 0; ++c) {
    if (CPU_ISSET(c, &allowed) && static_cast<uint32_t>(c) <= SystemHardwareThreads()) {
      core = c;
    }
  }
  if (core < 0) {
    GTEST_SKIP() << "no core above 0 is allowed here";
  }
  Watchdog watchdog(60s, "a pinned task");
  cpu_set_t seen;
  CPU_ZERO(&seen);
  WorkerThread worker([&seen](const RenderTask&) { sched_getaffinity(0, sizeof seen, &seen); });
  worker.Start(static_cast<int8_t>(core));
  ASSERT_TRUE(worker.IsRunning());
  RenderTask task;
  task.kind = RenderTask::Kind::Sky;
  worker.Post(task);
  while (worker.IsBusy()) {
    std::this_thread::yield();
  }
  EXPECT_EQ(CPU_COUNT(&seen), 1);
  EXPECT_TRUE(CPU_ISSET(core, &seen));
  worker.Stop();
}

// A thousand resizes 0..7 with quads drawn by the workers between them, then the renderer
// deleted while its workers hold tasks: nothing hangs, nothing races.
TEST(HdWorkers, ResizeStressAndDeletionWithBusyWorkers) {
  Watchdog watchdog(60s, "resizing the workers");
  ScopedWorkerMachine machine(SystemHardwareThreads());
  RenderWorld world(64, 48);
  TerrainScene scene(32, SceneSettings{false});
  auto hd = std::make_unique<GameRenderHD>(nullptr, 0, 0.0f, 1);
  hd->Pass.PolygonKind = 5;
  hd->Pass.PolygonTexture = TexturePointers[2];
  const std::array<TriangleVertex, 4> quad = {
      TriangleVertex{0, 47, 0, 0x1F0000, 0x100000}, TriangleVertex{63, 47, 0x1F0000, 0x1F0000, 0},
      TriangleVertex{63, 0, 0x1F0000, 0, 0x200000}, TriangleVertex{0, 0, 0, 0, 0x300000}};
#ifdef VELKOR_TSAN_BUILD
  constexpr int kCycles = 200;
#else
  constexpr int kCycles = 1000;
#endif
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SetRenderThreads(*hd, static_cast<uint8_t>(cycle % 8));
    ASSERT_EQ(RenderWorkerCount(*hd), cycle % 8);
    hd->DrawQuad(quad, cycle % 2 == 0, false);
  }
  SetRenderThreads(*hd, 7);
  RenderTask task;
  task.kind = RenderTask::Kind::Quad;
  task.first[0] = quad[3];
  task.first[1] = quad[2];
  task.first[2] = quad[0];
  task.count = 8;
  for (uint8_t i = 0; i < 7; ++i) {
    task.share = i;
    hd->Workers[i]->Post(task);
  }
  hd.reset();
}

struct HdFrameCase {
  uint8_t workers;
  float threshold;
};

std::vector<HdFrameCase> IdentityCases() {
#ifdef VELKOR_TSAN_BUILD
  return {{7, 0.0f}};
#else
  return {{0, 0.0f}, {0, 10.0f}, {0, 100.0f}, {7, 0.0f}, {7, 10.0f}, {7, 100.0f}};
#endif
}

// The name labels' bar background is the renderer's first palette byte: the same as the
// 1995 renderer's when it equals the CLR data's first byte.
struct MatchingPalette {
  std::array<uint8_t, 768> bytes{};
  const uint8_t* Matching() {
    bytes[0] = ColourData != nullptr ? ColourData[0] : uint8_t{0};
    return bytes.data();
  }
};

// At factor 1 the HD renderer draws the 1995 renderer's bytes on every golden scene, with any
// worker count and threshold.
TEST(HdIdentity, FactorOneDrawsTheOriginalBytes) {
  Watchdog watchdog(600s, "the identity scenes");
  ScopedWorkerMachine machine(SystemHardwareThreads());
  MatchingPalette palette;
  constexpr std::pair<uint32_t, uint32_t> kSizes[] = {{320, 200}, {640, 480}};
  // Its wrapped products put quad corners beyond +-32,767: the 1995 renderer draws them
  // wrapped, this one skips them.
  const auto compared = [](const WorldScene& scene) {
    return std::string(scene.name) != "fov_minus_32";
  };
  // The 1995 renderer's frames, drawn once: no case changes them, and under the sanitizers
  // drawing them again for each case took nearly half the test.
  std::map<std::pair<uint32_t, std::string>, uint32_t> originals;
  for (const auto& [w, h] : kSizes) {
    for (const WorldScene& scene : WorldScenes()) {
      if (compared(scene)) {
        originals[{w, scene.name}] =
            DrawWorldScene(scene, w, h, false, [](const WorldPassView& view, TmapCache*) {
              std::make_unique<GameRenderOriginal>()->DrawTerrainAndParticles_3C080(view);
            }).crc;
      }
    }
    for (const ThingSceneFrame& frame : ThingSceneFrames()) {
      originals[{w, frame.name}] =
          DrawThingSceneFrame(frame, w, h, [](const WorldPassView& view, TmapCache* tmaps) {
            auto renderer = std::make_unique<GameRenderOriginal>();
            renderer->Tmaps = tmaps;
            renderer->DrawTerrainAndParticles_3C080(view);
          }).crc;
    }
  }
  for (const HdFrameCase& c : IdentityCases()) {
    auto hd = std::make_unique<GameRenderHD>(nullptr, c.workers, c.threshold, 1);
    ASSERT_EQ(RenderWorkerCount(*hd), c.workers);
    const std::string config =
        std::to_string(c.workers) + " workers, threshold " + std::to_string(c.threshold);
    for (const auto& [w, h] : kSizes) {
      for (const WorldScene& scene : WorldScenes()) {
        if (!compared(scene)) {
          continue;
        }
        const SceneResult high =
            DrawWorldScene(scene, w, h, false, [&](const WorldPassView& view, TmapCache*) {
              hd->DrawTerrainAndParticles_3C080(view);
            });
        EXPECT_EQ(high.crc, (originals[{w, scene.name}]))
            << scene.name << " " << w << " " << config;
        EXPECT_EQ(high.damage, "");
      }
      for (const ThingSceneFrame& frame : ThingSceneFrames()) {
        const SceneResult high =
            DrawThingSceneFrame(frame, w, h, [&](const WorldPassView& view, TmapCache* tmaps) {
              hd->Tmaps = tmaps;
              hd->Palette = palette.Matching();
              hd->DrawTerrainAndParticles_3C080(view);
              hd->Tmaps = nullptr;
            });
        EXPECT_EQ(high.crc, (originals[{w, frame.name}]))
            << frame.name << " " << w << " " << config;
      }
    }
  }
}

// The labelled wizards differ in their bar background only when the palette's first byte is
// not the CLR data's.
TEST(HdIdentity, LabelsDifferOnlyInTheirBarBackground) {
  const ThingSceneFrame* labels = nullptr;
  for (const ThingSceneFrame& frame : ThingSceneFrames()) {
    if (frame.labels) {
      labels = &frame;
    }
  }
  ASSERT_NE(labels, nullptr);
  auto draw = [&](bool matching) {
    std::vector<uint8_t> view;
    DrawThingSceneFrame(*labels, 640, 480, [&](const WorldPassView& v, TmapCache* tmaps) {
      auto hd = std::make_unique<GameRenderHD>(nullptr, 0, 10.0f, 1);
      std::array<uint8_t, 768> palette{};
      palette[0] =
          static_cast<uint8_t>((ColourData != nullptr ? ColourData[0] : 0) + (matching ? 0 : 1));
      hd->Palette = palette.data();
      hd->Tmaps = tmaps;
      hd->DrawTerrainAndParticles_3C080(v);
      view.assign(ViewPort.ViewPointer, ViewPort.ViewPointer + 640 * 480);
    });
    return view;
  };
  const std::vector<uint8_t> matching = draw(true);
  const std::vector<uint8_t> other = draw(false);
  int differing = 0;
  for (std::size_t i = 0; i < matching.size(); ++i) {
    if (matching[i] != other[i]) {
      ++differing;
      EXPECT_EQ(other[i], static_cast<uint8_t>(matching[i] + 1)) << i;
    }
  }
  EXPECT_GT(differing, 0);
}

// The comparison renderer is the other kind, and draws the same bytes.
TEST(HdIdentity, ComparisonRenderBothWays) {
  const WorldScene& scene = WorldScenes().front();
  uint32_t crcs[2] = {};
  int k = 0;
  for (const RendererKind kind : {RendererKind::Original, RendererKind::HD}) {
    auto active = MakeGameRender(kind, HdRenderSettings{});
    auto other = CreateComparisonRender(*active);
    EXPECT_EQ(dynamic_cast<GameRenderHD*>(other.get()) != nullptr, kind == RendererKind::Original);
    crcs[k++] = DrawWorldScene(scene, 640, 480, false, [&](const WorldPassView& view, TmapCache*) {
                  if (auto* hd = dynamic_cast<GameRenderHD*>(other.get())) {
                    hd->DrawTerrainAndParticles_3C080(view);
                  } else {
                    dynamic_cast<GameRenderOriginal&>(*other).DrawTerrainAndParticles_3C080(view);
                  }
                }).crc;
  }
  EXPECT_EQ(crcs[0], crcs[1]);
}

// Wide views at factors 2 and 3, plain, reflection and cave with things and a roll: the same
// bytes and drawing reports for every worker count and threshold, the count changed between
// frames of one renderer.
TEST(HdInvariance, WorkerCountAndThresholdChangeNothing) {
  Watchdog watchdog(800s, "the invariance frames");
  ScopedWorkerMachine machine(SystemHardwareThreads());
  struct Size {
    uint32_t width, height;
    uint8_t factor;
  };
  const ThingSceneFrame frames[] = {
      {"plain", {true, false, false, true}, {0x8080, 0x8080, 300, 3700, 20, 150, 146}},
      {"reflection", {true, true, false, true}, {0x8080, 0x8080, 300, 3700, 60, 150, 146}},
      {"cave", {false, false, false, true, true, 2}, {0x8080, 0x8080, 300, 3500, 20, 150, 146}},
  };
#ifdef VELKOR_TSAN_BUILD
  const Size sizes[] = {{1366, 768, 3}};
  const std::vector<uint8_t> counts = {0, 1, 3, 7};
  const std::vector<float> thresholds = {0.0f};
#else
  const Size sizes[] = {{1920, 1080, 2}, {1366, 768, 3}};
  const std::vector<uint8_t> counts = {0, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<float> thresholds = {0.0f, 10.0f, 100.0f};
#endif
  for (const Size& size : sizes) {
    auto hd = std::make_unique<GameRenderHD>(nullptr, 0, 10.0f, size.factor);
    for (const ThingSceneFrame& frame : frames) {
      std::optional<uint32_t> reference;
      for (const float threshold : thresholds) {
        for (const uint8_t count : counts) {
          SetRenderThreads(*hd, count);
          hd->ThreadThreshold = threshold;
          const SceneResult result = DrawThingSceneFrame(
              frame, size.width, size.height, [&](const WorldPassView& view, TmapCache* tmaps) {
                hd->Tmaps = tmaps;
                hd->DrawTerrainAndParticles_3C080(view);
                hd->Tmaps = nullptr;
              });
          if (!reference) {
            reference = result.crc;
          }
          EXPECT_EQ(result.crc, *reference) << frame.name << " " << size.width << " count "
                                            << int{count} << " threshold " << threshold;
        }
      }
    }
  }
}

}  // namespace
