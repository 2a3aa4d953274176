#pragma once
// Cells of the 256 x 256 torus. A cell's index is y * 256 + x; every neighbour step wraps
// within its own axis, so x + 1 of column 255 is column 0 of the same row.
#include <cstdint>

#include "engine/shell/core/map_planes.h"

constexpr int CellIndex(int x, int y) { return ((y & 255) << 8) | (x & 255); }
constexpr int CellX(int cell) { return cell & 255; }
constexpr int CellY(int cell) { return (cell >> 8) & 255; }
constexpr int CellStep(int cell, int dx, int dy) {
  return CellIndex(CellX(cell) + dx, CellY(cell) + dy);
}

struct CellOffset {
  int dx;
  int dy;
};

// The eight neighbours in compass order N, NE, E, SE, S, SW, W, NW (y grows southward).
inline constexpr CellOffset kCompassNeighbours[8] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                     {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};

// A cell's four corners, as a tile sees them: the cell itself (top-left), E (top-right),
// SE (bottom-right) and S (bottom-left).
inline constexpr CellOffset kCellCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// The terrain kind of a terrain byte: 0 water, 1 rock and steep ground, 2-6 other kinds.
constexpr int TerrainKind(uint8_t terrain) { return terrain & 7; }
inline constexpr uint8_t kTerrainLimitFlag =
    0x08;  // ceiling reached on caves, open water elsewhere
inline constexpr uint8_t kTerrainOrientationMask = 0x70;
