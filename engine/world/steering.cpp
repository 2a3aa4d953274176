/*
 * Turns a thing's heading and pitch toward an aim point by no more per call than its kind record's
 * limits, and stores the wanted heading and pitch on the thing even when the turn falls short. The
 * two target-based entry points only pick the aim point and hand it to SteerTowardsPoint.
 */
#include "engine/world/steering.h"

#include <cstdint>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/thing_record.h"
#include "engine/world/thing_motion.h"
#include "engine/world/thing_types.h"

void SteerTowardsPoint(Thing* thing, const Axis3D& aim) {
  const ThingTypeRecord& kind = *thing->dword_0xA0_160x;
  thing->word_0x20_32 = HeadingTo(thing->array_0x4C_76, aim);
  thing->word_0x22_34 = PitchAngle(thing->array_0x4C_76, aim);
  const int16_t turn = AngleStepToward(static_cast<int16_t>(thing->word_0x1C_28),
                                       static_cast<int16_t>(thing->word_0x20_32),
                                       static_cast<int16_t>(kind.turnLimit));
  const int16_t climb = AngleStepToward(static_cast<int16_t>(thing->word_0x1E_30),
                                        static_cast<int16_t>(thing->word_0x22_34),
                                        static_cast<int16_t>(kind.pitchTurnLimit));
  // Masking keeps both angles inside one turn after the signed step is added.
  thing->word_0x1C_28 = static_cast<uint16_t>((thing->word_0x1C_28 + turn) & kAngleMask);
  thing->word_0x1E_30 = static_cast<uint16_t>((thing->word_0x1E_30 + climb) & kAngleMask);
}

void SteerTowardsThing(Thing* thing, const Thing* target) {
  SteerTowardsPoint(thing, target->array_0x4C_76);
}

void SteerTowards(Thing* thing, const Thing* target) {
  Axis3D aim = target->array_0x4C_76;
  // Except for subtype 2, the aim is raised by the target's yaw field above its stored position.
  if (target->subtype_0x40_64 != 2) {
    aim.z = static_cast<uint16_t>(aim.z + target->array_0x52_82.yaw);
  }
  SteerTowardsPoint(thing, aim);
}
