#pragma once
// The terrain: fixed planes of one value per cell of the 256 x 256 torus, and the
// generator's state. A cell's index is y * 256 + x; neighbour arithmetic wraps per axis.
#include <cstdint>

inline constexpr int kMapSide = 256;
inline constexpr int kMapCells = kMapSide * kMapSide;

extern uint8_t MapHeightPlane[kMapCells];
extern uint8_t MapTerrainPlane[kMapCells];
extern uint8_t MapTilePlane[kMapCells];
extern uint8_t MapShadePlane[kMapCells];
// A second height per cell (the ceiling on cave levels); allocated zeroed by the program's
// main and reached through this pointer.
extern uint8_t* MapLimitPlane;
// Index of the first thing in each cell, 0 = none.
extern uint16_t MapThingIndexPlane[kMapCells];

// The generator's 16-bit random state, then the first-tile table: for each kind triple
// (a, b, c) of a cell's first three corners (index a * 49 + b * 7 + c) and each fourth
// corner kind d = 0..6, the (tile type, orientation) of the first pattern that fits.
#pragma pack(push, 1)
struct FirstTileRecord {
  uint8_t pairs[7][2];
};
struct MapGenStateRecord {
  uint16_t GeneratorLcg;
  FirstTileRecord firstTiles[343];
};
#pragma pack(pop)
static_assert(sizeof(FirstTileRecord) == 14);
static_assert(sizeof(MapGenStateRecord) == 2 + 4802);
extern MapGenStateRecord MapGenState;
