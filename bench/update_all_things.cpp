// One turn of the world (UpdateAllThings: seed, free pass, list rebuild, level orders, the
// walk with its dispatch) over 999 live things of mixed classes whose procedures do
// nothing, against a reference of the same size: 999 indirect calls through an array of
// function pointers plus a memset of the 180,000-byte thing array. Goal: at most 3x the
// reference.
#include "engine/world/update_all_things.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/quiet_things.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/thing_table.h"
#include "tests/support/thing_world.h"

namespace {

void BM_UpdateAllThings(benchmark::State& state) {
  ThingWorld world;
  QuietThings things(world, static_cast<int>(kThingCount) - 1);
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
