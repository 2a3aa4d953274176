#pragma once
// The terrain generator. GenerateMap builds every map plane and MapGenState from a level's
// twelve terrain parameters, bit for bit the same for the same parameters. Each of its steps
// is a routine of its own, declared below in the order GenerateMap runs them, so that the
// level editor can run them one by one and get the same planes.
//
// Plane letters in the comments: H height, T terrain, P tile, L limit, W the signed 16-bit
// work plane, which is the storage of MapThingIndexPlane (left zeroed at the end).
#include <cstdint>

#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/tile_patterns.h"

struct LevelRecord;

// The generator's recurrence, x := x * 9377 + 9439 kept to 16 bits.
constexpr uint16_t NextGeneratorState(uint16_t x) {
  return static_cast<uint16_t>(x * 9377u + 9439u);
}

// Steps MapGenState.GeneratorLcg once and returns the new state.
uint16_t AdvanceGeneratorLcg();

// Runs every step below for the level's TerrainGenParams. `caveLevel` is the level loader's
// cave flag; the record supplies the map type (shading) and the cave ceiling. Also sets the
// game's random seed to SEED. MapLimitPlane must point at 65,536 bytes on cave levels.
void GenerateMap(const LevelRecord& level, bool caveLevel);

// --- The steps, in GenerateMap's order -------------------------------------------------

// GeneratorLcg and the game's random seed := seed.
void SeedMapGenerator(uint16_t seed);

// W := 0.
void ClearWorkPlane();

// Diamond-square fractal into W from `startCell` with value `raise` and random amplitude
// `gnarl`, drawing from its own copy of `seed`.
void BuildFractalHeights(uint16_t startCell, uint16_t raise, uint16_t gnarl, uint16_t seed);

// H := W scaled to 0..196; W := 0.
void NormaliseHeights();

// T := 5 on land and 0 on water, then up to `riverCount` rivers from cells higher than
// `sourceAbove`, start cells drawn from `seed` on; ends with P := 255 everywhere.
void PlaceRivers(uint16_t seed, int32_t riverCount, uint8_t sourceAbove);

// Runs one river downhill from `startCell`, lowering it as it goes, and turns the cells it
// passed into water.
void TraceRiver(int startCell);

// Levels every 2 x 2 block of water to its lowest corner until nothing changes.
void FlattenWaterBlocks();

// Land of low relief (span below / equal to `snLin`) becomes kind 3 / 4.
void MarkLowReliefCells(uint16_t snLin);
// Low flat land becomes kind 5 again.
void MarkLowFlats(uint8_t snFlt, uint8_t bhLin);
// Kind 4 along the borders of water, kind 5 and kind 3.
void SpreadKindBorders();
// Kind-5 cells inside low flat land become kind 2.
void RefineLowFlats(uint8_t snFlt, uint8_t bhLin);
// High, even land becomes kind 6.
void MarkSourceCells(uint8_t source, uint8_t rkSte);
// Steep land, and kind 6 next to mixed kinds, becomes kind 1.
void MarkSteepCells(uint8_t bhFlt);
// A cell surrounded by one non-water kind takes that kind.
void UnifyCellKinds();

// P := 0, then H := SmoothCellHeight of every cell in index order.
void SmoothAllHeights();
// The smoothed height of one cell from H and T; changes nothing. Water cells keep theirs.
uint8_t SmoothCellHeight(int cell);

// Sinks to 0 the corner squares where kind-4 ground meets water at height 0.
void FixWaterEdges();

// Fills the first-tile table, then gives every cell with P = 0 a tile fitting its corner
// kinds (P) and that tile's orientation (T bits 4-6).
void ChooseCellTiles();

// On cave levels the ceiling plane L from `ceiling` with its flag (T bit 3); elsewhere
// MarkOpenWater, leaving L untouched.
void BuildLimitPlane(bool caveLevel, uint8_t ceiling);
// T bit 3 := set on water cells inside open water, clear elsewhere.
void MarkOpenWater();

// The light plane from each cell's diagonal slope; `mapType` 0 (day) stores it as is, other
// types as 64 minus it.
void ShadeCells(uint8_t mapType);

// --- Shared by the steps and by terrain edits --------------------------------------------

// The light value of a slope between the NW and SE neighbours' heights, 28..47.
uint8_t SlopeLight(uint8_t northWestHeight, uint8_t southEastHeight);
// The cave levels' limit-flag rule for one cell: where the ground reaches the ceiling
// (H >= L) the ceiling moves just below it, L := H - 1 (8-bit), and T bit 3 is set;
// elsewhere T bit 3 is cleared.
void ApplyLimitFlagRule(int cell);
// A light value as the shade plane stores it for the map type.
constexpr uint8_t ShadeForMapType(uint8_t light, uint8_t mapType) {
  return mapType == 0 ? light : static_cast<uint8_t>(64 - light);
}
