/*
 * Implements the play-time terrain edits and queries over the shared height (H), terrain (T) and
 * tile (P) planes, plus the limit and shade planes. Height edits write H, switch the cell between
 * rock and water in T, then go through ReTile. ReTile marks the touched cells, picks a tile for
 * each from the first-tile table, and refreshes shading and the limit flag one ring further out.
 * Feature painting takes a tile pair chosen from the slope that ClassifyCellCorners reports and
 * marks the cell built-on, so protected re-tiles then leave it alone. Re-tiling draws plain-tile
 * turns from AdvanceGeneratorLcg, so every edit advances the generator's state.
 */
#include "engine/world/terrain_queries.h"

#include <algorithm>
#include <array>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/tile_patterns.h"

namespace {

uint8_t* const H = MapHeightPlane;
uint8_t* const T = MapTerrainPlane;
uint8_t* const P = MapTilePlane;

constexpr uint8_t kLowFourBits = 0x0F;

// The four cells whose tiles touch a cell's top-left corner: itself, N, W, NW.
constexpr CellOffset kCornerSharers[4] = {{0, 0}, {0, -1}, {-1, 0}, {-1, -1}};

// Masks with kMapCells - 1, so a negative index such as -1 becomes kMapCells - 1 instead of
// reaching outside the planes.
int WrapCell(int cell) { return cell & (kMapCells - 1); }
int Neighbour(int cell, int dx, int dy) { return CellStep(cell, dx, dy); }

bool IsCaveLevel() { return CaveLevel != 0; }

// Every tile gets one movement bit or none. Tiles 0-5 get bit `tile` (tile 3 gives 8), so only
// tile 0 gives mask 1, the value OnWaterCell reads as water. Tiles 15-20 and 28-34 share 0x400,
// and 13 and 14 get no bit at all.
constexpr std::array<uint32_t, 256> BuildTileMoveMasks() {
  std::array<uint32_t, 256> masks{};
  for (uint32_t& mask : masks) {
    mask = 0x800000;  // 6, 7 and everything from 35 on
  }
  for (int tile = 0; tile <= 5; ++tile) {
    masks[tile] = 1u << tile;
  }
  masks[8] = 0x100;
  masks[9] = 0x200;
  masks[10] = 0x100000;
  masks[11] = 0x200000;
  masks[12] = 0x400000;
  masks[13] = masks[14] = 0;
  for (int tile = 15; tile <= 20; ++tile) {
    masks[tile] = 0x400;
  }
  for (int tile = 28; tile <= 34; ++tile) {
    masks[tile] = 0x400;
  }
  masks[21] = masks[22] = masks[24] = 0x20000;
  masks[23] = 0x40000;
  masks[25] = masks[27] = 0x80000;
  masks[26] = 0x10000;
  return masks;
}
constexpr std::array<uint32_t, 256> kTileMoveMasks = BuildTileMoveMasks();

// Feature tiles by pair index: (tile type, orientation).
constexpr TileChoice kFeatureTilePairs[148] = {
    {27, 0},  {27, 80}, {27, 48}, {27, 96}, {26, 0},  {26, 80}, {26, 48}, {26, 96}, {10, 0},
    {10, 80}, {10, 48}, {10, 96}, {10, 0},  {10, 80}, {10, 48}, {10, 96}, {11, 0},  {11, 80},
    {11, 48}, {11, 96}, {11, 0},  {11, 80}, {11, 48}, {11, 96}, {12, 0},  {12, 80}, {12, 48},
    {12, 96}, {12, 0},  {12, 80}, {12, 48}, {12, 96}, {21, 0},  {21, 80}, {21, 48}, {21, 96},
    {22, 0},  {22, 80}, {22, 48}, {22, 96}, {0, 0},   {0, 0},   {0, 0},   {0, 0},   {24, 0},
    {24, 80}, {24, 48}, {24, 96}, {0, 0},   {0, 0},   {0, 0},   {0, 0},   {23, 0},  {23, 80},
    {23, 48}, {23, 96}, {0, 0},   {0, 0},   {0, 0},   {0, 0},   {25, 0},  {25, 80}, {25, 48},
    {25, 96}, {16, 0},  {16, 80}, {16, 48}, {16, 96}, {15, 0},  {15, 80}, {15, 48}, {15, 96},
    {16, 0},  {16, 80}, {16, 48}, {16, 96}, {15, 0},  {15, 80}, {15, 48}, {15, 96}, {30, 0},
    {30, 80}, {30, 48}, {29, 96}, {31, 0},  {29, 80}, {29, 48}, {29, 96}, {30, 0},  {30, 80},
    {30, 48}, {30, 96}, {29, 0},  {29, 80}, {29, 48}, {29, 96}, {33, 0},  {33, 80}, {33, 48},
    {33, 96}, {34, 0},  {32, 80}, {32, 48}, {32, 96}, {33, 0},  {33, 80}, {33, 48}, {33, 96},
    {32, 0},  {32, 80}, {32, 48}, {32, 96}, {19, 0},  {19, 80}, {19, 48}, {19, 96}, {20, 0},
    {18, 80}, {18, 48}, {18, 96}, {19, 0},  {19, 80}, {19, 48}, {19, 96}, {18, 0},  {18, 80},
    {18, 48}, {18, 96}, {19, 0},  {19, 80}, {19, 48}, {19, 96}, {20, 0},  {18, 80}, {18, 48},
    {18, 96}, {33, 0},  {33, 80}, {33, 48}, {33, 96}, {32, 0},  {32, 80}, {32, 48}, {32, 96},
    {0, 0},   {0, 0},   {1, 1},   {1, 1},
};

bool IsFeatureTile(uint8_t tile) { return tile >= 6 && tile <= 34; }

// Flat ground tiles: a height set on them turns the cell into rock.
bool IsFlatGroundTile(uint8_t tile) {
  switch (tile) {
    case 0:
    case 37:
    case 38:
    case 44:
    case 45:
    case 46:
    case 47:
    case 81:
    case 83:
    case 104:
    case 105:
    case 109:
    case 114:
    case 116:
      return true;
    default:
      return false;
  }
}

// Stops at the first compass neighbour whose kind is 2, 3 or 5.
bool NextToKind2Or3Or5(int cell) {
  for (const CellOffset& offset : kCompassNeighbours) {
    const int kind = TerrainKind(T[Neighbour(cell, offset.dx, offset.dy)]);
    if (kind == 2 || kind == 3 || kind == 5) {
      return true;
    }
  }
  return false;
}

// Clears bits 1 and 2 and sets bit 0, so any value in bits 0-2 becomes 1 while bits 3 and up stay;
// for example 0x85 becomes 0x81.
void MakeRock(int cell) { T[cell] = static_cast<uint8_t>((T[cell] & ~6) | 1); }
// Clears bits 0-3; the orientation bits and the built-on bit stay.
void MakeWater(int cell) { T[cell] &= static_cast<uint8_t>(~kLowFourBits); }

// kept: the height edits report a clamp only at cell (0, 0).
bool ClampedAtOrigin(int cell, bool clamped) { return clamped && cell == 0; }

void ApplyLimitFlagRuleOnCaves(int cell) {
  if (IsCaveLevel()) {
    ApplyLimitFlagRule(cell);
  }
}

// The limit flag after an edit: the cave rule, or bit 3 cleared on other levels.
void RefreshLimitFlag(int cell) {
  if (IsCaveLevel()) {
    ApplyLimitFlagRule(cell);
  } else {
    T[cell] &= static_cast<uint8_t>(~kTerrainLimitFlag);
  }
}

// Shading reads only H, so the order of the two refreshes does not matter.
void RefreshShadeAndLimitFlag(int cell) {
  RefreshShade(cell);
  RefreshLimitFlag(cell);
}

// The first fitting tile for the cell's corner kinds. Plain tiles (below 8) get a random
// turn from the generator's state instead of the table's.
void ChooseFirstTile(int cell) {
  // The corner kinds are the cell's own and those of its E, SE and S neighbours, which are the
  // four cells meeting at the tile's corners.
  const TileChoice choice =
      FirstTileFor(TerrainKind(T[cell]), TerrainKind(T[Neighbour(cell, 1, 0)]),
                   TerrainKind(T[Neighbour(cell, 1, 1)]), TerrainKind(T[Neighbour(cell, 0, 1)]));
  P[cell] = choice.tileType;
  // A plain tile turns by the generator state mod 7 times 16, giving 0..96; a state of 100 gives 2
  // * 16 = 32.
  const uint8_t orientation = choice.tileType < 8
                                  ? static_cast<uint8_t>(AdvanceGeneratorLcg() % 7 * 16)
                                  : choice.orientation;
  // Keeps only bits 0-2 and the built-on bit, so the limit flag (bit 3) is dropped here and
  // restored by the refresh pass that ReTile runs afterwards.
  T[cell] = static_cast<uint8_t>((T[cell] & (7 | kTerrainBuiltOn)) | orientation);
}

// Tile value 1 serves as the "needs a tile" marker. Within the second pass's range, a cell that
// already holds tile 1 is therefore chosen again as well.
void ReTile(int firstCell, int lastCell, bool keepBuiltOn) {
  const int xa = CellX(firstCell), ya = CellY(firstCell), xb = CellX(lastCell),
            yb = CellY(lastCell);
  for (int y = ya; y <= yb; ++y) {
    for (int x = xa; x <= xb; ++x) {
      // Each cell in the rectangle also marks its N, W and NW neighbours, because their tiles
      // touch its top-left corner.
      for (const CellOffset& offset : kCornerSharers) {
        const int cell = CellIndex(x + offset.dx, y + offset.dy);
        if (!keepBuiltOn || !(T[cell] & kTerrainBuiltOn)) {
          P[cell] = 1;
        }
      }
    }
  }
  // This range, from one row up and one column left, covers exactly the cells the first pass could
  // mark.
  for (int y = ya - 1; y <= yb; ++y) {
    for (int x = xa - 1; x <= xb; ++x) {
      const int cell = CellIndex(x, y);
      if (P[cell] == 1) {
        ChooseFirstTile(cell);
      }
    }
  }
  // Shading reads the NW and SE neighbours' heights, so one more cell on every side is refreshed.
  for (int y = ya - 1; y <= yb + 1; ++y) {
    for (int x = xa - 1; x <= xb + 1; ++x) {
      RefreshShadeAndLimitFlag(CellIndex(x, y));
    }
  }
}

// Reads rows y and y + rows over columns x..x+columns-1, and columns x and x + columns over rows
// y..y+rows-1. With 2 rows and 3 columns from (10, 10), that is rows 10 and 12 at columns 10-12,
// and columns 10 and 13 at rows 10-11. With no rows and no columns the start value (250 or 0)
// comes back.
uint8_t BorderExtreme(int x, int y, int rows, int columns, const uint8_t* plane, bool highest) {
  int extreme = highest ? 0 : 250;
  const auto take = [&](int column, int row) {
    const int value = plane[CellIndex(column, row)];
    extreme = highest ? std::max(extreme, value) : std::min(extreme, value);
  };
  for (int column = x; column < x + columns; ++column) {
    take(column, y);
    take(column, y + rows);
  }
  for (int row = y; row < y + rows; ++row) {
    take(x + columns, row);
    take(x, row);
  }
  return static_cast<uint8_t>(extreme);
}

// The feature pair of a code, or -1 for codes that paint no pair.
int FeaturePairIndex(int direction, int cell, uint8_t code, int kind) {
  // Codes 18 and 19 use pairs 8 further on for cells whose x + y is odd.
  const int chequer = (CellX(cell) + CellY(cell)) & 1 ? 8 : 0;
  // The corner classification runs only for the codes that use it.
  const auto slope = [&] { return ClassifyCellCorners(direction, cell, kind); };
  switch (code) {
    case 10:
    case 11:
    case 12:
    case 13:
    case 14: {
      const CellCornerClass corners = slope();
      // The index is 68 + 16 * (code - 10), plus 8 if flat, plus the slope code. Code 12, flat,
      // slope 3 gives 68 + 32 + 8 + 3 = 111, and code 14, flat, slope 7 reaches the last pair,
      // 147.
      return 68 + 16 * (code - 10) + (corners.flat ? 8 : 0) + corners.code;
    }
    case 16:
      return 4 + slope().code;
    case 17:
      return 36 + slope().code;
    case 18:
      return 44 + chequer + slope().code;
    case 19:
      return 52 + chequer + slope().code;
    case 20:
      return 12 + slope().code;
    case 21:
      return 20 + slope().code;
    case 22:
      return 28 + slope().code;
    default:
      return -1;
  }
}

void PaintFeaturePair(int cell, int pair) {
  // A slope code outside 0..7 would reach past the 148 pairs: the tile stays.
  if (pair < 0 || pair >= static_cast<int>(std::size(kFeatureTilePairs))) {
    return;
  }
  // Writes the tile into P and replaces only T's orientation bits, so the kind and the built-on
  // bit stay.
  const TileChoice choice = kFeatureTilePairs[pair];
  P[cell] = choice.tileType;
  // kept: the last two pairs carry orientation 1, which lands in the kind bits.
  T[cell] = static_cast<uint8_t>((T[cell] & ~kTerrainOrientationMask) | choice.orientation);
}

}  // namespace

// Unlike the generator's, equal diagonal heights give the plain slope light, no noise.
void RefreshShade(int cell) {
  // The diagonal neighbours come from Neighbour, so the slope is read across the map's edges as
  // well.
  const uint8_t light = SlopeLight(H[Neighbour(cell, -1, -1)], H[Neighbour(cell, 1, 1)]);
  MapShadePlane[cell] = ShadeForMapType(light, D41A0_0.str_2FECE.MapType);
}

uint32_t CellTileMoveMask(uint8_t tileType) { return kTileMoveMasks[tileType]; }

// The clamp is worked out first but is only reported at cell (0, 0): at a height of 195 with delta
// 10, the height is stored as 200 and the result is true only for that cell.
bool AdjustCellHeight(int x, int y, int16_t delta, bool protect) {
  const int cell = CellIndex(x, y);
  const int wanted = H[cell] + delta;
  const int height = std::clamp(wanted, 0, 200);
  // A protected built-on cell returns before anything is written, so its height, ceiling and tiles
  // all stay as they were.
  if (protect && (T[cell] & kTerrainBuiltOn)) {
    return true;
  }
  H[cell] = static_cast<uint8_t>(height);
  // kept: the ceiling moves against the ground and is cut to 8 bits, so it can wrap.
  if (IsCaveLevel()) {
    // The ceiling moves by the full delta even when the height was clamped.
    MapLimitPlane[cell] = static_cast<uint8_t>(std::min(MapLimitPlane[cell] - delta, 255));
  }
  // Any height above 0 makes the cell rock. At 0 the cell becomes water unless a compass neighbour
  // is of kind 2, 3 or 5.
  if (height != 0) {
    MakeRock(cell);
  } else if (!NextToKind2Or3Or5(cell)) {
    MakeWater(cell);
  }
  if (protect) {
    ReTileRectProtected(cell, cell);
  } else {
    ReTileRect(cell, cell);
  }
  return ClampedAtOrigin(cell, wanted != height);
}

// Unlike AdjustCellHeight, this leaves the cave ceiling alone, ignores the built-on bit and always
// re-tiles unprotected.
bool SetCellHeight(int x, int y, int16_t height, bool forceRock, bool waterTest) {
  const int cell = CellIndex(x, y);
  const int stored = std::clamp<int>(height, 0, 255);
  H[cell] = static_cast<uint8_t>(stored);
  if (forceRock || IsFlatGroundTile(P[cell])) {
    MakeRock(cell);
  }
  // This runs after the rock step, so a stored height of 0 can still turn a forced-rock cell into
  // water.
  if (stored == 0 && (!waterTest || !NextToKind2Or3Or5(cell))) {
    MakeWater(cell);
  }
  ReTileRect(cell, cell);
  return ClampedAtOrigin(cell, stored != height);
}

bool AdjustHeightsAroundThing(const Thing* thing, int largestRing, int16_t delta, bool protect) {
  // The ring count is the thing's pitch field in whole cells, capped at `largestRing`.
  const int rings = std::min<int>(thing->array_0x52_82.pitch / 256, largestRing);
  const int slot = BeginRingScan(0, rings);
  if (slot == 0) {
    return false;
  }
  // The centre is the cell under the thing's position, the whole-cell part of each coordinate.
  const int centreX = thing->array_0x4C_76.x >> 8, centreY = thing->array_0x4C_76.y >> 8;
  RingOffsetEntry offset;
  // kept: the scan leaves out the last entry of its last ring, as every ring scan does.
  while (StepRingScan(slot, offset)) {
    const int cell = RingScanCell(centreX, centreY, offset);
    // The first true result ends the scan at once and releases its slot.
    if (AdjustCellHeight(CellX(cell), CellY(cell), delta, protect)) {
      EndRingScan(slot);
      return true;
    }
  }
  return false;
}

void ReTileRect(int firstCell, int lastCell) {
  ReTile(WrapCell(firstCell), WrapCell(lastCell), false);
}
void ReTileRectProtected(int firstCell, int lastCell) {
  ReTile(WrapCell(firstCell), WrapCell(lastCell), true);
}

// Sets only P and leaves these cells' terrain bits unchanged.
void MarkGridPointTiles(int cell) {
  cell = WrapCell(cell);
  for (const CellOffset& offset : kCornerSharers) {
    P[Neighbour(cell, offset.dx, offset.dy)] = 8;
  }
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      RefreshShadeAndLimitFlag(Neighbour(cell, dx, dy));
    }
  }
}

void RoughenLimitRect(int x, int y, int rows, int columns) {
  // kept: every call restarts the noise from the same seed.
  uint32_t noise = 37487429;
  for (int row = y; row < y + rows; ++row) {
    for (int column = x; column < x + columns; ++column) {
      const int cell = CellIndex(column, row);
      // Cells that already carry the limit flag keep their ceiling and do not advance the noise.
      if (T[cell] & kTerrainLimitFlag) {
        continue;
      }
      // noise % 7 - 3 moves the ceiling by -3..+3, and the 8-bit store wraps it.
      noise = noise * 9377u + 9439u;
      MapLimitPlane[cell] =
          static_cast<uint8_t>(MapLimitPlane[cell] + static_cast<int>(noise % 7) - 3);
    }
  }
  // The flag rule runs only after every ceiling in the rectangle has moved, and only on cave
  // levels.
  for (int row = y; row < y + rows; ++row) {
    for (int column = x; column < x + columns; ++column) {
      ApplyLimitFlagRuleOnCaves(CellIndex(column, row));
    }
  }
}

void SmoothCellToNeighbours(int cell) {
  // The neighbours come from 16-bit index arithmetic: column 0's west neighbour is the
  // last column of the row above, and the rows wrap at the map's ends.
  const uint16_t centre = static_cast<uint16_t>(cell);
  const auto at = [centre](int step) { return static_cast<uint16_t>(centre + step); };
  // Water kinds and cells at height 0 are not smoothed.
  if (TerrainKind(T[centre]) == 0 || H[centre] == 0) {
    return;
  }
  // A feature tile on the cell or on its W, N or NW neighbour touches one of the cell's corners,
  // so the cell keeps its height. The index checks skip those neighbours near the start of the
  // plane.
  if (IsFeatureTile(P[centre]) || (centre > 0 && IsFeatureTile(P[at(-1)])) ||
      (centre >= 256 && IsFeatureTile(P[at(-256)])) ||
      (centre > 256 && IsFeatureTile(P[at(-257)]))) {
    return;
  }
  int sum = 0, count = 0;
  // The new height is the truncated mean of the 3 x 3 cells that are not feature tiles, the centre
  // included. Nine heights summing to 805 with one feature cell of height 5 left out give 800 / 8
  // = 100.
  for (int step : {-257, -256, -255, -1, 0, 1, 255, 256, 257}) {
    if (IsFeatureTile(P[at(step)])) {
      continue;
    }
    sum += H[at(step)];
    ++count;
  }
  if (count == 0) {
    return;
  }
  H[centre] = static_cast<uint8_t>(sum / count);
  // The ceiling is checked against the new height on cave levels.
  ApplyLimitFlagRuleOnCaves(centre);
}

// Each side band is t + 1 cells thick, lying just outside the half-width. With x 10, d 2 and t 1,
// the bands are columns 7-8 and 12-13. Cells are smoothed in order, so later cells read heights
// that were already smoothed, and cells where the bands overlap are smoothed twice.
void SmoothFrame(int x, int y, int halfHeight, int halfWidth, int thickness) {
  const int c = halfHeight, d = halfWidth, t = thickness;
  for (int row = y - c; row < y + c; ++row) {
    for (int k = 0; k <= t; ++k) {
      SmoothCellToNeighbours(CellIndex(x - d - t + k, row));
      SmoothCellToNeighbours(CellIndex(x + d + k, row));
    }
  }
  for (int column = x - d - t; column < x + d + t; ++column) {
    for (int k = 0; k <= t; ++k) {
      SmoothCellToNeighbours(CellIndex(column, y - c - t + k));
      SmoothCellToNeighbours(CellIndex(column, y + c + k));
    }
  }
}

uint8_t RectBorderMin(int x, int y, int rows, int columns, const uint8_t* plane) {
  return BorderExtreme(x, y, rows, columns, plane, false);
}

uint8_t RectBorderMax(int x, int y, int rows, int columns, const uint8_t* plane) {
  return BorderExtreme(x, y, rows, columns, plane, true);
}

// The corners are h0 for the cell itself, h1 for E, h2 for SE and h3 for S. Codes 0-3 name a
// single high corner; codes 4-7 name two adjacent high corners.
CellCornerClass ClassifyCellCorners(int direction, int cell, int kind) {
  cell = WrapCell(cell);
  const int h0 = H[cell], h1 = H[Neighbour(cell, 1, 0)], h2 = H[Neighbour(cell, 1, 1)],
            h3 = H[Neighbour(cell, 0, 1)];
  // m: the last corner higher than every corner before it.
  int m = h0 == 0 ? kind : 0;
  int top = h0;
  const int corners[4] = {h0, h1, h2, h3};
  for (int corner = 1; corner < 4; ++corner) {
    if (corners[corner] > top) {
      m = corner;
      top = corners[corner];
    }
  }
  const int highest = std::max({h0, h1, h2, h3}), lowest = std::min({h0, h1, h2, h3});
  // b: the direction of the highest corner other than m's, starting from the caller's value.
  int level = 0, b = direction;
  // Corner 0 competes for the second-highest corner only when it was not itself taken as m.
  if (m != 0 && h0 != 0) {
    level = h0;
    b = 0;
  }
  for (int corner = 1; corner < 4; ++corner) {
    if (m != corner && corners[corner] > level) {
      b = corner;
      level = corners[corner];
    }
  }
  const bool flat = highest - lowest <= 8;
  // Corner heights 10, 30, 28 and 5 give m = 1 and b = 2, with level 28. Since 30 - 28 < 8, case 1
  // returns 5, and flat is false because 30 - 5 > 8. With 12 in place of 28 the gap is 18, so the
  // result is 1.
  if (highest - level >= 8) {
    return {m, flat};
  }
  switch (m) {
    case 0:
      return {b == 1 ? 4 : 7, flat};
    case 1:
      return {b == 2 ? 5 : 4, flat};
    case 2:
      return {b == 3 ? 6 : 5, flat};
    case 3:
      return {b == 0 ? 7 : 6, flat};
    default:
      return {0, flat};
  }
}

void PaintFeatureTile(int direction, int cell, uint8_t code, int kind) {
  cell = WrapCell(cell);
  // Codes 0-7 replace bits 0-3 (so the limit flag clears), re-tile with protection, and leave the
  // built-on bit unset.
  if (code <= 7) {
    T[cell] = static_cast<uint8_t>((T[cell] & ~kLowFourBits) | code);
    ReTileRectProtected(cell, cell);
    return;
  }
  if (code == 8) {
    P[cell] = 8;
  } else if (code == 9) {
    P[cell] = 9;
  } else if (code == 15) {
    P[cell] = 11;
  } else if (code == 16 && P[cell] >= 10 && P[cell] <= 12) {
    // a cell already holding tile 10, 11 or 12 keeps it
  } else if (code <= 22) {
    PaintFeaturePair(cell, FeaturePairIndex(direction, cell, code, kind));
  }
  T[cell] |= kTerrainBuiltOn;
  // The cell's height is unchanged, so only the limit flag around the cell's corners is refreshed.
  for (const CellOffset& corner : kCellCorners) {
    RefreshLimitFlag(Neighbour(cell, corner.dx, corner.dy));
  }
}

bool TileEightSlopeCheck(int cell) {
  cell = WrapCell(cell);
  const int west = Neighbour(cell, -1, 0);
  if (P[west] != 8) {
    return true;
  }
  for (int neighbour : {west, Neighbour(cell, 0, 1), Neighbour(cell, 0, -1)}) {
    // The difference is taken in int, so a lower neighbour never counts: N at 71 over a cell at 40
    // gives 31 and true, while 70 does not.
    if (H[neighbour] - H[cell] > 30) {
      return true;
    }
  }
  return false;
}
