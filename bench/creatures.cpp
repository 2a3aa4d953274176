// One turn of the world over N creatures (kinds 0-4, 9 and 15-20 in mixed substates, a tenth
// under level orders, on hilly ground with players about) for N = 200 and 800, and in the
// same run the reference: one turn over N quiet things. Goals: at N = 800 at most 8x the
// reference; the time per creature at 800 within 1.5x of that at 200 (no search that grows
// with the square of the creatures).
//
// One turn of 20 winged mana carriers with full wings (300 things) from a saved world,
// against the same number of creatures of the common kinds in common states, in turns. Goal:
// within 1.5x the reference; no heap allocation per turn. The same for five five-armed
// burrowers (51 things each) with their arms in every phase of their sway, reach and slap.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/quiet_things.h"
#include "bench/saved_world.h"
#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/thing_world.h"

namespace {

constexpr uint8_t kKinds[] = {0, 1, 2, 3, 4, 9, 15, 16, 17, 18, 19, 20};
constexpr int kRecords[] = {12, 39, 14, 15, 16, 21, 24, 25, 26, 27, 29, 30};
constexpr uint8_t kSubstates[] = {0, 1, 1, 1, 2, 3};

constexpr uint32_t kHillsSeed = 0xBE7C4;

void PlaceCreatures(ThingWorld& world, int count) {
  SceneRandom next{kHillsSeed};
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

constexpr int kCarriers = 20;
constexpr int kCarrierThings = kCarriers * 15;

// The hills and the players of PlaceCreatures, and 20 carriers of length 15 from a level's
// entries, awake, beating their wings.
void PlaceCarriers(ThingWorld& world) {
  SceneRandom next{kHillsSeed};
  PaintHills(world, next);
  LevelRecordBuilder level;
  for (int i = 0; i < kCarriers; ++i) {
    level
        .Entry(static_cast<std::size_t>(i + 1), 5, 22, static_cast<uint16_t>(next() % 256),
               static_cast<uint16_t>(next() % 256))
        .EntryParams(static_cast<std::size_t>(i + 1), 0, 0, 0, 15);
  }
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  PlaceLevelThings(0, true);
  for (int i = 0; i < 4; ++i) {
    Thing* wizard = world.Spawn(3, 0, 0, {static_cast<uint16_t>(0x3000 + i * 0x3000), 0x8000, 300});
    wizard->dword_0x8 = 100000;
  }
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 5 && thing.subtype_0x40_64 == 22) {
      thing.byte_0x39_57 = 200;
      thing.byte_0x5C_92 = static_cast<uint8_t>(next() % 100);
    }
  }
}

// One turn of the world `place` makes, timed against as many things of the common kinds
// in common states, each from its saved world.
void TimeAgainstCommonKinds(benchmark::State& state, int things, void (*place)(ThingWorld&)) {
  ScopedThingSprites sprites;
  SavedWorld subject, reference;
  {
    ThingWorld world;
    QuietThings installed(world, 0);
    PlaceCreatures(world, things);
    reference.Save();
  }
  ThingWorld world;
  QuietThings installed(world, 0);
  place(world);
  subject.Save();
  TimeTurnsFromSavedWorlds(state, subject, reference, UpdateAllThings);
}

void BM_WingedCarriersTurn(benchmark::State& state) {
  TimeAgainstCommonKinds(state, kCarrierThings, PlaceCarriers);
}
BENCHMARK(BM_WingedCarriersTurn);

constexpr int kBurrowers = 5;
constexpr int kBurrowerThings = kBurrowers * 51;

// The hills and the players of PlaceCreatures, and five burrowers from a level's entries,
// awake, their heads crawling, burrowing and attacking, their arms swaying, reaching and
// slapping.
void PlaceBurrowers(ThingWorld& world) {
  SceneRandom next{kHillsSeed};
  PaintHills(world, next);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      world.SetTile(x, y, kLandTile);  // they crawl on land
    }
  }
  LevelRecordBuilder level;
  for (int i = 0; i < kBurrowers; ++i) {
    level.Entry(static_cast<std::size_t>(i + 1), 5, 27, static_cast<uint16_t>(0x30 + i * 0x28),
                static_cast<uint16_t>(0x70 + i * 8));
  }
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  PlaceLevelThings(0, true);
  for (int i = 0; i < 4; ++i) {
    Thing* wizard = world.Spawn(3, 0, 0, {static_cast<uint16_t>(0x3000 + i * 0x3000), 0x7000, 300});
    wizard->dword_0x8 = 100000;
  }
  constexpr uint8_t kHeadStates[] = {216, 217, 218};
  int heads = 0, roots = 0;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 != 5 || thing.subtype_0x40_64 != 27) {
      continue;
    }
    if (thing.byte_0x45_69 == 233) {
      thing.byte_0x46_70 = static_cast<uint8_t>(roots++ % 6);  // sway, reach or slap
    } else if (thing.byte_0x45_69 != 234) {
      thing.byte_0x39_57 = 200;
      thing.byte_0x45_69 = kHeadStates[heads++ % 3];
    }
  }
}

void BM_BurrowersTurn(benchmark::State& state) {
  TimeAgainstCommonKinds(state, kBurrowerThings, PlaceBurrowers);
}
BENCHMARK(BM_BurrowersTurn);

}  // namespace
