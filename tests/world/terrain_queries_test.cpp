// Terrain queries and edits: hand-computed heights, the height rules, re-tiling by plane
// differences, local smoothing, borders, feature tiles, and every edit with hostile
// arguments under the sanitizers.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "tests/support/thing_world.h"

namespace {

using CellSet = std::set<std::pair<int, int>>;

// The cells where a plane differs from a copy taken before.
class PlaneWatch {
 public:
  // Copies all kMapCells bytes at construction; the watched plane must outlive the watch.
  explicit PlaneWatch(const uint8_t* plane) : plane_(plane), before_(plane, plane + kMapCells) {}
  // Compares the live plane byte by byte with the copy and returns each differing cell as (x, y).
  CellSet Changed() const {
    CellSet cells;
    for (int cell = 0; cell < kMapCells; ++cell) {
      if (plane_[cell] != before_[cell]) {
        cells.insert({CellX(cell), CellY(cell)});
      }
    }
    return cells;
  }

 private:
  const uint8_t* plane_;
  std::vector<uint8_t> before_;
};

// Inclusive at both ends, with coordinates wrapped by & 255, so Rect(-1, -1, 0, 0) is {(255, 255),
// (0, 255), (255, 0), (0, 0)}.
CellSet Rect(int x0, int y0, int x1, int y1) {
  CellSet cells;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      cells.insert({x & 255, y & 255});
    }
  }
  return cells;
}

// The cell goes in the high byte and the fraction within it in the low byte: Position(10, 128) is
// 2688.
uint16_t Position(int cell, int fraction) { return static_cast<uint16_t>(cell * 256 + fraction); }

// --- Interpolated heights ---------------------------------------------------------------

struct HeightCase {
  const char* name;
  uint16_t x, y;
  // The expected result, in 32 steps per height unit, so a corner of height 10 reads as 320.
  int height;
};

// Cell (10, 10) is even (diagonal from its top-left corner), cell (11, 10) odd; corner
// heights 10 20 40 / 30 50 60 from (10, 10). Cell (255, 255) wraps to row and column 0.
const HeightCase kHeightCases[] = {
    {"GridPoint", Position(10, 0), Position(10, 0), 320},
    {"GridPointOfTheSecondRow", Position(11, 0), Position(11, 0), 1600},
    {"EvenBelowTheDiagonal", Position(10, 128), Position(10, 64), 720},
    {"EvenAboveTheDiagonal", Position(10, 64), Position(10, 128), 800},
    {"EvenOnTheDiagonal", Position(10, 100), Position(10, 100), 820},
    {"OddNearTriangle", Position(11, 100), Position(10, 100), 1265},
    {"OddSumOf255", Position(11, 200), Position(10, 55), 1346},
    {"OddSumOf256FarTriangle", Position(11, 200), Position(10, 56), 1352},  // (-1980) >> 3 = -248
    {"Cell255Wraps", Position(255, 128), Position(255, 128), 768},
};

// Writes the six corners named above plus the four corners of cell (255, 255); that cell takes the
// even form, giving 8 * 32 + ((24 - 8) * 128 + (40 - 24) * 128) >> 3 = 768.
void PaintHeightCorners(uint8_t* plane) {
  const int rows[2][3] = {{10, 20, 40}, {30, 50, 60}};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 3; ++i) {
      plane[CellIndex(10 + i, 10 + j)] = static_cast<uint8_t>(rows[j][i]);
    }
  }
  // The wrap corners: (255, 255) itself, its east neighbour (0, 255), its south neighbour (255, 0)
  // and the diagonal (0, 0).
  plane[CellIndex(255, 255)] = 8;
  plane[CellIndex(0, 255)] = 16;
  plane[CellIndex(255, 0)] = 24;
  plane[CellIndex(0, 0)] = 40;
}

class InterpolatedHeights : public testing::TestWithParam<HeightCase> {};

// EvenBelowTheDiagonal traced: fy 64 < fx 128, so 10 * 32 + ((20 - 10) * 128 + (50 - 20) * 64) >>
// 3 = 320 + 400 = 720; both planes are painted alike, so ground and ceiling share one expected
// value.
TEST_P(InterpolatedHeights, GroundAndCeilingByTheCellsDiagonal) {
  ThingWorld world(LevelKind::Cave);
  PaintHeightCorners(MapHeightPlane);
  PaintHeightCorners(MapLimitPlane);
  EXPECT_EQ(TerrainHeightAt(GetParam().x, GetParam().y), GetParam().height);
  EXPECT_EQ(LimitHeightAt(GetParam().x, GetParam().y), GetParam().height);
}

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const HeightCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, InterpolatedHeights, testing::ValuesIn(kHeightCases),
                         [](const testing::TestParamInfo<HeightCase>& info) {
                           return info.param.name;
                         });

// The four triangle forms as written for the 1995 code, one branch each.
int TriangleFormHeight(int h00, int h10, int h01, int h11, bool oddCell, int fx, int fy) {
  // Each form is a corner * 32 plus weighted corner differences shifted right by 3, and 256
  // fraction steps / 8 gives the same 32 per unit; odd cells split along the anti-diagonal, with
  // fx + fy below 256 taking the near triangle measured from h00.
  if (oddCell) {
    // The far triangle is measured from h01 and uses 255 - fy: for OddSumOf256FarTriangle, 50 * 32
    // + ((40 - 60) * 199 + (60 - 50) * 200) >> 3 = 1600 - 248 = 1352.
    if (fx + fy >= 256) {
      return h01 * 32 + (((h10 - h11) * (255 - fy) + (h11 - h01) * fx) >> 3);
    }
    return h00 * 32 + (((h01 - h00) * fy + (h10 - h00) * fx) >> 3);
  }
  // Even cells split along the main diagonal; points on it, where fy equals fx, take the second
  // form.
  if (fy < fx) {
    return h00 * 32 + (((h10 - h00) * fx + (h11 - h10) * fy) >> 3);
  }
  return h00 * 32 + (((h01 - h00) * fy + (h11 - h01) * fx) >> 3);
}

// Compares all 65,536 fraction positions of both cells, with corner sets that include differences
// of a full 255 and a level cell.
TEST(TerrainHeightAt, EveryPositionOfAnEvenAndAnOddCellMatchesItsTriangleForm) {
  ThingWorld world;
  const int cornerSets[][4] = {
      {10, 20, 30, 50}, {200, 0, 0, 255}, {0, 255, 255, 0}, {7, 7, 7, 7}, {90, 3, 140, 61}};
  for (const auto& corners : cornerSets) {
    for (int column : {254, 255}) {  // (254, 0) even, (255, 0) odd and wrapping to column 0
      world.SetHeight(column, 0, static_cast<uint8_t>(corners[0]));
      world.SetHeight(column + 1, 0, static_cast<uint8_t>(corners[1]));
      world.SetHeight(column, 1, static_cast<uint8_t>(corners[2]));
      world.SetHeight(column + 1, 1, static_cast<uint8_t>(corners[3]));
      for (int fy = 0; fy < 256; ++fy) {
        for (int fx = 0; fx < 256; ++fx) {
          const int expected = TriangleFormHeight(corners[0], corners[1], corners[2], corners[3],
                                                  column & 1, fx, fy);
          // x carries the column and the fraction; y is only the fraction, inside row 0.
          ASSERT_EQ(TerrainHeightAt(Position(column, fx), static_cast<uint16_t>(fy)), expected)
              << column << ": " << fx << ", " << fy;
        }
      }
    }
  }
}

// Spot checks of the tile-to-movement-mask lookup, including tiles 13 and 14 with no bits and the
// last tile, 255.
TEST(CellTileMoveMask, MovementClassOfEachKindOfTile) {
  const std::pair<int, uint32_t> cases[] = {
      {0, 1},         {5, 32},        {6, 0x800000},  {7, 0x800000},  {8, 0x100},    {9, 0x200},
      {10, 0x100000}, {12, 0x400000}, {13, 0},        {14, 0},        {15, 0x400},   {20, 0x400},
      {21, 0x20000},  {23, 0x40000},  {24, 0x20000},  {25, 0x80000},  {26, 0x10000}, {27, 0x80000},
      {28, 0x400},    {34, 0x400},    {35, 0x800000}, {255, 0x800000}};
  for (const auto& [tile, mask] : cases) {
    EXPECT_EQ(CellTileMoveMask(static_cast<uint8_t>(tile)), mask) << tile;
  }
}

// --- Height edits -----------------------------------------------------------------------

struct AdjustCase {
  const char* name;
  LevelKind level;
  std::function<void(ThingWorld&)> setup;
  int x, y;
  int16_t delta;
  // Passed as AdjustCellHeight's fourth argument; with it set, a cell marked built on is refused.
  bool protect;
  int height;    // afterwards
  int kindBits;  // terrain bits 0-3 afterwards
  // AdjustCellHeight's return value.
  bool result;
  int limit = -1;  // afterwards, when not -1
};

// Land of kind 4 at height 100 with ceiling 200, tiles 0.
void Plain(ThingWorld& world) {
  // Kind 4 at height 100 through the world, then every ceiling at 200 so cave cases have room to
  // move either way.
  world.FillTerrain(100, 4);
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapLimitPlane[cell] = 200;
  }
}

// 195 + 10 = 205 clamps to 200 and turns the kind to 1; 3 - 10 stops at 0 and makes water unless a
// kind-3 or kind-5 cell is adjacent; in a cave the ceiling takes the opposite delta, 200 - 10 =
// 190, wraps below 0 (5 - 10 gives 251) but is capped at 255 above (250 + 10); among these cases
// only a clamp at cell (0, 0) returns true, and 256, -256 wraps to that cell.
const AdjustCase kAdjustCases[] = {
    {"RaiseClampsAt200", LevelKind::Day,
     [](ThingWorld& w) {
       Plain(w);
       w.SetHeight(5, 5, 195);
     },
     5, 5, 10, false, 200, 1, false},
    {"LowerToZeroMakesWater", LevelKind::Day,
     [](ThingWorld& w) {
       Plain(w);
       w.SetHeight(5, 5, 3);
     },
     5, 5, -10, false, 0, 0, false},
    {"LowerToZeroBesideKind3StaysLand", LevelKind::Day,
     [](ThingWorld& w) {
       Plain(w);
       w.SetHeight(5, 5, 3);
       w.SetKind(6, 6, 3);
     },
     5, 5, -10, false, 0, 4, false},
    {"LowerToZeroBesideKind5StaysLand", LevelKind::Day,
     [](ThingWorld& w) {
       Plain(w);
       w.SetHeight(5, 5, 3);
       w.SetKind(4, 5, 5);
     },
     5, 5, -10, false, 0, 4, false},
    {"ClampAtCellZeroIsReported", LevelKind::Day,
     [](ThingWorld& w) {
       Plain(w);
       w.SetHeight(0, 0, 195);
     },
     0, 0, 10, false, 200, 1, true},
    {"ClampElsewhereIsNot", LevelKind::Day,
     [](ThingWorld& w) {
       Plain(w);
       w.SetHeight(1, 0, 195);
     },
     1, 0, 10, false, 200, 1, false},
    {"WrappedCoordinatesReachCellZero", LevelKind::Day, [](ThingWorld& w) { Plain(w); }, 256, -256,
     -32767, false, 0, 0, true},
    {"CaveCeilingMovesAgainstTheGround", LevelKind::Cave, [](ThingWorld& w) { Plain(w); }, 5, 5, 10,
     false, 110, 1, false, 190},
    {"CaveCeilingCutTo8Bits", LevelKind::Cave,
     [](ThingWorld& w) {
       Plain(w);
       MapLimitPlane[CellIndex(5, 5)] = 5;
     },
     5, 5, 10, false, 110, 1, false, 251},
    {"CaveCeilingCappedAt255", LevelKind::Cave,
     [](ThingWorld& w) {
       Plain(w);
       MapLimitPlane[CellIndex(5, 5)] = 250;
     },
     5, 5, -10, false, 90, 1, false, 255},
};

void PrintTo(const AdjustCase& c, std::ostream* out) { *out << c.name; }

class AdjustCellHeightCases : public testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustCellHeightCases, HeightKindAndResult) {
  const AdjustCase& c = GetParam();
  ThingWorld world(c.level);
  c.setup(world);
  EXPECT_EQ(AdjustCellHeight(c.x, c.y, c.delta, c.protect), c.result);
  // Coordinates are wrapped the way the edit wraps them before the cell is read back.
  const int x = c.x & 255, y = c.y & 255;
  EXPECT_EQ(world.Height(x, y), c.height);
  EXPECT_EQ(world.Terrain(x, y) & 7, c.kindBits & 7);
  // Water must clear the whole low nibble, not just the three kind bits compared above.
  if (c.kindBits == 0) {
    EXPECT_EQ(world.Terrain(x, y) & 0x0F, 0);
  }
  if (c.limit >= 0) {
    EXPECT_EQ(world.Limit(x, y), c.limit);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AdjustCellHeightCases, testing::ValuesIn(kAdjustCases),
                         [](const testing::TestParamInfo<AdjustCase>& info) {
                           return info.param.name;
                         });

// A protected edit on a built-on cell returns true and leaves the whole world hash as it was.
TEST(AdjustCellHeight, ProtectedBuiltOnCellChangesNothing) {
  ThingWorld world;
  Plain(world);
  MapTerrainPlane[CellIndex(7, 7)] |= kTerrainBuiltOn;
  const uint64_t before = world.StateHash();
  EXPECT_TRUE(AdjustCellHeight(7, 7, 20, true));
  EXPECT_EQ(world.StateHash(), before);
  EXPECT_FALSE(AdjustCellHeight(7, 7, 20, false));  // unprotected edits build over it
  // 100 + 20 = 120.
  EXPECT_EQ(world.Height(7, 7), 120);
}

// With the fourth argument false only tile 37 turns kind 1; with it true tile 4 does as well; with
// the fifth true a height of 0 stays land beside a kind-5 cell; 300 clamps to 255 and returns true
// at cell (0, 0), while exactly 255 there returns false.
TEST(SetCellHeight, RockWaterAndTheClamp) {
  ThingWorld world;
  Plain(world);
  world.SetTile(3, 3, 37);  // flat ground turns to rock
  EXPECT_FALSE(SetCellHeight(3, 3, 90, false, false));
  EXPECT_EQ(world.Terrain(3, 3) & 7, 1);
  world.SetTile(4, 4, 4);  // not flat ground
  EXPECT_FALSE(SetCellHeight(4, 4, 90, false, false));
  EXPECT_EQ(world.Terrain(4, 4) & 7, 4);
  EXPECT_FALSE(SetCellHeight(4, 4, 90, true, false));
  EXPECT_EQ(world.Terrain(4, 4) & 7, 1);
  world.SetKind(21, 20, 5);
  world.SetTile(20, 20, 4);
  EXPECT_FALSE(SetCellHeight(20, 20, 0, false, true));  // water test: kind 5 next door
  EXPECT_EQ(world.Terrain(20, 20) & 7, 4);
  EXPECT_FALSE(SetCellHeight(20, 20, 0, false, false));
  EXPECT_EQ(world.Terrain(20, 20) & 0x0F, 0);
  EXPECT_TRUE(SetCellHeight(0, 0, 300, false, false));
  EXPECT_EQ(world.Height(0, 0), 255);
  EXPECT_FALSE(SetCellHeight(0, 0, 255, false, false));
}

// --- Heights around a thing -------------------------------------------------------------

TEST(AdjustHeightsAroundThing, RingsUpToTheThingsSizeLeavingOutTheLastEntry) {
  ThingWorld world;
  Plain(world);
  // x = Position(255, 40) and y = Position(0, 200) put the thing on cell (255, 0), so its rings
  // cross both the column edge and the row edge.
  Thing* thing = world.Spawn(10, 0, 0, {Position(255, 40), Position(0, 200), 0});
  // 256 + 255 has a high byte of 1.
  thing->array_0x52_82.pitch = 256 + 255;  // rings 0..1
  PlaneWatch heights(MapHeightPlane);
  // Returns false because no cell on the way is protected.
  EXPECT_FALSE(AdjustHeightsAroundThing(thing, 5, -10, false));
  // Ring 1 in table order ends with (+1, +1): cell (0, 1) keeps its height.
  CellSet expected = Rect(254, -1, 256, 1);
  // The nine cells of rings 0 and 1, less ring 1's final entry, leave eight changed cells.
  expected.erase({0, 1});
  EXPECT_EQ(heights.Changed(), expected);
  EXPECT_EQ(BeginRingScan(0, 0), 1);  // the scan's slot is free again
}

TEST(AdjustHeightsAroundThing, StopsAtTheFirstProtectedCellAndFreesItsSlot) {
  ThingWorld world;
  Plain(world);
  Thing* thing = world.Spawn(10, 0, 0, {Position(50, 0), Position(50, 0), 0});
  // Allows several rings, yet the scan stops long before the last.
  thing->array_0x52_82.pitch = 4 * 256;
  MapTerrainPlane[CellIndex(49, 49)] |= kTerrainBuiltOn;  // ring 1's first entry
  PlaneWatch heights(MapHeightPlane);
  // Returns true after changing only the centre: ring 0 is done before ring 1 reaches its
  // protected first entry.
  EXPECT_TRUE(AdjustHeightsAroundThing(thing, 1, 5, true));
  EXPECT_EQ(heights.Changed(), (CellSet{{50, 50}}));
  EXPECT_EQ(BeginRingScan(0, 0), 1);
}

TEST(AdjustHeightsAroundThing, WithoutAFreeScanSlotNothingHappens) {
  ThingWorld world;
  Plain(world);
  Thing* thing = world.Spawn(10, 0, 0, {Position(50, 0), Position(50, 0), 0});
  // Takes every slot from 1 upward; the ASSERT shows that slots are handed out in that order.
  for (int slot = 1; slot < kRingScanSlots; ++slot) {
    ASSERT_EQ(BeginRingScan(0, 3), slot);
  }
  const uint64_t before = world.StateHash();
  // With no slot to scan with, the call returns false before touching any plane.
  EXPECT_FALSE(AdjustHeightsAroundThing(thing, 3, 5, false));
  EXPECT_EQ(world.StateHash(), before);
  // Releases the slots so the scan table is free for later tests.
  for (int slot = 1; slot < kRingScanSlots; ++slot) {
    EndRingScan(slot);
  }
}

// --- Re-tiling by plane differences -----------------------------------------------------

struct ReTileCase {
  const char* name;
  // Selects ReTileRectProtected instead of ReTileRect.
  bool protectedForm;
  // Cells marked built on before the call.
  CellSet builtOn;
  int firstX, firstY, lastX, lastY;
  CellSet tiles;   // cells whose tile type changes
  CellSet shades;  // cells whose shade changes
};

const ReTileCase kReTileCases[] = {
    {"OneCell", false, {}, 10, 10, 10, 10, Rect(9, 9, 10, 10), Rect(9, 9, 11, 11)},
    {"Rectangle", false, {}, 10, 10, 12, 11, Rect(9, 9, 12, 11), Rect(9, 9, 13, 12)},
    {"CornerWraps", false, {}, 0, 0, 0, 0, Rect(-1, -1, 0, 0), Rect(-1, -1, 1, 1)},
    {"BuiltOnCellIsRetiledByThePlainForm",
     false,
     {{10, 10}},
     10,
     10,
     10,
     10,
     Rect(9, 9, 10, 10),
     Rect(9, 9, 11, 11)},
    {"BuiltOnCellsKeepTheirTiles",
     true,
     {{10, 10}, {9, 9}},
     10,
     10,
     10,
     10,
     CellSet{{10, 9}, {9, 10}},
     Rect(9, 9, 11, 11)},
};

void PrintTo(const ReTileCase& c, std::ostream* out) { *out << c.name; }

class ReTileRectCases : public testing::TestWithParam<ReTileCase> {};

// Kind-4 land of one height: every re-tiled cell gets tile 4 and a turn drawn from the
// generator's state, one draw per cell in row order; the shade of flat land is 32.
TEST_P(ReTileRectCases, ExactlyTheDocumentedCellsChange) {
  const ReTileCase& c = GetParam();
  ThingWorld world;
  world.FillTerrain(60, 4);
  for (const auto& [x, y] : c.builtOn) {
    MapTerrainPlane[CellIndex(x, y)] |= kTerrainBuiltOn;
  }
  // A fixed start state makes every expected orientation computable here.
  MapGenState.GeneratorLcg = 4321;
  PlaneWatch tiles(MapTilePlane), shades(MapShadePlane);
  const int first = CellIndex(c.firstX, c.firstY), last = CellIndex(c.lastX, c.lastY);
  if (c.protectedForm) {
    ReTileRectProtected(first, last);
  } else {
    ReTileRect(first, last);
  }
  EXPECT_EQ(tiles.Changed(), c.tiles);
  EXPECT_EQ(shades.Changed(), c.shades);
  uint16_t state = 4321;
  // Row order of the re-tiled cells: rows from firstY - 1, columns from firstX - 1.
  for (int y = c.firstY - 1; y <= c.lastY; ++y) {
    // Cells left out of the tile set, the built-on ones, are skipped and draw nothing.
    for (int x = c.firstX - 1; x <= c.lastX; ++x) {
      if (!c.tiles.count({x & 255, y & 255})) {
        continue;
      }
      // One draw per re-tiled cell, with the orientation state % 7 * 16: a state of 100 would give
      // 2 * 16 = 32.
      state = NextGeneratorState(state);
      EXPECT_EQ(world.Tile(x, y), 4);
      EXPECT_EQ(world.Terrain(x, y) & kTerrainOrientationMask, state % 7 * 16) << x << ", " << y;
    }
  }
  // After the last cell the generator holds exactly the last draw, so no cell drew twice or out of
  // turn.
  EXPECT_EQ(MapGenState.GeneratorLcg, state);
  for (const auto& [x, y] : c.shades) {
    // Flat land shades to 32.
    EXPECT_EQ(world.Shade(x, y), 32);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReTileRectCases, testing::ValuesIn(kReTileCases),
                         [](const testing::TestParamInfo<ReTileCase>& info) {
                           return info.param.name;
                         });

TEST(ReTileRect, CaveShadeLimitFlagAndTableTiles) {
  ThingWorld world(LevelKind::Cave);
  world.FillTerrain(60, 4);
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapLimitPlane[cell] = 100;
  }
  world.SetKind(21, 20, 6);     // corners (4, 6, 4, 4) of cell (20, 20): a table tile above 8
  world.SetLimit(21, 21, 30);   // the ground reaches this ceiling
  world.SetHeight(20, 20, 62);  // (21, 21) slopes down by 2 toward the south-east
  // Only (21, 21) is named, yet the tile of (20, 20) changes as well, since (21, 21) is that
  // cell's south-east corner.
  ReTileRect(CellIndex(21, 21), CellIndex(21, 21));
  const TileChoice fitting = FirstTileFor(4, 6, 4, 4);
  ASSERT_GE(fitting.tileType, 8);
  EXPECT_EQ(world.Tile(20, 20), fitting.tileType);
  EXPECT_EQ(world.Terrain(20, 20) & kTerrainOrientationMask, fitting.orientation);
  EXPECT_EQ(world.Shade(21, 21), 64 - 34);  // not a day level
  // The ceiling at 30 lies below the ground at 60, so it is raised to one below the ground, 59,
  // and the cell gets the limit flag.
  EXPECT_EQ(world.Limit(21, 21), 59);
  EXPECT_TRUE(world.Terrain(21, 21) & kTerrainLimitFlag);
  // (22, 22) keeps its ceiling of 100 above the ground and gets no flag.
  EXPECT_FALSE(world.Terrain(22, 22) & kTerrainLimitFlag);
}

// Around grid point (0, 0) the four cells sharing it get tile 8 and the 3 x 3 around it new
// shades; the limit flag is cleared at (1, 1) but kept at (2, 2).
TEST(MarkGridPointTiles, TileEightAroundTheCornerThenShadeAndFlag) {
  ThingWorld world;
  world.FillTerrain(60, 4);
  for (const auto& [x, y] : Rect(0, 0, 2, 2)) {
    MapTerrainPlane[CellIndex(x, y)] |= kTerrainLimitFlag;
  }
  PlaneWatch tiles(MapTilePlane), shades(MapShadePlane);
  MarkGridPointTiles(CellIndex(0, 0));
  EXPECT_EQ(tiles.Changed(), Rect(-1, -1, 0, 0));
  EXPECT_EQ(world.Tile(255, 255), 8);
  EXPECT_EQ(shades.Changed(), Rect(-1, -1, 1, 1));
  EXPECT_FALSE(world.Terrain(1, 1) & kTerrainLimitFlag);
  EXPECT_TRUE(world.Terrain(2, 2) & kTerrainLimitFlag);
}

// --- Ceilings ---------------------------------------------------------------------------

TEST(RoughenLimitRect, EveryCallRestartsTheNoiseAndSkipsFlaggedCells) {
  ThingWorld world(LevelKind::Cave);
  world.FillTerrain(10, 4);
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapLimitPlane[cell] = 100;
  }
  // The flagged cell is the second cell, in row order, of the second rectangle.
  MapTerrainPlane[CellIndex(41, 40)] |= kTerrainLimitFlag;
  // Both rectangles have the same shape, so their noise can be compared draw by draw.
  RoughenLimitRect(10, 10, 2, 3);
  RoughenLimitRect(40, 40, 2, 3);
  std::vector<int> first, second;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      first.push_back(world.Limit(10 + x, 10 + y) - 100);
      if (!(x == 1 && y == 0)) {
        // Skipping (41, 40) leaves the second list with draws d0..d4 while the first holds d0..d5.
        second.push_back(world.Limit(40 + x, 40 + y) - 100);
      }
    }
  }
  first.pop_back();  // the flagged cell draws nothing, so the second rectangle is one draw short
  EXPECT_EQ(first, second);
  for (int delta : first) {
    // For these arguments every delta stays within 3 of the original 100.
    EXPECT_GE(delta, -3);
    EXPECT_LE(delta, 3);
  }
  EXPECT_EQ(world.Limit(41, 40), 100);
}

// --- Local smoothing --------------------------------------------------------------------

struct SmoothCase {
  const char* name;
  // Index of the smoothed cell, not (x, y), since neighbours are found by index.
  int cell;
  std::vector<std::pair<int, int>> heights;  // (cell index, height) over a flat 9
  std::vector<int> featureCells;             // tile 20 on these
  int height;                                // of `cell` afterwards
};

// Over a flat 9, a bump of 90 is averaged with its eight neighbours, (90 + 8 * 9) / 9 = 18; an
// east feature tile is left out of the mean, (90 + 7 * 9) / 8 = 19, while one to the west, north
// or on the cell keeps 90.
const SmoothCase kSmoothCases[] = {
    {"BumpIsEvened", CellIndex(10, 10), {{CellIndex(10, 10), 90}}, {}, (90 + 8 * 9) / 9},
    {"WestFeatureTileStopsIt",
     CellIndex(10, 10),
     {{CellIndex(10, 10), 90}},
     {CellIndex(9, 10)},
     90},
    {"NorthFeatureTileStopsIt",
     CellIndex(10, 10),
     {{CellIndex(10, 10), 90}},
     {CellIndex(10, 9)},
     90},
    {"EastFeatureTileIsLeftOutOfTheMean",
     CellIndex(10, 10),
     {{CellIndex(10, 10), 90}, {CellIndex(11, 10), 200}},
     {CellIndex(11, 10)},
     (90 + 7 * 9) / 8},
    {"FeatureTileOnTheCellStopsIt",
     CellIndex(10, 10),
     {{CellIndex(10, 10), 90}},
     {CellIndex(10, 10)},
     90},
    // Index 0: the cells before it are not tested and are the far end of the plane.
    {"IndexZero", 0, {{0, 90}, {65535, 200}}, {65535}, (90 + 7 * 9) / 8},
    // Index 255: its neighbours by index are 0 (not (0, 255)), 256 and 512 (rows 1 and 2).
    {"Index255", 255, {{255, 80}, {512, 80}, {CellIndex(0, 255), 200}}, {}, (80 + 80 + 7 * 9) / 9},
    {"Index256WestNeighbourIsTested", 256, {{256, 90}}, {255}, 90},
    {"Index256NorthWestIsNotTested", 256, {{256, 90}, {65535, 200}}, {65535}, (90 + 7 * 9) / 8},
    {"WaterCellStaysAsItIs", CellIndex(30, 30), {{CellIndex(30, 30), 0}}, {}, 0},
};

void PrintTo(const SmoothCase& c, std::ostream* out) { *out << c.name; }

class SmoothCellCases : public testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothCellCases, MeanOfTheNonFeatureNeighbourhood) {
  const SmoothCase& c = GetParam();
  ThingWorld world;
  world.FillTerrain(9, 4);
  for (const auto& [cell, height] : c.heights) {
    MapHeightPlane[cell] = static_cast<uint8_t>(height);
  }
  for (int cell : c.featureCells) {
    MapTilePlane[cell] = 20;
  }
  // Watches every height, so any change besides the smoothed cell fails the test.
  PlaneWatch heights(MapHeightPlane);
  SmoothCellToNeighbours(c.cell);
  EXPECT_EQ(MapHeightPlane[c.cell], c.height);
  CellSet others = heights.Changed();
  others.erase({CellX(c.cell), CellY(c.cell)});
  EXPECT_TRUE(others.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SmoothCellCases, testing::ValuesIn(kSmoothCases),
                         [](const testing::TestParamInfo<SmoothCase>& info) {
                           return info.param.name;
                         });

TEST(SmoothFrame, TouchesOnlyTheFrameAroundTheSquare) {
  ThingWorld world;
  world.FillTerrain(9, 4);
  for (int cell = 0; cell < kMapCells; ++cell) {
    // Heights from 9 to 58 vary from cell to cell, so smoothing has something to change almost
    // everywhere.
    MapHeightPlane[cell] = static_cast<uint8_t>(9 + (cell * 7919) % 50);
  }
  PlaneWatch heights(MapHeightPlane);
  SmoothFrame(20, 30, 2, 3, 1);  // strips two cells thick left, right, above and below
  // The allowed cells: columns 16-17 and 23-24 over rows 28-31, plus rows 27-28 and 32-33 over
  // columns 16-23.
  CellSet frame = Rect(16, 28, 17, 31);
  frame.merge(Rect(23, 28, 24, 31));
  frame.merge(Rect(16, 27, 23, 28));
  frame.merge(Rect(16, 32, 23, 33));
  const CellSet changed = heights.Changed();
  EXPECT_FALSE(changed.empty());
  // Only containment is checked; not every frame cell has to change.
  for (const auto& cell : changed) {
    EXPECT_TRUE(frame.count(cell)) << cell.first << ", " << cell.second;
  }
}

// --- Borders ----------------------------------------------------------------------------

TEST(RectBorder, EmptyRectangleAndBordersAcrossTheEdge) {
  ThingWorld world;
  world.FillTerrain(100, 4);
  // An empty rectangle returns the starting values, 250 for a minimum and 0 for a maximum.
  EXPECT_EQ(RectBorderMin(10, 10, 0, 0, MapHeightPlane), 250);
  EXPECT_EQ(RectBorderMax(10, 10, 0, 0, MapHeightPlane), 0);
  // The 3 x 3 rectangle from (254, 254): border rows 254 and 1, columns 1 and 254.
  world.SetHeight(0, 1, 3);      // bottom row
  world.SetHeight(255, 255, 1);  // inside: not on the border
  world.SetHeight(1, 1, 0);      // the corner (x + w, y + h) is left out
  // (0, 1) at 3 is the lowest border cell; (255, 255) lies inside and (1, 1) is the excluded
  // corner, so their lower heights do not count.
  EXPECT_EQ(RectBorderMin(254, 254, 3, 3, MapHeightPlane), 3);
  world.SetHeight(1, 0, 240);  // right column
  world.SetHeight(255, 0, 250);
  // (255, 0) at 250 lies inside the border, so the right column's 240 is the maximum.
  EXPECT_EQ(RectBorderMax(254, 254, 3, 3, MapHeightPlane), 240);
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapLimitPlane[cell] = 77;
  }
  // The same function reads whichever plane it is given.
  EXPECT_EQ(RectBorderMax(254, 254, 3, 3, MapLimitPlane), 77);
}

// --- Feature tiles ----------------------------------------------------------------------

TEST(ClassifyCellCorners, SlopeCodesAndFlatness) {
  ThingWorld world;
  world.FillTerrain(50, 4);
  EXPECT_EQ(ClassifyCellCorners(0, CellIndex(10, 10), 0).code, 4);  // level ground
  EXPECT_TRUE(ClassifyCellCorners(0, CellIndex(10, 10), 0).flat);
  world.SetHeight(11, 10, 70);  // east corner 20 higher
  EXPECT_EQ(ClassifyCellCorners(0, CellIndex(10, 10), 0).code, 1);
  EXPECT_FALSE(ClassifyCellCorners(0, CellIndex(10, 10), 0).flat);
  world.SetHeight(11, 11, 90);  // south-east higher still
  EXPECT_EQ(ClassifyCellCorners(0, CellIndex(10, 10), 0).code, 2);
  world.SetHeight(10, 10, 0);
  world.SetHeight(11, 10, 0);
  world.SetHeight(11, 11, 0);
  world.SetHeight(10, 11, 0);
  // All at 0: the kind stands for the highest corner and the caller's direction decides.
  EXPECT_EQ(ClassifyCellCorners(3, CellIndex(10, 10), 2).code, 6);
  EXPECT_EQ(ClassifyCellCorners(5, CellIndex(10, 10), 2).code, 5);
  // A direction of 200 gives code 0 where 2 gave 5.
  EXPECT_EQ(ClassifyCellCorners(5, CellIndex(10, 10), 200).code, 0);
}

struct PaintCase {
  const char* name;
  int x, y;
  uint8_t code;
  int tileBefore;
  int tile;         // afterwards
  int orientation;  // afterwards, terrain bits 4-6
};

// Level land at 50 with the east corner 20 higher: slope code 1.
const PaintCase kPaintCases[] = {
    {"Code16OnTile11KeepsIt", 10, 10, 16, 11, 11, 0},
    {"Code16", 10, 10, 16, 0, 26, 80},          // pair 5
    {"Code18EvenCell", 10, 10, 18, 0, 24, 80},  // pair 45
    {"Code18OddCell", 11, 10, 18, 0, 23, 80},   // pair 53
    {"Code19EvenCell", 10, 10, 19, 0, 23, 80},  // pair 53
    {"Code19OddCell", 11, 10, 19, 0, 25, 80},   // pair 61
    {"Code12", 10, 10, 12, 0, 32, 80},          // pair 68 + 32 + 1 (not flat)
    {"Code8", 10, 10, 8, 0, 8, 0},
    {"Code15", 10, 10, 15, 0, 11, 0},
    {"Code23LeavesTheTile", 10, 10, 23, 5, 5, 0},
    {"Code255LeavesTheTile", 10, 10, 255, 5, 5, 0},
};

void PrintTo(const PaintCase& c, std::ostream* out) { *out << c.name; }

class PaintFeatureTileCases : public testing::TestWithParam<PaintCase> {};

TEST_P(PaintFeatureTileCases, TileOrientationAndBuiltOnMark) {
  const PaintCase& c = GetParam();
  ThingWorld world;
  world.FillTerrain(50, 4);
  world.SetHeight(c.x + 1, c.y, 70);
  world.SetTile(c.x, c.y, static_cast<uint8_t>(c.tileBefore));
  // Sets the limit flag on the cell and on its east, south and south-east neighbours; the paint
  // must clear all four.
  for (const auto& [x, y] : Rect(c.x, c.y, c.x + 1, c.y + 1)) {
    MapTerrainPlane[CellIndex(x, y)] |= kTerrainLimitFlag;
  }
  PaintFeatureTile(0, CellIndex(c.x, c.y), c.code, 0);
  EXPECT_EQ(world.Tile(c.x, c.y), c.tile);
  EXPECT_EQ(world.Terrain(c.x, c.y) & kTerrainOrientationMask, c.orientation);
  // Every code in the table marks the cell built on, those that keep the old tile included.
  EXPECT_TRUE(world.Terrain(c.x, c.y) & kTerrainBuiltOn);
  for (const auto& [x, y] : Rect(c.x, c.y, c.x + 1, c.y + 1)) {
    EXPECT_FALSE(world.Terrain(x, y) & kTerrainLimitFlag);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PaintFeatureTileCases, testing::ValuesIn(kPaintCases),
                         [](const testing::TestParamInfo<PaintCase>& info) {
                           return info.param.name;
                         });

// Code 3 writes kind 3 into the low nibble and re-tiles the four cells sharing that corner,
// without the built-on mark.
TEST(PaintFeatureTile, KindCodesReTileWithoutMarkingTheCell) {
  ThingWorld world;
  world.FillTerrain(50, 4);
  PlaneWatch tiles(MapTilePlane);
  PaintFeatureTile(0, CellIndex(10, 10), 3, 0);
  EXPECT_EQ(world.Terrain(10, 10) & 0x0F, 3);
  EXPECT_FALSE(world.Terrain(10, 10) & kTerrainBuiltOn);
  EXPECT_EQ(tiles.Changed(), Rect(9, 9, 10, 10));
  // The cell's own tile is the first one fitting corners (3, 4, 4, 4).
  EXPECT_EQ(world.Tile(10, 10), FirstTileFor(3, 4, 4, 4).tileType);
}

// Kind 7 corners match no pattern in the table, so each of the four cells gets tile 1.
TEST(PaintFeatureTile, Kind7CornersFitNoPattern) {
  ThingWorld world;
  world.FillTerrain(50, 4);
  PaintFeatureTile(0, CellIndex(10, 10), 7, 0);
  for (const auto& [x, y] : Rect(9, 9, 10, 10)) {
    EXPECT_EQ(world.Tile(x, y), 1) << x << ", " << y;
  }
}

TEST(PaintFeatureTile, CaveLevelsApplyTheLimitRuleToTheFourCorners) {
  ThingWorld world(LevelKind::Cave);
  world.FillTerrain(50, 4);
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapLimitPlane[cell] = 40;  // below the ground
  }
  // Code 8 on a cave level raises each of the four corner ceilings from 40 to one below the
  // ground, 49, and flags them; (12, 12) keeps 40.
  PaintFeatureTile(0, CellIndex(10, 10), 8, 0);
  for (const auto& [x, y] : Rect(10, 10, 11, 11)) {
    EXPECT_TRUE(world.Terrain(x, y) & kTerrainLimitFlag);
    EXPECT_EQ(world.Limit(x, y), 49);
  }
  EXPECT_EQ(world.Limit(12, 12), 40);
}

TEST(TileEightSlopeCheck, FalseOnlyBesideALowWallTile) {
  ThingWorld world;
  world.FillTerrain(50, 4);
  // No tile 8 lies beside it.
  EXPECT_TRUE(TileEightSlopeCheck(CellIndex(10, 10)));
  world.SetTile(9, 10, 8);
  EXPECT_FALSE(TileEightSlopeCheck(CellIndex(10, 10)));
  world.SetHeight(10, 9, 80);  // north 30 higher: still low
  // A difference of 30 still counts as low.
  EXPECT_FALSE(TileEightSlopeCheck(CellIndex(10, 10)));
  world.SetHeight(10, 11, 81);  // south 31 higher
  // 81 - 50 = 31 is above that.
  EXPECT_TRUE(TileEightSlopeCheck(CellIndex(10, 10)));
  world.SetTile(255, 0, 8);  // the west neighbour of column 0 is column 255
  EXPECT_FALSE(TileEightSlopeCheck(CellIndex(0, 0)));
}

// --- Hostile arguments: no access outside the planes and tables -------------------------

TEST(TerrainEditsUnderSanitizers, EdgeCellsLargeSizesAndDeltasAndHighKinds) {
  // No expectations: the test passes when every call returns without a sanitizer report for these
  // arguments.
  for (LevelKind level : {LevelKind::Day, LevelKind::Night, LevelKind::Cave}) {
    ThingWorld world(level);
    for (int cell = 0; cell < kMapCells; ++cell) {
      // Multipliers spread each plane over all 256 byte values, so every kind, flag, tile and
      // ceiling appears somewhere.
      MapHeightPlane[cell] = static_cast<uint8_t>(cell * 37);
      MapTerrainPlane[cell] =
          static_cast<uint8_t>(cell * 13);  // every kind, 7 included, and every flag
      MapTilePlane[cell] = static_cast<uint8_t>(cell * 101);
      MapLimitPlane[cell] = static_cast<uint8_t>(cell * 29);
    }
    // Coordinates off both edges and at the int16 extremes; cells below 0, past 65535 and at the
    // int maximum.
    const int coordinates[] = {-256, -1, 0, 1, 254, 255, 256, 511, 32767, -32768};
    const int cells[] = {-1, 0, 1, 255, 256, 257, 65279, 65280, 65535, 65536, 0x7FFFFFFF};
    const int16_t deltas[] = {-32767, -32768, -1, 0, 1, 32767};
    for (int x : coordinates) {
      for (int y : coordinates) {
        for (int16_t delta : deltas) {
          // The low bits of the delta set the boolean arguments, so both values of each are used.
          AdjustCellHeight(x, y, delta, delta & 1);
          SetCellHeight(x, y, delta, delta & 1, delta & 2);
        }
        TerrainHeightAt(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        LimitHeightAt(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
        for (int size : {-5, 0, 1, 255}) {
          // Each size pairs with 255 - size, so -5 gives a second size of 260 and 0 one of 255.
          RectBorderMin(x, y, size, 255 - size, MapHeightPlane);
          RectBorderMax(x, y, 255 - size, size, MapLimitPlane);
          RoughenLimitRect(x, y, size, size);
          SmoothFrame(x, y, size / 8, size / 8, size / 32);
        }
      }
    }
    for (int first : cells) {
      for (int last : {0, 255, 65535, 65536, -1}) {
        ReTileRect(first, last);
        ReTileRectProtected(last, first);
      }
      MarkGridPointTiles(first);
      SmoothCellToNeighbours(first);
      TileEightSlopeCheck(first);
      // Codes step by 3 through 0..255, with the kind taken from their low three bits.
      for (int code = 0; code < 256; code += 3) {
        PaintFeatureTile(code & 7, first, static_cast<uint8_t>(code), code);
      }
      for (int kind : {-1, 0, 7, 8, 200, 0x7FFFFFFF}) {
        ClassifyCellCorners(kind, first, kind);
      }
    }
    for (int tile = 0; tile < 256; ++tile) {
      CellTileMoveMask(static_cast<uint8_t>(tile));
    }
    // The thing stands at the far corner of the map, so its rings wrap on every side.
    Thing* thing = world.Spawn(10, 0, 0, {65535, 65535, 65535});
    for (uint16_t size : {0, 255, 256 * 31, 65535}) {
      thing->array_0x52_82.pitch = size;
      // Ring counts below zero and far above any size.
      for (int rings : {-1, 0, 31, 1000}) {
        AdjustHeightsAroundThing(thing, rings, 32767, false);
      }
    }
  }
}

}  // namespace
