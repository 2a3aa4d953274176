// Creature kind 21, the leaper: its phase table, the surface rule on water and land with its
// speeds, the hit that makes it attack at once, its shots and its order states.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/world/thing_rows.h"

namespace {

// 0x8080 is the middle of cell 128 on each axis; every single-leaper case stands there.
constexpr Axis3D kAt{0x8080, 0x8080, 0};
constexpr uint8_t kGround = 10;  // x 32 = 320

// A leaper standing still on flat land (or water), at age 1: no search, no swim turn.
Thing* Leaper(ThingWorld& world, uint8_t tile = kLandTile) {
  world.FillTerrain(kGround, 1, tile);
  Thing* leaper = MakeCreature(21, kAt);
  // Age 1 is no multiple of 32 or 64, so the turn-counted checks stay off unless a case sets the
  // age; the speed is zeroed so the speed checks see only what the call sets.
  leaper->byte_0x3E_62 = 1;
  leaper->word_0x82_130 = 0;
  return leaper;
}

// Height of the thing above the terrain under it, negative if below.
int AboveGround(const Thing* thing) { return thing->array_0x4C_76.z - Ground(thing); }
bool SkipsNextStep(const Thing* thing) {
  return (thing->struct_byte_0xc_12_15 & kCreatureSkipStep) != 0;
}

// Creation gives state 169, phase 0, a pause range of 64, look 311 and 128 in pitch and fov.
TEST(LeapingCreature, CreatedRoamingInPhase0WithItsLook) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* leaper = Leaper(world);
  EXPECT_EQ(+leaper->byte_0x45_69, 169);
  EXPECT_EQ(+leaper->byte_0x46_70, 0);
  EXPECT_EQ(+leaper->byte_0x43_67, 64);
  EXPECT_EQ(+leaper->word_0x5A_90, 311);
  EXPECT_EQ(+leaper->array_0x52_82.pitch, 128);
  EXPECT_EQ(+leaper->array_0x52_82.fov, 128);
}

// One Kind21Roam call: the values set before it, those expected after, whether the skip-step flag
// is set, and the look after.
struct PhaseCase {
  const char* name;
  uint8_t phase;
  uint8_t wait;
  int16_t rise;
  int above;
  uint8_t phaseAfter;
  uint8_t waitAfter;
  int16_t riseAfter;
  int aboveAfter;
  bool skips;
  uint16_t look;  // the animation of the phase after
};

TEST(LeapingCreature, EachPhaseChangesFirstThenItsHeightAndMoveRulesApply) {
  // During the arc the height moves by the old rise and the rise then drops by 42: still rising
  // goes 500 + 10 = 510 with 10 - 42 = -32, falling 500 - 10 = 490 with -52. In phase 8 the height
  // drops by 42 (87 to 45) with the rise kept, and stops at the ground (20 to 0).
  const PhaseCase cases[] = {
      {"a wait counts down", 0, 3, 0, 0, 0, 2, 0, 0, true, 311},
      {"a wait over", 1, 0, 0, 0, 2, 0, 0, 0, true, 308},
      {"about to leap", 2, 0, 0, 0, 3, 0, 0, 0, true, 308},
      {"the arc starts with what is left of the rise", 3, 0, 50, 100, 4, 0, 8, 150, false, 309},
      {"still rising", 5, 0, 10, 500, 5, 0, -32, 510, false, 310},
      {"falling", 5, 0, -10, 500, 6, 0, -52, 490, false, 305},
      {"high above the ground", 6, 0, -50, 300, 6, 0, -92, 250, false, 305},
      {"near the ground", 6, 0, -50, 229, 7, 0, -92, 179, false, 306},
      {"landing keeps falling", 7, 0, -92, 179, 8, 0, -134, 87, true, 307},
      {"landing sinks", 8, 0, -134, 87, 9, 0, -134, 45, true, 308},
      {"a sink stops at the ground", 8, 0, 0, 20, 9, 0, 0, 0, true, 308},
      {"the swim ends on land", 10, 0, 0, 0, 0, 0, 0, 0, false, 311},
      {"a phase past the table rises and moves", 12, 0, 20, 0, 12, 0, -22, 20, false, 0},
  };
  for (const PhaseCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* leaper = Leaper(world);
    leaper->byte_0x46_70 = test.phase;
    leaper->byte_0x44_68 = test.wait;
    leaper->word_0x2C_44 = static_cast<uint16_t>(test.rise);
    leaper->array_0x4C_76.z = static_cast<uint16_t>(Ground(leaper) + test.above);
    // Only the row past the table clears the look first; its expected 0 shows the call sets none
    // for that phase.
    if (test.look == 0) {
      leaper->word_0x5A_90 = 0;
    }
    Kind21Roam(leaper);
    EXPECT_EQ(+leaper->byte_0x46_70, test.phaseAfter);
    EXPECT_EQ(+leaper->byte_0x44_68, test.waitAfter);
    EXPECT_EQ(static_cast<int16_t>(leaper->word_0x2C_44), test.riseAfter);
    EXPECT_EQ(AboveGround(leaper), test.aboveAfter);
    EXPECT_EQ(SkipsNextStep(leaper), test.skips);
    EXPECT_EQ(+leaper->word_0x5A_90, test.look);
  }
}

TEST(LeapingCreature, ALeapRisesBy140To239AndALandingDrawsTheNextWait) {
  // 57 seeds, 0 to 399 in steps of 7, each in a fresh world.
  for (uint16_t seed = 0; seed < 400; seed += 7) {
    SCOPED_TRACE(seed);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* leaper = Leaper(world);
    leaper->word_0x14_20 = seed;
    leaper->byte_0x46_70 = 4;
    Kind21Roam(leaper);
    const int rise = AboveGround(leaper);
    EXPECT_GE(rise, 140);
    EXPECT_LE(rise, 239);
    // The stored rise is already 42 below the height gained, as after one arc step.
    EXPECT_EQ(static_cast<int16_t>(leaper->word_0x2C_44), rise - 42);
    // The landing: a wait below 64 while roaming; an even wait waits in phase 1.
    leaper->byte_0x46_70 = 9;
    Kind21Roam(leaper);
    EXPECT_LT(+leaper->byte_0x44_68, 64);
    EXPECT_EQ(+leaper->byte_0x46_70, leaper->byte_0x44_68 % 2 == 0 ? 1 : 0);
  }
}

struct SurfaceCase {
  const char* name;
  uint8_t tile;
  bool attacking;
  uint8_t phase;
  int above;
  uint8_t phaseAfter;
  uint16_t speed;
  bool splash;
};

// Expected speeds are 40 on water and 60 on land while roaming, 66 and 96 in attack; in these
// cases a splash, a class-10 model-5 thing, appears only when it comes down on water from phase 0
// or 2, not while swimming or in the air.
TEST(LeapingCreature, OnWaterItSwimsAtTheSurfaceAndNeverOffWater) {
  const SurfaceCase cases[] = {
      {"down on water it swims", kWaterTile, false, 0, 0, 10, 40, true},
      {"attacking, down on water", kWaterTile, true, 2, 0, 10, 66, true},
      {"swimming on", kWaterTile, false, 10, 0, 10, 40, false},
      {"leaping over water", kWaterTile, false, 5, 400, 5, 40, false},
      {"the swim ends on land", kLandTile, false, 10, 0, 0, 60, false},
      {"attacking on land", kLandTile, true, 10, 0, 0, 96, false},
      {"down on land it does not swim", kLandTile, false, 2, 0, 3, 60, false},
  };
  for (const SurfaceCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* leaper = Leaper(world, test.tile);
    // 3000 along -y; the attack cases take it as their target.
    Thing* wizard = SpawnWizard(world, {.at = {kAt.x, static_cast<uint16_t>(kAt.y - 3000), 0}});
    leaper->byte_0x46_70 = test.phase;
    // Every case starts with a rise of 100; the leaping-over-water case at 400 above stays in
    // phase 5.
    leaper->word_0x2C_44 = 100;
    leaper->array_0x4C_76.z = static_cast<uint16_t>(Ground(leaper) + test.above);
    if (test.attacking) {
      leaper->byte_0x45_69 = 170;
      leaper->word_0x96_150 = IndexOf(wizard);
      Kind21Attack(leaper);
    } else {
      Kind21Roam(leaper);
    }
    EXPECT_EQ(+leaper->byte_0x46_70, test.phaseAfter);
    EXPECT_EQ(+leaper->word_0x82_130, test.speed);
    EXPECT_EQ(CountThings(10, 5), test.splash ? 1 : 0);  // the splash
  }
}

// Many leapers over land and a lake, hundreds of turns: off water none stays swimming,
// every one moves at its leap speed; on the lake they settle to swim at the surface.
TEST(LeapingCreature, OverManyTurnsItLeapsOnLandAndSwimsOnWater) {
  ThingWorld world;
  ScopedThingSprites sprites;
  world.FillTerrain(kGround, 1, kLandTile);
  // Columns 0 to 127 become water; the land leapers start at cells 160 to 200 on x, the water ones
  // at cells 56 to 76, all on row 128.
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 128; ++x) {
      world.SetTile(x, y, kWaterTile);  // the west half is a lake
    }
  }
  std::vector<Thing*> onLand, onWater;
  for (int i = 0; i < 6; ++i) {
    onLand.push_back(MakeCreature(21, {static_cast<uint16_t>(0xA000 + i * 0x800), 0x8000, 0}));
    onWater.push_back(MakeCreature(21, {static_cast<uint16_t>(0x3800 + i * 0x400), 0x8000, 0}));
  }
  int leapsSeen = 0;
  for (int turn = 0; turn < 600; ++turn) {
    UpdateAllThings();
    for (Thing* leaper : onLand) {
      if (OnWaterCell(leaper->array_0x4C_76)) {
        continue;  // a leap carried it to the lake
      }
      EXPECT_NE(+leaper->byte_0x46_70, 10) << "turn " << turn;
      EXPECT_EQ(+leaper->word_0x82_130, 60) << "turn " << turn;
      // Counts land turns spent in phase 5, so at least one leap must reach its arc.
      leapsSeen += leaper->byte_0x46_70 == 5;
    }
  }
  EXPECT_GT(leapsSeen, 0);
  int swimming = 0;
  for (Thing* leaper : onWater) {
    if (OnWaterCell(leaper->array_0x4C_76) && leaper->byte_0x46_70 == 10) {
      ++swimming;
      // A settled swimmer sits at ground height and moves at 40, the roaming water speed.
      EXPECT_EQ(+leaper->array_0x4C_76.z, Ground(leaper));
      EXPECT_EQ(+leaper->word_0x82_130, 40);
    }
  }
  EXPECT_GT(swimming, 0);
  EXPECT_EQ(world.CheckInvariants(), "");
}

TEST(LeapingCreature, UnderACaveCeilingTheRiseStops) {
  ThingWorld world(LevelKind::Cave, 20);
  ScopedThingSprites sprites;
  Thing* leaper = Leaper(world);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      world.SetLimit(x, y, 20);  // the ceiling at 640, 320 above the ground
    }
  }
  leaper->byte_0x46_70 = 5;
  leaper->word_0x5A_90 = 310;  // the rising look already: the half height stays 128
  leaper->word_0x2C_44 = 200;
  leaper->array_0x4C_76.z = static_cast<uint16_t>(Ground(leaper) + 200);
  // From 200 above the 320 ground a rise of 200 would take z to 720; the ceiling at 640 less the
  // 128 half height holds it at 512 and zeroes the rise.
  Kind21Roam(leaper);
  EXPECT_EQ(+leaper->array_0x4C_76.z, 640 - 128);
  EXPECT_EQ(+leaper->word_0x2C_44, 0);
}

struct DamageCase {
  const char* name;
  uint32_t damage;
  int32_t chainedLife;  // a thing chained to it; 0: none
  uint8_t stateAfter;
};

// A hit of 100 turns it to attack state 170 aimed at the hitter; 2000 kills it, state 172 with the
// killer in word_0x24_36; with no hit, a chained thing of life 400 still sends it to 170.
TEST(LeapingCreature, AHitMakesItAttackAtOnceAndPauseOneTurn) {
  const DamageCase cases[] = {
      {"hurt", 100, 0, 170},
      {"killed", 2000, 0, 172},
      {"a chained thing's lower life counts", 0, 400, 170},
  };
  for (const DamageCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* leaper = Leaper(world);
    Thing* wizard = SpawnWizard(world, {.at = {kAt.x, static_cast<uint16_t>(kAt.y - 9000), 0}});
    if (test.damage != 0) {
      leaper->str_0x5E_94.dword_0x5E_94 = test.damage;
      leaper->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
    }
    if (test.chainedLife != 0) {
      // The chained thing is a type-5 subtype-21 thing in state 232, credited to the wizard and
      // linked through the leaper's word_0x34_52.
      Thing* chained = world.Spawn(5, 21, 232, kAt);
      chained->dword_0x8 = test.chainedLife;
      chained->word_0x26_38 = IndexOf(wizard);
      leaper->word_0x34_52 = IndexOf(chained);
    }
    Kind21Roam(leaper);
    EXPECT_EQ(+leaper->byte_0x45_69, test.stateAfter);
    if (test.stateAfter == 170) {
      EXPECT_EQ(+leaper->word_0x96_150, IndexOf(wizard));
      EXPECT_EQ(+leaper->byte_0x43_67, 0);
      // Its next landing draws a wait of one turn.
      leaper->byte_0x46_70 = 9;
      // Age 3 is no multiple of 32, so the attack call lands without shooting.
      leaper->byte_0x3E_62 = 3;
      Kind21Attack(leaper);
      EXPECT_EQ(+leaper->byte_0x44_68, 1);
      EXPECT_EQ(+leaper->byte_0x46_70, 0);
    } else {
      EXPECT_EQ(+leaper->word_0x24_36, IndexOf(wizard));
    }
  }
}

struct SearchCase {
  const char* name;
  uint8_t age;
  int dx, dy;  // the wizard from the leaper; it faces -y
  bool notATarget;
  bool attacks;
};

// Only age 64 searches; the wizard counts when ahead at -3000 on y, not at +3000, within range at
// 3000 but not 4700, and not when flagged kCreatureNotTarget.
TEST(LeapingCreature, Every64thTurnItLooksForPlayerThingsAhead) {
  const SearchCase cases[] = {
      {"ahead within range", 64, 0, -3000, false, true},
      {"not a 64th turn", 65, 0, -3000, false, false},
      {"behind it", 64, 0, 3000, false, false},
      {"beyond its range", 64, 0, -4700, false, false},
      {"marked as no target", 64, 0, -3000, true, false},
  };
  for (const SearchCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* leaper = Leaper(world);
    leaper->byte_0x3E_62 = test.age;
    leaper->byte_0x46_70 = 2;
    leaper->word_0x1C_28 = leaper->word_0x20_32 = 0;
    Thing* wizard = SpawnWizard(world, {.at = {static_cast<uint16_t>(kAt.x + test.dx),
                                               static_cast<uint16_t>(kAt.y + test.dy), 0}});
    if (test.notATarget) {
      wizard->struct_byte_0xc_12_15 |= kCreatureNotTarget;
    }
    // Each case rebuilds the lists after spawning the wizard and before the call, as the row test
    // below does.
    RebuildLists();
    Kind21Roam(leaper);
    EXPECT_EQ(leaper->byte_0x45_69 == 170, test.attacks);
    EXPECT_EQ(leaper->word_0x96_150 == IndexOf(wizard), test.attacks);
  }
}

struct ShotCase {
  const char* name;
  uint8_t age;
  int distance;
  bool targetDead;
  int missiles;
  uint8_t stateAfter;
};

// Only age 32 fires: in range, one type-9 thing aimed at the wizard; out of range at 5000 it gives
// up to 169; a dead target (life -1) makes it give up on any turn, with the target cleared and the
// pause range back to 64.
TEST(LeapingCreature, EveryThirtySecondTurnItShootsFireOrGivesUp) {
  const ShotCase cases[] = {
      {"in range on a 32nd turn", 32, 3000, false, 1, 170},
      {"between the 32nd turns", 33, 3000, false, 0, 170},
      {"out of range on a 32nd turn", 32, 5000, false, 0, 169},
      {"the target died", 33, 3000, true, 0, 169},
  };
  for (const ShotCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* leaper = Leaper(world);
    leaper->byte_0x45_69 = 170;
    leaper->byte_0x43_67 = 0;
    leaper->byte_0x3E_62 = test.age;
    Thing* wizard = SpawnWizard(
        world, {.at = {kAt.x, static_cast<uint16_t>(kAt.y - test.distance), Ground(leaper)}});
    if (test.targetDead) {
      wizard->dword_0x8 = -1;
    }
    leaper->word_0x96_150 = IndexOf(wizard);
    Kind21Attack(leaper);
    int missiles = 0;
    for (uint32_t i = 1; i < kThingCount; ++i) {
      const Thing& thing = ThingAt(i);
      if (thing.type_0x3F_63 == 9) {
        ++missiles;
        EXPECT_EQ(+thing.word_0x96_150, IndexOf(wizard));
      }
    }
    EXPECT_EQ(missiles, test.missiles);
    EXPECT_EQ(+leaper->byte_0x45_69, test.stateAfter);
    if (test.stateAfter == 169) {
      EXPECT_EQ(+leaper->word_0x96_150, 0);
      EXPECT_EQ(+leaper->byte_0x43_67, 64);
    }
  }
}

struct OrderCase {
  const char* name;
  uint8_t order;
  bool phaseRuns;
  uint8_t stateAfter;
  uint8_t pauseRangeAfter;
};

// phaseRuns is whether phase 2 moved on to 3; of these orders only no movement holds it, only the
// attack order switches to 170, and the attack and summoned orders zero the pause range.
TEST(LeapingCreature, UnderOrdersItLeapsAsTheOrderAllows) {
  const OrderCase cases[] = {
      {"staying", 6, true, 175, 64},
      {"an attack order", 10, true, 170, 0},
      {"an order of no movement", 11, false, 175, 64},
      {"summoned without a master", 16, true, 175, 0},
  };
  for (const OrderCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* leaper = Leaper(world);
    leaper->byte_0x45_69 = 175;
    leaper->byte_0x49_73 = test.order;
    leaper->byte_0x46_70 = 2;
    Kind21OrderState_207470(leaper);
    EXPECT_EQ(leaper->byte_0x46_70 == 3, test.phaseRuns);
    EXPECT_EQ(+leaper->byte_0x45_69, test.stateAfter);
    EXPECT_EQ(+leaper->byte_0x43_67, test.pauseRangeAfter);
  }
}

// Runs each enabled class-5 row from 168 to 175 not in StopRows for 64 turns, bumping the age as
// RunTurn does; ages 1 to 64 include 32 and 64, so the turn-counted checks run at least once.
TEST(LeapingCreature, EveryRowOfKind21RunsWithoutStopping) {
  for (unsigned state = 168; state < 176; ++state) {
    const ThingStateRecord* record = ValidUpdateRecordOf(5, state);
    if (record == nullptr || record->enabled == 0 || StopRows().count({5u, state})) {
      continue;
    }
    SCOPED_TRACE(state);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* leaper = Leaper(world);
    leaper->byte_0x45_69 = static_cast<uint8_t>(state);
    // 500 away on -y, set as the target so attack rows have something to aim at.
    Thing* wizard = SpawnWizard(world, {.at = {kAt.x, static_cast<uint16_t>(kAt.y - 500), 0}});
    leaper->word_0x96_150 = IndexOf(wizard);
    RebuildLists();
    for (int turn = 0; turn < 64; ++turn) {
      CallThingProcedure(record->id, leaper);
      ++leaper->byte_0x3E_62;
    }
    // No exit code may be recorded and the invariants must hold after each row.
    EXPECT_TRUE(world.ExitCodes().empty());
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

}  // namespace
