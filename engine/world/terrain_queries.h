#pragma once
// Terrain queries and edits during play: interpolated ground and ceiling heights, the
// movement class of a tile, and the edit primitives that keep the planes consistent after
// an effect changed them (height rules, re-tiling from the first-tile table, shading and
// the limit flag, local smoothing, feature tiles).
//
// Every (x, y) cell coordinate wraps at 256 on its own axis and every cell index at 65,536,
// so no argument reaches memory outside the planes. The cave rules apply while CaveLevel is
// set; the shading follows the level record's MapType.
#include <cstdint>

#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/record_fields.h"

struct Thing;

// Terrain bit 7: the cell was built on or painted by an effect; protected edits skip it.
inline constexpr uint8_t kTerrainBuiltOn = 0x80;

// The height of a plane at a position (x, y in 1/256 of a cell), 32 units per height
// step, linear over the two triangles of the cell. The diagonal alternates with the cell's
// parity: even cells split from the top-left corner, odd cells from the top-right one.
// Inline: every thing asks it every turn.
inline int InterpolatedPlaneHeight(const uint8_t* plane, uint16_t x, uint16_t y) {
  const int column = x >> 8, fx = x & 255, fy = y & 255;
  const int east = (column + 1) & 255, upperRow = y & 0xFF00, lowerRow = (upperRow + 256) & 0xFF00;
  const int h00 = plane[upperRow | column], h10 = plane[upperRow | east];
  const int h01 = plane[lowerRow | column], h11 = plane[lowerRow | east];
  // The triangle that holds the position depends on the cell's parity and side:
  //   even, fy >= fx: h00 + (h01 - h00) fy + (h11 - h01) fx
  //   even, fy < fx:  h00 + (h10 - h00) fx + (h11 - h10) fy
  //   odd, near:      h00 + (h01 - h00) fy + (h10 - h00) fx
  //   odd, far:       h01 + (h10 - h11) (255 - fy) + (h11 - h01) fx   (255 - fy, not 256 - fy:
  //                   kept from the 1995 interpolation)
  // Each is h00 + a fx + b fy (+ a constant on the odd far side, where h01 - h00 comes in
  // as 256 (h01 - h00) inside the shift, exactly). Parity and side are coin flips for a
  // moving thing, so a and b are picked with masks rather than branches.
  const int top = h10 - h00, bottom = h11 - h01, left = h01 - h00, right = h11 - h10;
  const int odd = -((column ^ (y >> 8)) & 1);         // (column + row) odd
  const int pastDiagonal = -(((fy - fx) >> 31) & 1);  // fy < fx
  const int pastAntiDiagonal = -((fx + fy) >> 8);     // fx + fy >= 256
  const int farSide = pastDiagonal ^ ((pastDiagonal ^ pastAntiDiagonal) & odd);
  const int acrossTop = odd ^ farSide;
  const int a = bottom ^ ((top ^ bottom) & acrossTop);
  const int b = left ^ ((right ^ left) & farSide);
  const int oddFarConstant = (256 * left - 255 * right) & odd & farSide;
  return h00 * 32 + ((a * fx + b * fy + oddFarConstant) >> 3);
}

// Ground height at a position.
inline int TerrainHeightAt(uint16_t x, uint16_t y) {
  return InterpolatedPlaneHeight(MapHeightPlane, x, y);
}
// Ceiling height at a position (cave levels).
inline int LimitHeightAt(uint16_t x, uint16_t y) {
  return InterpolatedPlaneHeight(MapLimitPlane, x, y);
}

// Shades a cell from the slope between its NW and SE neighbours, as the level's map type
// stores it.
void RefreshShade(int cell);

// The movement class bit of a tile type; 1 is water.
uint32_t CellTileMoveMask(uint8_t tileType);
// Whether the cell under the position is water.
inline bool OnWaterCell(const Axis3D& at) {
  return CellTileMoveMask(MapTilePlane[((at.y >> 8) << 8) | (at.x >> 8)]) == 1;
}

// Adds `delta` to a cell's height, clamped to 0..200, and updates its kind and tiles. With
// `protect`, a cell marked built-on (terrain bit 7) is left alone and the result is true.
// Otherwise the result is true only when the height was clamped at cell (0, 0).
bool AdjustCellHeight(int x, int y, int16_t delta, bool protect);
// Sets a cell's height (clamped to 0..255); rock when `forceRock` or the tile is flat
// ground; water at height 0 (with `waterTest`, only away from kinds 2, 3 and 5). The result
// as AdjustCellHeight's clamp result.
bool SetCellHeight(int x, int y, int16_t height, bool forceRock, bool waterTest);
// AdjustCellHeight on the cells of rings 0..min(x half size / 256, largestRing) around the
// thing's cell until one call returns true (the result); false when the rings ran out or no
// ring-scan slot was free.
bool AdjustHeightsAroundThing(const Thing* thing, int largestRing, int16_t delta, bool protect);

// Re-tiles the cells from `firstCell` to `lastCell` (indices) with their W, NW and N
// neighbours from the first-tile table, then re-shades one cell further round.
void ReTileRect(int firstCell, int lastCell);
// As ReTileRect, but cells marked built-on keep their tiles.
void ReTileRectProtected(int firstCell, int lastCell);
// Tile type 8 for the four cells that share the cell's top-left corner, then shading and
// the limit flag for the 3 x 3 cells from (x - 1, y - 1).
void MarkGridPointTiles(int cell);
// Roughens the cave ceiling over `rows` x `columns` cells from (x, y).
void RoughenLimitRect(int x, int y, int rows, int columns);
// Evens a cell's height toward its 3 x 3 neighbourhood; feature tiles stay as they are.
void SmoothCellToNeighbours(int cell);
// SmoothCellToNeighbours on a square frame of thickness t around (x, y).
void SmoothFrame(int x, int y, int halfHeight, int halfWidth, int thickness);

// The lowest (from 250) or highest (from 0) value of `plane` on the border of the
// rectangle of `rows` x `columns` cells from (x, y).
uint8_t RectBorderMin(int x, int y, int rows, int columns, const uint8_t* plane);
uint8_t RectBorderMax(int x, int y, int rows, int columns, const uint8_t* plane);

// The slope code 0..7 of a cell from its corner heights, and whether the corners lie
// within 8 of each other.
struct CellCornerClass {
  int code;
  bool flat;
};
CellCornerClass ClassifyCellCorners(int direction, int cell, int kind);

// Paints a terrain code on a cell: 0-7 set the terrain kind, 8 and up a feature tile (the
// pairs chosen by the slope), then the cell is marked built-on.
void PaintFeatureTile(int direction, int cell, uint8_t code, int kind);

// False only when the W neighbour has tile 8 and none of W, S and N is more than 30 higher
// than the cell.
bool TileEightSlopeCheck(int cell);
