// The ten attack actions: the missiles they launch with their members, and the blows within
// reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/create_thing.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/level_fakes.h"

namespace {

// The target stands 0x400 east of the attacker, 0x800 toward -y and 600 higher, so every missile's
// heading and pitch below come from the one offset (1024, -2048, 600).
constexpr Axis3D kAt{0x8080, 0x8080, 400};
constexpr Axis3D kTargetAt{0x8480, 0x7880, 1000};

// Collects every class 9 thing from index 1 up, in index order, which the fan test relies on when
// it compares headings; index 0 is never looked at.
std::vector<Thing*> Missiles() {
  std::vector<Thing*> missiles;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    if (ThingAt(i).type_0x3F_63 == 9) {
      missiles.push_back(&ThingAt(i));
    }
  }
  return missiles;
}

// One missile attack and what its missile must carry; a field of -1 skips its check, so each case
// states only the members its attack sets.
struct ShotCase {
  const char* name;
  CreatureAttackAction action;
  int damage;
  int markA, markB;  // -1: as the creation left them
  int typeRecord;    // -1: as the creation left it
  int rise;          // z above the attacker
  bool raisedAim;    // the aim is taken from the raised point
  int animation;     // -1: none set
};

TEST(CreatureAttackActions, MissilesCarryTheirMembers) {
  const ShotCase cases[] = {
      {"fire missile", CreatureShootFireMissile, 500, 10, 0, 6, 60, false, -1},
      {"archer", ArcherShoot, 250, -1, -1, -1, 30, false, 195},
      {"skeleton", SkeletonThrow, 400, -1, -1, -1, 60, false, 203},
      {"bolt", CreatureShootBolt, 780, 10, 65, 6, 60, false, -1},
      {"heavy bolt", CreatureShootHeavyBolt, 780, 10, 66, 6, 128, false, -1},
      {"lightning", CreatureShootLightning, 4000, 10, 23, 5, 60, true, -1},
  };
  // Each case gets a fresh world, so the only class 9 thing after the call is the one missile the
  // attack launched.
  for (const ShotCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    WizardRecord record{};
    Thing* attacker = SpawnCreature(world, 4, kAttack, kAt);
    attacker->array_0x52_82.fov = 60;
    // 77 is looked for again on the missile, so word_0x1A_26 must pass from the attacker to the
    // missile.
    attacker->word_0x1A_26 = 77;
    attacker->word_0x96_150 = 55;  // copied, whatever target is passed
    Thing* target = world.Spawn(3, 0, 0, kTargetAt);
    // The target carries a wizard record so that the marker an attack leaves in it can be read at
    // the end.
    target->dword_0xA4_164x = &record;
    ASSERT_EQ(test.action(*attacker, *target), 1);
    const std::vector<Thing*> missiles = Missiles();
    ASSERT_EQ(missiles.size(), 1u);
    const Thing& missile = *missiles[0];
    // Lightning takes its pitch from 60 above the attacker, every other case from the attacker's
    // own point.
    Axis3D aim = kAt;
    if (test.raisedAim) {
      aim.z = static_cast<uint16_t>(aim.z + 60);
    }
    EXPECT_EQ(+missile.word_0x1A_26, 77);
    // The heading uses only the horizontal offset, VectorAngle(1024, -2048), whatever the rise or
    // the aim point.
    EXPECT_EQ(+missile.word_0x1C_28, VectorAngle(kTargetAt.x - kAt.x, kTargetAt.y - kAt.y));
    EXPECT_EQ(+missile.word_0x1E_30, PitchAngle(aim, kTargetAt));
    // The launch height is the attacker's z plus the case's rise: the heavy bolt leaves at 400 +
    // 128 = 528.
    EXPECT_EQ(+missile.array_0x4C_76.z, kAt.z + test.rise);
    EXPECT_EQ(+missile.word_0x96_150, 55);
    EXPECT_EQ(+missile.word_0x2A_42, test.damage);
    // Class 3 and model 0 are the target's own as spawned above; the skeleton test shows the same
    // two bytes following a target of class 5 and model 2.
    EXPECT_EQ(+missile.byte_0x41_65, 3);
    EXPECT_EQ(+missile.byte_0x42_66, 0);
    if (test.markA >= 0) {
      EXPECT_EQ(+missile.byte_0x43_67, test.markA);
      EXPECT_EQ(+missile.byte_0x44_68, test.markB);
    }
    if (test.typeRecord >= 0) {
      EXPECT_EQ(missile.dword_0xA0_160x->number, test.typeRecord);
    }
    if (test.animation >= 0) {
      // The missile's box comes from half its shape: yaw is half the height, pitch and fov are the
      // halves doubled, so an odd width or height loses one.
      const ThingAnimationShape shape = sprites.Shape(uint16_t(test.animation));
      EXPECT_EQ(+missile.word_0x5A_90, test.animation);
      EXPECT_EQ(+missile.array_0x52_82.yaw, shape.height / 2);
      EXPECT_EQ(+missile.array_0x52_82.pitch, shape.width / 2 * 2);
      EXPECT_EQ(+missile.array_0x52_82.fov, shape.height / 2 * 2);
    }
    EXPECT_EQ(+record.word_0x36_54, 100) << "the wizard marker";
  }
}

// A skeleton with a player entity index set throws for 600 instead of the 400 in the table above,
// and its missile takes class 5 and model 2 from this target.
TEST(CreatureAttackActions, SkeletonsOfAPlayerThrowHarder) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* skeleton = SpawnCreature(world, 9, kAttack, kAt);
  skeleton->playerEntityIndex_0x94_148 = 3;
  Thing* target = world.Spawn(5, 2, 17, kTargetAt);
  ASSERT_EQ(SkeletonThrow(*skeleton, *target), 1);
  EXPECT_EQ(+Missiles().at(0)->word_0x2A_42, 600);
  EXPECT_EQ(+Missiles().at(0)->byte_0x41_65, 5);
  EXPECT_EQ(+Missiles().at(0)->byte_0x42_66, 2);
}

// Kind 18's fan launches five missiles whose headings step by 113 around the heading to a target
// due north, each 200 above the attacker with 800 damage and type record 2, and leaves no marker
// in the target's record.
TEST(CreatureAttackActions, TheFanLeavesInOrderUnreducedAndMarksNoWizard) {
  ThingWorld world;
  WizardRecord record{};
  Thing* attacker = SpawnCreature(world, 18, kAttack, kAt);
  Thing* target = world.Spawn(3, 0, 0, {kAt.x, uint16_t(kAt.y - 3000), 0});  // heading 0
  target->dword_0xA4_164x = &record;
  CreatureShootFan(*attacker, *target);
  std::vector<int> headings;
  for (const Thing* missile : Missiles()) {
    headings.push_back(missile->word_0x1C_28);
    EXPECT_EQ(+missile->word_0x2A_42, 800);
    EXPECT_EQ(+missile->array_0x4C_76.z, kAt.z + 200);
    EXPECT_EQ(missile->dword_0xA0_160x->number, 2);
  }
  // Headings are 16-bit, so -226 and -113 read as 65536 - 226 and 65536 - 113; index order matches
  // the heading order.
  EXPECT_EQ(headings, (std::vector<int>{65536 - 226, 65536 - 113, 0, 113, 226}));
  EXPECT_EQ(+record.word_0x36_54, 0);
}

// Spawning class 2 things until Spawn returns nullptr leaves no free slot; the shot then returns 0
// and the record keeps 0, so the marker is only set when a missile was made.
TEST(CreatureAttackActions, NoFreeThingNoShotNoMarker) {
  ThingWorld world;
  WizardRecord record{};
  Thing* attacker = SpawnCreature(world, 0, kAttack, kAt);
  Thing* target = world.Spawn(3, 0, 0, kTargetAt);
  target->dword_0xA4_164x = &record;
  while (world.Spawn(2, 0, 0, kAt) != nullptr) {
  }
  EXPECT_EQ(CreatureShootFireMissile(*attacker, *target), 0);
  EXPECT_EQ(+record.word_0x36_54, 0);
}

// Each blow lands up to one less than its reach: 1024 for the sting, 768 for the bite, 1536 for
// the claw. With no attacker pending a hit adds the attacker's word_0x2A_42 (40 + 300 = 340); with
// one pending it replaces the amount (500 becomes 300).
TEST(CreatureAttackActions, BlowsLandWithinReachAndAddOrReplace) {
  struct Case {
    const char* name;
    CreatureAttackAction blow;
    int distance;
    uint16_t pendingBefore;  // pending attacker before the blow
    uint32_t amountBefore;
    bool hits;
    uint32_t amountAfter;
  };
  const Case cases[] = {
      {"sting at reach - 1", CreatureStingHit, 1023, 0, 40, true, 340},
      {"sting at reach", CreatureStingHit, 1024, 0, 40, false, 40},
      {"bite at reach - 1", CreatureBiteHit, 767, 0, 0, true, 300},
      {"bite at reach", CreatureBiteHit, 768, 0, 0, false, 0},
      {"claw at reach - 1", CreatureClawHit, 1535, 0, 0, true, 300},
      {"claw at reach", CreatureClawHit, 1536, 0, 0, false, 0},
      {"a second blow in the turn replaces", CreatureBiteHit, 0, 9, 500, true, 300},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* attacker = SpawnCreature(world, 17, kAttack, kAt);
    attacker->word_0x2A_42 = 300;
    attacker->word_0x1A_26 = 61;  // the owner index is credited
    // Only z differs, so the distance tested is the vertical gap alone.
    Thing* target = world.Spawn(3, 0, 0, {kAt.x, kAt.y, uint16_t(kAt.z + test.distance)});
    target->str_0x5E_94.word_0x62_98 = test.pendingBefore;
    target->str_0x5E_94.dword_0x5E_94 = test.amountBefore;
    EXPECT_EQ(test.blow(*attacker, *target), test.hits ? 1 : 0);
    EXPECT_EQ(+target->str_0x5E_94.dword_0x5E_94, test.amountAfter);
    // A hit names the attacker's word_0x1A_26 (61) as the pending attacker; a miss leaves the
    // earlier one in place.
    EXPECT_EQ(+target->str_0x5E_94.word_0x62_98, test.hits ? 61 : test.pendingBefore);
  }
}

}  // namespace
