// One whole played frame of the run command's demo level (GameFrame: the turn input, the
// update of all things, the world pass with the things, the HUD and the frame's way out, here
// into memory) against the world pass alone on the same view, timed in turns in the same run,
// at 640 x 480 and at 1920 x 1080 (there the HD renderer at view distance factor 1 and no
// workers, which draws the Original pass's bytes at any size; the HUD at scale 2). The level
// is the real program's: GameMain on the generated demo tree, with the wizard flying forward
// and turning, switched to the configured resolution as the player's key does (every level
// starts at 320 x 200); the timing runs between two frames of its main loop, once the level
// has run kSettleFrames frames. Targets: the frame at most 1.5x the world pass ("ratio"); the world
// pass against a memset of the frame ("pass_per_memset"); no heap allocation per frame
// ("allocations", per frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/paired_ratio.h"
#include "engine/platform/game_ticks.h"
#include "engine/render/game_render.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/output/frame_output.h"
#include "regression/state_monitor.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/demo_levels.h"
#include "tests/support/demo_tree.h"
#include "tests/support/headless_game.h"
#include "tests/support/lifecycle_script.h"
#include "tests/support/screen_output_hooks.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSwitchFrame = 10;
constexpr uint16_t kLowResolutionMode = 1;
constexpr int kSettleFrames = 60;
constexpr uint8_t kButtonsCommand = 6;
constexpr uint8_t kForwardButton = 0x01;
constexpr int kLastViewRecord = 32;

// The demo tree, written once for the program.
const fs::path& DemoTree() {
  static TempDir dir;
  static const fs::path tree = [] {
    const fs::path path = dir.path() / "demo";
    WriteDemoTree(path, BuildDemoTree());
    return path;
  }();
  return tree;
}

// The demo profile at `width` x `height`, windowed, with no frame-rate limit.
fs::path ConfigAt(int width, int height) {
  Config::Settings settings = DemoSettings(DemoTree());
  settings.game.maxGameFps = 0;
  settings.graphics.gameDetail.gameResWidth = width;
  settings.graphics.gameDetail.gameResHeight = height;
  settings.graphics.gameDetail.gameUiScale = width >= 1280 ? 2 : 1;
  settings.graphics.gameDetail.viewDistanceScale = 1;
  settings.graphics.threading.isActive = false;
  const fs::path path = DemoTree().parent_path() / ("config-" + std::to_string(width) + "x" +
                                                    std::to_string(height) + ".json");
  std::ofstream(path) << ConfigFileBuilder().Profile(settings).Text();
  return path;
}

// The world pass of the frame's view, as the frame draws it.
void DrawLocalView() {
  PlayerRecord& local = D41A0_0.array_0x2BDE[D41A0_0.LevelIndex_0xc];
  const int index = std::min<int>(local.ActPlayerIndex_0x00e_2BDE_11244 + 1, kLastViewRecord);
  const ViewRecord& view = local.struct_0x1d1_2BDE_11695[index];
  const Axis3D& at = view.axis_2BDE_11695;
  const ViewAngles& angles = view.rotation__2BDE_11701;
  ActiveGameRender->DrawWorld(at.x, at.y, angles.yaw, static_cast<uint16_t>(at.z + 128),
                              static_cast<int16_t>(angles.pitch), angles.roll,
                              static_cast<int16_t>(angles.fov));
}

void TimeFrames(benchmark::State& state) {
  const std::size_t pixels = std::size_t{ScreenWidth} * ScreenHeight;
  constexpr int kMemsets = 4;
  int64_t frameNs = 0, passNs = 0, memsetNs = 0, frames = 0;
  const int64_t allocationsBefore = HeapAllocations();
  for (auto _ : state) {
    const int64_t start = PairClockNs(PairClock::kThreadCpu);
    GameFrame(GameTicks.load());
    benchmark::ClobberMemory();
    const int64_t framed = PairClockNs(PairClock::kThreadCpu);
    DrawLocalView();
    benchmark::ClobberMemory();
    const int64_t passed = PairClockNs(PairClock::kThreadCpu);
    for (int i = 0; i < kMemsets; ++i) {
      std::memset(ScreenBuffer, 0x4B + i, pixels);
      benchmark::DoNotOptimize(ScreenBuffer);
    }
    const int64_t cleared = PairClockNs(PairClock::kThreadCpu);
    frameNs += framed - start;
    passNs += passed - framed;
    memsetNs += cleared - passed;
    ++frames;
  }
  // The pass's own allocations count too: neither may allocate.
  const double allocations = double(HeapAllocations() - allocationsBefore) / double(frames);
  const double perFrame = double(frameNs) / double(frames);
  const double perPass = double(passNs) / double(frames);
  const double perMemset = double(memsetNs) / double(frames) / kMemsets;
  state.counters["frame_ns"] = perFrame;
  state.counters["pass_ns"] = perPass;
  state.counters["memset_ns"] = perMemset;
  state.counters["ratio"] = perPass > 0 ? perFrame / perPass : 0.0;
  state.counters["pass_per_memset"] = perMemset > 0 ? perPass / perMemset : 0.0;
  state.counters["allocations"] = allocations;
}

void BM_PlayedFrameAgainstWorldPass(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const fs::path config = ConfigAt(width, height);
  HeadlessGame game;
  std::vector<uint8_t> window(std::size_t(width) * height);
  ScopedFrameOutput present{{[&](const uint8_t* frame) {
                               if (frame != nullptr) {
                                 std::memcpy(window.data(), frame, window.size());
                               }
                             },
                             {}}};
  bool timed = false;
  bool quit = false;
  // The player's hands: forward and a slow turn, until the timing is done; then quit (a quit
  // posted while timing would run its save-disk check in every timed frame).
  ScopedInGameHooks controls{{.handleInGameInput =
                                  [&](uint16_t) {
                                    PlayerInput& packet =
                                        D41A0_0.playerInputs_0x6E3E[D41A0_0.LevelIndex_0xc];
                                    packet.PlayerAction_byte0 =
                                        quit ? kQuitCommand : kButtonsCommand;
                                    packet.entityIndex_0x6E3E_byte5 = kForwardButton;
                                    packet.roll = 6;
                                    packet.pitch = 0;
                                  },
                              .pollExternalControl = [] {}}};
  int loops = 0;
  // Between two frames of the main loop: the level has started and runs.
  ScopedStateMonitorStep between{[&] {
    // Every level starts in the 320 x 200 mode; the player's resolution key switches to the
    // configured one.
    if (++loops == kSwitchFrame && ScreenMode == kLowResolutionMode) {
      SwitchResolution();
    }
    if (loops == kSettleFrames && !timed) {
      timed = true;
      if (ScreenWidth != uint32_t(width) || ScreenHeight != uint32_t(height)) {
        state.SkipWithError("the level does not run at the configured size");
        return;
      }
      TimeFrames(state);
      quit = true;
    }
  }};
  game.Run({"--config_file_path", config.string(), "skipscreens", "--set_level",
            std::to_string(kRunCommandLevel)});
  if (!timed) {
    state.SkipWithError("the level did not run");
  }
}

BENCHMARK(BM_PlayedFrameAgainstWorldPass)
    ->ArgNames({"w", "h"})
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
