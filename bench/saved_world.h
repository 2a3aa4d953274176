#pragma once
// The state one benchmarked turn starts from: the game-state block, the cell lists and the
// computer wizards' seed, saved once and put back untimed before each timed turn; and the
// subject's turn timed against the reference's in turns.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/paired_ratio.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/update_all_things.h"

struct SavedWorld {
  std::unique_ptr<GameStateBlock> block = std::make_unique<GameStateBlock>();
  std::vector<uint16_t> cells = std::vector<uint16_t>(kMapCells);
  uint32_t seed = 0;

  void Save() {
    std::memcpy(block.get(), &D41A0_0, sizeof D41A0_0);
    std::memcpy(cells.data(), MapThingIndexPlane, kMapCells * sizeof(uint16_t));
    seed = AiRandomSeed();
  }
  void Restore() const {
    std::memcpy(&D41A0_0, block.get(), sizeof D41A0_0);
    std::memcpy(MapThingIndexPlane, cells.data(), kMapCells * sizeof(uint16_t));
    SetAiRandomSeed(seed);
  }
};

// One UpdateAllThings from `subject` against `referenceTurn` (which runs the reference's turn)
// from `reference`, each restored untimed, in turns, on the thread's CPU clock. Counters:
// target_ns, reference_ns, ratio, and the subject's heap allocations per turn.
template <class ReferenceTurn>
void TimeTurnsFromSavedWorlds(benchmark::State& state, const SavedWorld& subject,
                              const SavedWorld& reference, ReferenceTurn&& referenceTurn) {
  int64_t subjectNs = 0, referenceNs = 0, allocations = 0;
  for (auto _ : state) {
    subject.Restore();
    const int64_t before = HeapAllocations();
    const int64_t start = PairClockNs(PairClock::kThreadCpu);
    UpdateAllThings();
    const int64_t middle = PairClockNs(PairClock::kThreadCpu);
    allocations += HeapAllocations() - before;
    reference.Restore();
    const int64_t restart = PairClockNs(PairClock::kThreadCpu);
    referenceTurn();
    referenceNs += PairClockNs(PairClock::kThreadCpu) - restart;
    subjectNs += middle - start;
    benchmark::ClobberMemory();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["target_ns"] = static_cast<double>(subjectNs) / iterations;
  state.counters["reference_ns"] = static_cast<double>(referenceNs) / iterations;
  state.counters["ratio"] = referenceNs > 0 ? static_cast<double>(subjectNs) / referenceNs : 0;
  state.counters["allocations_per_turn"] = static_cast<double>(allocations) / iterations;
}
