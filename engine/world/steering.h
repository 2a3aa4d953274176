#pragma once
// Turning a moving thing towards a target within its kind's turn limits (the missiles' way
// of homing).
#include "engine/shell/core/record_fields.h"

struct Thing;

// Wanted heading and pitch at `aim`; heading and pitch turn towards them by at most the kind
// record's turn limits.
void SteerTowardsPoint(Thing* thing, const Axis3D& aim);
// Wanted heading and pitch at the target's position; heading and pitch turn towards them by
// at most the kind record's turn limits.
void SteerTowardsThing(Thing* thing, const Thing* target);
// The same, aimed at the middle of the target's box (z + yaw) unless it is a castle (model 2).
void SteerTowards(Thing* thing, const Thing* target);
