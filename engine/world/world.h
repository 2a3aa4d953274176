#pragma once
// What the game shell uses of the world simulation at start-up.
#include <cstddef>
#include <cstdint>

#include "engine/shell/core/map_planes.h"

// The building parameters of DATA/BLDGPRM.DAT (304 bytes) and the sprite-size word after them.
extern uint8_t BuildingParameterTable[304];
extern uint16_t BuildingParameterSpriteSize;

// Builds the ring table of the ring scan from SEARCH.DAT's bytes and frees the 99 scan
// slots; false when the data cannot make a table.
bool BuildRingOffsetTable(const uint8_t* searchDat, std::size_t size);
