/*
 * One world-wide spawn position, value-initialised until something assigns it.
 */
#include "engine/world/world.h"

Axis3D SpawnPosition = {};
