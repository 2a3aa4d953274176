// One turn of the world over N creatures (kinds 0-4, 9 and 15-20 in mixed substates, a tenth
// under level orders, on hilly ground with players about) for N = 200 and 800, and in the
// same run the reference: one turn over N quiet things. Goals: at N = 800 at most 8x the
// reference; the time per creature at 800 within 1.5x of that at 200 (no search that grows
// with the square of the creatures).
//
// BM_EveryKindTurn: one turn over N creatures of every kind 0-20 that acts (one guardian, the
// rest of kinds 0-4, 9 and 12-20 in mixed substates, a tenth under level orders, attackers
// aimed at the two wizards) in a village with castles and standing buildings, for N = 200 and
// 800, each turn from the same saved world; the reference in the same run, timed in turns:
// the same creatures (kinds, records, lists, places) with every one in the common states of
// the worm's rows, which run only the shared idle, roam, attack and follow. Goals: at N = 800
// at most 1.5x the reference; the time per creature at 800 within 1.5x of that at 200.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/quiet_things.h"
#include "bench/saved_world.h"
#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/computer_wizards.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/thing_world.h"

namespace {

constexpr uint8_t kKinds[] = {0, 1, 2, 3, 4, 9, 15, 16, 17, 18, 19, 20};
constexpr int kRecords[] = {12, 39, 14, 15, 16, 21, 24, 25, 26, 27, 29, 30};
constexpr uint8_t kSubstates[] = {0, 1, 1, 1, 2, 3};

void PlaceCreatures(ThingWorld& world, int count) {
  SceneRandom next{0xBE7C4};
  PaintHills(world, next);
  LevelRecordBuilder level;
  level.LevelOrder(1, 0x01, 2, 0, 0x00500050).LevelOrder(2, 0x02, 0, 0, 0x00A000A0);
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  LevelOrder();
  for (int i = 0; i < 4; ++i) {
    Thing* wizard = world.Spawn(3, 0, 0, {static_cast<uint16_t>(0x3000 + i * 0x3000), 0x8000, 300});
    wizard->dword_0x8 = 100000;
  }
  for (int i = 0; i < count; ++i) {
    const int k = i % static_cast<int>(std::size(kKinds));
    const uint8_t kind = kKinds[k];
    Thing* creature = world.Spawn(
        5, kind, static_cast<uint8_t>(kind * 8 + kSubstates[next() % std::size(kSubstates)]),
        {static_cast<uint16_t>(next()), static_cast<uint16_t>(next()), 0});
    creature->dword_0xA0_160x = ThingTypeRecordAt(kRecords[k]);
    creature->dword_0x4 = creature->dword_0x8 = 1 << 30;  // lives through every turn timed
    creature->word_0x82_130 = static_cast<uint16_t>(16 + next() % 48);
    creature->word_0x20_32 = static_cast<uint16_t>(next() % 2048);
    creature->byte_0x39_57 = 200;
    if (i % 10 == 0) {
      CreatureApplyLevelOrder(creature, 1);
    }
  }
}

void BM_CreatureTurn(benchmark::State& state) {
  ThingWorld world;
  ScopedThingSprites sprites;
  QuietThings installed(world, 0);
  PlaceCreatures(world, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    UpdateAllThings();
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_creature"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreatureTurn)->Arg(200)->Arg(800);

void BM_Reference_QuietTurn(benchmark::State& state) {
  ThingWorld world;
  QuietThings things(world, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    UpdateAllThings();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Reference_QuietTurn)->Arg(200)->Arg(800);

constexpr uint8_t kActingKinds[] = {0, 1, 2, 3, 4, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr uint8_t kWormBase = 24;  // the worm's rows run only the shared substates

void PlaceEveryKind(ThingWorld& world, int count) {
  SceneRandom next{0xE7E4};
  world.FillTerrain(6, 1, 2);
  for (int y = 0; y < 256; y += 4) {
    for (int x = 0; x < 256; x += 4) {
      world.SetHeight(x, y, static_cast<uint8_t>(next() % 8));
    }
  }
  for (int x = 0; x < 256; ++x) {
    world.SetTile(x, 128, 21);  // kind 15's tiles
  }
  LevelRecordBuilder level;
  level.LevelOrder(1, 0x01, 2, 0, 0x00700070).LevelOrder(2, 0x02, 0, 0, 0x00900090);
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  LevelOrder();
  const auto nearby = [&next](uint16_t z) {
    return Axis3D{static_cast<uint16_t>(0x6000 + next() % 0x4000),
                  static_cast<uint16_t>(0x6000 + next() % 0x4000), z};
  };
  Thing* wizards[2];
  for (int slot = 0; slot < 2; ++slot) {
    wizards[slot] = SpawnWizard(world, {.slot = slot, .at = nearby(800), .life = 1 << 30});
    RecordOf(wizards[slot]).word_0x248_584 = 30000;  // the village wants them
    SpawnCastle(world, wizards[slot], nearby(0));
  }
  for (int i = 0; i < 4; ++i) {
    world.Spawn(10, 45, 4, nearby(0));  // standing buildings that run nothing here
  }
  for (int i = 0; i < count; ++i) {
    const uint8_t kind = i == 0 ? 10 : kActingKinds[i % std::size(kActingKinds)];
    const uint8_t substate = kSubstates[next() % std::size(kSubstates)];
    Thing* creature = SpawnCreature(world, kind, substate, nearby(0), static_cast<uint8_t>(i));
    creature->dword_0x4 = creature->dword_0x8 = 1 << 30;  // lives through every turn timed
    creature->word_0x82_130 = static_cast<uint16_t>(16 + next() % 48);
    creature->word_0x84_132 = 64;
    creature->word_0x86_134 = 16;
    creature->word_0x20_32 = static_cast<uint16_t>(next() % 2048);
    creature->byte_0x39_57 = 200;
    creature->word_0x96_150 = static_cast<uint16_t>(ThingIndex(wizards[i % 2]));
    if (i % 10 == 0) {
      CreatureApplyLevelOrder(creature, 1);
    }
  }
}

void BM_EveryKindTurn(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ThingWorld world;
  ScopedThingSprites sprites;
  QuietThings installed(world, 0);
  PlaceEveryKind(world, count);
  SavedWorld subject, reference;
  subject.Save();
  for (Thing* creature : ThingsOfClass(5)) {
    // The same substate in the worm's rows; an order becomes roaming.
    const int substate = creature->byte_0x45_69 - creature->subtype_0x40_64 * 8;
    creature->byte_0x45_69 =
        static_cast<uint8_t>(kWormBase + (substate <= kFollow ? substate : kRoam));
    creature->byte_0x48_72 = creature->byte_0x49_73 = 0;
  }
  reference.Save();
  TimeTurnsFromSavedWorlds(state, subject, reference, UpdateAllThings);
  state.counters["ns_per_creature"] = state.counters["target_ns"] / count;
}
BENCHMARK(BM_EveryKindTurn)->Arg(200)->Arg(800);

}  // namespace
