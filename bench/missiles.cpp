// One turn of the world (UpdateAllThings) with N missiles flying (kinds 0, 2 and 5, a
// quarter of them homing on a distant target, none hitting), 100 mana balls and 100 scenery
// things among QuietThings up to 999, against the same turn over 999 QuietThings, for
// N = 100 and 400. Both scenes are snapshots of the game state, put back before each timed
// turn, so every iteration times the same turn. Goals: at N = 400 at most 10x the reference;
// the cost per missile (target minus reference, over N) at 400 within 1.25x of that at 100
// (the collision scans stay local); no heap allocation in a turn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/paired_ratio.h"
#include "bench/quiet_things.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/thing_world.h"

namespace {

constexpr uint32_t kAcquired = 0x2;  // the missile's first-turn search has run
constexpr int kScenery = 100;
constexpr int kBalls = 100;

// The game state and the cells' thing lists of one scene.
struct Snapshot {
  std::vector<uint8_t> state = std::vector<uint8_t>(sizeof D41A0_0);
  std::vector<uint8_t> cells = std::vector<uint8_t>(sizeof MapThingIndexPlane);
  void Take() {
    std::memcpy(state.data(), &D41A0_0, state.size());
    std::memcpy(cells.data(), MapThingIndexPlane, cells.size());
  }
  void Restore() const {
    std::memcpy(static_cast<void*>(&D41A0_0), state.data(), state.size());
    std::memcpy(MapThingIndexPlane, cells.data(), cells.size());
  }
};

Axis3D Spread(int i, uint16_t z) {
  return {static_cast<uint16_t>(0x1000 + (i * 0x2F1) % 0xE000),
          static_cast<uint16_t>(0x1000 + (i * 0x1D3) % 0xE000), z};
}

// N missiles high over the land, life without end, a quarter homing on `target`.
void LaunchMissiles(int count, Thing* target) {
  constexpr uint8_t kKinds[] = {0, 2, 5};
  for (int i = 0; i < count; ++i) {
    Axis3D at = Spread(i, 3000);
    Thing* missile = CreateFromCreationRow(9, kKinds[i % 3], at);
    missile->dword_0x4 = missile->dword_0x8 = 1000000;
    missile->word_0x1C_28 = missile->word_0x20_32 = static_cast<uint16_t>(i * 97 % 2048);
    missile->struct_byte_0xc_12_15 |= kAcquired;
    missile->word_0x1A_26 = 1;
    if (i % 4 == 0) {
      missile->word_0x96_150 = static_cast<uint16_t>(ThingIndex(target));
    }
  }
}

void BM_MissilesTurnAgainstQuietTurn(benchmark::State& state) {
  const int missiles = static_cast<int>(state.range(0));
  ScopedThingSprites sprites;
  Snapshot reference, scene;
  auto world = std::make_unique<ThingWorld>();
  world->FillTerrain(10, 1, 1);
  auto quietReference = std::make_unique<QuietThings>(*world, static_cast<int>(kThingCount) - 1);
  reference.Take();
  quietReference.reset();
  world.reset();

  world = std::make_unique<ThingWorld>();
  world->FillTerrain(10, 1, 1);
  Thing* target = world->Spawn(3, 0, 7, {0x8000, 0x8000, 0x7000});
  target->dword_0x8 = 100;
  for (int i = 0; i < kBalls; ++i) {
    Axis3D at = Spread(i + 7, 330);
    CreateManaBall(at, 500 + 37u * i);
  }
  for (int i = 0; i < kScenery; ++i) {
    Axis3D at = Spread(i + 911, 320);
    CreateFromCreationRow(2, i % 2 == 0 ? 0 : 2, at);
  }
  LaunchMissiles(missiles, target);
  int used = 0;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    used += ThingAt(i).type_0x3F_63 != 0;
  }
  // QuietThings spawns things 1..count; the slots already taken stay as they are.
  QuietThings quiet(*world, static_cast<int>(kThingCount) - 1 - used);
  scene.Take();

  int64_t sceneNs = 0, referenceNs = 0, allocations = 0;
  for (auto _ : state) {
    scene.Restore();
    const int64_t allocationsBefore = HeapAllocations();
    int64_t start = PairClockNs(PairClock::kThreadCpu);
    UpdateAllThings();
    sceneNs += PairClockNs(PairClock::kThreadCpu) - start;
    allocations += HeapAllocations() - allocationsBefore;
    reference.Restore();
    start = PairClockNs(PairClock::kThreadCpu);
    UpdateAllThings();
    referenceNs += PairClockNs(PairClock::kThreadCpu) - start;
    benchmark::ClobberMemory();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["target_ns"] = sceneNs / iterations;
  state.counters["reference_ns"] = referenceNs / iterations;
  state.counters["ratio"] = referenceNs > 0 ? static_cast<double>(sceneNs) / referenceNs : 0.0;
  state.counters["per_missile_ns"] = (sceneNs - referenceNs) / iterations / missiles;
  state.counters["allocations"] = allocations / iterations;
}
BENCHMARK(BM_MissilesTurnAgainstQuietTurn)->Arg(100)->Arg(400);

}  // namespace
