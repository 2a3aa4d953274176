// Kind 15 on a tile of another class, the building raider's bursts, the leon's bolts and
// leaps, the sleeper's sleep, watch, aim, volleys and spin, and the fly's hover, dash and
// shooting; and the update-table rows of these kinds and of the segments, archers and
// skeletons, each running its procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/level_fakes.h"

namespace {

// Every test places its main actor here. North, South and East measure distances from this point,
// and their optional z sets the other thing's height.
constexpr Axis3D kAt{0x8080, 0x8080, 0};
// The tile value FillTerrain lays down in these tests. The kind-15 test relies on it differing
// from the class its record expects.
constexpr uint8_t kLandTile = 2;

Axis3D North(int distance, uint16_t z = 0) { return NorthOf(kAt, distance, z); }
Axis3D South(int distance, uint16_t z = 0) { return SouthOf(kAt, distance, z); }
Axis3D East(int distance, uint16_t z = 0) { return EastOf(kAt, distance, z); }

// Spawns a class-3 thing with 1000 in dword_0x8 and points it at the caller's record. Only the
// address is stored, so the record must outlive the wizard, as each test's local record does.
Thing* WizardAt(ThingWorld& world, Axis3D at, WizardRecord& record) {
  Thing* wizard = world.Spawn(3, 0, 7, at);
  wizard->dword_0x8 = 1000;
  wizard->dword_0xA4_164x = &record;
  return wizard;
}

// A creature standing in for a target: it runs nothing in these tests.
Thing* Prey(ThingWorld& world, Axis3D at) {
  // Kind 1 with 1000 in dword_0x8. Tests make a dead target by setting that word to -1 or by
  // raising kThingDead.
  Thing* prey = SpawnCreature(world, 1, kRoam, at);
  prey->dword_0x8 = 1000;
  return prey;
}

// A blow that landed this turn: counted and cleared, so the next one shows too.
bool TookABlow(Thing& target) {
  const bool blow = target.str_0x5E_94.word_0x62_98 != 0;
  target.str_0x5E_94.word_0x62_98 = 0;
  return blow;
}

// --- Kind 15

TEST(TerrainBoundShooter, OnATileOfAnotherClassItDiesOnTheNextAgeThatIsAMultipleOf8) {
  // Starting ages 1, 5 and 8 must all die at age 8. An age-8 start dies on the first call. Because
  // Kind15Roam is called directly, the test advances the age itself. The 16-turn cap leaves
  // ageAtDeath at -1 if it never dies.
  for (const uint8_t firstAge : {1, 5, 8}) {
    SCOPED_TRACE(firstAge);
    ThingWorld world;
    world.FillTerrain(0, 1, kLandTile);  // not the class of its record (tile 21's)
    Thing* shooter = SpawnCreature(world, 15, kRoam, kAt, firstAge);
    shooter->word_0x82_130 = 20;
    int ageAtDeath = -1;
    for (int turn = 0; turn < 16 && ageAtDeath < 0; ++turn) {
      RebuildLists();
      Kind15Roam(shooter);
      if (shooter->byte_0x45_69 == 124) {
        ageAtDeath = shooter->byte_0x3E_62;
      }
      ++shooter->byte_0x3E_62;
    }
    EXPECT_EQ(ageAtDeath, 8);
  }
}

// --- Kind 16 (record 25: thinks every 40 turns, range 4,608)

struct BurstCase {
  const char* name;
  uint16_t heading;  // the target lies due north (direction 0)
  // Whether the raider must start a burst: its count in dword_0x10_16 becomes 15 and the first
  // missile leaves on the next call.
  bool burst;
};

// The target lies due north, direction 0 on a 2048-step circle. Headings up to 226 either way
// start a burst and 227 does not. Headings wrap, so 2048 - 226 = 1822 is 226 to the left.
TEST(BuildingRaider, ABurstStartsOnlyWithTheTargetWithin227OfItsHeading) {
  const BurstCase cases[] = {
      {"226 to the right", 226, true},
      {"227 to the right", 227, false},
      {"226 to the left", 2048 - 226, true},
      {"227 to the left", 2048 - 227, false},
  };
  for (const BurstCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    WizardRecord record{};
    // Age 40 is a multiple of the record's 40-turn think interval. The second call, at age 41, is
    // where the first missile appears.
    Thing* raider = SpawnCreature(world, 16, kAttack, kAt, 40);
    // Current and wanted heading both take the case's heading, so the angle to the target is
    // exactly the tested one.
    raider->word_0x1C_28 = raider->word_0x20_32 = test.heading;
    raider->array_0x52_82.fov = 100;
    Thing* wizard = WizardAt(world, North(2000), record);
    // Every test here puts the target's index in word_0x96_150.
    raider->word_0x96_150 = IndexOf(wizard);
    Kind16Attack(raider);
    EXPECT_EQ(+raider->byte_0x45_69, 130);
    EXPECT_EQ(+raider->dword_0x10_16, test.burst ? 15u : 0u);
    EXPECT_EQ(+record.word_0x36_54, test.burst ? 100 : 0) << "the wizard is marked";
    EXPECT_TRUE(ThingsOfClass(9).empty()) << "the first missile leaves next turn";
    // The next call is at age 41. There the burst count falls from 15 to 14 and one class-9
    // missile exists.
    ++raider->byte_0x3E_62;
    Kind16Attack(raider);
    const std::vector<Thing*> missiles = ThingsOfClass(9);
    ASSERT_EQ(missiles.size(), test.burst ? 1u : 0u);
    if (test.burst) {
      const Thing& missile = *missiles[0];
      // The expectations below pin the missile's setup: record 2, heading 0 toward the wizard due
      // north, the raider's word_0x1A_26 and the wizard as its target.
      EXPECT_EQ(+raider->dword_0x10_16, 14u);
      EXPECT_EQ(+missile.word_0x2A_42, 1600);
      EXPECT_EQ(+missile.dword_0x90_144, 50000u);
      EXPECT_EQ(+missile.dword_0xA0_160x->number, 2);
      EXPECT_EQ(+missile.byte_0x43_67, 10);
      EXPECT_EQ(+missile.byte_0x44_68, 0);
      EXPECT_EQ(+missile.byte_0x41_65, 3);
      EXPECT_EQ(+missile.byte_0x42_66, 0);
      EXPECT_EQ(+missile.word_0x1A_26, +raider->word_0x1A_26);
      EXPECT_EQ(+missile.word_0x96_150, IndexOf(wizard));
      EXPECT_EQ(+missile.word_0x1C_28, 0);
      EXPECT_EQ(+missile.array_0x4C_76.z, raider->array_0x4C_76.z + 600) << "6 x its half height";
    }
  }
}

// Age 41 is not a think turn. A pending burst of 5 must still drop to 4 even though no missile can
// be spawned.
TEST(BuildingRaider, ABurstCountsDownEvenWhenNoMissileCanBeMade) {
  ThingWorld world;
  Thing* raider = SpawnCreature(world, 16, kAttack, kAt, 41);
  Thing* prey = Prey(world, North(2000));
  raider->word_0x96_150 = IndexOf(prey);
  raider->dword_0x10_16 = 5;
  // Fills the thing pool with class-2 things far to the east until Spawn returns null, so the
  // raider's missile spawn has no room.
  while (world.Spawn(2, 0, 0, East(20000)) != nullptr) {
  }
  Kind16Attack(raider);
  EXPECT_EQ(+raider->dword_0x10_16, 4u);
  EXPECT_TRUE(ThingsOfClass(9).empty());
}

struct RaiderCase {
  const char* name;
  uint8_t age;
  // The target (null: none) and anything else the case needs.
  std::function<Thing*(ThingWorld& world, Thing& raider)> setUp;
  // The state byte after the call: 130 when it stays in this procedure, 129 when it leaves.
  uint8_t stateAfter;
  int wantedAfter;  // -1: not checked
  // When set, the target must end up being the thing that hurt the raider, and the raider must not
  // have moved.
  bool targetIsAttacker;
};

// Record 25's range is 4608, so a target at 4607 keeps it attacking and one at 4608 makes it
// leave. Cases at age 8 test steering: a creature 511 to the east leaves the wanted heading at
// 100, while one at 512 turns it to 512, the direction of East.
TEST(BuildingRaider, ItLeavesOnlyForATargetOutOfRangeOrDeadAndSteersFromAfar) {
  // The raider stands 256 above the flat ground (its record's least height).
  const std::vector<RaiderCase> cases = {
      {"in range", 40, [](ThingWorld& w, Thing&) { return Prey(w, North(4607)); }, 130, -1, false},
      {"out of range", 40, [](ThingWorld& w, Thing&) { return Prey(w, North(4608)); }, 129, -1,
       false},
      {"dead", 41,
       [](ThingWorld& w, Thing&) {
         Thing* prey = Prey(w, North(1000));
         // A negative dword_0x8 is what these tests treat as a dead target.
         prey->dword_0x8 = -1;
         return prey;
       },
       129, -1, false},
      {"none: it waits", 40, [](ThingWorld&, Thing&) -> Thing* { return nullptr; }, 130, -1, false},
      {"a creature 511 off is not steered at", 8,
       [](ThingWorld& w, Thing&) { return Prey(w, East(511, 256)); }, 130, 100, false},
      {"a creature 512 off is", 8, [](ThingWorld& w, Thing&) { return Prey(w, East(512, 256)); },
       130, 512, false},
      {"hurt: the attacker is its target", 40,
       [](ThingWorld& w, Thing& raider) {
         Thing* attacker = Prey(w, South(300));
         // Pends 10 damage from a creature to the south while the case's nominal target stands to
         // the north. The raider must switch to the attacker and stay at z 0.
         PendDamage(raider, *attacker, 10);
         return Prey(w, North(1000));
       },
       130, 100, true},
  };
  for (const RaiderCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* raider = SpawnCreature(world, 16, kAttack, kAt, test.age);
    // A wanted heading of 100, distinct from both north and east, lets the steering cases show
    // whether word_0x20_32 was rewritten.
    raider->word_0x1C_28 = raider->word_0x20_32 = 100;
    Thing* target = test.setUp(world, *raider);
    // An index of 0 stands for no target.
    raider->word_0x96_150 = target != nullptr ? IndexOf(target) : 0;
    Kind16Attack(raider);
    EXPECT_EQ(+raider->byte_0x45_69, test.stateAfter);
    if (test.wantedAfter >= 0) {
      EXPECT_EQ(+raider->word_0x20_32, test.wantedAfter);
    }
    if (test.targetIsAttacker) {
      EXPECT_EQ(+raider->word_0x96_150, +raider->word_0x26_38);
      EXPECT_EQ(+raider->array_0x4C_76.z, 0) << "hurt, it did not even move";
    }
  }
}

// --- Kind 17, the leon (record 26: thinks every 20 turns, range 3,840)

struct LeonStalkCase {
  int distance;
  // How many class-9 missiles must exist after one call.
  size_t bolts;
  // A phase of 1 after the call means a leap has been set up instead of a bolt.
  uint8_t phaseAfter;
  uint8_t stateAfter;
};

// Record 26's range is 3840. At 3839 and 1792 it shoots one bolt and stays in state 138. At 1791,
// nearer than 1792, it sets phase 1 for a leap instead. At 3840 it is out of range and drops to
// state 137 with no bolt.
TEST(Leon, FromAfarItShootsBoltsAndNearerThan1792ItLeaps) {
  const LeonStalkCase cases[] = {
      {3839, 1, 0, 138}, {1792, 1, 0, 138}, {1791, 0, 1, 138}, {3840, 0, 0, 137}};
  for (const LeonStalkCase& test : cases) {
    SCOPED_TRACE(test.distance);
    ThingWorld world;
    world.FillTerrain(0, 1, kLandTile);
    // Age 20 is a think turn for record 26's 20-turn interval.
    Thing* leon = SpawnCreature(world, 17, kAttack, kAt, 20);
    Thing* prey = Prey(world, North(test.distance));
    leon->word_0x96_150 = IndexOf(prey);
    LeonAttack(leon);
    EXPECT_EQ(ThingsOfClass(9).size(), test.bolts);
    EXPECT_EQ(+leon->byte_0x46_70, test.phaseAfter);
    EXPECT_EQ(+leon->byte_0x45_69, test.stateAfter);
  }
}

TEST(Leon, ALeapRisesAndFallsBitesOnceLandsAtOnceAndRests19Turns) {
  ThingWorld world;
  world.FillTerrain(0, 1, kLandTile);
  Thing* leon = SpawnCreature(world, 17, kAttack, kAt, 1);
  // These two speed words are what the test later reads back from word_0x82_130: 20 while resting
  // and 68 once the rest ends. The leap speed is 3 × 68 = 204.
  leon->word_0x84_132 = 68;
  leon->word_0x86_134 = 20;
  leon->byte_0x46_70 = 1;
  Thing* prey = Prey(world, North(500));
  leon->word_0x96_150 = IndexOf(prey);
  // One turn: a call, the age advanced by hand, and whether the prey took a blow during it.
  const auto turn = [&] {
    LeonAttack(leon);
    ++leon->byte_0x3E_62;
    return TookABlow(*prey);
  };
  // The first turn starts the leap: record 28, speed 204 and phase 2.
  turn();
  EXPECT_EQ(+leon->dword_0xA0_160x->number, 28) << "the leaping record";
  EXPECT_EQ(+leon->word_0x82_130, 204);
  EXPECT_EQ(+leon->byte_0x46_70, 2);
  // Heights per leap turn. It rises by 96, 48, 24 and 12, then falls by 24, 48, 96 and 192, ending
  // at 12 twice as it lands.
  std::vector<int> heights;
  int bites = 0;
  // Leap turns run until phase 4, the rest, with a 40-turn cap so a stuck leap fails instead of
  // looping.
  while (leon->byte_0x46_70 != 4 && heights.size() < 40) {
    bites += turn();
    heights.push_back(leon->array_0x4C_76.z);
  }
  // The last turn would end below ground: it lands where it was.
  EXPECT_EQ(heights, (std::vector<int>{192, 288, 336, 360, 372, 348, 300, 204, 12, 12}));
  EXPECT_EQ(bites, 1) << "one bite a leap";
  int rest = 0;
  // Rest turns are counted while phase 4 holds. The rest must last 19 turns, then restore speed 68
  // and state 138.
  while (leon->byte_0x46_70 == 4 && rest < 40) {
    turn();
    ++rest;
    if (rest == 1) {
      EXPECT_EQ(+leon->dword_0xA0_160x->number, 26);
      EXPECT_EQ(+leon->word_0x82_130, 20) << "it walks while it rests";
    }
  }
  EXPECT_EQ(rest, 19);
  EXPECT_EQ(+leon->word_0x82_130, 68);
  EXPECT_EQ(+leon->byte_0x45_69, 138);
}

// The dead prey is marked with kThingDead, not with dword_0x8. From phase 3 on record 28, the leon
// must drop its target, fall to state 137, and return to record 26 at speed 68.
TEST(Leon, WithoutATargetItWalksBackOnItsGroundRecord) {
  ThingWorld world;
  world.FillTerrain(0, 1, kLandTile);
  Thing* leon = SpawnCreature(world, 17, kAttack, kAt, 2);
  leon->word_0x84_132 = 68;
  leon->dword_0xA0_160x = ThingTypeRecordAt(28);
  leon->byte_0x46_70 = 3;
  Thing* prey = Prey(world, North(500));
  prey->struct_byte_0xc_12_15 |= kThingDead;
  leon->word_0x96_150 = IndexOf(prey);
  LeonAttack(leon);
  EXPECT_EQ(+leon->byte_0x45_69, 137);
  EXPECT_EQ(+leon->word_0x96_150, 0);
  EXPECT_EQ(+leon->dword_0xA0_160x->number, 26);
  EXPECT_EQ(+leon->word_0x82_130, 68);
}

// --- Kind 18, the sleeper (record 27: thinks every 4 turns, range 6,400)

struct SleeperCase {
  const char* name;
  uint8_t phase;
  uint32_t countdown;
  // 0 makes the sleeper blind even when a wizard stands in view, as the fast-asleep case shows.
  uint8_t awake;
  std::function<bool(uint16_t)> nextValue;  // what the first generator value must be
  // The thing it watches or is hit by, placed around it; null: none.
  std::function<Thing*(ThingWorld& world, Thing& sleeper, WizardRecord& record)> setUp;
  uint8_t stateAfter;
  uint8_t phaseAfter;
  // Its countdown afterwards from the generator values v1, v2 of the turn.
  std::function<uint32_t(uint16_t v1, uint16_t v2)> countdownAfter;
  // Whether word_0x96_150 must end up holding the target's index; otherwise it must be 0.
  bool keepsTarget;
  uint16_t headingAfter;
};

// A predicate every generator value passes, for cases that do not depend on the draw.
const auto kAny = [](uint16_t) { return true; };

// With countdown 1 it runs out and wanders (145) with a 400 + v1 % 400 countdown. With countdown
// 5, an even first value lets it spot a wizard 3000 ahead, within range 6400. Being hurt sends it
// straight to attack (146). While alert, a wizard at exactly 6400 is lost. One value in 49 turns
// the watch into an attack; otherwise it turns 22 toward the east.
TEST(Sleeper, ItSleepsWakesToWanderAndWatchesAPlayerItSees) {
  const std::vector<SleeperCase> cases = {
      {"asleep to the end: it wanders", 0, 1, 9, kAny,
       [](ThingWorld&, Thing&, WizardRecord&) -> Thing* { return nullptr; }, 145, 0,
       [](uint16_t v1, uint16_t) { return 400u + v1 % 400; }, false, 0},
      {"asleep, an even value: it sees a player ahead", 0, 5, 9,
       [](uint16_t v) { return v % 2 == 0; },
       [](ThingWorld& w, Thing&, WizardRecord& r) { return WizardAt(w, North(3000), r); }, 144, 1,
       [](uint16_t, uint16_t v2) { return 60u + v2 % 60; }, true, 0},
      {"asleep, an odd value: it looks for nobody", 0, 5, 9, [](uint16_t v) { return v % 2 != 0; },
       [](ThingWorld& w, Thing&, WizardRecord& r) -> Thing* {
         WizardAt(w, North(3000), r);
         return nullptr;
       },
       144, 0, [](uint16_t, uint16_t) { return 4u; }, false, 0},
      {"fast asleep: nobody is seen", 0, 5, 0, kAny,
       [](ThingWorld& w, Thing&, WizardRecord& r) -> Thing* {
         WizardAt(w, North(3000), r);
         return nullptr;
       },
       144, 0, [](uint16_t, uint16_t) { return 4u; }, false, 0},
      {"hurt asleep: it attacks at once", 0, 5, 9, kAny,
       [](ThingWorld& w, Thing& s, WizardRecord&) {
         Thing* attacker = Prey(w, South(900));
         PendDamage(s, *attacker, 10);
         return attacker;
       },
       146, 0, [](uint16_t v1, uint16_t) { return 200u + v1 % 200; }, true, 0},
      {"alert: the player at the range is lost", 1, 50, 9, kAny,
       [](ThingWorld& w, Thing& s, WizardRecord& r) -> Thing* {
         s.word_0x96_150 = IndexOf(WizardAt(w, North(6400), r));
         return nullptr;
       },
       144, 0, [](uint16_t v1, uint16_t) { return 400u + v1 % 400; }, false, 0},
      {"alert: it turns 22 toward the player", 1, 50, 9, [](uint16_t v) { return v % 49 != 0; },
       [](ThingWorld& w, Thing& s, WizardRecord& r) {
         Thing* wizard = WizardAt(w, East(3000), r);
         s.word_0x96_150 = IndexOf(wizard);
         return wizard;
       },
       144, 1, [](uint16_t, uint16_t) { return 50u; }, true, 22},
      {"alert: one value in 49 starts the attack", 1, 50, 9, [](uint16_t v) { return v % 49 == 0; },
       [](ThingWorld& w, Thing& s, WizardRecord& r) {
         Thing* wizard = WizardAt(w, East(3000), r);
         s.word_0x96_150 = IndexOf(wizard);
         return wizard;
       },
       146, 0, [](uint16_t, uint16_t v2) { return 200u + v2 % 200; }, true, 22},
  };
  for (const SleeperCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    WizardRecord record{};
    // It starts 700 up, yet every case expects z 0 afterwards.
    Thing* sleeper = SpawnCreature(world, 18, kIdle, {kAt.x, kAt.y, 700}, 3);
    sleeper->byte_0x46_70 = test.phase;
    sleeper->dword_0x10_16 = test.countdown;
    sleeper->byte_0x39_57 = test.awake;
    // The seed makes NextCreatureRandom's first value pass the case's predicate. v1 and v2 replay
    // the first two draws, so expected countdowns such as 60 + v2 % 60 can be computed.
    sleeper->word_0x14_20 = SeedBefore(test.nextValue);
    const uint16_t v1 = NextCreatureRandom(sleeper->word_0x14_20);
    const uint16_t v2 = NextCreatureRandom(v1);
    Thing* target = test.setUp(world, *sleeper, record);
    // Runs after setUp, so the wizards and attackers it placed are in the rebuilt lists.
    RebuildLists();
    Kind18Idle(sleeper);
    EXPECT_EQ(+sleeper->byte_0x45_69, test.stateAfter);
    EXPECT_EQ(+sleeper->byte_0x46_70, test.phaseAfter);
    EXPECT_EQ(+sleeper->dword_0x10_16, test.countdownAfter(v1, v2));
    EXPECT_EQ(+sleeper->word_0x96_150, test.keepsTarget ? IndexOf(target) : 0);
    EXPECT_EQ(+sleeper->word_0x1C_28, test.headingAfter);
    EXPECT_EQ(+sleeper->array_0x4C_76.z, 0) << "it always sits on the ground";
  }
}

// Kind18Damage returns 0 for no damage, 1 for 10 damage and 2 for 5000. Killed gives state 148,
// otherwise 146. Only the hurt case takes the attacker as its target.
TEST(Sleeper, ItsDamageCheckTellsUntouchedHurtAndKilled) {
  const uint32_t damages[] = {0, 10, 5000};
  for (int expected = 0; expected < 3; ++expected) {
    SCOPED_TRACE(expected);
    ThingWorld world;
    Thing* sleeper = SpawnCreature(world, 18, kAttack, {kAt.x, kAt.y, 900}, 3);
    Thing* attacker = Prey(world, South(900));
    if (damages[expected] != 0) {
      PendDamage(*sleeper, *attacker, damages[expected]);
    }
    EXPECT_EQ(Kind18Damage(sleeper), expected);
    EXPECT_EQ(+sleeper->array_0x4C_76.z, 0);
    EXPECT_EQ(+sleeper->byte_0x45_69, expected == 2 ? 148 : 146);
    EXPECT_EQ(+sleeper->word_0x96_150, expected == 1 ? IndexOf(attacker) : 0);
  }
}

// Each pending hit takes 47 off the countdown: 100 becomes 53, then 6. The third hit would give
// -41, so it fires instead: phase 1 with countdown 10. Over those three turns it also turns 3 × 22
// = 66 toward the attacker.
TEST(Sleeper, EveryHitTakes47OffItsAimAndBelow0ItFires) {
  ThingWorld world;
  Thing* sleeper = SpawnCreature(world, 18, kAttack, kAt, 3);
  sleeper->dword_0x10_16 = 100;
  Thing* attacker = Prey(world, East(900));
  sleeper->word_0x96_150 = IndexOf(attacker);
  std::vector<int32_t> countdowns;
  for (int hit = 0; hit < 3; ++hit) {
    PendDamage(*sleeper, *attacker, 1);
    Kind18Attack(sleeper);
    countdowns.push_back(static_cast<int32_t>(sleeper->dword_0x10_16));
    EXPECT_EQ(+sleeper->byte_0x46_70, hit < 2 ? 0 : 1);
  }
  EXPECT_EQ(countdowns, (std::vector<int32_t>{53, 6, 10}));
  EXPECT_EQ(+sleeper->word_0x1C_28, 66) << "it turned toward the attacker, 22 a turn";
}

// Starting from 50, a value divisible by 41 fires (phase 1, countdown 10); any other value counts
// down to 49. From 0, a miss takes the count below 0 and starts the pause: phase 2 with 12 turns.
TEST(Sleeper, UnhurtItsAimEndsByChanceOrRunsOutIntoThePause) {
  struct Case {
    const char* name;
    uint32_t countdown;
    std::function<bool(uint16_t)> nextValue;
    uint8_t phaseAfter;
    uint32_t countdownAfter;
  };
  const Case cases[] = {
      {"one value in 41 fires", 50, [](uint16_t v) { return v % 41 == 0; }, 1, 10},
      {"otherwise it counts", 50, [](uint16_t v) { return v % 41 != 0; }, 0, 49},
      {"below 0: the pause", 0, [](uint16_t v) { return v % 41 != 0; }, 2, 12},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* sleeper = SpawnCreature(world, 18, kAttack, kAt, 3);
    sleeper->dword_0x10_16 = test.countdown;
    sleeper->word_0x14_20 = SeedBefore(test.nextValue);
    sleeper->word_0x96_150 = IndexOf(Prey(world, North(900)));
    Kind18Attack(sleeper);
    EXPECT_EQ(+sleeper->byte_0x46_70, test.phaseAfter);
    EXPECT_EQ(+sleeper->dword_0x10_16, test.countdownAfter);
  }
}

// Starting in the volley with countdown 10 against a wizard to the east, the loop runs until the
// state leaves 146. It then checks the missile count, the spin's turn and the wander countdown of
// 400 + v % 400.
TEST(Sleeper, AVolleyOfFansAPauseAndASpinThenItWanders) {
  ThingWorld world;
  WizardRecord record{};
  Thing* sleeper = SpawnCreature(world, 18, kAttack, kAt, 1);
  sleeper->byte_0x46_70 = 1;
  sleeper->dword_0x10_16 = 10;
  sleeper->word_0x96_150 = IndexOf(WizardAt(world, East(3000), record));
  std::vector<int> phases;
  int headingBeforeSpin = -1;
  int turns = 0;
  while (sleeper->byte_0x45_69 == 146 && turns < 100) {
    Kind18Attack(sleeper);
    ++sleeper->byte_0x3E_62;
    phases.push_back(sleeper->byte_0x46_70);
    ++turns;
    // Records the heading after the first call that left the sleeper in phase 3, as the reference
    // for the spin's total turn.
    if (sleeper->byte_0x46_70 == 3 && headingBeforeSpin < 0) {
      headingBeforeSpin = sleeper->word_0x1C_28;
    }
  }
  // Ten turns of volley, twelve of pause, fifteen of spin (six turning, eight still).
  EXPECT_EQ(turns, 37);
  // Only the first nine recorded phases are checked to be 1.
  EXPECT_EQ(std::count(phases.begin(), phases.begin() + 9, 1), 9);
  EXPECT_EQ(ThingsOfClass(9).size(), 10u) << "a fan on each of the volley's think turns";
  // The spin turns 6 × 170 = 1020 from that heading, wrapped to the 2048-step circle.
  EXPECT_EQ(+sleeper->word_0x1C_28, (headingBeforeSpin + 6 * 170) & 2047);
  EXPECT_EQ(+sleeper->byte_0x45_69, 145);
  EXPECT_GE(+sleeper->dword_0x10_16, 400u);
  EXPECT_LT(+sleeper->dword_0x10_16, 800u);
}

// --- Kind 19, the fly (record 29: thinks every 35 turns, range 5,120, sinks 8 a turn)

struct HoverCase {
  const char* name;
  // The predicate the first generator value must pass, built by c so that it checks v % 287.
  std::function<bool(uint16_t)> nextValue;
  int hoverBelowStart;  // the hover height: its height after its step's sink, less this
  uint8_t phaseAfter;
  int zAfter;  // relative to its height after the step's sink
};

// The fly starts at 1000 and sinks 8, so its step starts from 992. With v % 287 == 4 it steps 64
// toward the hover height, climbing when level with it or below it and dropping when above it. A
// remainder of 5 gives no step. 0 settles it into phase 4, and 32 sends it into the phase-7 dash.
TEST(Fly, HoveringItBobsAboutItsHoverHeightAndNowAndThenDashesOrSettles) {
  const auto c = [](int value) { return [value](uint16_t v) { return v % 287 == value; }; };
  const HoverCase cases[] = {
      {"exactly at its hover height: it climbs", c(4), 0, 3, 64},
      {"above it: it drops", c(4), 1, 3, -64},
      {"below it: it climbs", c(4), -1, 3, 64},
      {"no step on this value", c(5), 0, 3, 0},
      {"value 0: it settles to shoot", c(0), 0, 4, 64},
      {"a multiple of 32: it dashes", c(32), 0, 7, 64},
  };
  for (const HoverCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* fly = SpawnCreature(world, 19, kAttack, {kAt.x, kAt.y, 1000}, 4);
    fly->byte_0x46_70 = 3;
    // dword_0x10_16 holds the hover height here. For example, hoverBelowStart 1 gives 991, just
    // under the fly's 992, so it drops 64 to 928.
    fly->dword_0x10_16 = static_cast<uint32_t>(992 - test.hoverBelowStart);
    fly->word_0x14_20 = SeedBefore(test.nextValue);
    // The hover point, 2,048 ahead of the target along its heading (0), is where the fly is.
    Thing* prey = Prey(world, South(2048, 500));
    fly->word_0x96_150 = IndexOf(prey);
    FlyAttack(fly);
    EXPECT_EQ(+fly->byte_0x46_70, test.phaseAfter);
    EXPECT_EQ(+fly->array_0x4C_76.z, 992 + test.zAfter);
    // The target lies due south, direction 1024.
    EXPECT_EQ(+fly->word_0x20_32, 1024) << "it faces the target";
  }
}

// With the target 5000 south, the hover point 2048 ahead of it is 2952 from the fly. The fly
// returns to phase 0, and the unchanged seed shows no value was drawn.
TEST(Fly, AHoverPointLeftBehindSendsItOffAgain) {
  ThingWorld world;
  Thing* fly = SpawnCreature(world, 19, kAttack, {kAt.x, kAt.y, 1000}, 4);
  fly->byte_0x46_70 = 3;
  const uint16_t seed = fly->word_0x14_20;
  fly->word_0x96_150 = IndexOf(Prey(world, South(5000, 500)));
  FlyAttack(fly);
  EXPECT_EQ(+fly->byte_0x46_70, 0);
  EXPECT_EQ(+fly->word_0x14_20, seed) << "no value drawn";
}

// The swing is v % 90 of the first value. A swing of 45 puts the point on the fly, so it arrives
// (phase 2). A swing of 0 leaves it in phase 1, heading between 1024 and 1536, toward the point
// 1567 away.
TEST(Fly, ItHeadsForAPointInFrontOfTheTargetAndArrivesWithin1280) {
  for (const int swing : {45, 0}) {
    SCOPED_TRACE(swing);
    ThingWorld world;
    Thing* fly = SpawnCreature(world, 19, kAttack, {kAt.x, kAt.y, 1000}, 1);
    fly->byte_0x46_70 = 1;
    fly->word_0x14_20 = SeedBefore([swing](uint16_t v) { return v % 90 == swing; });
    // The target faces north 2,048 south of the fly: a swing of 45 (a quarter turn) puts the
    // point on the fly, 0 puts it 1,567 away to the south-west.
    fly->word_0x96_150 = IndexOf(Prey(world, South(2048, 992)));
    FlyAttack(fly);
    if (swing == 45) {
      EXPECT_EQ(+fly->byte_0x46_70, 2);
    } else {
      EXPECT_EQ(+fly->byte_0x46_70, 1);
      EXPECT_GT(+fly->word_0x20_32, 1024);
      EXPECT_LT(+fly->word_0x20_32, 1536);
    }
  }
}

// From phase 7 with run speed 76, the dash uses 228 = 3 × 76. It holds the prey's height of 992 on
// each turn, and it must end in phase 0 after 24 turns with exactly one blow landed.
TEST(Fly, ADashLasts24TurnsAndBitesOnce) {
  ThingWorld world;
  ScopedThingSprites sprites;
  world.FillTerrain(0, 1, kLandTile);
  Thing* fly = SpawnCreature(world, 19, kAttack, {kAt.x, kAt.y, 1000}, 1);
  fly->word_0x84_132 = 76;
  fly->byte_0x46_70 = 7;
  Thing* prey = Prey(world, North(300, 992));
  fly->word_0x96_150 = IndexOf(prey);
  int bites = 0;
  int turns = 0;
  while (turns < 40) {
    FlyAttack(fly);
    ++fly->byte_0x3E_62;
    ++turns;
    bites += TookABlow(*prey);
    if (turns == 1) {
      EXPECT_EQ(+fly->word_0x82_130, 228) << "three times its run speed";
    }
    if (fly->byte_0x46_70 == 0) {
      break;
    }
    EXPECT_EQ(+fly->array_0x4C_76.z, 992) << "at the target's height";
  }
  EXPECT_EQ(turns, 24);
  EXPECT_EQ(bites, 1);
}

struct FlyCase {
  const char* name;
  uint8_t phase;
  uint8_t age;
  std::function<Thing*(ThingWorld& world, Thing& fly)> setUp;  // the target
  uint8_t stateAfter;
  uint8_t phaseAfter;
  // How many class-9 missiles must exist after one call.
  size_t missiles;
};

// State 154 means it stays attacking and 153 means it roams. A hurt fly dashes (phase 7). In phase
// 5 at age 35, a think turn, it shoots one missile at 3000, but at 5200, beyond range 5120, it
// gives up (phase 6). From phase 6, or with a dead target, it roams at speed 76. Phase 10 changes
// nothing.
TEST(Fly, ItDashesWhenHurtShootsWhileInRangeAndGivesUp) {
  const std::vector<FlyCase> cases = {
      {"hurt: a dash at the attacker", 3, 4,
       [](ThingWorld& w, Thing& fly) {
         PendDamage(fly, *Prey(w, South(900)), 10);
         return Prey(w, North(3000));
       },
       154, 7, 0},
      {"shooting in range", 5, 35, [](ThingWorld& w, Thing&) { return Prey(w, North(3000)); }, 154,
       5, 1},
      {"shooting out of range: it gives up", 5, 35,
       [](ThingWorld& w, Thing&) { return Prey(w, North(5200)); }, 154, 6, 0},
      {"given up: it roams", 6, 3, [](ThingWorld& w, Thing&) { return Prey(w, North(3000)); }, 153,
       6, 0},
      {"the target is dead: it roams", 3, 4,
       [](ThingWorld& w, Thing&) {
         Thing* prey = Prey(w, North(3000));
         prey->dword_0x8 = -1;
         return prey;
       },
       153, 3, 0},
      {"a phase above 9 does nothing", 10, 4,
       [](ThingWorld& w, Thing&) { return Prey(w, North(3000)); }, 154, 10, 0},
  };
  for (const FlyCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* fly = SpawnCreature(world, 19, kAttack, {kAt.x, kAt.y, 1000}, test.age);
    // The run speed that roaming must restore, as checked at the end of the loop.
    fly->word_0x84_132 = 76;
    fly->byte_0x46_70 = test.phase;
    Thing* target = test.setUp(world, *fly);
    fly->word_0x96_150 = IndexOf(target);
    FlyAttack(fly);
    EXPECT_EQ(+fly->byte_0x45_69, test.stateAfter);
    EXPECT_EQ(+fly->byte_0x46_70, test.phaseAfter);
    EXPECT_EQ(ThingsOfClass(9).size(), test.missiles);
    if (test.stateAfter == 153) {
      EXPECT_EQ(+fly->word_0x82_130, 76) << "back at its run speed";
    }
  }
}

// --- The rows of the update table

// Each row of these kinds' own procedures runs them: the row through the dispatcher leaves
// the creature as the direct call does.
TEST(OwnCreatureProcedures, EachRowRunsItsProcedure) {
  // Pairs a state byte with the procedure the update table must hold for it.
  struct Row {
    uint8_t state;
    void (*procedure)(Thing*);
  };
  const Row rows[] = {
      {33, ArcherRoam},    {72, Kind9IdleState_201370},
      {73, SkeletonRoam},  {74, SkeletonAttack},
      {130, Kind16Attack}, {138, LeonAttack},
      {144, Kind18Idle},   {146, Kind18Attack},
      {154, FlyAttack},    {232, CreatureSegmentFollow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(+row.state);
    std::vector<uint8_t> before;
    std::vector<uint8_t> after[2];
    // Each row runs twice in fresh, identical worlds: once by direct call and once through
    // CallThingProcedure with the id of UpdateRecordOf(5, state). Identical Thing bytes afterwards
    // show both paths ran the same code.
    for (int dispatched = 0; dispatched < 2; ++dispatched) {
      ThingWorld world;
      ScopedThingSprites sprites;
      WizardRecord record{};
      world.FillTerrain(0, 1, kLandTile);
      // Splits the state into state / 8 and state % 8 as SpawnCreature's first two numbers; for
      // example, 146 gives 18 and 2. State 232 would give 29, so it uses 3 instead.
      Thing* creature =
          SpawnCreature(world, static_cast<uint8_t>(row.state == 232 ? 3 : row.state / 8),
                        static_cast<uint8_t>(row.state % 8), kAt, 0);
      creature->byte_0x45_69 = row.state;
      // A countdown, a speed, a living wizard as both target words and word_0x36_54 give each
      // procedure something to act on, so the before and after images differ.
      creature->dword_0x10_16 = 3;
      creature->word_0x82_130 = 30;
      Thing* wizard = WizardAt(world, North(1000), record);
      creature->word_0x96_150 = IndexOf(wizard);
      creature->word_0x32_50 = IndexOf(wizard);
      creature->word_0x36_54 = 96;
      RebuildLists();
      // Snapshots the Thing's raw bytes, including any pointer fields, so the comparison covers
      // every field at once.
      const auto* bytes = reinterpret_cast<const uint8_t*>(creature);
      before.assign(bytes, bytes + sizeof(Thing));
      if (dispatched) {
        CallThingProcedure(UpdateRecordOf(5, row.state)->id, creature);
      } else {
        row.procedure(creature);
      }
      after[dispatched].assign(bytes, bytes + sizeof(Thing));
      // Neither path may leave an exit code in the world.
      EXPECT_TRUE(world.ExitCodes().empty());
    }
    EXPECT_EQ(after[0], after[1]);
    EXPECT_NE(before, after[0]) << "the procedure acted";
  }
}

}  // namespace
