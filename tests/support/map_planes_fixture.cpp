/*
 * Swaps MapLimitPlane for a scoped buffer, hashes the terrain state with FNV-1a, and fills, paints
 * and reads planes through CellIndex. GeneratedMapFault scans every cell and reports the first
 * rule that is broken.
 */
#include "tests/support/map_planes_fixture.h"

#include <cstring>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/tile_patterns.h"

// previous_ is captured before the global is overwritten, so the destructor can restore it.
LimitPlaneBuffer::LimitPlaneBuffer() : bytes_(kMapCells), previous_(MapLimitPlane) {
  MapLimitPlane = bytes_.data();
}

LimitPlaneBuffer::~LimitPlaneBuffer() { MapLimitPlane = previous_; }

// Each byte is XORed in, then multiplied by the 64-bit FNV prime. Passing an earlier result as
// `hash` chains several buffers into one value.
uint64_t HashBytes(const void* data, size_t size, uint64_t hash) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

uint64_t PlaneHash(const uint8_t* plane) { return HashBytes(plane, kMapCells); }

uint64_t TerrainStateHash() {
  uint64_t hash = HashBytes(MapHeightPlane, kMapCells);
  hash = HashBytes(MapTerrainPlane, kMapCells, hash);
  hash = HashBytes(MapTilePlane, kMapCells, hash);
  hash = HashBytes(MapShadePlane, kMapCells, hash);
  // With no limit plane set this step is skipped, so the hash differs from a run that has a
  // LimitPlaneBuffer, even when every other plane matches.
  if (MapLimitPlane) {
    hash = HashBytes(MapLimitPlane, kMapCells, hash);
  }
  hash = HashBytes(MapThingIndexPlane, sizeof MapThingIndexPlane, hash);
  hash = HashBytes(&MapGenState, sizeof MapGenState, hash);
  return HashBytes(&D41A0_0.dword_0x8, sizeof D41A0_0.dword_0x8, hash);
}

void FillTerrainState(uint8_t value) {
  for (uint8_t* plane : {MapHeightPlane, MapTerrainPlane, MapTilePlane, MapShadePlane}) {
    std::memset(plane, value, kMapCells);
  }
  std::memset(MapThingIndexPlane, value, sizeof MapThingIndexPlane);
  std::memset(&MapGenState, value, sizeof MapGenState);
}

uint8_t& PlaneCell(uint8_t* plane, int x, int y) { return plane[CellIndex(x, y)]; }

// dx restarts at 0 on each row, and rows may differ in length. Example: at (3, 5), {{1, 2}, {4}}
// writes 1 at (3, 5), 2 at (4, 5) and 4 at (3, 6).
void PaintGrid(uint8_t* plane, int x, int y,
               std::initializer_list<std::initializer_list<int>> rows) {
  int dy = 0;
  for (const auto& row : rows) {
    int dx = 0;
    for (int value : row) {
      PlaneCell(plane, x + dx++, y + dy) = static_cast<uint8_t>(value);
    }
    ++dy;
  }
}

std::vector<uint8_t> ReadWindow(const uint8_t* plane, int x, int y, int width, int height) {
  std::vector<uint8_t> window;
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      window.push_back(plane[CellIndex(x + dx, y + dy)]);
    }
  }
  return window;
}

namespace {

std::string CellText(int cell) {
  return "cell (" + std::to_string(CellX(cell)) + ", " + std::to_string(CellY(cell)) + ")";
}

bool TileFitsCorners(int cell) {
  int kinds[4];
  for (int i = 0; i < 4; ++i) {
    kinds[i] = TerrainKind(MapTerrainPlane[CellStep(cell, kCellCorners[i].dx, kCellCorners[i].dy)]);
  }
  const TileSlot& slot = TileSlotFor(kinds[0], kinds[1], kinds[2], kinds[3]);
  // A corner combination with no fitting tile must hold kNoFittingTile's tile type. Otherwise the
  // cell's tile and its orientation bits must match one listed pair.
  if (slot.count == 0) {
    return MapTilePlane[cell] == kNoFittingTile.tileType;
  }
  const uint8_t orientation = MapTerrainPlane[cell] & kTerrainOrientationMask;
  for (int i = 0; i < slot.count; ++i) {
    if (slot.tileTypes[i] == MapTilePlane[cell] && slot.orientations[i] == orientation) {
      return true;
    }
  }
  return false;
}

bool LimitFlagAgrees(int cell) {
  const bool flagged = (MapTerrainPlane[cell] & kTerrainLimitFlag) != 0;
  const uint8_t height = MapHeightPlane[cell], limit = MapLimitPlane[cell];
  // With the flag set, the limit must equal height - 1 as a byte, so height 0 needs 255. Without
  // the flag, the limit must be strictly above the height.
  return flagged ? limit == static_cast<uint8_t>(height - 1) : limit > height;
}

}  // namespace

// Cells are checked in index order, and each cell's rules in this order, so the message names the
// first failing rule of the lowest failing cell.
std::string GeneratedMapFault(bool caveLevel) {
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (MapThingIndexPlane[cell] != 0) {
      return "work plane not cleared at " + CellText(cell);
    }
    if (TerrainKind(MapTerrainPlane[cell]) == 7) {
      return "kind 7 at " + CellText(cell);
    }
    if (!TileFitsCorners(cell)) {
      return "tile " + std::to_string(MapTilePlane[cell]) + " does not fit " + CellText(cell);
    }
    if (caveLevel && !LimitFlagAgrees(cell)) {
      return "limit flag disagrees at " + CellText(cell);
    }
  }
  return "";
}
