// The body segments that follow their head, the bee's sting pause, the village archer's
// roaming, searches and way home, and the skeleton's rising, walking, collapsing, attacks and
// the victims it turns into skeletons.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"

namespace {

// The centre of every case: the North, South and East helpers and the expected points are all
// measured from here, so each distance in a case table is the exact gap to the thing under test.
constexpr Axis3D kAt{0x8080, 0x8080, 0};
// Flat ground at height 0 of a tile every walking kind may enter.
constexpr uint8_t kLandTile = 2;

// Returns kAt moved the given distance along one map direction at height z; every case places its
// things with these so a threshold such as 4,096 against 4,097 is hit exactly.
Axis3D North(int distance, uint16_t z = 0) { return NorthOf(kAt, distance, z); }
Axis3D South(int distance, uint16_t z = 0) { return SouthOf(kAt, distance, z); }
Axis3D East(int distance, uint16_t z = 0) { return EastOf(kAt, distance, z); }

// --- Body segments

struct SegmentCase {
  const char* name;
  uint16_t spacing;
  uint8_t awake;
  uint8_t age;
  uint8_t frontClass;
  Axis3D front;
  Axis3D segment;
  Axis3D after;  // {} for a front raised above the segment: checked in three dimensions
  bool removed;
};

TEST(BodySegments, ASegmentKeepsItsSpacingBehindTheThingInFront) {
  // Worked example: with spacing 96 and the front at North(500), the segment lands at North(404),
  // since 500 - 96 = 404. Asleep, age 8 is a fourth turn (8 % 4 == 0) and jumps onto the front,
  // while age 9 leaves it where it was.
  const SegmentCase cases[] = {
      {"spacing 0 sits on the thing in front", 0, 9, 1, 5, North(500), kAt, North(500), false},
      {"the spacing behind, on the line through both", 96, 9, 1, 5, North(500), kAt, North(404),
       false},
      {"from the side", 96, 9, 1, 5, East(500), kAt, East(404), false},
      {"pitch 0: the front's height",
       96,
       9,
       1,
       5,
       North(500, 300),
       {kAt.x, kAt.y, 300},
       North(404, 300),
       false},
      {"raised ahead: the spacing in three dimensions",
       96,
       9,
       1,
       5,
       North(500, 300),
       kAt,
       {},
       false},
      {"a front that is no creature: removed, still follows", 96, 9, 1, 2, North(500), kAt,
       North(404), true},
      {"asleep on a fourth turn: onto the front", 96, 0, 8, 5, North(500), kAt, North(500), false},
      {"asleep between: stays", 96, 0, 9, 5, North(500), kAt, kAt, false},
  };
  for (const SegmentCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* front = world.Spawn(test.frontClass, 3, 25, test.front);
    // A distinct heading on the front, so the asleep fourth-turn case can show the segment copied
    // it.
    front->word_0x1C_28 = 700;
    Thing* segment = world.Spawn(5, 3, 232, test.segment);
    // The segment finds what it follows only through this index, so it must be set before
    // CreatureSegmentFollow runs.
    segment->word_0x32_50 = IndexOf(front);
    segment->word_0x36_54 = test.spacing;
    segment->byte_0x39_57 = test.awake;
    segment->byte_0x3E_62 = test.age;
    CreatureSegmentFollow(segment);
    const Axis3D& at = segment->array_0x4C_76;
    // The {} entry is recognised by its zero x. The other expected points are all built from kAt
    // and are compared exactly instead.
    if (test.after.x == 0) {
      // Raised ahead: the spacing is kept in three dimensions, the segment lower.
      const uint32_t apart = Distance3D(at, front->array_0x4C_76);
      // A tolerance of 2 absorbs rounding in the three-dimensional distance. The segment must also
      // end below the raised front.
      EXPECT_LE(std::abs(static_cast<int>(apart) - test.spacing), 2) << apart;
      EXPECT_LT(+at.z, +test.front.z);
    } else {
      EXPECT_EQ(+at.x, +test.after.x);
      EXPECT_EQ(+at.y, +test.after.y);
      EXPECT_EQ(+at.z, +test.after.z);
    }
    // Only the case whose front is spawned with class 2, no creature, expects the segment to be
    // marked dead, and it still moves to North(404).
    EXPECT_EQ((segment->struct_byte_0xc_12_15 & kThingDead) != 0, test.removed);
    // The heading is only checked where the segment snapped onto its front: asleep (awake == 0) on
    // an age divisible by 4.
    if (test.awake == 0 && test.age % 4 == 0) {
      EXPECT_EQ(+segment->word_0x1C_28, 700) << "the front's heading";
    }
    // CheckInvariants returns an empty string when the world is consistent, and a description
    // otherwise.
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

TEST(BodySegments, AwakeASegmentTakesItsHitsAsleepTheyWait) {
  // Two rounds: awake 9 takes the pending hit at once; awake 0 keeps it waiting.
  for (const uint8_t awake : {9, 0}) {
    SCOPED_TRACE(awake);
    ThingWorld world;
    Thing* head = world.Spawn(5, 3, 25, North(100));
    Thing* attacker = world.Spawn(5, 9, 74, South(100));
    Thing* segment = world.Spawn(5, 3, 232, kAt);
    segment->word_0x32_50 = IndexOf(head);
    segment->byte_0x39_57 = awake;
    segment->byte_0x3E_62 = 1;
    // Worked numbers: a pending 30 on 1000 gives 970 when awake. The 77 in word_0x26_38 must be
    // replaced by the attacker's index when awake, and survive untouched when asleep.
    segment->dword_0x8 = 1000;
    segment->word_0x26_38 = 77;
    PendDamage(*segment, *attacker, 30);
    CreatureSegmentFollow(segment);
    EXPECT_EQ(+segment->dword_0x8, awake ? 970 : 1000);
    // Asleep, the attacker's index stays parked in str_0x5E_94.word_0x62_98. Awake, that slot is
    // emptied to 0 once the damage is applied.
    EXPECT_EQ(+segment->str_0x5E_94.word_0x62_98, awake ? 0 : IndexOf(attacker));
    EXPECT_EQ(+segment->word_0x26_38, awake ? IndexOf(attacker) : 77);
    // 232 is the state value the segment was spawned with in Spawn's third argument.
    EXPECT_EQ(+segment->byte_0x45_69, 232) << "a segment never changes its own state";
  }
  // Awake with nothing pending: no attacker this turn.
  ThingWorld world;
  Thing* head = world.Spawn(5, 3, 25, North(100));
  Thing* segment = world.Spawn(5, 3, 232, kAt);
  segment->word_0x32_50 = IndexOf(head);
  segment->byte_0x39_57 = 9;
  segment->word_0x26_38 = 77;
  // With no PendDamage, an awake segment clears word_0x26_38 from 77 to 0 rather than keeping the
  // last attacker.
  CreatureSegmentFollow(segment);
  EXPECT_EQ(+segment->word_0x26_38, 0);
}

TEST(BodySegments, AWalkingWormKeepsEverySegmentItsSpacingBehind) {
  ThingWorld world;
  ScopedThingSprites sprites;
  world.FillTerrain(0, 1, kLandTile);
  Axis3D at = kAt;
  // Builds the head from class 5, kind 3 of the creation rows, which also creates the chain of
  // segments that ForEachChainMember walks below.
  Thing* head = CreateFromCreationRow(5, 3, at);
  ASSERT_NE(head, nullptr);
  head->word_0x82_130 = 40;
  int links = 0;
  for (int turn = 0; turn < 300; ++turn) {
    head->byte_0x39_57 = 200;  // its group stays awake
    UpdateAllThings();
    // Every chain member is checked against the thing it follows on every turn, within the same
    // 2-unit tolerance as the single-segment cases.
    ForEachChainMember(head, [&](const Thing* segment) {
      const Thing& front = ThingAt(segment->word_0x32_50);
      const auto apart = static_cast<int>(Distance3D(segment->array_0x4C_76, front.array_0x4C_76));
      EXPECT_LE(std::abs(apart - segment->word_0x36_54), 2) << "turn " << turn;
      ++links;
    });
    ASSERT_EQ(world.CheckInvariants(), "");
  }
  // 300 turns times 16 members: the chain must neither lose nor gain a segment while walking.
  EXPECT_EQ(links, 300 * 16);
  EXPECT_NE(+head->array_0x4C_76.y, +kAt.y) << "the worm walked";
}

// --- The bee's sting pause

TEST(Bee, TheStingPauseCountsDownOnlyInTheAttackState) {
  struct Case {
    const char* name;
    uint8_t substate;
    void (*state)(Thing*);
    bool wizardAhead;
    uint8_t stateAfter;
    uint32_t pauseAfter;
  };
  // The expected states 16 to 18 lie in kind 2's block of eight (2 * 8 = 16), the same kind * 8 +
  // substate rule the skeleton victim check relies on. The pause starts at 5: only the attack
  // state takes it to 4, and roaming into an attack resets it to 1.
  const Case cases[] = {
      {"idle", kIdle, Kind2IdleState_200630, false, 16, 5},
      {"roaming", kRoam, Kind2RoamState_200660, false, 17, 5},
      {"following nobody: roams", kFollow, Kind2FollowState_200800, false, 17, 5},
      {"roaming into an attack: ready to sting", kRoam, Kind2RoamState_200660, true, 18, 1},
      {"attacking", kAttack, BeeAttack, true, 18, 4},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* bee = SpawnCreature(world, 2, test.substate, kAt, 30);
    bee->dword_0x10_16 = 5;
    if (test.wizardAhead) {
      // The wizard, with 100 in dword_0x8, is set as the bee's target through word_0x96_150. That
      // target is what lets the roam state switch to attacking.
      Thing* wizard = world.Spawn(3, 0, 7, North(3000));
      wizard->dword_0x8 = 100;
      bee->word_0x96_150 = IndexOf(wizard);
    }
    // Refreshes the lists from the things spawned above, so the state procedure sees them when it
    // runs.
    RebuildLists();
    test.state(bee);
    EXPECT_EQ(+bee->byte_0x45_69, test.stateAfter);
    EXPECT_EQ(+bee->dword_0x10_16, test.pauseAfter);
  }
}

// --- The archer (record 16: thinks every 30 turns, searches every 120, range 5,120)

struct ArcherCase {
  // Age picks the turn kind: 0 is both a think turn and a search turn, 30 is only a think turn,
  // and 7 is neither.
  const char* name;
  uint8_t age;
  // Places what the case needs around the archer at kAt; gives the target it should have
  // afterwards (null: none).
  std::function<Thing*(ThingWorld& world, Thing& archer, WizardRecord* records)> setUp;
  uint8_t stateAfter;
  // Compared against word_0x20_32, which each case starts at 300 so any change shows.
  int wantedAfter = -1;  // -1: not checked
};

// Spawns a class 3, kind 0 thing with 1000 in dword_0x8, links it to a record, and writes mark
// into word_0x248_584. The cases treat a non-zero mark as marked and 0 as unmarked.
Thing* WizardAt(ThingWorld& world, Axis3D at, WizardRecord& record, uint16_t mark) {
  Thing* wizard = world.Spawn(3, 0, 7, at);
  wizard->dword_0x8 = 1000;
  wizard->dword_0xA4_164x = &record;
  record.word_0x248_584 = mark;
  return wizard;
}

TEST(Archer, RoamingItShootsAtMarkedWizardsAndSkeletonsFollowsArchersAndGoesHome) {
  // Expected states follow kind 4's block: 33 roams on, 34 aims and shoots, 35 follows another
  // archer, 36 goes into a building. Range examples: a skeleton at South(5121) is one past the
  // 5,120 range; a building at 4,096 is entered, while one at 4,097 is walked toward with
  // word_0x20_32 set to 0.
  const std::vector<ArcherCase> cases = {
      {"a marked wizard ahead", 0,
       [](ThingWorld& w, Thing&, WizardRecord* r) { return WizardAt(w, North(2000), r[0], 5); },
       34},
      {"an unmarked wizard nearer hides the marked one: the skeleton behind", 0,
       [](ThingWorld& w, Thing&, WizardRecord* r) {
         WizardAt(w, North(1000), r[0], 0);
         WizardAt(w, North(2000), r[1], 5);
         return SpawnCreature(w, 9, kRoam, South(3000));
       },
       34},
      {"an unmarked wizard nearer, nothing else: it roams on", 0,
       [](ThingWorld& w, Thing&, WizardRecord* r) -> Thing* {
         WizardAt(w, North(1000), r[0], 0);
         WizardAt(w, North(2000), r[1], 5);
         return nullptr;
       },
       33},
      {"a marked wizard behind it is not seen", 0,
       [](ThingWorld& w, Thing&, WizardRecord* r) -> Thing* {
         WizardAt(w, South(2000), r[0], 5);
         return nullptr;
       },
       33},
      {"a skeleton out of range", 0,
       [](ThingWorld& w, Thing&, WizardRecord*) -> Thing* {
         SpawnCreature(w, 9, kRoam, South(5121));
         return nullptr;
       },
       33},
      {"a think turn that is no search turn", 30,
       [](ThingWorld& w, Thing&, WizardRecord* r) -> Thing* {
         WizardAt(w, North(2000), r[0], 5);
         return nullptr;
       },
       33},
      {"another archer ahead leads", 0,
       [](ThingWorld& w, Thing& archer, WizardRecord*) -> Thing* {
         SpawnCreature(w, 4, kRoam, North(1000));
         // Cleared so the follow case can prove the archer took a leader into word_0x32_50.
         archer.word_0x32_50 = 0;
         return nullptr;
       },
       35},
      {"a building 4,096 away: it goes in", 30,
       [](ThingWorld& w, Thing& archer, WizardRecord*) {
         Thing* building = w.Spawn(10, 45, 4, North(4096));
         archer.word_0x96_150 = IndexOf(building);
         // word_0x82_130 is the speed: with it at 0 the archer does not close the gap before the
         // distance is measured.
         archer.word_0x82_130 = 0;  // it stands this turn: the distance stays
         return building;
       },
       36},
      {"a building 4,097 away: it walks on toward it", 30,
       [](ThingWorld& w, Thing& archer, WizardRecord*) {
         Thing* building = w.Spawn(10, 45, 4, North(4097));
         archer.word_0x96_150 = IndexOf(building);
         archer.word_0x82_130 = 0;  // it stands this turn: the distance stays
         return building;
       },
       33, 0},
      {"any other target is dropped", 0,
       [](ThingWorld& w, Thing& archer, WizardRecord* r) -> Thing* {
         // A marked wizard set as target beforehand is still dropped to 0, because only a building
         // target is kept across a roam turn.
         archer.word_0x96_150 = IndexOf(WizardAt(w, North(2000), r[0], 5));
         return nullptr;
       },
       33},
      {"hurt: it aims at its attacker", 7,
       [](ThingWorld& w, Thing& archer, WizardRecord*) {
         Thing* attacker = SpawnCreature(w, 9, kAttack, South(900));
         // At age 7 there is no think or search turn, yet the pending hit alone makes the archer
         // aim at its attacker.
         PendDamage(archer, *attacker, 10);
         return attacker;
       },
       34},
  };
  for (const ArcherCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(0, 1, kLandTile);
    // Two zeroed records, so a wizard is unmarked unless WizardAt writes a mark.
    WizardRecord records[2]{};
    Thing* archer = SpawnCreature(world, 4, kRoam, kAt, test.age);
    archer->word_0x84_132 = 30;
    archer->word_0x82_130 = 30;
    archer->word_0x20_32 = 300;
    // setUp may set the archer's fields directly, so it runs after the archer is spawned and
    // before RebuildLists.
    Thing* expected = test.setUp(world, *archer, records);
    RebuildLists();
    ArcherRoam(archer);
    EXPECT_EQ(+archer->byte_0x45_69, test.stateAfter);
    // A case returning null expects the target slot to end at 0, whatever it held before.
    EXPECT_EQ(+archer->word_0x96_150, expected != nullptr ? IndexOf(expected) : 0);
    if (test.stateAfter == 34) {
      EXPECT_EQ(+archer->word_0x82_130, 0) << "it stops to aim";
      // Either 206 or 1 is accepted in word_0x5A_90 for an aiming archer.
      EXPECT_TRUE(archer->word_0x5A_90 == 206 || archer->word_0x5A_90 == 1);
      EXPECT_EQ(+archer->array_0x52_82.pitch, 128);
      EXPECT_EQ(+archer->array_0x52_82.fov, 256);
      // The archer records the type and subtype of what it aims at in byte_0x41_65 and
      // byte_0x42_66.
      EXPECT_EQ(+archer->byte_0x41_65, +expected->type_0x3F_63);
      EXPECT_EQ(+archer->byte_0x42_66, +expected->subtype_0x40_64);
    }
    if (test.stateAfter == 35) {
      EXPECT_NE(+archer->word_0x32_50, 0);
    }
    if (test.wantedAfter >= 0) {
      EXPECT_EQ(+archer->word_0x20_32, test.wantedAfter);
    }
  }
}

TEST(Archer, GoneIntoABuildingItIsCountedAndVanishesWithoutMana) {
  ThingWorld world;
  world.FillTerrain(0, 1, kLandTile);
  Thing* archer = SpawnCreature(world, 4, kRoam, kAt, 30);
  archer->dword_0x90_144 = 500;
  Thing* building = world.Spawn(10, 45, 4, North(4096));
  // The building's count starts at 2, so entering must leave exactly 3.
  building->dword_0x10_16 = 2;
  archer->word_0x96_150 = IndexOf(building);
  RebuildLists();
  // Goes through the update table's procedure for class 5, state 33 instead of calling ArcherRoam,
  // so the dispatch path is what gets checked.
  CallThingProcedure(UpdateRecordOf(5, 33)->id, archer);
  EXPECT_EQ(+archer->byte_0x45_69, 36);
  // 1 in the archer's dword_0x10_16 marks that it went home, in contrast with the 0 left by a
  // kill.
  EXPECT_EQ(+archer->dword_0x10_16, 1u);
  EXPECT_EQ(+building->dword_0x10_16, 3u);
  // Running state 36's procedure next removes the archer.
  CallThingProcedure(UpdateRecordOf(5, 36)->id, archer);
  EXPECT_NE(archer->struct_byte_0xc_12_15 & kThingDead, 0u);
  EXPECT_TRUE(ThingsOfClass(10, 39).empty()) << "no mana released";
}

TEST(Archer, KilledWhileRoamingItDiesWithItsKiller) {
  ThingWorld world;
  Thing* archer = SpawnCreature(world, 4, kRoam, kAt, 5);
  Thing* attacker = SpawnCreature(world, 9, kAttack, South(900));
  // 5000 of pending damage is far beyond any health the archer is spawned with, so the roam turn
  // sends it straight to state 36.
  PendDamage(*archer, *attacker, 5000);
  ArcherRoam(archer);
  EXPECT_EQ(+archer->byte_0x45_69, 36);
  // The killer's index is kept in word_0x24_36.
  EXPECT_EQ(+archer->word_0x24_36, IndexOf(attacker));
  EXPECT_EQ(+archer->dword_0x10_16, 0u) << "killed, not gone home: mana follows";
}

// --- The skeleton (record 21: thinks every 25 turns, range 2,048)

TEST(Skeleton, ItRisesInSeventeenTurnsShowingAFrameEverySecondTurnOfTheLastSixteen) {
  ThingWorld world;
  ScopedThingSprites sprites;
  // Frame count 6 for sprite 220, which caps the frame numbers in the expected list at 6.
  sprites.Set(220, {64, 100, 6});
  world.FillTerrain(0, 1, kLandTile);
  Axis3D at = kAt;
  Thing* skeleton = CreateFromCreationRow(5, 9, at);
  ASSERT_NE(skeleton, nullptr);
  // The rise starts with 16 in the counter and takes one more turn to hand over to state 73,
  // giving 17 turns in all.
  ASSERT_EQ(+skeleton->dword_0x10_16, 16u);
  std::vector<int> frames;
  int turns = 0;
  // The 100-turn cap ends the loop if the skeleton never leaves state 72.
  while (skeleton->byte_0x45_69 == 72 && turns < 100) {
    CallThingProcedure(UpdateRecordOf(5, 72)->id, skeleton);
    frames.push_back(skeleton->byte_0x5C_92);
    ++turns;
  }
  EXPECT_EQ(turns, 17);
  // Frames on the turns that leave 14, 12, ... 0, up to the frame count of 6.
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 6, 6, 0}));
  // Once risen, the skeleton walks in state 73 (9 * 8 + 1). Its counter is reloaded to 400, the
  // turns it may stay alone before collapsing.
  EXPECT_EQ(+skeleton->byte_0x45_69, 73);
  EXPECT_EQ(+skeleton->word_0x5A_90, 201);
  EXPECT_EQ(+skeleton->dword_0x10_16, 400u);
  EXPECT_EQ(+skeleton->word_0x82_130, 20) << "its run speed";
  EXPECT_EQ(+skeleton->byte_0x41_65, 3);
  EXPECT_EQ(+skeleton->byte_0x42_66, 255);
}

TEST(Skeleton, ALevelOrderWaitsUntilItStands) {
  ThingWorld world;
  LevelRecordBuilder level;
  // Creates one stored level record, converts it into D41A0_0.str_2FECE, and applies it with
  // LevelOrder before the skeleton exists.
  level.LevelOrder(1, 0x01, 0, 0, 0x00300030);  // go to (48, 48)
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  LevelOrder();
  Thing* skeleton = SpawnCreature(world, 9, kIdle, kAt);
  skeleton->dword_0x10_16 = 0;
  skeleton->word_0x4A_74 = 1;
  // The idle skeleton starts with 0 in dword_0x10_16 and 1 in word_0x4A_74. Running the idle state
  // moves it to 79, sets byte_0x48_72 and byte_0x49_73 to 1, and clears word_0x4A_74.
  Kind9IdleState_201370(skeleton);
  EXPECT_EQ(+skeleton->byte_0x45_69, 79);
  EXPECT_EQ(+skeleton->byte_0x48_72, 1);
  EXPECT_EQ(+skeleton->byte_0x49_73, 1);
  EXPECT_EQ(+skeleton->word_0x4A_74, 0);
}

TEST(Skeleton, AloneItCollapsesAfter400TurnsAndStandsUp50TurnsAfterAPlayerCame) {
  ThingWorld world;
  ScopedThingSprites sprites;
  world.FillTerrain(0, 1, kLandTile);
  Thing* skeleton = SpawnCreature(world, 9, kRoam, kAt, 1);
  skeleton->dword_0x10_16 = 400;
  // byte_0x39_57 at 0 means no player near; the collapse countdown only runs then.
  skeleton->byte_0x39_57 = 0;
  int turn = 0;
  // One roam turn: refresh the lists, run the roam state, then age the skeleton and count the
  // turn.
  const auto roam = [&] {
    RebuildLists();
    SkeletonRoam(skeleton);
    ++skeleton->byte_0x3E_62;
    ++turn;
  };
  // byte_0x46_70 turns non-zero on collapse. With the counter at 400 that takes exactly 400 turns,
  // and the 1000-turn cap stops a runaway loop.
  while (skeleton->byte_0x46_70 == 0 && turn < 1000) {
    roam();
  }
  EXPECT_EQ(turn, 400);
  EXPECT_EQ(+skeleton->word_0x5A_90, 201);
  roam();
  EXPECT_EQ(+skeleton->dword_0x10_16, 0u) << "collapsed and alone, it lies still";
  skeleton->byte_0x39_57 = 9;  // a player came near
  roam();
  // Read as signed: a nearby player sets the counter to -50, and from there the skeleton rises 50
  // turns later.
  EXPECT_EQ(static_cast<int32_t>(skeleton->dword_0x10_16), -50);
  skeleton->byte_0x39_57 = 0;  // gone again: it rises all the same
  const Axis3D lying = skeleton->array_0x4C_76;
  const int collapsedAt = turn;
  // The rise runs to its end even after the player leaves, and the skeleton must not move while it
  // lies.
  while (skeleton->byte_0x46_70 == 1 && turn < 1000) {
    roam();
  }
  EXPECT_EQ(turn - collapsedAt, 50);
  EXPECT_EQ(+skeleton->dword_0x10_16, 400u);
  EXPECT_EQ(+skeleton->array_0x4C_76.x, +lying.x) << "it did not move while it lay";
  EXPECT_EQ(+skeleton->array_0x4C_76.y, +lying.y);
  // Awake and walking, it never collapses.
  skeleton->byte_0x39_57 = 9;
  // Awake, the counter must stay at 400 on every one of 500 turns.
  for (int i = 0; i < 500; ++i) {
    roam();
    ASSERT_EQ(+skeleton->dword_0x10_16, 400u);
  }
  EXPECT_EQ(+skeleton->byte_0x45_69, 73);
}

struct VictimCase {
  const char* name;
  uint8_t age;  // age / 25 mod 3 picks the list: archers, builders, townies
  uint8_t victimKind;
  Axis3D victimAt;
  bool converted;
};

TEST(Skeleton, WalkingItTurnsTheVictimOfItsTurnsListIntoASkeleton) {
  // Worked example: age 75 gives 75 / 25 = 3 and 3 mod 3 = 0, the archers' list, so an archer is
  // taken. 1,536 away is taken and 1,537 is not. A townie 1,000 away on the map but at height 2000
  // is out of reach.
  const VictimCase cases[] = {
      {"an archer 1,536 away", 0, 4, North(1536), true},
      {"an archer 1,537 away", 0, 4, North(1537), false},
      {"a builder on an archers' turn", 0, 12, North(1000), false},
      {"a builder on its turn", 25, 12, North(1000), true},
      {"a townie on its turn", 50, 13, North(1000), true},
      {"an archer on the turn after the townies'", 75, 4, South(1000), true},
      {"a townie near on the map but high above",
       50,
       13,
       {kAt.x, uint16_t(kAt.y - 1000), 2000},
       false},
  };
  for (const VictimCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(0, 1, kLandTile);
    Thing* skeleton = SpawnCreature(world, 9, kRoam, kAt, test.age);
    skeleton->dword_0x10_16 = 400;
    Thing* victim = SpawnCreature(world, test.victimKind, kRoam, test.victimAt);
    RebuildLists();
    SkeletonRoam(skeleton);
    // A victim is only marked dead, never damaged: dword_0x8 stays 1000 and its state is
    // unchanged.
    EXPECT_EQ((victim->struct_byte_0xc_12_15 & kThingDead) != 0, test.converted);
    const std::vector<Thing*> skeletons = ThingsOfClass(5, 9);
    ASSERT_EQ(skeletons.size(), test.converted ? 2u : 1u);
    if (test.converted) {
      // The new skeleton is the second thing of class 5, kind 9, after the one already spawned.
      const Thing& risen = *skeletons[1];
      EXPECT_EQ(+risen.byte_0x45_69, 72) << "it starts rising";
      EXPECT_EQ(+risen.array_0x4C_76.x, +test.victimAt.x);
      EXPECT_EQ(+risen.array_0x4C_76.y, +test.victimAt.y);
      EXPECT_EQ(+victim->dword_0x8, 1000) << "no death, no mana";
      EXPECT_EQ(+victim->byte_0x45_69, test.victimKind * 8 + kRoam);
    }
  }
}

TEST(Skeleton, NewSkeletonsTakeTheOwnerByTheRules) {
  struct Case {
    const char* name;
    bool collapsed;
    // The skeleton's word_0x1A_26 is set to one of these three indices before the roam turn.
    int owner;  // 0: its own index, 1: a wizard's, 2: another creature's
    bool inherits;
  };
  const Case cases[] = {
      {"placed, walking: the new one keeps its own index", false, 0, false},
      {"a wizard's, walking: the new one is the wizard's", false, 1, true},
      {"owned by a creature, walking: the new one keeps its own", false, 2, false},
      {"placed, collapsed: the new one takes the collapsed one's index", true, 0, true},
      {"owned by a creature, collapsed: the new one takes it", true, 2, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(0, 1, kLandTile);
    // The wizard and the other creature sit 40,000 and 30,000 east, far beyond any reach, so they
    // only serve as owners.
    Thing* wizard = world.Spawn(3, 0, 7, East(40000));
    Thing* other = SpawnCreature(world, 1, kRoam, East(30000));
    Thing* skeleton = SpawnCreature(world, 9, kRoam, kAt, 0);
    skeleton->byte_0x39_57 = 0;
    skeleton->word_0x1A_26 = test.owner == 0   ? IndexOf(skeleton)
                             : test.owner == 1 ? IndexOf(wizard)
                                               : IndexOf(other);
    skeleton->byte_0x46_70 = test.collapsed ? 1 : 0;
    skeleton->dword_0x10_16 = test.collapsed ? 0 : 400;
    // An archer at North(1000) is the victim, since age 0 falls on the archers' list.
    SpawnCreature(world, 4, kRoam, North(1000));
    RebuildLists();
    SkeletonRoam(skeleton);
    const std::vector<Thing*> skeletons = ThingsOfClass(5, 9);
    ASSERT_EQ(skeletons.size(), 2u);
    const Thing& risen = *skeletons[1];
    // Where the row does not inherit, the new skeleton's word_0x1A_26 holds its own index.
    EXPECT_EQ(+risen.word_0x1A_26, test.inherits ? skeleton->word_0x1A_26 : IndexOf(&risen));
  }
}

TEST(Skeleton, NoFreeThingTheVictimVanishesWithoutANewSkeleton) {
  ThingWorld world;
  ScopedThingSprites sprites;
  world.FillTerrain(0, 1, kLandTile);
  Thing* skeleton = SpawnCreature(world, 9, kRoam, kAt, 0);
  Thing* victim = SpawnCreature(world, 4, kRoam, North(1000));
  // Spawns class 2 things until Spawn returns null, so nothing is left for the new skeleton.
  while (world.Spawn(2, 0, 0, East(20000)) != nullptr) {
  }
  RebuildLists();
  SkeletonRoam(skeleton);
  EXPECT_NE(victim->struct_byte_0xc_12_15 & kThingDead, 0u);
  EXPECT_EQ(ThingsOfClass(5, 9).size(), 1u);
}

struct CastleCase {
  const char* name;
  // Worked reach: half width 1,000 (set through array_0x52_82.pitch) plus the 2,048 range gives
  // 3,048, so 3,048 is attacked and 3,049 is not.
  int distance;  // east of the skeleton; the castle's half width is 1,000
  bool ownCastle;
  uint8_t stateAfter;
  uint16_t wantedAfter;  // 0: not checked
};

TEST(Skeleton, ItMarchesOnTheNearestForeignCastleAndAttacksItWithinItsWidthAndRange) {
  const CastleCase cases[] = {
      {"within half width + range", 3048, false, 74, 0},
      {"just beyond: it walks toward it", 3049, false, 73, 512},
      {"its own side's castle is no goal", 1000, true, 73, 0},
  };
  for (const CastleCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(0, 1, kLandTile);
    Thing* skeleton = SpawnCreature(world, 9, kRoam, kAt, 0);
    skeleton->byte_0x39_57 = 0;
    skeleton->dword_0x10_16 = 400;
    skeleton->word_0x84_132 = 20;
    // A castle is spawned as class 3, kind 2. Copying the skeleton's word_0x1A_26 into it makes it
    // the skeleton's own side.
    Thing* castle = world.Spawn(3, 2, 7, East(test.distance));
    castle->dword_0x8 = 1000;
    castle->array_0x52_82.pitch = 1000;
    if (test.ownCastle) {
      castle->word_0x1A_26 = skeleton->word_0x1A_26;
    }
    RebuildLists();
    SkeletonRoam(skeleton);
    EXPECT_EQ(+skeleton->byte_0x45_69, test.stateAfter);
    if (test.stateAfter == 74) {
      EXPECT_EQ(+skeleton->word_0x96_150, IndexOf(castle));
      EXPECT_EQ(+skeleton->word_0x82_130, 0) << "it stands to throw";
      EXPECT_EQ(+skeleton->word_0x5A_90, 202);
      EXPECT_EQ(+skeleton->byte_0x41_65, 3);
      EXPECT_EQ(+skeleton->byte_0x42_66, 2);
    } else if (test.wantedAfter != 0) {
      // Out of reach, the skeleton heads for the castle with 512 in word_0x20_32.
      EXPECT_EQ(+skeleton->word_0x20_32, test.wantedAfter);
    }
  }
}

TEST(Skeleton, ItNeverAttacksItsOwnSide) {
  for (const bool sameSide : {true, false}) {
    SCOPED_TRACE(sameSide);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* skeleton = SpawnCreature(world, 9, kRoam, kAt, 3);
    skeleton->dword_0x10_16 = 400;
    Thing* fellow = SpawnCreature(world, 9, kAttack, South(500));
    // The hit's source decides the reply: a fellow owned by the same word_0x1A_26 is ignored,
    // while one owned by 555 is attacked.
    fellow->word_0x1A_26 = sameSide ? skeleton->word_0x1A_26 : 555;
    PendDamage(*skeleton, *fellow, 10);
    SkeletonRoam(skeleton);
    EXPECT_EQ(+skeleton->byte_0x45_69, sameSide ? 73 : 74);
    // 202 is what the skeleton sets in word_0x5A_90 when it attacks; it stays 0 when the blow is
    // ignored.
    EXPECT_EQ(+skeleton->word_0x5A_90, sameSide ? 0 : 202);
  }
}

struct SkeletonAttackCase {
  const char* name;
  bool castle;
  int distance;  // north; a castle's half width is 1,000
  bool living;
  size_t missiles;
  uint8_t stateAfter;
};

TEST(Skeleton, AttackingItThrowsWithinReachAndOtherwiseWalksOnToCollapseIn50Turns) {
  // Missile counts: within range one class 9 thing is thrown. At exactly the range (2,048, or
  // 3,048 for a castle) nothing is thrown and the skeleton walks on. A target with -1 in dword_0x8
  // counts as dead.
  const SkeletonAttackCase cases[] = {
      {"a creature within range", false, 2047, true, 1, 74},
      {"a creature at the range", false, 2048, true, 0, 73},
      {"a castle within half width + range", true, 3047, true, 1, 74},
      {"a castle at half width + range", true, 3048, true, 0, 73},
      {"a dead target", false, 500, false, 0, 73},
  };
  for (const SkeletonAttackCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(0, 1, kLandTile);
    Thing* skeleton = SpawnCreature(world, 9, kAttack, kAt, 0);
    skeleton->word_0x84_132 = 20;
    // Set to 5 beforehand so the walk-on case can prove it is reset to 3.
    skeleton->byte_0x41_65 = 5;
    skeleton->dword_0x10_16 = 400;
    Thing* target = test.castle ? world.Spawn(3, 2, 7, North(test.distance))
                                : SpawnCreature(world, 1, kRoam, North(test.distance));
    target->array_0x52_82.pitch = 1000;
    target->dword_0x8 = test.living ? 100 : -1;
    skeleton->word_0x96_150 = IndexOf(target);
    SkeletonAttack(skeleton);
    EXPECT_EQ(ThingsOfClass(9).size(), test.missiles);
    EXPECT_EQ(+skeleton->byte_0x45_69, test.stateAfter);
    // Walking on reloads the counter to only 50 instead of 400, clears byte_0x46_70, and restores
    // speed 20 and word_0x5A_90 201.
    if (test.stateAfter == 73) {
      EXPECT_EQ(+skeleton->dword_0x10_16, 50u);
      EXPECT_EQ(+skeleton->byte_0x46_70, 0);
      EXPECT_EQ(+skeleton->word_0x82_130, 20);
      EXPECT_EQ(+skeleton->word_0x5A_90, 201);
      EXPECT_EQ(+skeleton->byte_0x41_65, 3);
    }
  }
}

TEST(Skeleton, HurtWhileAttackingItTurnsOnTheAttackerUnlessOfItsOwnSide) {
  for (const bool ownSide : {false, true}) {
    SCOPED_TRACE(ownSide);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* skeleton = SpawnCreature(world, 9, kAttack, kAt, 3);
    skeleton->word_0x84_132 = 20;
    Thing* target = SpawnCreature(world, 1, kRoam, North(500));
    // A blow is credited to the hitter's owner: the skeleton's own index when it is the
    // skeleton's.
    Thing* attacker = ownSide ? skeleton : SpawnCreature(world, 17, kAttack, South(500));
    skeleton->word_0x96_150 = IndexOf(target);
    PendDamage(*skeleton, *attacker, 10);
    SkeletonAttack(skeleton);
    EXPECT_EQ(+skeleton->byte_0x45_69, ownSide ? 73 : 74);
    // In both rounds the hitter becomes the target and the 10 of damage is applied (1000 - 10 =
    // 990). Only a foreign attacker keeps the skeleton in state 74.
    EXPECT_EQ(+skeleton->word_0x96_150, IndexOf(attacker));
    EXPECT_EQ(+skeleton->dword_0x8, 990);
    EXPECT_EQ(+skeleton->word_0x82_130, ownSide ? 20 : 0) << "walking on, it stood up";
    // No missile is thrown on the turn the skeleton turns on its attacker.
    EXPECT_TRUE(ThingsOfClass(9).empty());
  }
}

}  // namespace
