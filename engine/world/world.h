#pragma once
// What the game shell uses of the world simulation at start-up.
#include <cstddef>
#include <cstdint>

#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/record_fields.h"

// The building parameters of DATA/BLDGPRM.DAT (304 bytes) and the sprite-size word after them.
extern uint8_t BuildingParameterTable[304];
extern uint16_t BuildingParameterSpriteSize;

// Builds the ring table of the ring scan from SEARCH.DAT's bytes and frees the 99 scan
// slots; false when the data cannot make a table.
bool BuildRingOffsetTable(const uint8_t* searchDat, std::size_t size);

// --- What the level lifecycle and the game frame use of the world.

struct LevelRecord;
// The shared position record a procedure fills before a spawn.
extern Axis3D SpawnPosition;
// Makes and settles every feature entry of the level record and empties them.
void GenerateFeatures(LevelRecord& level);
// Places every level entry whose DisId equals `key` (signed 16-bit); `clearEntries` empties
// each used entry.
void PlaceLevelThings(int16_t key, bool clearEntries);
// The level's objectives: set up at the level start, checked once per frame.
void InitObjectives();
void UpdateObjectives();
// The dynamic lights' shading, taken off the shade plane before the update and put back
// after it.
void RemoveLightsFromShading();
void ApplyLightsToShading();
