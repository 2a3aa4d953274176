// The frame's way to the window against memcpy of the same 32-bit frame, and the tick rate.
//
// BM_PaletteToRgb is the 8-bit to RGB conversion alone (the aim: within 3x BM_MemcpyFrame32
// of the same size); BM_BlitAndPresent the whole present on SDL's software renderer and
// dummy video driver (the aim: under 4 ms at 1920 x 1080, a quarter of a 60 Hz frame).
// BM_TickRate runs each tick source for 5 s of real time and reports ticks a second (120
// for the AIL timer, 119.005 for the thread) and the largest gap between two ticks.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/ui/ui.h"
#include "tests/support/platform_session.h"

namespace {

void SizeArgs(benchmark::internal::Benchmark* b) {
  b->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

// A started platform showing a busy frame at w x h.
struct Presenter {
  ScopedPlatform platform;
  Presenter(int w, int h)
      : platform({.windowWidth = w, .windowHeight = h, .gameWidth = w, .gameHeight = h}) {
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) {
      palette[i] = static_cast<uint8_t>((i * 7) & 63);
    }
    SetTestPalette(palette.data());
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < frame.size(); ++i) {
      frame[i] = static_cast<uint8_t>(i * 31 + i / 640);
    }
    PresentFrame(frame.data());
  }
};

void BM_BlitAndPresent(benchmark::State& state) {
  Presenter presenter(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    BlitAndPresent();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}
BENCHMARK(BM_BlitAndPresent)->Apply(SizeArgs);

void BM_PaletteToRgb(benchmark::State& state) {
  Presenter presenter(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    SDL_BlitSurface(PlatformState.screenSurface, nullptr, PlatformState.rgbSurface, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}
BENCHMARK(BM_PaletteToRgb)->Apply(SizeArgs);

void BM_MemcpyFrame32(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0) * state.range(1) * 4);
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyFrame32)->Apply(SizeArgs);

void BM_TickRate(benchmark::State& state) {
  const bool timer = state.range(0) == 1;
  SDL_InitSubSystem(SDL_INIT_TIMER);
  double perSecond = 0;
  double largestGapMs = 0;
  for (auto _ : state) {
    GameTicks = 0;
    if (timer) {
      StartTickSource(true);
    } else {
      StartTickThread();
    }
    const auto start = std::chrono::steady_clock::now();
    auto lastTick = start;
    uint16_t seen = GameTicks;
    int ticks = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const uint16_t now = GameTicks;
      if (now != seen) {
        const auto t = std::chrono::steady_clock::now();
        if (ticks > 0) {
          largestGapMs = std::max(largestGapMs,
                                  std::chrono::duration<double, std::milli>(t - lastTick).count());
        }
        ticks += static_cast<uint16_t>(now - seen);
        seen = now;
        lastTick = t;
      }
    }
    perSecond = ticks / 5.0;
    AIL_release_all_timers();
    StopTickThread();
  }
  state.counters["ticks_per_s"] = perSecond;
  state.counters["largest_gap_ms"] = largestGapMs;
  state.SetLabel(timer ? "AIL timer, aim 120" : "tick thread, aim 119.005");
  SDL_QuitSubSystem(SDL_INIT_TIMER);
}
BENCHMARK(BM_TickRate)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
