// Kind 17, the leon: it shoots bolts at a target far off and leaps at one close by, biting
// at most once a leap, then rests a while where it landed.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"

namespace {

constexpr uint8_t kBase = 136;
constexpr uint8_t kRoamState = kBase + kRoam;
constexpr int kGroundRecord = 26;
constexpr int kLeapingRecord = 28;
constexpr int16_t kGrowl = 58;
// Nearer than this (3-D distance) it leaps instead of shooting.
constexpr uint32_t kLeapReach = 1792;
constexpr int kLeapRise = 192;
constexpr int kLeapSlowing = 8;
constexpr uint32_t kRestTurns = 18;

enum Phase : uint8_t { kStalking = 0, kTakeOff = 1, kLeaping = 2, kBitten = 3, kResting = 4 };

// The climb (or, negative, the fall) of the leap's turn `t`: 192, 96, 48, 24, 12, then
// -24, -48, -96 and -192 from the ninth turn on.
int LeapStep(int32_t t) {
  if (t <= 4) {
    // A count below 0 comes only from a damaged state: the shift is masked as the
    // processor masks it.
    return kLeapRise >> (t & 31);
  }
  if (t <= 7) {
    return -(kLeapRise >> (8 - t));
  }
  return -kLeapRise;
}

void Stalk(Thing& leon, Thing& target) {
  if (!ThinkTurn(leon)) {
    return;
  }
  const uint32_t distance = Distance3D(leon.array_0x4C_76, target.array_0x4C_76);
  if (distance >= static_cast<uint32_t>(TypeOf(leon).range)) {
    leon.byte_0x45_69 = kRoamState;
  } else if (distance >= kLeapReach) {
    CreatureShootBolt(leon, target);
  } else {
    leon.byte_0x46_70 = kTakeOff;
  }
}

void TakeOff(Thing& leon, const Thing& target) {
  leon.word_0x20_32 = leon.word_0x1C_28 = DirectionTo(leon, target);
  leon.dword_0xA0_160x = ThingTypeRecordAt(kLeapingRecord);
  leon.dword_0x10_16 = 0;
  leon.byte_0x46_70 = kLeaping;
  leon.word_0x82_130 = static_cast<uint16_t>(3 * leon.word_0x84_132);
}

void Leap(Thing& leon, Thing& target, int moved) {
  if (moved != 3) {
    leon.word_0x1C_28 = leon.word_0x20_32;  // a detour keeps its own heading
  }
  const auto t = static_cast<int32_t>(leon.dword_0x10_16);
  const int step = LeapStep(t);
  leon.dword_0x10_16 = static_cast<uint32_t>(t + 1);
  if (static_cast<int16_t>(leon.word_0x82_130) > static_cast<int16_t>(leon.word_0x86_134)) {
    leon.word_0x82_130 = static_cast<uint16_t>(leon.word_0x82_130 - kLeapSlowing);
  }
  Axis3D& at = leon.array_0x4C_76;
  if (at.z + step <= TerrainHeightAt(at.x, at.y)) {
    leon.byte_0x46_70 = kResting;  // landed, where it stands
    leon.dword_0x10_16 = kRestTurns;
    return;
  }
  at.z = static_cast<uint16_t>(at.z + step);
  if (leon.byte_0x46_70 == kLeaping && CreatureBiteHit(leon, target) != 0) {
    leon.byte_0x46_70 = kBitten;  // one bite a leap
  }
}

void Rest(Thing& leon) {
  const auto t = static_cast<int32_t>(leon.dword_0x10_16);
  leon.dword_0x10_16 = static_cast<uint32_t>(t - 1);
  if (t == static_cast<int32_t>(kRestTurns)) {
    leon.dword_0xA0_160x = ThingTypeRecordAt(kGroundRecord);
    leon.word_0x82_130 = leon.word_0x86_134;
  } else if (t == 0) {
    leon.byte_0x46_70 = kStalking;
    leon.word_0x82_130 = leon.word_0x84_132;
  }
}

}  // namespace

void LeonAttack(Thing* thing) {
  Thing& leon = *thing;
  CreatureSound(leon, kGrowl);
  if (CreatureTakeDamage(leon, kBase) == DamageOutcome::Killed) {
    return;
  }
  const int moved = CreatureMoveStep(leon);
  Thing* target = CreatureBlinkVisibility(&leon, &ThingAtIndex(leon.word_0x96_150));
  if (target == nullptr || !IsLiving(*target)) {
    leon.word_0x96_150 = 0;
    leon.dword_0xA0_160x = ThingTypeRecordAt(kGroundRecord);
    leon.byte_0x45_69 = kRoamState;
    leon.word_0x82_130 = leon.word_0x84_132;
    return;
  }
  const uint8_t phase = leon.byte_0x46_70;
  if ((leon.byte_0x3E_62 & 3) == 0 && (phase == kStalking || phase == kResting)) {
    leon.word_0x20_32 = DirectionTo(leon, *target);
    SpreadStep(leon, OwnBox(leon));
  }
  switch (phase) {
    case kStalking:
      Stalk(leon, *target);
      break;
    case kTakeOff:
      TakeOff(leon, *target);
      break;
    case kLeaping:
    case kBitten:
      Leap(leon, *target, moved);
      break;
    case kResting:
      Rest(leon);
      break;
    default:
      break;
  }
}
