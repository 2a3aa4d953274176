// Kind 4, the village archer: it roams, shoots at the wizards the village has marked and at
// skeletons, follows other archers, and walks back into the village building it is sent
// to.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_table.h"

namespace {

constexpr uint8_t kBase = 32;
constexpr uint8_t kAttackState = kBase + kAttack;
constexpr uint8_t kDieState = kBase + kDie;
constexpr uint8_t kSkeletonKind = 9;
// An archer this near its building (3-D distance) goes in.
constexpr uint32_t kHomeReach = 4096;

bool IsVillageBuilding(const Thing& thing) {
  return thing.type_0x3F_63 == 10 && thing.subtype_0x40_64 == 45;
}

// A wizard the village has marked (its countdown runs while it is wanted).
bool IsMarkedWizard(const Thing& thing) {
  const WizardRecord* record = WizardRecordOf(&thing);
  return IsWizardThing(thing) && record != nullptr && record->word_0x248_584 != 0;
}

// kept: the nearest player in sight is taken first and only then tested for the mark, so
// an unmarked wizard nearer than a marked one hides it from this search.
bool AimAtMarkedWizard(Thing& archer) {
  Thing* nearest = NearestPlayerInSight(archer, PlayerOwners::All);
  if (nearest == nullptr || !IsMarkedWizard(*nearest)) {
    return false;
  }
  archer.word_0x96_150 = static_cast<uint16_t>(ThingIndex(nearest));
  archer.byte_0x45_69 = kAttackState;
  return true;
}

// The nearest skeleton in range, whichever way the archer faces.
bool AimAtSkeleton(Thing& archer) {
  Thing* skeleton = NearestInRange(archer, CreatureKindList(kSkeletonKind));
  if (skeleton == nullptr) {
    return false;
  }
  archer.word_0x96_150 = static_cast<uint16_t>(ThingIndex(skeleton));
  archer.byte_0x45_69 = kAttackState;
  return true;
}

// A building target leads the archer home; any other target is dropped.
void HeadHome(Thing& archer) {
  Thing& target = ThingAtIndex(archer.word_0x96_150);
  if (!IsVillageBuilding(target)) {
    archer.word_0x96_150 = 0;
    return;
  }
  if (Distance3D(archer.array_0x4C_76, target.array_0x4C_76) > kHomeReach) {
    archer.word_0x20_32 = DirectionTo(archer, target);
    return;
  }
  // It has gone in: its die state removes it without releasing mana.
  archer.dword_0x10_16 = 1;
  archer.byte_0x45_69 = kDieState;
  ++target.dword_0x10_16;
}

void Think(Thing& archer) {
  if (archer.word_0x96_150 != 0) {
    HeadHome(archer);
    return;
  }
  RandomTurn(archer);
  const int interval = TypeOf(archer).thinkInterval;
  if (archer.byte_0x3E_62 % (4 * interval) != 0) {
    return;
  }
  // The player search here does not ask whether the archer is awake.
  if (!AimAtMarkedWizard(archer) && !AimAtSkeleton(archer)) {
    LeaderSearch(archer, kBase, LeaderAngle::ToCandidate);
  }
}

// The box of the archer's poses: its picture's height, a narrow fixed width.
void SetArcherPoseBox(Thing& archer) {
  archer.array_0x52_82.pitch = 128;
  archer.array_0x52_82.roll = 128;
  archer.array_0x52_82.fov = 256;
}

}  // namespace

void ArcherRoam(Thing* thing) {
  Thing& archer = *thing;
  archer.dword_0x10_16 = 0;
  const DamageOutcome outcome = CreatureTakeDamage(archer, kBase);
  if (outcome == DamageOutcome::Hurt) {
    archer.byte_0x45_69 = kAttackState;
    CreatureKeepHeight(archer);
  } else if (outcome == DamageOutcome::None) {
    CreatureMoveStep(archer);
    if (ThinkTurn(archer)) {
      Think(archer);
    }
  }
  if (archer.byte_0x45_69 == kAttackState) {
    ArcherAimPose(&archer);
  }
}

// The archer stops and kneels or stands to aim; the attack turns it toward the target.
void ArcherAimPose(Thing* thing) {
  Thing& archer = *thing;
  const uint16_t r = StepCreatureRandom(archer);
  archer.word_0x82_130 = 0;
  SetThingAnimation(archer, r % 20 <= 10 ? 206 : 1);
  SetArcherPoseBox(archer);
  const Thing& target = ThingAtIndex(archer.word_0x96_150);
  archer.byte_0x41_65 = target.type_0x3F_63;
  archer.byte_0x42_66 = target.subtype_0x40_64;
}

// While it shoots, the wizard it aims at stays marked; when it stops it stands up to walk.
void Kind4AttackState_200F40(Thing* thing) {
  Thing& archer = *thing;
  CreatureAttack(archer, kBase, ArcherShoot);
  if (archer.byte_0x45_69 == kAttackState) {
    const Thing& target = ThingAtIndex(archer.word_0x96_150);
    WizardRecord* record = WizardRecordOf(&target);
    if (ThinkTurn(archer) && IsWizardThing(target) && record != nullptr) {
      record->word_0x248_584 = 200;
    }
    return;
  }
  archer.word_0x82_130 = archer.word_0x84_132;
  SetThingAnimation(archer, 0);
  SetArcherPoseBox(archer);
  archer.byte_0x41_65 = 3;
  archer.byte_0x42_66 = 255;
}
