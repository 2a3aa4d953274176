#pragma once
// What the game shell and the other subsystems use of the world simulation.
#include <cstddef>
#include <cstdint>

#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/record_fields.h"

struct Thing;
struct LevelRecord;
struct LevelThingEntry;

// The building parameters of DATA/BLDGPRM.DAT (304 bytes) and the sprite-size word after them.
extern uint8_t BuildingParameterTable[304];
extern uint16_t BuildingParameterSpriteSize;

// Builds the ring table of the ring scan from SEARCH.DAT's bytes and frees the 99 scan
// slots; false when the data cannot make a table.
bool BuildRingOffsetTable(const uint8_t* searchDat, std::size_t size);

// The shared position that code fills before it creates or moves a thing; the level start
// sets it to 0 after the features.
extern Axis3D SpawnPosition;

// Makes the thing of creation id `id` at `position` (see create_thing.h); null when the
// creation is refused, no thing is free, or the id makes no thing.
Thing* CreateThing(uint32_t id, Axis3D& position);
// Creates from creation row `index` of class `thingClass` the way callers create from a
// class table: only when the row is enabled and carries that state; null otherwise.
Thing* CreateFromCreationRow(unsigned thingClass, unsigned index, Axis3D& position);

// Level start: makes and settles the level's feature entries group by group, emptying them.
void GenerateFeatures(LevelRecord& level);
// The feature pass's first step: the class-10 feature entries of the chained models (28, 29,
// 31, 50, 80) get STAG 1, so that each chain starts once.
void TagFeatureChainStarts(LevelRecord& level);

// The steps a caller of BuildLevelTerrain adds: the level start's checkpoints and load-step
// lines. Null steps: none, and the feature pass is TagFeatureChainStarts, then GenerateFeatures.
struct LevelTerrainSteps {
  void (*afterMap)() = nullptr;
  void (*features)(LevelRecord& level) = nullptr;
};
// A level's terrain from its record: GenerateMap, every thing slot back on the free stack,
// then the feature pass, which reshapes the terrain and empties the entries it used. The one
// way to it for the level start, its restart and the level editor, so that what the editor
// shows is what the game plays.
void BuildLevelTerrain(LevelRecord& level, bool caveLevel, const LevelTerrainSteps& steps = {});
// Places every entry of the current level whose key equals `key` (key 0: the level start,
// which also prepares the level's images); `clearUsed` empties each used entry.
void PlaceLevelThings(int16_t key, bool clearUsed);

// Services of the world's effect, objective and light code that creating things calls.
// Makes a class-10 thing the footprint object (building) of shape `shape`.
void PlaceFootprintObject(Thing* thing, uint8_t shape);
// Writes the footprint shape `byte_0x46_70` into the terrain around the thing at once.
void StampFootprintShape(Thing* thing);
// Starts a castle-ground effect for every living player thing whose box overlaps the
// thing's in x and y.
void NotifyCastlesOnFootprint(Thing* thing);
// The first gate or terrain shaper (class 14, model 1 or 2) of the cell under the thing's
// nearest grid point; null when there is none.
Thing* FindShaperAtCell(Thing* thing);
// Binds the objectives that name the level entry to the thing made from it.
void BindObjectiveTargets(LevelThingEntry* entry, Thing* thing);
// Attaches a dynamic light to the thing.
void AddDynamicLight(Thing* owner, uint8_t brightness, uint8_t amplitude, uint8_t flags);
// Chooses a mana ball's look from its mana and owner.
void UpdateManaBallLook(Thing* ball);
// 0 when the thing may stand at `position`; else the blocking mask (or 1).
uint32_t TestThingMove(Thing* thing, const Axis3D& position, int flags);
// The lowest terrain height (not x 32) of the rectangle of footprint shape `shape` (wrapping;
// halved at 320 x 200) centred on cell (cellX, cellY); a shape of no cells: the cell's own.
uint8_t FootprintLowestHeight(uint8_t shape, int cellX, int cellY);
// Moves a dropped or handed-over spell object for one turn: out of its releaser's hand
// (word_0x28_40), then to just in front of its receiver (word_0x26_38). 1 when the flight
// is over (landed, or releaser or receiver gone), else 0.
int FlySpellObject(Thing* object);
// --- What the level lifecycle and the game frame use of the world.

// The level's objectives: set up at the level start, checked once per frame.
void InitObjectives();
void UpdateObjectives();
// The dynamic lights' shading, taken off the shade plane before the update and put back
// after it.
void RemoveLightsFromShading();
void ApplyLightsToShading();
