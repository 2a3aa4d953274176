/*
 * Tests the state procedures of scenery things and the missile steering. Trees take hits and burn;
 * a stone circle marks wizards; cave scenery breaks; barrels and vases fall, slide, smash and
 * splash. Each test builds a SceneryWorld, spawns things, writes their fields, and calls one state
 * procedure directly, then reads the thing's fields back. Hit writes a pending damage and attacker
 * into the fields the procedures read. Things() finds the effects they spawn, such as fires,
 * splashes and puffs, by class and model in the thing table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/create_thing.h"
#include "engine/world/steering.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"

namespace {

// A map coordinate: 256 units per cell, the cell's middle by default; At(20) is 5248.
constexpr uint16_t At(int cell, int offset = 128) {
  return static_cast<uint16_t>(cell * 256 + offset);
}
bool Dead(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }
int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }
std::vector<Thing*> Things(uint8_t thingClass, uint8_t model) {
  std::vector<Thing*> found;
  // Index 0 is skipped; the scan covers indices 1 to kThingCount - 1.
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    if (ThingAt(i).type_0x3F_63 == thingClass && ThingAt(i).subtype_0x40_64 == model) {
      found.push_back(&ThingAt(i));
    }
  }
  return found;
}

struct SceneryWorld {
  SceneryWorld() { world.FillTerrain(10, 1, 1); }
  // Stores the damage and attacker index where the next state call reads them; returns the thing
  // so a call can be wrapped around it.
  Thing* Hit(Thing* thing, uint32_t damage, uint16_t attacker) {
    thing->str_0x5E_94.dword_0x5E_94 = damage;
    thing->str_0x5E_94.word_0x62_98 = attacker;
    return thing;
  }
  ThingWorld world;
  ScopedThingSprites sprites;
};

// ---------------------------------------------------------------------------------------
// Trees

TEST(Trees, AHitForTheirExactLifeLeavesThemStandingAMoreSetsThemAlight) {
  // With a life of 300, a hit of exactly 300 leaves the tree standing, and 301 sets it alight.
  for (const uint32_t damage : {300u, 301u}) {
    SCOPED_TRACE(damage);
    SceneryWorld scenery;
    Thing* attacker = scenery.world.Spawn(3, 0, 0, {At(40), At(40), 0});
    attacker->word_0x1A_26 = 77;
    Thing* tree = scenery.world.Spawn(2, 0, 0, {At(20), At(20), 320});
    tree->dword_0x8 = 300;
    tree->struct_byte_0xc_12_15 |= 0x8;
    tree->array_0x52_82.fov = 200;
    tree->word_0x14_20 = 5;
    scenery.Hit(tree, damage, static_cast<uint16_t>(ThingIndex(attacker)));
    TreeStandingState_245E20(tree);
    // The pending attacker is cleared in both outcomes.
    EXPECT_EQ(+tree->str_0x5E_94.word_0x62_98, 0);
    const std::vector<Thing*> fires = Things(10, 6);
    if (damage == 300) {
      EXPECT_EQ(+tree->dword_0x8, 0);
      EXPECT_EQ(+tree->byte_0x45_69, 0);
      EXPECT_TRUE(fires.empty());
      continue;
    }
    ASSERT_EQ(fires.size(), 1u);
    // Seeded by word_0x14_20 = 5: 5 * 9377 + 9439 = 56324, which fits in 16 bits; 56324 % 60 = 44,
    // so the burning life is 174.
    const int32_t life = static_cast<uint16_t>(5 * 9377 + 9439) % 60 + 130;
    EXPECT_EQ(+tree->byte_0x45_69, 1);
    EXPECT_EQ(+tree->dword_0x8, life);
    EXPECT_EQ(+fires[0]->dword_0x8, life);
    // The fire takes the attacker's word_0x1A_26 (77).
    EXPECT_EQ(+fires[0]->word_0x1A_26, 77);
    EXPECT_EQ(Signed(fires[0]->word_0x2C_44), 150);
    // The fire starts 128 below the tree: 320 - 128 = 192.
    EXPECT_EQ(+fires[0]->array_0x4C_76.z, 320 - 128);
    EXPECT_FALSE(tree->struct_byte_0xc_12_15 & 0x8);
    EXPECT_EQ(scenery.world.CheckInvariants(), "");
  }
}

TEST(Trees, WithoutAFreeThingForTheFireTheTreeStandsOnBelowZero) {
  SceneryWorld scenery;
  Thing* tree = scenery.world.Spawn(2, 0, 0, {At(20), At(20), 320});
  tree->dword_0x8 = 10;
  // Spawns class-4 things until Spawn returns null, so the thing table is full and no fire can be
  // created.
  while (scenery.world.Spawn(4, 0, 0, {At(60), At(60), 0}) != nullptr) {
  }
  scenery.Hit(tree, 50, 0x1);
  TreeStandingState_245E20(tree);
  EXPECT_EQ(+tree->byte_0x45_69, 0);
  // The damage is still taken: 10 - 50 = -40, and the tree stays in state 0.
  EXPECT_EQ(+tree->dword_0x8, -40);
}

TEST(Trees, BurnDownToTheBurntLookAndTreesAtWaterSplash) {
  SceneryWorld scenery;
  Thing* tree = scenery.world.Spawn(2, 0, 1, {At(20), At(20), 0});
  SetThingAnimation(*tree, 84);
  // A life of 61 keeps the tree burning through the first call; the second call turns it burnt,
  // with animation 227 and z back to 320.
  tree->dword_0x8 = 61;
  TreeBurningState_245F60(tree);
  EXPECT_EQ(+tree->byte_0x45_69, 1);
  TreeBurningState_245F60(tree);
  EXPECT_EQ(+tree->byte_0x45_69, 2);
  EXPECT_EQ(+tree->word_0x5A_90, 227);
  EXPECT_EQ(+tree->array_0x4C_76.z, 320);
  // Tile 0 is water: a burnt tree on it dies and leaves one class-10 model-5 splash carrying its
  // word_0x1A_26.
  scenery.world.SetTile(20, 20, 0);  // water
  tree->word_0x1A_26 = 9;
  TreeBurntState_245FF0(tree);
  EXPECT_TRUE(Dead(tree));
  ASSERT_EQ(Things(10, 5).size(), 1u);
  EXPECT_EQ(Things(10, 5)[0]->word_0x1A_26, 9);
}

// ---------------------------------------------------------------------------------------
// Stones, the circle, cave scenery

TEST(StoneCircle, MarksThePlayersWizardsInsideIt) {
  SceneryWorld scenery;
  Thing* circle = scenery.world.Spawn(2, 2, 6, {At(20), At(20), 0});
  circle->array_0x52_82 = {0, 512, 512, 512};
  Thing* inside = SpawnWizard(scenery.world, {.slot = 0, .at = {At(20), At(21), 320}});
  Thing* outside = SpawnWizard(scenery.world, {.slot = 1, .at = {At(30), At(20), 320}});
  for (Thing* wizard : {inside, outside}) {
    wizard->array_0x52_82 = {0, 64, 64, 64};
  }
  // Together with the 512 circle size and the 64 wizard size, only the wizard one cell away counts
  // as inside; the one ten cells away does not.
  D41A0_0.NumberOfPlayers_0xe = 12;  // read as 8
  StoneCircleState_246080(circle);
  EXPECT_TRUE(inside->struct_byte_0xc_12_15 & 0x1000);
  EXPECT_FALSE(outside->struct_byte_0xc_12_15 & 0x1000);
  EXPECT_EQ(+circle->array_0x4C_76.z, 320);
}

TEST(CaveScenery, BreaksIntoItsBrokenLookWithAPuff) {
  SceneryWorld scenery;
  Thing* thing = scenery.world.Spawn(2, 6, 18, {At(20), At(20), 0});
  SetThingAnimation(*thing, 100);
  thing->dword_0x8 = 5;
  thing->struct_byte_0xc_12_15 |= 0x8;
  scenery.Hit(thing, 6, 1);
  CaveSceneryState_2461B0(thing);
  // A hit above its life of 5 moves the scenery from state 18 to 19 and animation 104. It clears
  // flag 0x8, marks the scenery expendable and spawns exactly one puff of either model.
  EXPECT_EQ(+thing->byte_0x45_69, 19);
  EXPECT_EQ(+thing->word_0x5A_90, 104);
  EXPECT_FALSE(thing->struct_byte_0xc_12_15 & 0x8);
  EXPECT_TRUE(thing->struct_byte_0xc_12_15 & kThingExpendable);
  EXPECT_EQ(Things(10, 67).size() + Things(10, 13).size(), 1u) << "a puff";
}

// ---------------------------------------------------------------------------------------
// Barrels and vases

Thing* Barrel(SceneryWorld& /*the world it stands in*/, uint16_t z) {
  Axis3D at{At(20), At(20), z};
  return CreateBarrelOrVase(at, 7, 20, 322);
}

TEST(Barrels, WaitOneTurnThenFallFasterUpToTheLimit) {
  SceneryWorld scenery;
  Thing* barrel = Barrel(scenery, 2000);
  ASSERT_NE(barrel, nullptr);
  const int start = Signed(barrel->array_0x4C_76.z);
  BarrelState_2462A0(barrel);
  EXPECT_EQ(Signed(barrel->array_0x4C_76.z), start) << "the first turn only ends its solidity";
  int z = start;
  // The fall speeds up by 24 each turn (128, 152, 176) and is capped at 192.
  for (const int fall : {-128, -152, -176, -192, -192}) {
    BarrelState_2462A0(barrel);
    z += fall;
    EXPECT_EQ(Signed(barrel->array_0x4C_76.z), z);
  }
}

TEST(Barrels, SlideOnlyOffGroundSteeperThan20) {
  // The neighbouring cell rises 20 or 21 above the fill; only 21 moves the barrel.
  for (const int rise : {20, 21}) {
    SCOPED_TRACE(rise);
    SceneryWorld scenery;
    scenery.world.SetHeight(21, 20, static_cast<uint8_t>(10 + rise));
    Thing* barrel = Barrel(scenery, 0);
    // The flag and vertical speed are cleared here, as the first turn in the falling test clears
    // them.
    barrel->struct_byte_0xc_12_15 &= ~0x8u;
    barrel->word_0x2C_44 = 0;
    const uint16_t x = barrel->array_0x4C_76.x, y = barrel->array_0x4C_76.y;
    BarrelState_2462A0(barrel);
    EXPECT_EQ(barrel->array_0x4C_76.x != x || barrel->array_0x4C_76.y != y, rise == 21);
  }
}

TEST(Barrels, AHitOnTheGroundThrowsThemUpAndEnoughDamageSmashesThem) {
  SceneryWorld scenery;
  Thing* barrel = Barrel(scenery, 0);
  barrel->struct_byte_0xc_12_15 &= ~0x8u;
  barrel->word_0x2C_44 = 0;
  barrel->dword_0x8 = 100;
  scenery.Hit(barrel, 40, 1);
  BarrelState_2462A0(barrel);
  // A hit on the ground gives an upward speed from 10 to 19 and lifts the barrel above 320. It
  // takes the damage: 100 - 40 = 60.
  EXPECT_GE(Signed(barrel->word_0x2C_44), 10);
  EXPECT_LT(Signed(barrel->word_0x2C_44), 20);
  EXPECT_GT(Signed(barrel->array_0x4C_76.z), 320);
  EXPECT_EQ(+barrel->dword_0x8, 60);
  // 61 is more than the 60 left, so the barrel is smashed.
  scenery.Hit(barrel, 61, 1);
  BarrelState_2462A0(barrel);
  EXPECT_TRUE(Dead(barrel));
}

TEST(Vases, LandingOnWaterSplashesWithTheVasesOwner) {
  SceneryWorld scenery;
  scenery.world.SetTile(20, 20, 0);
  Axis3D at{At(20), At(20), 330};
  // Model 8 at 330 over water; the splash it leaves takes the vase's word_0x1A_26 (12).
  Thing* vase = CreateBarrelOrVase(at, 8, 21, 323);
  ASSERT_NE(vase, nullptr);
  vase->struct_byte_0xc_12_15 &= ~0x8u;
  vase->word_0x1A_26 = 12;
  VaseState_246280(vase);
  EXPECT_TRUE(Dead(vase));
  ASSERT_EQ(Things(10, 5).size(), 1u);
  EXPECT_EQ(Things(10, 5)[0]->word_0x1A_26, 12);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Steering

TEST(Steering, TurnsWithinTheKindsLimitsAndAimsAtTheBoxMiddleExceptAtCastles) {
  SceneryWorld scenery;
  Thing* missile = scenery.world.Spawn(9, 0, 0, {At(20), At(20), 320});
  missile->dword_0xA0_160x = ThingTypeRecordAt(2);                      // turn limits 113 and 113
  Thing* target = scenery.world.Spawn(5, 4, 0, {At(30), At(20), 320});  // due east
  target->array_0x52_82.yaw = 400;
  SteerTowardsThing(missile, target);
  // The target is due east, so the heading is 512 with no pitch, and one call turns by the full
  // limit of 113.
  EXPECT_EQ(+missile->word_0x20_32, 512);
  EXPECT_EQ(+missile->word_0x22_34, 0);
  EXPECT_EQ(+missile->word_0x1C_28, 113);
  missile->word_0x1E_30 = 0;
  SteerTowards(missile, target);
  EXPECT_NE(+missile->word_0x22_34, 0) << "aimed above the target's foot";
  // The turn adds up: 2 * 113 = 226.
  EXPECT_EQ(+missile->word_0x1C_28, 226);
  // Class 3, model 2 is the castle case: the aim goes back to the target's foot.
  target->subtype_0x40_64 = 2;
  target->type_0x3F_63 = 3;
  SteerTowards(missile, target);
  EXPECT_EQ(+missile->word_0x22_34, 0) << "a castle is aimed at its foot";
}

}  // namespace
