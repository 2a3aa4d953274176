/*
 * Defines the building parameter table and its sprite size, both zero-initialised.
 */
#include "engine/world/world.h"

uint8_t BuildingParameterTable[304] = {};
uint16_t BuildingParameterSpriteSize = 0;
