// Kind 19, the fly: it flies to a point in front of its target and hovers there bobbing,
// now and then dashing in to bite once or settling to shoot until the target is out of
// range.
#include <cstdint>
#include <cstdlib>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/world/thing_table.h"

namespace {

constexpr uint8_t kBase = 152;
constexpr uint8_t kRoamState = kBase + kRoam;

enum Phase : uint8_t {
  kSetOff = 0,
  kApproach = 1,
  kArrive = 2,
  kHover = 3,
  kSettle = 4,
  kShoot = 5,
  kGiveUp = 6,
  kDashOff = 7,
  kDash = 8,
  kBitten = 9,
};

// The hover point lies this far in front of the target; the fly keeps within this of it.
constexpr int kInFront = 2048;
constexpr uint32_t kNearPoint = 1280;
constexpr int kHeightStep = 64;
constexpr int32_t kDashTurns = 24;
// While more turns than this are left of a dash it steers at the target.
constexpr int32_t kDashSteering = 16;
constexpr int16_t kDashSound = 43;

void Run(Thing& fly) { fly.word_0x82_130 = fly.word_0x84_132; }

Axis3D InFrontOf(const Thing& target, uint16_t heading) {
  Axis3D point = target.array_0x4C_76;
  AdvanceAlongHeading(point, kInFront, heading);
  return point;
}

uint16_t DirectionToPoint(const Thing& fly, const Axis3D& point) {
  return VectorAngle(static_cast<int16_t>(point.x - fly.array_0x4C_76.x),
                     static_cast<int16_t>(point.y - fly.array_0x4C_76.y));
}

bool InRange(const Thing& fly, const Thing& target) {
  return Distance3D(fly.array_0x4C_76, target.array_0x4C_76) <
         static_cast<uint32_t>(TypeOf(fly).range);
}

// A new point every turn, somewhere in the quarter circle in front of the target.
void Approach(Thing& fly, const Thing& target) {
  const uint16_t v = StepCreatureRandom(fly);
  const int swing = (v % 90) * 2048 / 360;
  const Axis3D point =
      InFrontOf(target, static_cast<uint16_t>((target.word_0x1C_28 + swing - 256) & kAngleMask));
  if (Distance3D(fly.array_0x4C_76, point) <= kNearPoint) {
    fly.byte_0x46_70 = kArrive;
    return;
  }
  fly.word_0x20_32 = DirectionToPoint(fly, point);
  if ((fly.byte_0x3E_62 & 3) == 0) {
    SpreadStep(fly, OwnBox(fly));
  }
}

void Hover(Thing& fly, const Thing& target) {
  fly.word_0x20_32 = DirectionTo(fly, target);
  if ((fly.byte_0x3E_62 & 3) != 0) {
    return;
  }
  SpreadStep(fly, OwnBox(fly));
  const Axis3D point = InFrontOf(target, target.word_0x1C_28);
  if (Distance3D(fly.array_0x4C_76, point) > kNearPoint) {
    fly.byte_0x46_70 = kSetOff;
    return;
  }
  const int c = StepCreatureRandom(fly) % 287;
  if (c == 0) {
    fly.byte_0x46_70 = kSettle;
  } else if ((c & 31) == 0) {
    fly.byte_0x46_70 = kDashOff;
  }
  if ((c & 3) == 0) {
    // kept: at exactly the hover height it climbs.
    uint16_t& z = fly.array_0x4C_76.z;
    z = static_cast<uint16_t>(z <= static_cast<int32_t>(fly.dword_0x10_16) ? z + kHeightStep
                                                                           : z - kHeightStep);
  }
}

void Shoot(Thing& fly, Thing& target) {
  if ((fly.byte_0x3E_62 & 3) == 0) {
    fly.word_0x20_32 = DirectionTo(fly, target);
    SpreadStep(fly, OwnBox(fly));
  }
  if (!ThinkTurn(fly)) {
    return;
  }
  if (InRange(fly, target)) {
    CreatureShootFireMissile(fly, target);
  } else {
    fly.byte_0x46_70 = kGiveUp;
  }
}

void Dash(Thing& fly, Thing& target) {
  --fly.dword_0x10_16;
  if (fly.dword_0x10_16 == 0) {
    fly.byte_0x46_70 = kSetOff;
    return;
  }
  if ((fly.byte_0x3E_62 & 3) == 0) {
    if (static_cast<int32_t>(fly.dword_0x10_16) > kDashSteering) {
      fly.word_0x20_32 = DirectionTo(fly, target);
    }
    SpreadStep(fly, OwnBox(fly));
  }
  uint16_t& z = fly.array_0x4C_76.z;
  const int gap = static_cast<int16_t>(target.array_0x4C_76.z - z);
  if (std::abs(gap) <= kHeightStep) {
    z = target.array_0x4C_76.z;
  } else {
    z = static_cast<uint16_t>(gap > 0 ? z + kHeightStep : z - kHeightStep);
  }
  if (fly.byte_0x46_70 == kDash && CreatureBiteHit(fly, target) != 0) {
    fly.byte_0x46_70 = kBitten;  // one bite a dash
  }
  if (ThinkTurn(fly) && !InRange(fly, target)) {
    fly.byte_0x46_70 = kGiveUp;
  }
}

}  // namespace

void FlyAttack(Thing* thing) {
  Thing& fly = *thing;
  const DamageOutcome outcome = CreatureTakeDamage(fly, kBase);
  if (outcome != DamageOutcome::None) {
    if (outcome == DamageOutcome::Hurt) {
      fly.byte_0x46_70 = kDashOff;  // it dashes at whoever hit it
    }
    return;
  }
  CreatureMoveStep(fly);
  Thing* target = CreatureBlinkVisibility(&fly, &ThingAtIndex(fly.word_0x96_150));
  if (target == nullptr || !IsLiving(*target)) {
    Run(fly);
    fly.byte_0x45_69 = kRoamState;
    return;
  }
  switch (fly.byte_0x46_70) {
    case kSetOff:
      Run(fly);
      fly.byte_0x46_70 = kApproach;
      [[fallthrough]];
    case kApproach:
      Approach(fly, *target);
      break;
    case kArrive:
      fly.word_0x82_130 = fly.word_0x86_134;
      fly.byte_0x46_70 = kHover;
      fly.dword_0x10_16 =
          static_cast<uint32_t>(target->array_0x4C_76.z + (StepCreatureRandom(fly) & 1023));
      [[fallthrough]];
    case kHover:
      Hover(fly, *target);
      break;
    case kSettle:
      Run(fly);
      fly.byte_0x46_70 = kShoot;
      [[fallthrough]];
    case kShoot:
      Shoot(fly, *target);
      break;
    case kGiveUp:
      Run(fly);
      fly.byte_0x45_69 = kRoamState;
      break;
    case kDashOff: {
      fly.word_0x82_130 = static_cast<uint16_t>(3 * fly.word_0x84_132);
      fly.dword_0x10_16 = kDashTurns;
      fly.byte_0x46_70 = kDash;
      const uint16_t v = StepCreatureRandom(fly);
      CreatureSound(fly, static_cast<int16_t>(kDashSound + (v & 1)));
      [[fallthrough]];
    }
    case kDash:
    case kBitten:
      Dash(fly, *target);
      break;
    default:
      break;  // phases above 9 do nothing
  }
}
