// The class-5 states of kinds 0-20 around the common substates: the kinds' phases, speeds,
// stand-ups, rests, searches and vanishing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ios>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/recording_procedures.h"
#include "tests/world/thing_rows.h"

namespace {

// Exercises the class-5 creature states of kinds 0 to 20, whose state numbers are kind times 8
// plus a substate. A sweep runs every enabled state row through CallThingProcedure for 16 turns.
// The other tests call single state functions on creatures whose speeds, phases, timers and
// targets are set by hand, then check the new state, speed, phase or target. TileOfMask picks kind
// 15's terrain from the engine's movement masks, so those tests follow whatever tile table is in
// use. Each test builds its own ThingWorld and rebuilds the lists before any state that searches
// for things.
constexpr Axis3D kAt{0x8080, 0x8080, 0};

// 168 states are 21 kinds of 8 substates; rows with no valid record, disabled rows and rows in
// StopRows are skipped, and each remaining row must leave no exit codes and a consistent world
// after 16 turns with a target 500 away along y.
TEST(CreatureStates, EveryRowOfKinds0To20RunsWithoutStopping) {
  for (unsigned state = 0; state < 168; ++state) {
    const ThingStateRecord* record = ValidUpdateRecordOf(5, state);
    if (record == nullptr || record->enabled == 0 || StopRows().count({5u, state})) {
      continue;
    }
    SCOPED_TRACE(state);
    ThingWorld world;
    ScopedThingSprites sprites;
    RecordingProcedures procedures;
    // The state splits into kind state / 8 and substate state % 8, so state 162 is kind 20,
    // substate 2.
    Thing* creature = SpawnCreature(world, uint8_t(state / 8), uint8_t(state % 8), kAt, 0);
    Thing* target = world.Spawn(3, 0, 0, {kAt.x, uint16_t(kAt.y - 500), 0});
    creature->word_0x96_150 = IndexOf(target);
    RebuildLists();
    for (int turn = 0; turn < 16; ++turn) {
      CallThingProcedure(record->id, creature);
      // The age byte is advanced by hand after each call, so branches that depend on the turn are
      // reached within the 16 turns.
      ++creature->byte_0x3E_62;
    }
    EXPECT_TRUE(world.ExitCodes().empty());
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// One kind-20 attack decision: the phase and timer at the call, the target's class, its wizard
// record's mobilize counter, its distance along y, and the expected phase and speed.
struct HeavyBolterCase {
  const char* name;
  uint8_t phase;
  uint32_t timer;
  uint8_t targetClass;  // the target: a wizard (3) or a creature (5)
  uint8_t mobilize;
  int distance;
  uint8_t phaseAfter;
  uint16_t speedAfter;
};

// Phase 0 moves to 1 against a creature or a mobilised wizard, phase 1 doubles the speed to 64 for
// the sting run, and phase 2 falls back to phase 0 at 32 within 500 or when a timer of 1 runs out;
// the state stays 162 throughout.
TEST(CreatureStates, Kind20ShootsThenClosesInToSting) {
  // Run speed 32; state 162 at a decision turn.
  const HeavyBolterCase cases[] = {
      {"phase 0, a creature shot at", 0, 0, 5, 0, 3000, 1, 32},
      {"phase 0, a wizard not mobilised", 0, 0, 3, 0, 3000, 0, 32},
      {"phase 0, a mobilised wizard", 0, 0, 3, 1, 3000, 1, 32},
      {"phase 1 starts the sting run", 1, 0, 5, 0, 3000, 2, 64},
      {"phase 2 sting hits", 2, 20, 5, 0, 500, 0, 32},
      {"phase 2 timer runs out", 2, 1, 5, 0, 3000, 0, 32},
      {"phase 2 keeps running", 2, 20, 5, 0, 3000, 2, 64},
  };
  for (const HeavyBolterCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    WizardRecord record{};
    record.mobilizeCounter_0x14E_334 = test.mobilize;
    Thing* creature = SpawnCreature(world, 20, kAttack, kAt, 0);
    creature->word_0x84_132 = 32;
    // Phase 2 starts at double speed, as phase 1 leaves it.
    creature->word_0x82_130 = test.phase == 2 ? 64 : 32;
    creature->byte_0x46_70 = test.phase;
    creature->dword_0x10_16 = test.timer;
    Thing* target =
        world.Spawn(test.targetClass, 0, 0, {kAt.x, uint16_t(kAt.y - test.distance), 0});
    // The wizard record is reached through the target's dword_0xA4_164x, even for a class-5
    // target.
    target->dword_0xA4_164x = &record;
    target->dword_0x8 = 100;
    creature->word_0x96_150 = IndexOf(target);
    Kind20AttackState_206E40(creature);
    EXPECT_EQ(+creature->byte_0x46_70, test.phaseAfter);
    EXPECT_EQ(+creature->word_0x82_130, test.speedAfter);
    EXPECT_EQ(+creature->byte_0x45_69, 162);
  }
}

// With target 0 the attack state gives way to state 161, kind 20 substate 1.
TEST(CreatureStates, Kind20WithoutTargetRoams) {
  ThingWorld world;
  Thing* creature = SpawnCreature(world, 20, kAttack, kAt, 0);
  creature->word_0x96_150 = 0;
  Kind20AttackState_206E40(creature);
  EXPECT_EQ(+creature->byte_0x45_69, 161);
}

// One bee attack call: the pause before it, the target's distance along y (0 for none), and the
// expected speed, pause and state.
struct BeeCase {
  const char* name;
  uint32_t pause;  // the sting pause at the call
  int distance;    // to the target, south of the bee; 0: no target
  uint16_t speedAfter;
  uint32_t pauseAfter;
  uint8_t stateAfter;
};

// With no target the bee takes state 17 at its run speed 64. A pause of 1 ends in a charge at 160,
// and a longer pause counts down by one and keeps the speed. A target within 100 makes it back off
// at minus the walk speed, stored as 65,506 in the unsigned word, with a pause of three think
// intervals.
TEST(CreatureStates, TheBeeStingsBacksOffAndChargesAgain) {
  // Run speed 64, walk speed 30; the bee's record thinks every 16 turns and reaches 512.
  const ThingTypeRecord& bee = *ThingTypeRecordAt(kKindRecord[2]);
  // The back-off pause is read from the bee's record rather than fixed.
  const auto backOff = static_cast<uint32_t>(3 * bee.thinkInterval);
  const BeeCase cases[] = {
      {"no target: it roams at its run speed", 0, 0, 64, 0, 17},
      {"the pause's last turn: the charge", 1, 3000, 160, 0, 18},
      {"pausing", 5, 3000, 50, 4, 18},
      {"a sting within reach: it backs off", 0, 100, static_cast<uint16_t>(-30), backOff, 18},
  };
  for (const BeeCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 2, kAttack, kAt, 0);
    creature->word_0x84_132 = 64;
    creature->word_0x86_134 = 30;
    creature->word_0x82_130 = 50;
    creature->dword_0x10_16 = test.pause;
    creature->word_0x96_150 = 0;
    if (test.distance != 0) {
      Thing* target = world.Spawn(5, 1, 8, {kAt.x, uint16_t(kAt.y + test.distance), 0});
      target->dword_0x8 = 600;
      creature->word_0x96_150 = IndexOf(target);
    }
    BeeAttack(creature);
    EXPECT_EQ(+creature->word_0x82_130, test.speedAfter);
    EXPECT_EQ(+creature->dword_0x10_16, test.pauseAfter);
    EXPECT_EQ(+creature->byte_0x45_69, test.stateAfter);
  }
}

TEST(CreatureStates, TheBeeClimbsOrDropsTowardItsTargetsMiddle) {
  // Within the bee's height band over the flat ground (51 to 1,792), where its move step
  // sinks it as much as a climb lifts it.
  constexpr uint16_t kHeight = 1000;
  std::vector<int> heights;
  for (const int rise : {-300, 0, 300}) {
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 2, kAttack, {kAt.x, kAt.y, kHeight}, 1);
    Thing* target = world.Spawn(5, 1, 8, {kAt.x, uint16_t(kAt.y + 3000), uint16_t(kHeight + rise)});
    target->dword_0x8 = 600;
    creature->word_0x96_150 = IndexOf(target);
    BeeAttack(creature);
    heights.push_back(creature->array_0x4C_76.z);
  }
  // At height 1,000 the move step sinks 32 and a climb lifts 32: a target 300 lower drops the bee
  // by 64 to 936, a level target leaves the sink alone at 968, and a higher target cancels it at
  // 1,000.
  EXPECT_EQ(heights, (std::vector<int>{kHeight - 64, kHeight - 32, kHeight}));
}

TEST(CreatureStates, TheTimidCreaturesAttackIsItsFlight) {
  // Attacked, it flees as in its flight state, at its run speed.
  ThingWorld world;
  Thing* attacked = SpawnCreature(world, 1, kAttack, kAt, 0);
  // Each creature gets its own threat 300 below it along y, so both are fleeing the same threat
  // from the same side.
  Thing* fleeing = SpawnCreature(world, 1, kFlee, {kAt.x, uint16_t(kAt.y + 0x4000), 0}, 0);
  for (Thing* creature : {attacked, fleeing}) {
    creature->word_0x84_132 = 54;
    creature->word_0x86_134 = 18;
    Thing* threat = world.Spawn(
        3, 0, 0, {creature->array_0x4C_76.x, uint16_t(creature->array_0x4C_76.y - 300), 0});
    creature->word_0x96_150 = IndexOf(threat);
  }
  // Only the fleeing creature starts at the run speed; the attacked one must reach it through its
  // attack state.
  fleeing->word_0x82_130 = 54;
  Kind1AttackState_200440(attacked);
  Kind1FleeState_200530(fleeing);
  EXPECT_EQ(+attacked->byte_0x45_69, +fleeing->byte_0x45_69);
  EXPECT_EQ(+attacked->word_0x82_130, +fleeing->word_0x82_130);
  EXPECT_EQ(attacked->word_0x20_32, fleeing->word_0x20_32) << "the same way from the threat";
  EXPECT_NE(attacked->array_0x4C_76.y, kAt.y) << "it ran";
}

// With no target the archer leaves its attack state for 33, kind 4 substate 1, at its run speed
// 30, and array_0x52_82 and the bytes at 0x41 and 0x42 are set to the fixed values below.
TEST(CreatureStates, TheArcherStandsUpWhenItStopsShooting) {
  ThingWorld world;
  ScopedThingSprites sprites;
  sprites.Set(0, {40, 100, 3});
  Thing* archer = SpawnCreature(world, 4, kAttack, kAt, 0);
  archer->word_0x84_132 = 30;
  archer->byte_0x41_65 = 9;
  archer->byte_0x42_66 = 9;
  archer->word_0x96_150 = 0;  // no target: back to roam
  Kind4AttackState_200F40(archer);
  EXPECT_EQ(+archer->byte_0x45_69, 33);
  EXPECT_EQ(+archer->word_0x82_130, 30);
  EXPECT_EQ(+archer->word_0x5A_90, 0);
  EXPECT_EQ(+archer->array_0x52_82.yaw, 50);
  EXPECT_EQ(+archer->array_0x52_82.pitch, 128);
  EXPECT_EQ(+archer->array_0x52_82.roll, 128);
  EXPECT_EQ(+archer->array_0x52_82.fov, 256);
  EXPECT_EQ(+archer->byte_0x41_65, 3);
  EXPECT_EQ(+archer->byte_0x42_66, 255);
}

// For kinds 4, 13 and 14, a die state with a nonzero timer marks the creature dead and keeps the
// die state, while a timer of 0 leaves it alive and moves it to kind * 8 + kRelease.
TEST(CreatureStates, DieStatesWithATimerVanishWithoutMana) {
  struct Case {
    uint8_t kind;
    void (*state)(Thing*);
  };
  for (const Case test : {Case{4, Kind4DieState_201010}, Case{13, Kind13DieState_204680},
                          Case{14, Kind14DieState_204B00}}) {
    for (const uint32_t timer : {0u, 3u}) {
      SCOPED_TRACE(std::to_string(test.kind) + " timer " + std::to_string(timer));
      ThingWorld world;
      Thing* creature = SpawnCreature(world, test.kind, kDie, kAt);
      creature->dword_0x10_16 = timer;
      creature->dword_0x90_144 = 500;
      test.state(creature);
      EXPECT_EQ((creature->struct_byte_0xc_12_15 & kThingDead) != 0, timer != 0);
      EXPECT_EQ(+creature->byte_0x45_69, test.kind * 8 + (timer != 0 ? kDie : kRelease));
    }
  }
}

// A roaming kind-16 creature targets the nearest class-10 model-45 thing within 5,120 and takes
// state 130, kind 16 substate 2: the thing at 5,121 is out of range, the model-44 thing at 100 is
// passed over, and of the two at 3,000 the one spawned first wins.
TEST(CreatureStates, TheBuildingRaiderPicksTheNearestBuildingInRange) {
  ThingWorld world;
  Thing* raider = SpawnCreature(world, 16, kRoam, kAt, 0);  // record 25: range 5,120
  raider->byte_0x39_57 = 0;
  world.Spawn(10, 45, 52, {kAt.x, uint16_t(kAt.y + 5121), 0});  // out of range
  Thing* near = world.Spawn(10, 45, 52, {kAt.x, uint16_t(kAt.y + 3000), 0});
  world.Spawn(10, 44, 52, {kAt.x, uint16_t(kAt.y + 100), 0});   // not a building
  world.Spawn(10, 45, 52, {uint16_t(kAt.x + 3000), kAt.y, 0});  // as near: later
  RebuildLists();
  Kind16RoamState_205440(raider);
  EXPECT_EQ(+raider->byte_0x45_69, 130);
  EXPECT_EQ(+raider->word_0x96_150, IndexOf(near));
}

// A roaming kind-18 creature with phase 7 and target 3 is checked with and without pending damage
// from a class-5 attacker 900 away. Small damage targets the attacker with a short rest in phase
// 1, and a killing blow gives state 148 and keeps target 3. No damage with time left walks on as
// 145, and no damage with a timer of 1 takes a long rest in phase 0.
TEST(CreatureStates, TheSleeperRestsAfterItsBouts) {
  struct Case {
    const char* name;
    uint32_t damage;  // pending at the call, from a creature south of it
    uint32_t timer;
    uint8_t state, phase;
    bool restTimer;
  };
  const Case cases[] = {
      {"hurt: a short rest awake", 10, 9, 144, 1, true},
      {"nothing: walks on", 0, 9, 145, 7, false},
      {"nothing and tired: a long rest", 0, 1, 144, 0, true},
      {"killed: nothing more", 5000, 9, 148, 7, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* sleeper = SpawnCreature(world, 18, kRoam, kAt);
    Thing* attacker = world.Spawn(5, 1, 9, {kAt.x, uint16_t(kAt.y + 900), 0});
    if (test.damage != 0) {
      sleeper->str_0x5E_94.dword_0x5E_94 = test.damage;
      sleeper->str_0x5E_94.word_0x62_98 = IndexOf(attacker);
    }
    sleeper->dword_0x10_16 = test.timer;
    sleeper->byte_0x46_70 = 7;
    sleeper->word_0x96_150 = 3;
    // The seed is read before the call, since the expected rest timers repeat the creature's
    // random step on it.
    const uint16_t seed = sleeper->word_0x14_20;
    Kind18RoamState_206050(sleeper);
    EXPECT_EQ(+sleeper->byte_0x45_69, test.state);
    EXPECT_EQ(+sleeper->byte_0x46_70, test.phase);
    // The step is seed * 9,377 + 9,439 in 16 bits: for seed 0, r is 9,439, giving a short rest of
    // 60 + 19 = 79 or a long rest of 400 + 239 = 639.
    const uint16_t r = uint16_t(seed * 9377 + 9439);
    if (test.restTimer) {
      EXPECT_EQ(+sleeper->dword_0x10_16, test.damage != 0 ? 60u + r % 60 : 400u + r % 400);
    }
    // Damage of 1,000 or more is the killing case and keeps target 3; no damage clears the target
    // to 0.
    const int target = test.damage == 0 ? 0 : test.damage < 1000 ? IndexOf(attacker) : 3;
    EXPECT_EQ(+sleeper->word_0x96_150, target);
  }
}

// A fleeing kind-13 creature with no target goes to 105, kind 13 substate 1, at its walk speed 18;
// a fleeing kind-12 builder goes to 97 with timer 5 at its walk speed 24.
TEST(CreatureStates, VillageCreaturesLeaveTheirFleeWalkingWithoutTarget) {
  ThingWorld world;
  Thing* townie = SpawnCreature(world, 13, kFlee, kAt, 0);
  townie->word_0x86_134 = 18;
  townie->word_0x82_130 = 54;
  townie->word_0x96_150 = 0;  // nothing to flee from: roam
  Kind13FleeState_204710(townie);
  EXPECT_EQ(+townie->byte_0x45_69, 105);
  EXPECT_EQ(+townie->word_0x82_130, 18);
  EXPECT_EQ(+townie->word_0x96_150, 0);

  Thing* builder = SpawnCreature(world, 12, kFlee, kAt, 0);
  builder->word_0x86_134 = 24;
  Kind12FleeState_204260(builder);
  EXPECT_EQ(+builder->byte_0x45_69, 97);
  EXPECT_EQ(+builder->dword_0x10_16, 5u);
  EXPECT_EQ(+builder->word_0x82_130, 24);
}

// A hurt creature turns to attack and resets its phase to 0, but keeps the attacker as target only
// when it qualifies: idle kind 17 keeps a class-3 model-1 attacker and drops model 2, idle kind 20
// drops a creature, and following kind 17 keeps any class 3 and a class-5 model-1 attacker.
TEST(CreatureStates, KindsThatTurnToAttackKeepOnlyAWizardTarget) {
  struct Case {
    const char* name;
    void (*state)(Thing*);
    uint8_t kind;
    uint8_t targetClass, targetModel;
    bool keeps;
  };
  const Case cases[] = {
      {"kind 17 idle, wizard", Kind17IdleState_205860, 17, 3, 1, true},
      {"kind 17 idle, castle", Kind17IdleState_205860, 17, 3, 2, false},
      {"kind 20 idle, creature", Kind20IdleState_206D80, 20, 5, 0, false},
      {"kind 17 follow, any class 3", Kind17FollowState_205D40, 17, 3, 2, true},
      {"kind 17 follow, a model-1 creature", Kind17FollowState_205D40, 17, 5, 1, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    const uint8_t substate = test.state == Kind17FollowState_205D40 ? kFollow : kIdle;
    Thing* creature = SpawnCreature(world, test.kind, substate, kAt, 5);
    creature->byte_0x46_70 = 4;
    Thing* attacker = world.Spawn(test.targetClass, test.targetModel, 0, kAt);
    // Only the follow case needs a leader, spawned 900 away in its attack substate and stored in
    // word_0x32_50.
    if (substate == kFollow) {
      Thing* leader = SpawnCreature(world, test.kind, kAttack, {kAt.x, uint16_t(kAt.y - 900), 0});
      creature->word_0x32_50 = IndexOf(leader);
    }
    creature->str_0x5E_94.dword_0x5E_94 = 1;
    creature->str_0x5E_94.word_0x62_98 = IndexOf(attacker);  // hurt: attack the attacker
    test.state(creature);
    EXPECT_EQ(+creature->byte_0x45_69, test.kind * 8 + kAttack);
    EXPECT_EQ(+creature->word_0x96_150, test.keeps ? IndexOf(attacker) : 0);
    EXPECT_EQ(+creature->byte_0x46_70, 0);
  }
}

// Kind 15 walks only on tiles of its type's classes: the first tile type whose movement
// mask lies inside them, and one whose mask does not.
uint8_t TileOfMask(bool inside) {
  // A tile fits kind 15 when its movement mask has no bit outside allowedTiles.
  const uint32_t allowed = ThingTypeRecordAt(kKindRecord[15])->allowedTiles;
  for (int tile = 0; tile < 256; ++tile) {
    const uint32_t mask = CellTileMoveMask(static_cast<uint8_t>(tile));
    // Masks of 0 are skipped, since an empty mask would count as inside any allowed set.
    if (mask != 0 && ((mask & ~allowed) == 0) == inside) {
      return static_cast<uint8_t>(tile);
    }
  }
  // Returning tile 0 after the failure lets the calling test run on and report its own checks.
  ADD_FAILURE() << "no such tile type";
  return 0;
}

// One sight check: the wizard's owner index, whether the shooter is awake, and the expected state.
struct ShooterSightCase {
  const char* name;
  uint16_t wizardOwner;  // the shooter's owner index is 4
  uint8_t awake;
  uint8_t stateAfter;
};

TEST(TerrainBoundShooter, RoamingItTurnsOnlyOnAnotherOwnersWizardInSight) {
  // Age 15: a think turn that is not a probing turn, so the heading stays on the wizard.
  const ShooterSightCase cases[] = {
      {"another owner's wizard", 9, 1, 122},
      {"its own owner's wizard", 4, 1, 121},
      {"asleep", 9, 0, 121},
  };
  for (const ShooterSightCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    // Every cell gets a tile kind 15 may walk on, so the roam does not end in the forbidden-tile
    // state 124.
    world.FillTerrain(6, 1, TileOfMask(true));
    Thing* shooter = SpawnCreature(world, 15, kRoam, kAt, 15);
    shooter->word_0x1A_26 = 4;
    shooter->byte_0x39_57 = test.awake;
    shooter->word_0x82_130 = 20;
    Thing* wizard = world.Spawn(3, 0, 0, {kAt.x, uint16_t(kAt.y - 1000), 0});
    wizard->word_0x1A_26 = test.wizardOwner;
    RebuildLists();
    Kind15Roam(shooter);
    EXPECT_EQ(+shooter->byte_0x45_69, test.stateAfter);
    // Turning to attack, 122, makes the wizard the target and stops the shooter; word_0x5A_90 may
    // take either of the two values checked.
    if (test.stateAfter == 122) {
      EXPECT_EQ(+shooter->word_0x96_150, IndexOf(wizard));
      EXPECT_EQ(+shooter->word_0x82_130, 0) << "it stands to shoot";
      EXPECT_TRUE(shooter->word_0x5A_90 == 206 || shooter->word_0x5A_90 == 1);
    } else {
      EXPECT_EQ(+shooter->word_0x82_130, 20);
    }
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// On a forbidden tile the roam turns to state 124 and does nothing else that turn. On allowed
// tiles the shooter starts off-middle at (0x8040, 0x8031) and runs for 200 turns, and each
// position stored on a turn whose age is a multiple of 16 must have x or y at a cell middle, low
// byte 128.
TEST(TerrainBoundShooter, ItDiesOnAForbiddenTileAndWalksCellMiddlesOnItsOwn) {
  {
    ThingWorld world;
    world.FillTerrain(6, 1, TileOfMask(false));
    Thing* shooter = SpawnCreature(world, 15, kRoam, kAt, 8);
    shooter->word_0x82_130 = 20;
    RebuildLists();
    Kind15Roam(shooter);
    EXPECT_EQ(+shooter->byte_0x45_69, 124);
    EXPECT_EQ(shooter->array_0x4C_76.x, kAt.x) << "nothing else that turn";
    EXPECT_EQ(shooter->array_0x4C_76.y, kAt.y);
  }
  ThingWorld world;
  world.FillTerrain(6, 1, TileOfMask(true));
  Thing* shooter = SpawnCreature(world, 15, kRoam, {0x8040, 0x8031, 0}, 1);
  shooter->word_0x82_130 = 20;
  // Where it stands after each turn that keeps to a middle and moves (a hesitating turn
  // stores nothing).
  std::vector<Axis3D> path;
  for (int turn = 0; turn < 200; ++turn) {
    RebuildLists();
    // The age is read before the call, since the loop advances it only afterwards.
    const bool keepsToMiddle = (shooter->byte_0x3E_62 & 15) == 0;
    const Axis3D before = shooter->array_0x4C_76;
    Kind15Roam(shooter);
    ++shooter->byte_0x3E_62;
    const bool moved = before.x != shooter->array_0x4C_76.x || before.y != shooter->array_0x4C_76.y;
    if (keepsToMiddle && moved) {
      path.push_back(shooter->array_0x4C_76);
    }
  }
  EXPECT_EQ(+shooter->byte_0x45_69, 121);
  EXPECT_GE(path.size(), 3u) << "it walked";
  for (const Axis3D& at : path) {
    const bool onMiddleLine = (at.x & 0xFF) == 128 || (at.y & 0xFF) == 128;
    EXPECT_TRUE(onMiddleLine) << std::hex << at.x << "," << at.y;
    // Stopping at the first miss keeps one fault from repeating over the rest of the path.
    if (!onMiddleLine) {
      break;
    }
  }
  EXPECT_EQ(world.CheckInvariants(), "");
}

// An attacking shooter fires one type-9 thing at a live wizard 1,000 away; the thing carries the
// shooter's owner 4 and marks 7 and 8, and the wizard record's word_0x36_54 is set to 100. At
// 4,000, or with a dead wizard, the shooter returns to roam, 121, at its run speed 33 and fires
// nothing.
TEST(TerrainBoundShooter, AttackingItShootsArrowsWithItsOwnMarksUntilOutOfRange) {
  struct Case {
    const char* name;
    int distance;
    bool living;
    uint8_t stateAfter;
    size_t arrows;
  };
  const Case cases[] = {
      {"in range", 1000, true, 122, 1},
      {"out of range", 4000, true, 121, 0},
      {"the target is dead", 1000, false, 121, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(6, 1, TileOfMask(true));
    WizardRecord record{};
    Thing* shooter = SpawnCreature(world, 15, kAttack, kAt, 15);
    shooter->word_0x1A_26 = 4;
    shooter->byte_0x41_65 = 7;
    shooter->byte_0x42_66 = 8;
    shooter->word_0x84_132 = 33;
    Thing* wizard = world.Spawn(3, 0, 0, {kAt.x, uint16_t(kAt.y - test.distance), 0});
    wizard->dword_0xA4_164x = &record;
    wizard->dword_0x8 = test.living ? 500 : -1;
    shooter->word_0x96_150 = IndexOf(wizard);
    Kind15Attack(shooter);
    EXPECT_EQ(+shooter->byte_0x45_69, test.stateAfter);
    std::vector<Thing*> arrows;
    // Every thing index is scanned for type 9, so a count of 0 also shows no arrow was fired out
    // of range.
    for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
      if (ThingAt(i).type_0x3F_63 == 9) {
        arrows.push_back(&ThingAt(i));
      }
    }
    ASSERT_EQ(arrows.size(), test.arrows);
    if (test.arrows != 0) {
      EXPECT_EQ(+arrows[0]->word_0x1A_26, 4);
      EXPECT_EQ(+arrows[0]->byte_0x41_65, 7) << "the shooter's own marks";
      EXPECT_EQ(+arrows[0]->byte_0x42_66, 8);
      EXPECT_EQ(+record.word_0x36_54, 100) << "the wizard is marked";
    } else {
      EXPECT_EQ(+shooter->word_0x82_130, 33) << "back to its run speed";
      EXPECT_EQ(+shooter->word_0x5A_90, 0);
    }
  }
}

// Pending damage from a kind-4 creature 300 away does not replace the wizard as target, and the
// shooter stays attacking in 122.
TEST(TerrainBoundShooter, ABlowDoesNotTurnItFromItsTarget) {
  ThingWorld world;
  world.FillTerrain(6, 1, TileOfMask(true));
  Thing* shooter = SpawnCreature(world, 15, kAttack, kAt, 1);
  Thing* wizard = world.Spawn(3, 0, 0, {kAt.x, uint16_t(kAt.y - 1000), 0});
  wizard->dword_0x8 = 500;
  Thing* attacker = SpawnCreature(world, 4, kAttack, {kAt.x, uint16_t(kAt.y + 300), 0});
  shooter->word_0x96_150 = IndexOf(wizard);
  shooter->str_0x5E_94.dword_0x5E_94 = 1;
  shooter->str_0x5E_94.word_0x62_98 = IndexOf(attacker);
  Kind15Attack(shooter);
  EXPECT_EQ(+shooter->word_0x96_150, IndexOf(wizard));
  EXPECT_EQ(+shooter->byte_0x45_69, 122);
}

}  // namespace
