// A frame of the in-flight input: SDL events pushed (keys, pointer motion, buttons), read by
// PumpEvents into the key state and the pointer layer, the controller poll building
// InputFlags and MoveBits, and HandleInGameInput turning them into the local packet; against
// the same events pushed and drained by SDL_PollEvent alone. Targets: ratio at most 1.5 at 8
// events a frame; at 64 events a frame the cost per event within 1.2 x that at 8; no heap
// allocation per frame (the "allocations" counter, per frame).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>

#include "bench/allocation_counter.h"
#include "bench/paired_ratio.h"
#include "engine/platform/input_events.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/ui.h"
#include "tests/support/platform_session.h"
#include "tests/support/sdl_events.h"

namespace {

// A level in flight with the mouse set up: the local player (slot 0) flies wizard thing 1.
struct InputScene {
  ScopedPlatform platform;
  int frame = 0;

  InputScene() {
    InstallFloorServices();
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    PlayerRecord& local = D41A0_0.array_0x2BDE[0];
    local.playerIndex_0x00a_2BE4_11240 = 1;
    ThingAt(1).dword_0x8 = 100;
    ThingAt(1).dword_0xA4_164x = &local.dword_0x3E6_2BE4_12228;
    local.dword_0x3E6_2BE4_12228.str_611.SpellIndexLeft_0x451_1105 = -1;
    local.dword_0x3E6_2BE4_12228.str_611.SpellIndexRight_0x453_1107 = -1;
    InitExternalControl(7);
    AllocMenuBuffers();
  }
  ~InputScene() { std::memset(&D41A0_0, 0, sizeof D41A0_0); }

  // `events` events: a forward key pressed and released, pointer moves, the left button.
  void Push(int events) {
    for (int i = 0; i < events; ++i) {
      const int x = (frame * 7 + i * 13) % 600;
      const int y = (frame * 5 + i * 11) % 440;
      switch (i % 4) {
        case 0:
          PushKey(true, SDL_SCANCODE_UP);
          break;
        case 1:
          PushMouseMotion(x, y);
          break;
        case 2:
          PushMouseButton(i % 8 == 2, SDL_BUTTON_LEFT, x, y);
          break;
        default:
          PushKey(false, SDL_SCANCODE_UP);
          break;
      }
    }
    ++frame;
  }
  void InputFrame(int events) {
    Push(events);
    PumpEvents();
    PollExternalControl();
    HandleInGameInput(uint16_t(frame));
    D41A0_0.playerInputs_0x6E3E[0] = {};
  }
  void DrainFrame(int events) {
    Push(events);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      benchmark::DoNotOptimize(event);
    }
  }
};

void BM_InputFrame(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  InputScene scene;
  for (int i = 0; i < 16; ++i) {
    scene.InputFrame(events);
  }
  constexpr int kCountedFrames = 256;
  const int64_t allocationsBefore = HeapAllocations();
  for (int i = 0; i < kCountedFrames; ++i) {
    scene.InputFrame(events);
  }
  const int64_t allocations = HeapAllocations() - allocationsBefore;
  TimeAgainstReference(
      state, [&] { scene.InputFrame(events); }, [&] { scene.DrainFrame(events); });
  state.counters["allocations"] = static_cast<double>(allocations) / kCountedFrames;
  state.counters["target_ns_per_event"] = state.counters["target_ns"] / events;
}
BENCHMARK(BM_InputFrame)->Arg(8)->Arg(64);

}  // namespace
