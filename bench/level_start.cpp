// Placing a level's things at level start (PlaceLevelThings over 1,199 mixed entries) and
// 999 CreateThing calls of mixed ids, against a reference in the same run: 999 AllocThing
// and LinkThingToCell pairs. The thing table is emptied between iterations outside the
// timing. Goal: each at most 4x the reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>

#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/level_things.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/thing_world.h"

namespace {

// Class, model of the mixed entries (all built by the world itself).
constexpr uint16_t kEntryKinds[][2] = {{2, 0},  {2, 1},   {2, 3},  {2, 7},  {5, 4},   {5, 12},
                                       {5, 16}, {5, 20},  {10, 3}, {10, 6}, {10, 57}, {10, 40},
                                       {11, 2}, {11, 14}, {14, 0}, {14, 5}, {10, 19}, {5, 28}};

// The ids of the mixed CreateThing calls.
constexpr uint32_t kIds[] = {0x22bc40, 0x22bd70, 0x22c0f0, 0x22ca10, 0x22d310, 0x22e590,
                             0x22e2e0, 0x22f490, 0x22f9e0, 0x22f5f0, 0x231130, 0x231b00,
                             0x232530, 0x2311d0, 0x22fdc0, 0x22e1d0};

Axis3D SpotOf(int i) {
  return {static_cast<uint16_t>(i * 0x141 + 0x80), static_cast<uint16_t>(i * 0x2B3 + 0x80), 0x300};
}

void EmptyThings() {
  std::memset(static_cast<void*>(D41A0_0.struct_0x6E8E), 0, sizeof D41A0_0.struct_0x6E8E);
  std::memset(MapThingIndexPlane, 0, sizeof MapThingIndexPlane);
  RefillFreeThingStack();
}

// The services of other owners that placing calls, answered at once.
struct QuietServices {
  ScopedThingSprites sprites;
  ScopedHook<void(LevelThingEntry*, Thing*, bool)> order{ActorServices.creatureAssignLevelOrder,
                                                         [](LevelThingEntry*, Thing*, bool) {}};
};

void BM_PlaceLevelThings(benchmark::State& state) {
  ThingWorld world;
  world.FillTerrain(20, 0);
  QuietServices services;
  LevelThingEntry entries[kLevelEntries] = {};
  for (int i = 1; i < kLevelEntries; ++i) {
    const auto& kind = kEntryKinds[i % std::size(kEntryKinds)];
    entries[i] = {
        kind[0], kind[1], {static_cast<uint16_t>(i * 7 % 256), static_cast<uint16_t>(i * 13 % 256)},
        0,       2,       1,
        0,       0,       0};
  }
  for (auto _ : state) {
    state.PauseTiming();
    EmptyThings();
    std::memcpy(D41A0_0.str_2FECE.array_0x30311, entries, sizeof entries);
    state.ResumeTiming();
    PlaceLevelThings(0, true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlaceLevelThings);

void BM_CreateThing999(benchmark::State& state) {
  ThingWorld world;
  world.FillTerrain(20, 0);
  QuietServices services;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyThings();
    state.ResumeTiming();
    for (int i = 0; i < 999; ++i) {
      Axis3D at = SpotOf(i);
      benchmark::DoNotOptimize(CreateThing(kIds[i % std::size(kIds)], at));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CreateThing999);

void BM_Reference_AllocAndLink999(benchmark::State& state) {
  ThingWorld world;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyThings();
    state.ResumeTiming();
    for (int i = 0; i < 999; ++i) {
      const Axis3D at = SpotOf(i);
      Thing* thing = AllocThing();
      thing->type_0x3F_63 = 2;
      LinkThingToCell(thing, &at);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Reference_AllocAndLink999);

}  // namespace
