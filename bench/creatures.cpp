// One turn of the world over N creatures (kinds 0-4, 9 and 15-20 in mixed substates, a tenth
// under level orders, on hilly ground with players about) for N = 200 and 800, and in the
// same run the reference: one turn over N quiet things. Goals: at N = 800 at most 8x the
// reference; the time per creature at 800 within 1.5x of that at 200 (no search that grows
// with the square of the creatures).
//
// One turn of 20 winged mana carriers with full wings (300 things) from a saved world,
// against the same number of creatures of the common kinds in common states, in turns. Goal:
// within 1.5x the reference; no heap allocation per turn.
//
// A village of 100 builders, townies and villagers among 30 buildings, and a guardian's
// fight (the guardian, the wizard it fights and the 30 flies it called up), each timed over
// 64 turns from its saved state against as many turns of the same number of creatures in
// the common states. Goals: at most 1.5x the reference a turn; no heap allocation per turn.
//
// BM_EveryKindTurn: one turn over N creatures of every kind 0-20 that acts (one guardian, the
// rest of kinds 0-4, 9 and 12-20 in mixed substates, a tenth under level orders, attackers
// aimed at the two wizards) in a village with castles and standing buildings, for N = 200 and
// 800, each turn from the same saved world; the reference in the same run, timed in turns:
// the same creatures (kinds, records, lists, places) with every one in the common states of
// the worm's rows, which run only the shared idle, roam, attack and follow. Goals: at N = 800
// at most 1.5x the reference; the time per creature at 800 within 1.5x of that at 200.
//
// BM_BurrowersTurn: as the carriers, for five five-armed burrowers (51 things each) with
// their arms in every phase of their sway, reach and slap.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/paired_ratio.h"
#include "bench/quiet_things.h"
#include "bench/saved_world.h"
#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/creatures/guardian.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/actors/village_fixture.h"
#include "tests/support/computer_wizards.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"
#include "tests/world/footprint_fixture.h"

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

// --- The village and the guardian's fight against creatures in the common states.

constexpr int kSequenceTurns = 64;

// A level as a sequence of turns starts from it: the saved world and the terrain planes
// (buildings raise their ground, the guardian sinks it).
struct SavedLevel {
  SavedWorld world;
  std::vector<uint8_t> planes[5];

  void Save() {
    world.Save();
    const uint8_t* sources[] = {MapHeightPlane, MapTerrainPlane, MapTilePlane, MapShadePlane,
                                MapLimitPlane};
    for (int i = 0; i < 5; ++i) {
      planes[i].assign(sources[i], sources[i] + kMapCells);
    }
  }
  void Restore() const {
    world.Restore();
    uint8_t* targets[] = {MapHeightPlane, MapTerrainPlane, MapTilePlane, MapShadePlane,
                          MapLimitPlane};
    for (int i = 0; i < 5; ++i) {
      std::copy(planes[i].begin(), planes[i].end(), targets[i]);
    }
  }
};

// `count` creatures of the kinds with common substates, roaming and attacking, on the hills
// the village lies on, with a wizard among them.
void PlaceCommonCreatures(ThingWorld& world, int count) {
  SceneRandom next{0x7111A6E};
  for (int y = 0; y < 256; y += 4) {
    for (int x = 0; x < 256; x += 4) {
      world.SetHeight(x, y, static_cast<uint8_t>(10 + next() % 8));
    }
  }
  constexpr uint8_t kCommon[] = {1, 2, 3, 17, 19, 20};
  SpawnWizard(world, {.slot = 0, .at = {0x8000, 0x8000, 0x800}, .life = 1 << 30});
  for (int i = 0; i < count; ++i) {
    const uint8_t kind = kCommon[i % std::size(kCommon)];
    Thing* creature = SpawnCreature(world, kind, i % 4 == 0 ? kAttack : kRoam,
                                    {static_cast<uint16_t>(0x6000 + next() % 0x5000),
                                     static_cast<uint16_t>(0x6000 + next() % 0x5000), 0},
                                    static_cast<uint8_t>(i));
    creature->dword_0x4 = creature->dword_0x8 = 1 << 30;
    creature->word_0x82_130 = creature->word_0x86_134 = 18;
    creature->word_0x84_132 = 54;
    creature->byte_0x39_57 = 200;
    creature->word_0x96_150 = 1;  // the wizard
  }
}

// The subject's sequence of turns against the reference's, each from its saved level
// (restored untimed), in turns, on the thread's CPU clock. Counters: target_ns and
// reference_ns a turn, their ratio, and the subject's heap allocations a turn.
void TimeSequences(benchmark::State& state, const SavedLevel& subject,
                   const SavedLevel& reference) {
  int64_t subjectNs = 0, referenceNs = 0, allocations = 0;
  for (auto _ : state) {
    subject.Restore();
    const int64_t before = HeapAllocations();
    const int64_t start = PairClockNs(PairClock::kThreadCpu);
    for (int turn = 0; turn < kSequenceTurns; ++turn) {
      UpdateAllThings();
    }
    const int64_t middle = PairClockNs(PairClock::kThreadCpu);
    allocations += HeapAllocations() - before;
    reference.Restore();
    const int64_t restart = PairClockNs(PairClock::kThreadCpu);
    for (int turn = 0; turn < kSequenceTurns; ++turn) {
      UpdateAllThings();
    }
    referenceNs += PairClockNs(PairClock::kThreadCpu) - restart;
    subjectNs += middle - start;
    benchmark::ClobberMemory();
  }
  const double turns = static_cast<double>(state.iterations()) * kSequenceTurns;
  state.counters["target_ns"] = static_cast<double>(subjectNs) / turns;
  state.counters["reference_ns"] = static_cast<double>(referenceNs) / turns;
  state.counters["ratio"] = referenceNs > 0 ? static_cast<double>(subjectNs) / referenceNs : 0;
  state.counters["allocations_per_turn"] = static_cast<double>(allocations) / turns;
}

void BM_VillageTurn(benchmark::State& state) {
  constexpr int kCreatures = 100;
  ScopedThingSprites sprites;
  footprint_fixture::ScopedScreenMode screen{0};
  SavedLevel village, reference;
  int buildingsAfter = 0;
  {
    village_fixture::VillageWorld v;
    QuietThings installed(v.world(), 0);
    village_fixture::PlaceVillage(v, 30, kCreatures, 0x7111A6E);
    SpawnWizard(v.world(), {.slot = 0, .at = {0x8000, 0x8000, 0x800}, .life = 1 << 30});
    for (int turn = 0; turn < 100; ++turn) {  // builders on their way, houses chosen
      UpdateAllThings();
    }
    village.Save();
    for (int turn = 0; turn < kSequenceTurns; ++turn) {
      UpdateAllThings();
    }
    for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
      buildingsAfter += ThingAt(index).type_0x3F_63 == 10 && ThingAt(index).subtype_0x40_64 == 45;
    }
  }
  {
    ThingWorld world;
    PlaceCommonCreatures(world, kCreatures);
    reference.Save();
  }
  // The timed turns read the village's shapes; the world's planes are the engine's.
  ThingWorld world;
  ScopedFootprintShapes shapes(footprint_fixture::ShapeBook(village_fixture::VillageGrids()));
  ScopedBuildingParams params(village_fixture::VillageDesigns().Bytes());
  TimeSequences(state, village, reference);
  state.counters["buildings_after"] = buildingsAfter;
}
BENCHMARK(BM_VillageTurn)->Unit(benchmark::kMillisecond);

void BM_GuardianFight(benchmark::State& state) {
  constexpr int kFlies = 30;
  ScopedThingSprites sprites;
  SavedLevel fight, reference;
  {
    ThingWorld world;
    QuietThings installed(world, 0);
    world.FillTerrain(10, 1, 1);
    D41A0_0.str_2FECE.byte_0x2FED2 |= 0x02;
    Thing* wizard = SpawnWizard(world, {.slot = 0, .at = {0x8000, 0x8800, 0x800}, .life = 1 << 30});
    Axis3D at{0x8000, 0x8000, 0};
    Thing* guardian = CreateFromCreationRow(5, 10, at);
    guardian->byte_0x46_70 = 2;  // arrived: its fight begins with a pause
    guardian->word_0x2A_42 = 0;
    guardian->byte_0x39_57 = 64;
    guardian->struct_byte_0xc_12_15 &= ~(kThingHidden | kGuardianSunk);
    guardian->word_0x1C_28 = DirectionTo(*guardian, *wizard);
    RebuildLists();
    guardian->byte_0x43_67 = 6;  // the flies it called up
    guardian->word_0x24_36 = kFlies;
    guardian->word_0x4A_74 = 68;
    for (int fly = 0; fly < kFlies; ++fly) {
      GuardianFireAttack(guardian);
    }
    fight.Save();
  }
  {
    ThingWorld world;
    PlaceCommonCreatures(world, kFlies + 1);
    reference.Save();
  }
  ThingWorld world;
  TimeSequences(state, fight, reference);
}
BENCHMARK(BM_GuardianFight)->Unit(benchmark::kMillisecond);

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

void BM_BurrowersTurn(benchmark::State& state) {
  TimeAgainstCommonKinds(state, kBurrowerThings, PlaceBurrowers);
}
BENCHMARK(BM_BurrowersTurn);

}  // namespace
