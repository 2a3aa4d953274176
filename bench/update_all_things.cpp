// One turn of the world (UpdateAllThings: seed, free pass, list rebuild, level orders, the
// walk with its dispatch) over 999 live things of mixed classes whose procedures do
// nothing, against a reference of the same size: 999 indirect calls through an array of
// function pointers plus a memset of the 180,000-byte thing array. Goal: at most 3x the
// reference.
#include "engine/world/update_all_things.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/actors/actors.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/pending.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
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

void BM_UpdateAllThings(benchmark::State& state) {
  ThingWorld world;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    const Row& row = kRows[index % std::size(kRows)];
    world.Spawn(
        row.thingClass, row.model, row.state,
        {static_cast<uint16_t>(index * 0x141), static_cast<uint16_t>(index * 0x2B3), 0x7000});
  }
  ScopedPendingFake<&WakeGroupNearPlayer> wake([](Thing*) {});
  ScopedPendingFake<&AiRecordHostility> hostility([] {});
  ScopedPendingFake<&TallyPlayerMana> tally([] {});
  for (auto _ : state) {
    UpdateAllThings();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UpdateAllThings);

Thing* volatile sink;
void DoNothing(Thing* thing) { sink = thing; }
void AlsoNothing(Thing* thing) { sink = thing + 1; }

void BM_Reference_IndirectCallsAndMemset(benchmark::State& state) {
  using Procedure = void (*)(Thing*);
  static Procedure procedures[kThingCount];
  for (int index = 0; index < static_cast<int>(kThingCount); ++index) {
    procedures[index] = index % 2 ? DoNothing : AlsoNothing;
  }
  benchmark::DoNotOptimize(procedures);
  for (auto _ : state) {
    std::memset(D41A0_0.struct_0x6E8E, 0, sizeof D41A0_0.struct_0x6E8E);
    for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
      procedures[index](&D41A0_0.struct_0x6E8E[index]);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Reference_IndirectCallsAndMemset);

}  // namespace
