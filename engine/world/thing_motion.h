#pragma once
// Steps along the 2048-unit circle that moving things share: the sines as the things read
// them (any stored angle, masked), a point along a heading or along heading and pitch, and
// the heading from one point to another, and the aim of a missile at a target.
#include <cstdint>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/record_fields.h"
#include "engine/shell/core/thing_record.h"

inline int32_t SineOf(int angle) { return SineTable[angle & kAngleMask]; }
inline int32_t CosineOf(int angle) { return SineTable[(angle & kAngleMask) + 512]; }

// The point `distance` along heading `heading` from `from` (z kept).
inline Axis3D StepAlong(const Axis3D& from, int heading, int distance) {
  Axis3D to = from;
  to.x = static_cast<uint16_t>(to.x + ((int64_t{distance} * SineOf(heading)) >> 16));
  to.y = static_cast<uint16_t>(to.y - ((int64_t{distance} * CosineOf(heading)) >> 16));
  return to;
}

// The point `distance` along heading and pitch: z falls by the pitch's sine, the horizontal
// step is the pitch's cosine share.
inline Axis3D StepAlong(const Axis3D& from, int heading, int pitch, int distance) {
  Axis3D to =
      StepAlong(from, heading, static_cast<int>((int64_t{distance} * CosineOf(pitch)) >> 16));
  to.z = static_cast<uint16_t>(to.z - ((int64_t{distance} * SineOf(pitch)) >> 16));
  return to;
}

inline uint16_t HeadingTo(const Axis3D& from, const Axis3D& to) {
  return VectorAngle(static_cast<int16_t>(to.x - from.x), static_cast<int16_t>(to.y - from.y));
}

// Both headings and both pitches of `missile` at `target`; the pitch aims at the target's
// box centre (z + yaw), except at a castle (model 2), aimed at its foot.
inline void AimAt(Thing* missile, const Thing* target) {
  const uint16_t heading = HeadingTo(missile->array_0x4C_76, target->array_0x4C_76);
  missile->word_0x20_32 = heading;
  missile->word_0x1C_28 = heading;
  Axis3D aim = target->array_0x4C_76;
  if (target->subtype_0x40_64 != 2) {
    aim.z = static_cast<uint16_t>(aim.z + target->array_0x52_82.yaw);
  }
  const uint16_t pitch = PitchAngle(missile->array_0x4C_76, aim);
  missile->word_0x22_34 = pitch;
  missile->word_0x1E_30 = pitch;
}
