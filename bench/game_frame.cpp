// A headless GameFrame (the real thing update over about 300 live things and the real turn
// input over 8 slots, every other step a placeholder or a cheap built step) at game speeds 0 and 2,
// timed in turns with UpdateAllThings alone on the same level, once and eight times a frame. Goal:
// the frame adds at most 5 % to the updates it runs ("ratio" at most 1.05).
#include <benchmark/benchmark.h>

#include "bench/paired_ratio.h"
#include "bench/quiet_things.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/screen_output_hooks.h"
#include "tests/support/thing_world.h"

namespace {

constexpr int kLiveThings = 300;

// The level: ThingWorld with 300 live things, frames shown (palette stage 3, no frame-rate
// limit). The frame's steps owned by other subsystems are empty here (the present reaches
// an empty output), so the figure is the shell's own cost.
class FrameLevel {
 public:
  FrameLevel() {
    LevelPaletteStage = 3;
    ConfigGlobals.maxGameFps = 0;
    D41A0_0.NumberOfPlayers_0xe = 8;
  }
  ~FrameLevel() { ConfigGlobals.maxGameFps = fps_; }

 private:
  int32_t fps_ = ConfigGlobals.maxGameFps;
  ThingWorld world_;
  QuietThings things_{world_, kLiveThings};
  ScopedLevelPaletteHook palette_;
  // The controls steer the local wizard every frame.
  ScopedInGameHooks controls_{{.handleInGameInput =
                                   [](uint16_t) {
                                     PlayerInput& local =
                                         D41A0_0.playerInputs_0x6E3E[D41A0_0.LevelIndex_0xc];
                                     local.roll = 20;
                                     local.pitch = 0xF0;
                                   },
                               .pollExternalControl = [] {},
                               .updateHelpAndPanels = [] {}}};
  ScopedLifecycleCalls draw_{{.drawGameFrame = [] {}, .drawDebugScreen = [] {}}};
  ScopedFrameOutput present_{{[](const uint8_t*) {}, [](const char*, uint8_t*) {}}};
};

// Frames in a turn run this many updates, so that a turn is long next to the thread-CPU
// clock (a system call of about 1.5 us on a virtual machine) that the helper reads around it.
constexpr int kUpdatesPerTurn = 32;

// Arguments: the game speed and the updates a frame runs at it. target_ns and reference_ns
// are per turn: 32 frames at speed 0, 4 at speed 2.
void BM_GameFrameAgainstUpdates(benchmark::State& state) {
  FrameLevel level;
  GameSpeed = static_cast<uint8_t>(state.range(0));
  const int updatesPerFrame = static_cast<int>(state.range(1));
  const int frames = kUpdatesPerTurn / updatesPerFrame;
  TimeAgainstReference(
      state,
      [&] {
        for (int i = 0; i < frames; ++i) {
          GameFrame(0);
        }
        benchmark::ClobberMemory();
      },
      [&] {
        for (int i = 0; i < kUpdatesPerTurn; ++i) {
          UpdateAllThings();
        }
        benchmark::ClobberMemory();
      },
      PairClock::kThreadCpu);
  GameSpeed = 0;
}
BENCHMARK(BM_GameFrameAgainstUpdates)->Args({0, 1})->Args({2, 8})->ArgNames({"speed", "updates"});

}  // namespace
