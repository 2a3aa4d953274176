// A headless GameFrame (the real thing update over about 300 live things, every other step
// a placeholder or a cheap built step) at game speeds 0 and 2, against UpdateAllThings
// alone on the same level, once and eight times. Goal: the frame adds at most 5 % to the
// updates it runs.
#include <benchmark/benchmark.h>

#include "engine/actors/actors.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/pending.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/ui/ui.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/update_all_things.h"
#include "tests/support/thing_world.h"

namespace {

struct Row {
  uint8_t thingClass;
  uint8_t model;
  uint8_t state;
};
// Rows whose procedures do nothing, in classes that fill every per-turn list.
constexpr Row kRows[] = {
    {2, 0, 10},   {2, 0, 17},   {3, 0, 7},    {3, 1, 8},    {3, 2, 10},  {10, 39, 4},
    {10, 45, 56}, {10, 42, 57}, {10, 67, 61}, {10, 78, 66}, {10, 0, 67}, {14, 0, 0},
    {14, 0, 5},   {5, 21, 168}, {5, 25, 203}, {5, 28, 227},
};
constexpr int kLiveThings = 300;

// The level: ThingWorld with 300 live things, and the turn's unbuilt actor services quiet.
class FrameLevel {
 public:
  FrameLevel() {
    for (int index = 1; index <= kLiveThings; ++index) {
      const Row& row = kRows[index % std::size(kRows)];
      world_.Spawn(
          row.thingClass, row.model, row.state,
          {static_cast<uint16_t>(index * 0x141), static_cast<uint16_t>(index * 0x2B3), 0x7000});
    }
    LevelPaletteStage = 3;
  }

 private:
  ThingWorld world_;
  ScopedPendingFake<&WakeGroupNearPlayer> wake_{[](Thing*) {}};
  ScopedPendingFake<&AiRecordHostility> hostility_{[] {}};
  ScopedPendingFake<&TallyPlayerMana> tally_{[] {}};
};

void BM_GameFrame(benchmark::State& state) {
  FrameLevel level;
  GameSpeed = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    GameFrame(0);
    benchmark::ClobberMemory();
  }
  GameSpeed = 0;
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(2);

void BM_UpdateAllThingsAlone(benchmark::State& state) {
  FrameLevel level;
  const int updates = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < updates; ++i) {
      UpdateAllThings();
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpdateAllThingsAlone)->Arg(1)->Arg(8);

}  // namespace
