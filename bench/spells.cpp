// One turn of the world with eight wizards holding all 26 spells each (about a tenth of them
// casting spells that make no things: shield, reflection, invisibility, the map spell) and N
// spells lying over 64 x 64 cells among them, for N = 200 and 700; in the same run the
// reference: one turn over as many quiet things. Goals: at N = 700 at most 3x the reference;
// the time per lying spell at 700 within 1.25x of that at 200 (no scan of all things for each
// lying spell); no heap allocation per turn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/quiet_things.h"
#include "engine/actors/actors.h"
#include "engine/actors/spells/spells.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"

namespace {

constexpr int kWizards = 8;
constexpr int kCastingKinds[] = {6, 8, 11, 12};
constexpr int kCasts = 21;  // of the 208 held spells
constexpr uint16_t kArea = 64 * 256;
constexpr uint16_t kCorner = 0x4000;

// The casting kinds' level 0 runs as long as a cast can (a 16-bit timer) and costs little.
SpellTableWriter LongCasts() {
  SpellTableWriter writer;
  for (int kind : kCastingKinds) {
    SpellLevelValues level = writer.Level(kind, 0);
    level.duration = 32000;
    level.cost = 1;
    level.upkeep = 0;
    level.parameter = 0;
    writer.SetLevel(kind, 0, level);
  }
  return writer;
}

Axis3D InArea(SceneRandom& next) {
  return {static_cast<uint16_t>(kCorner + next() % kArea),
          static_cast<uint16_t>(kCorner + next() % kArea), 0};
}

// The wizards, their spells and the running casts; returns the casting spell objects.
std::vector<Thing*> PlaceWizards(ThingWorld& world, SceneRandom& next) {
  std::vector<Thing*> casting;
  for (int slot = 0; slot < kWizards; ++slot) {
    Thing* wizard =
        SpawnWizard(world, {.slot = slot, .at = InArea(next), .life = 1000, .mana = 1 << 30});
    GiveAllSpells(wizard);
    for (int kind : kCastingKinds) {
      if (static_cast<int>(casting.size()) < kCasts) {
        Thing* spell = HeldSpellObject(BookOf(wizard), kind);
        WizardHandCast(wizard, spell, 0x100);
        casting.push_back(spell);
      }
    }
  }
  return casting;
}

void PlaceLyingSpells(SceneRandom& next, int count) {
  for (int i = 0; i < count; ++i) {
    Axis3D at = InArea(next);
    const auto kind = static_cast<uint8_t>(next() % kSpellKinds);
    Thing* spell = CreateSpellObject(at, kind, static_cast<uint8_t>(3 * kind));
    spell->byte_0x45_69 = static_cast<uint8_t>(3 * kind + 1 + i % 2);  // plain or renewing
  }
}

void BM_SpellTurn(benchmark::State& state) {
  const int lying = static_cast<int>(state.range(0));
  ThingWorld world;
  world.FillTerrain(4, 1);
  ScopedThingSprites sprites;
  ScopedSpellTable table;
  table.Use(LongCasts());
  ResetSpellFlags();
  ScopedSoundRecording sounds;
  QuietThings installed(world, 0);
  SceneRandom next{0x5BE11};
  const std::vector<Thing*> casting = PlaceWizards(world, next);
  PlaceLyingSpells(next, lying);
  UpdateAllThings();  // the launch tick and the first fall
  const int64_t before = HeapAllocations();
  int64_t turns = 0;
  for (auto _ : state) {
    UpdateAllThings();
    benchmark::ClobberMemory();
    if (++turns % 16384 == 0) {
      state.PauseTiming();
      for (Thing* spell : casting) {
        spell->word_0x2E_46 = static_cast<uint16_t>(spell->word_0x30_48 - 1);
      }
      state.ResumeTiming();
    }
  }
  // Read before the counters: adding one allocates.
  const double allocations = double(HeapAllocations() - before) / double(turns);
  int running = 0;
  for (const Thing* spell : casting) {
    running += static_cast<int16_t>(spell->word_0x2E_46) > 0;
  }
  state.counters["allocations"] = allocations;
  state.counters["casting"] = running;
  state.counters["ns_per_lying_spell"] =
      benchmark::Counter(static_cast<double>(lying), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpellTurn)->Arg(200)->Arg(700);

// As many things as the spell turn has: the wizards, their 208 spells and the lying ones.
void BM_Reference_QuietTurn(benchmark::State& state) {
  ThingWorld world;
  QuietThings things(world, kWizards * (1 + kSpellKinds) + static_cast<int>(state.range(0)));
  for (auto _ : state) {
    UpdateAllThings();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Reference_QuietTurn)->Arg(200)->Arg(700);

}  // namespace
