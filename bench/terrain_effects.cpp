// The land's effects, timed in turns against their references:
// - a volcano's rising turn (size 11) against SetCellHeight on the same 484 cells (goal: at
//   most 1.2x);
// - a whirlwind's turn with 40 liftable things in reach among 800 things against the same
//   turn among 200 (goal: within 1.2x: the whirlwind walks its reach, not every thing).
// Each also counts the heap allocations of its turns (goal: none).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/paired_ratio.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/support/level_fakes.h"
#include "tests/support/thing_world.h"

namespace {

// Both effects stand on this cell. Positions are given as cell * 256, so kCentre * 256 = 25,600 is
// the cell's corner, with 256 units to a cell.
constexpr int kCentre = 100;
constexpr int kVolcanoSize = 11;

// Heights run from 20 to 49, going up by 7 modulo 30 from cell to cell (cell 0 is 20, and cell 5
// is 20 + 35 % 30 = 25), so the ground is uneven wherever the effects work. Every cell gets
// terrain 1 and tile 1.
void FillRollingGround() {
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapHeightPlane[cell] = static_cast<uint8_t>(20 + (cell * 7) % 30);
    MapTerrainPlane[cell] = 1;
    MapTilePlane[cell] = 1;
  }
}

void BM_VolcanoRisingAgainstSetCellHeight(benchmark::State& state) {
  ThingWorld world;
  ScopedThingSprites sprites;
  FillRollingGround();
  Thing* volcano = world.Spawn(10, 9, 9, {kCentre * 256, kCentre * 256, 0});
  volcano->dword_0x4 = kVolcanoSize;
  volcano->dword_0x8 = 1000;
  UpdateVolcano(volcano);  // the start: size, radius, base and cone
  // Allocations are counted over 100 untimed turns before the timing starts, and are reported per
  // turn at the end.
  constexpr int kCountedTurns = 100;
  const int64_t allocationsBefore = HeapAllocations();
  for (int turn = 0; turn < kCountedTurns; ++turn) {
    // dword_0x8 goes back to 1000 before each call, so every counted and timed turn starts from
    // the same value rather than from the value the turn before left.
    volcano->dword_0x8 = 1000;
    UpdateVolcano(volcano);
  }
  const int64_t allocations = HeapAllocations() - allocationsBefore;
  TimeAgainstReference(
      state,
      [&] {
        volcano->dword_0x8 = 1000;
        UpdateVolcano(volcano);
      },
      [&] {
        // The reference visits the 22 x 22 = 484 cells from kCentre - 11 to kCentre + 10 on each
        // axis (89 to 110). It writes back each cell's own height, so the plane is the same after
        // every round.
        for (int j = 0; j < 2 * kVolcanoSize; ++j) {
          for (int i = 0; i < 2 * kVolcanoSize; ++i) {
            const int x = kCentre - kVolcanoSize + i, y = kCentre - kVolcanoSize + j;
            SetCellHeight(x, y, MapHeightPlane[CellIndex(x, y)], false, true);
          }
        }
      },
      PairClock::kThreadCpu);
  state.counters["allocations"] = static_cast<double>(allocations) / kCountedTurns;
}
BENCHMARK(BM_VolcanoRisingAgainstSetCellHeight);

// 40 things stand within the whirlwind's reach. 800 and 200 are the totals seen by the two timed
// turns.
constexpr int kLiftable = 40;
constexpr int kCrowd = 800;
constexpr int kFewer = 200;

void BM_WhirlwindAmong800AgainstAmong200(benchmark::State& state) {
  ThingWorld world;
  ScopedThingSprites sprites;
  FillRollingGround();
  Axis3D at{kCentre * 256, kCentre * 256, 0};
  Thing* head = CreateWhirlwind(at);
  std::vector<Thing*> liftable;
  std::vector<Axis3D> homes;
  for (int k = 0; k < kLiftable; ++k) {
    // Homes fill 10 columns by 4 rows of cells around the centre, 40 units into each cell and at
    // height 700. For example, k = 23 lands in cell (98, 100).
    const Axis3D home{static_cast<uint16_t>((kCentre - 5 + k % 10) * 256 + 40),
                      static_cast<uint16_t>((kCentre - 2 + k / 10) * 256 + 40), 700};
    liftable.push_back(world.Spawn(2, 8, 0, home));
    homes.push_back(home);
  }
  // The rest stand far from the whirlwind's reach.
  std::vector<Thing*> crowd;
  // The crowd grows until crowd + 40 + 12 reaches 800, which stops it at 748 things.
  for (int k = 0; static_cast<int>(crowd.size()) + kLiftable + 12 < kCrowd; ++k) {
    crowd.push_back(world.Spawn(2, 0, 0,
                                {static_cast<uint16_t>((k * 37 % 200) * 256 + 0x8000),
                                 static_cast<uint16_t>((k * 53 % 200) * 256 + 0x8000), 700}));
  }
  // hidden = 748 - (200 - 40 - 12) = 600. Hiding that many leaves 148 of the crowd, so the second
  // turn sees 200 in the same sum.
  const size_t hidden = crowd.size() - (kFewer - kLiftable - 12);
  RebuildPerTurnThingLists();
  // Clears two flag bits on each liftable thing and moves it home, then resets the whirlwind's
  // dword_0x8 to 400 and its place. Both turns of an iteration therefore start from the same
  // scene.
  const auto reset = [&] {
    for (int k = 0; k < kLiftable; ++k) {
      liftable[k]->struct_byte_0xc_12_15 &= ~0x10000800u;
      MoveThingTo(liftable[k], homes[k]);
    }
    head->dword_0x8 = 400;
    MoveThingTo(head, at);
  };
  int64_t crowdNs = 0, fewerNs = 0, allocations = 0;
  for (auto _ : state) {
    reset();
    // Both turns are timed by hand on the thread's CPU clock. The benchmark's own timer is paused
    // only around the hiding and the relinking.
    int64_t start = PairClockNs(PairClock::kThreadCpu);
    const int64_t allocationsBefore = HeapAllocations();
    WhirlwindState_214110(head);
    // Allocations are counted on the 800-thing turn only.
    allocations += HeapAllocations() - allocationsBefore;
    crowdNs += PairClockNs(PairClock::kThreadCpu) - start;
    state.PauseTiming();
    // Hidden things are unlinked from their cells and given type 0. They stay in `crowd` so that
    // they can be restored after the second turn.
    for (size_t k = 0; k < hidden; ++k) {
      UnlinkThingFromCell(crowd[k]);
      crowd[k]->type_0x3F_63 = 0;
    }
    reset();
    state.ResumeTiming();
    start = PairClockNs(PairClock::kThreadCpu);
    WhirlwindState_214110(head);
    fewerNs += PairClockNs(PairClock::kThreadCpu) - start;
    state.PauseTiming();
    // Restores type 2 and links each thing back at its position, so the next iteration again has
    // 800.
    for (size_t k = 0; k < hidden; ++k) {
      crowd[k]->type_0x3F_63 = 2;
      LinkThingToCell(crowd[k], &crowd[k]->array_0x4C_76);
    }
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["target_ns"] = crowdNs / iterations;
  state.counters["reference_ns"] = fewerNs / iterations;
  // The ratio is the 800-thing turn's time over the 200-thing turn's time. It is 0 when the
  // reference measured no time, so nothing is divided by zero.
  state.counters["ratio"] = fewerNs > 0 ? static_cast<double>(crowdNs) / fewerNs : 0.0;
  state.counters["allocations"] = allocations / iterations;
}
BENCHMARK(BM_WhirlwindAmong800AgainstAmong200);

}  // namespace
