// Creature kind 28, the lurker: it roams in plain view until it takes a target; then it
// vanishes with a splash, moves hidden to a point just ahead of the target, breaks surface
// beside it, lunges with a wiggling bite and vanishes again. One lurker lunges at a time.
//
// The attack's phase is byte_0x46_70 and its count of turns dword_0x10_16; word_0x2C_44 is
// the length of the lunge and word_0x30_48 the heading the lunge keeps.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/creatures/late_kinds.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kKind = 28;
constexpr uint8_t kBase = 224;
constexpr uint8_t kRoamState = kBase + kRoam;
constexpr uint8_t kAttackState = kBase + kAttack;

constexpr uint8_t kHidePhase = 0, kSplashPhase = 1, kApproachPhase = 2, kSurfacePhase = 3;
constexpr uint8_t kLungePhase = 4, kBitPhase = 5, kSinkPhase = 6, kGiveUpPhase = 7;
constexpr uint8_t kWanderPhase = 8, kRisePhase = 9;

constexpr uint8_t kSeenRecord = 34, kHiddenRecord = 35;
constexpr uint16_t kSurfaceLook = 292, kLungeLook = 291;
constexpr uint16_t kLungeTmap = 311;
constexpr int kHiddenSlowdown = 28;
constexpr unsigned kSplashEntry = 5;
constexpr int32_t kApproachTurns = 32;
constexpr int32_t kCloseTurns = 13;         // an approach may end this near its end
constexpr uint32_t kCloseEnough = 2768895;  // squared distance to the point ahead of the target
constexpr int kAheadOfTarget = 768;
constexpr int32_t kWanderTurns = 16;
constexpr uint32_t kFollowBeyond = 0xC4000;  // squared: a lunge turns to a target farther off
constexpr int32_t kBiteMargin = 3;           // no bite in the lunge's first and last turns
constexpr uint16_t kWiggle = 56;
constexpr int16_t kLungeSound = 38;

void Surface(Thing& lurker, uint16_t look, uint16_t speed, uint16_t half, uint16_t halfHeight) {
  lurker.struct_byte_0xc_12_15 = (lurker.struct_byte_0xc_12_15 & ~kThingHidden) | kThingSolid;
  lurker.dword_0xA0_160x = ThingTypeRecordAt(kSeenRecord);
  SetThingAnimation(lurker, look);
  lurker.word_0x82_130 = speed;
  ViewAngles& box = lurker.array_0x52_82;
  box.pitch = box.roll = half;
  box.fov = halfHeight;
}

void SurfacePose(Thing& lurker) { Surface(lurker, kSurfaceLook, lurker.word_0x86_134, 85, 42); }

// The lunge lasts as many turns as its picture has frames, the picture started afresh.
void LungePose(Thing& lurker) {
  Surface(lurker, kLungeLook, lurker.word_0x84_132, 384, 768);
  lurker.word_0x2C_44 = 0;
  RenderServices.resetTmapAnimation(kLungeTmap, false);
  // Without the picture loaded the length is 0 and the lunge ends at once.
  const int16_t frames = RenderServices.tmapAnimationFrames(kLungeTmap);
  SetCount(lurker, frames);
  lurker.word_0x2C_44 = static_cast<uint16_t>(frames);
}

void HiddenPose(Thing& lurker) {
  lurker.struct_byte_0xc_12_15 = (lurker.struct_byte_0xc_12_15 & ~kThingSolid) | kThingHidden;
  lurker.byte_0x39_57 = 0;
  lurker.dword_0xA0_160x = ThingTypeRecordAt(kHiddenRecord);
  lurker.word_0x82_130 = static_cast<uint16_t>(lurker.word_0x84_132 - kHiddenSlowdown);
}

void Splash(const Thing& lurker) {
  Axis3D at = lurker.array_0x4C_76;
  CreateFromCreationRow(10, kSplashEntry, at);
}

// Another lurker is lunging (or about to).
bool AnotherLunges(const Thing& lurker) {
  bool lunging = false;
  ForEachInList(CreatureKindList(kKind), [&](Thing* other) {
    const uint8_t phase = other->byte_0x46_70;
    lunging = lunging || (other != &lurker && other->byte_0x45_69 == kAttackState &&
                          phase >= kSurfacePhase && phase <= kBitPhase);
  });
  return lunging;
}

void SurfaceUnlessAnotherLunges(Thing& lurker) {
  if (!AnotherLunges(lurker)) {
    lurker.byte_0x46_70 = kSurfacePhase;
  }
}

// Hidden, toward the point just ahead of where the target heads.
void Approach(Thing& lurker, Thing* target) {
  const uint8_t age = lurker.byte_0x3E_62;
  if (target == nullptr || LowerCount(lurker) <= 0) {
    SurfaceUnlessAnotherLunges(lurker);
    return;
  }
  Axis3D aim = target->array_0x4C_76;
  AdvanceAlongHeading(aim, kAheadOfTarget, target->word_0x1C_28);
  const auto toAim = [&](int axis) {
    const Axis3D& at = lurker.array_0x4C_76;
    return static_cast<int16_t>(axis == 0 ? aim.x - at.x : aim.y - at.y);
  };
  if ((age & 3) == 0) {
    lurker.word_0x20_32 = VectorAngle(toAim(0), toAim(1));
    SpreadStep(lurker, OwnBox(lurker));
  }
  if (CreatureMoveStep(lurker) == 3) {
    lurker.byte_0x46_70 = kGiveUpPhase;  // the way is blocked: it gives up and wanders
    return;
  }
  const int dx = toAim(0), dy = toAim(1);
  const uint32_t distance = static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy);
  if ((age & 3) == 0 && CountOf(lurker) <= kCloseTurns && distance <= kCloseEnough) {
    SurfaceUnlessAnotherLunges(lurker);
  }
}

void Lunge(Thing& lurker) {
  const int32_t count = CountOf(lurker);
  if (count < 1) {
    lurker.byte_0x46_70 = kSinkPhase;
    return;
  }
  const uint8_t age = lurker.byte_0x3E_62;
  lurker.word_0x1C_28 = lurker.word_0x20_32 = lurker.word_0x30_48;
  Thing* target = LivingTarget(lurker);
  if (lurker.byte_0x46_70 == kLungePhase && target != nullptr) {
    if ((age & 7) == 0 && HorizontalDistanceSquared(lurker, *target) > kFollowBeyond) {
      lurker.word_0x20_32 = DirectionTo(lurker, *target);
    }
    const int32_t length = static_cast<int16_t>(lurker.word_0x2C_44);
    if (count > kBiteMargin && count < length - kBiteMargin &&
        CreatureBiteHit(lurker, *target) != 0) {
      lurker.byte_0x46_70 = kBitPhase;
    }
  }
  const int32_t left = LowerCount(lurker);
  if ((age & 3) == 0) {
    SpreadStep(lurker, OwnBox(lurker));
  }
  CreatureMoveStep(lurker);
  lurker.word_0x30_48 = lurker.word_0x1C_28;
  // kept: the wiggle leaves the heading outside 0-2047 near the turn's ends.
  const int wiggle = (left & 4) != 0 ? kWiggle : -kWiggle;
  lurker.word_0x1C_28 = static_cast<uint16_t>(lurker.word_0x1C_28 + wiggle);
}

void Wander(Thing& lurker) {
  CreatureMoveStep(lurker);
  if (LowerCount(lurker) < 1) {
    lurker.byte_0x46_70 = kRisePhase;
    SetCount(lurker, 0);
  }
}

// Idle, roam and order: a lurker that turned to attack starts from its first phase.
void AttackHook(Thing& lurker) {
  if (lurker.byte_0x45_69 == kAttackState) {
    lurker.byte_0x46_70 = kHidePhase;
  }
}

}  // namespace

void Kind28IdleState_20C1D0(Thing* thing) {
  CreatureIdle(thing, kBase);
  AttackHook(*thing);
}

void Kind28RoamState_20C200(Thing* thing) {
  CreatureRoam(thing, kBase);
  AttackHook(*thing);
}

void Kind28OrderState_20C7B0(Thing* thing) {
  CreatureRunOrder(thing, kBase);
  AttackHook(*thing);
}

void Kind28ReleaseState_20C780(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind28Attack(Thing* thing) {
  Thing& lurker = *thing;
  if (CreatureTakeDamage(lurker, kBase) == DamageOutcome::Killed) {
    return;
  }
  switch (lurker.byte_0x46_70) {
    case kHidePhase:
      HiddenPose(lurker);
      lurker.byte_0x46_70 = kSplashPhase;
      SetCount(lurker, 0);
      break;
    case kSplashPhase:
      Splash(lurker);
      lurker.byte_0x46_70 = kApproachPhase;
      SetCount(lurker, kApproachTurns);
      break;
    case kApproachPhase:
      Approach(lurker, LivingTarget(lurker));
      break;
    case kSurfacePhase:
      lurker.byte_0x46_70 = kLungePhase;
      SetCount(lurker, 0);
      LungePose(lurker);
      lurker.word_0x30_48 = lurker.word_0x1C_28;
      CreatureSound(lurker, kLungeSound);
      Lunge(lurker);
      break;
    case kLungePhase:
    case kBitPhase:
      Lunge(lurker);
      break;
    case kSinkPhase: {
      HiddenPose(lurker);
      Splash(lurker);
      const Thing* target = LivingTarget(lurker);
      if (target != nullptr && Distance3D(lurker.array_0x4C_76, target->array_0x4C_76) <
                                   static_cast<uint32_t>(TypeOf(lurker).range)) {
        lurker.byte_0x46_70 = kApproachPhase;
        SetCount(lurker, kApproachTurns);
      } else {
        lurker.byte_0x46_70 = kGiveUpPhase;
        SetCount(lurker, 0);
      }
      break;
    }
    case kGiveUpPhase:
      lurker.byte_0x46_70 = kWanderPhase;
      SetCount(lurker, kWanderTurns);
      lurker.word_0x20_32 = StepCreatureRandom(lurker) & kAngleMask;
      Wander(lurker);
      break;
    case kWanderPhase:
      Wander(lurker);
      break;
    case kRisePhase:
      SurfacePose(lurker);
      lurker.byte_0x45_69 = kRoamState;
      lurker.word_0x96_150 = 0;
      break;
    default:
      break;
  }
}
