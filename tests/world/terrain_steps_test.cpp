// The terrain generator's steps on hand-built planes. Expected values are worked out by hand
// from each step's rules; the comments show the arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "engine/world/terrain_generator.h"
#include "tests/support/map_planes_fixture.h"

namespace {

uint8_t& H(int x, int y) { return PlaneCell(MapHeightPlane, x, y); }
uint8_t& T(int x, int y) { return PlaneCell(MapTerrainPlane, x, y); }
uint8_t& P(int x, int y) { return PlaneCell(MapTilePlane, x, y); }
uint8_t& L(int x, int y) { return PlaneCell(MapLimitPlane, x, y); }
int16_t* WorkPlane() { return reinterpret_cast<int16_t*>(MapThingIndexPlane); }
int16_t& W(int x, int y) { return WorkPlane()[CellIndex(x, y)]; }

using Rows = std::initializer_list<std::initializer_list<int>>;

std::vector<uint8_t> Flatten(Rows rows) {
  std::vector<uint8_t> bytes;
  for (const auto& row : rows) {
    for (int value : row) {
      bytes.push_back(static_cast<uint8_t>(value));
    }
  }
  return bytes;
}

bool WorkPlaneIsClear() {
  return std::all_of(std::begin(MapThingIndexPlane), std::end(MapThingIndexPlane),
                     [](uint16_t w) { return w == 0; });
}

class TerrainStep : public ::testing::Test {
 protected:
  void SetUp() override { FillTerrainState(0); }

  // The whole map at one height and one terrain byte.
  static void Ground(uint8_t height, uint8_t terrain) {
    std::memset(MapHeightPlane, height, kMapCells);
    std::memset(MapTerrainPlane, terrain, kMapCells);
  }

  LimitPlaneBuffer limit_;
};

// --- Fractal and normalisation ---------------------------------------------------------

TEST_F(TerrainStep, FractalFirstOctaveFollowsTheDrawsFromTheStartCell) {
  // Seed 0 draws 9439, 45342, 49341. In octave 0 (d = 128) every corner is the start cell.
  // centre: 9439 % 8193 + 9439 % 1 + (4 x 400) >> 2 - 4096 - 0 = 1246 + 400 - 4096 = -2450
  // top:   45342 % 8193 + (400 - 2450 + 400 - 2450) >> 2 - 4096 = 4377 - 1025 - 4096 = -744
  // left:  49341 % 8193 + (400 - 2450 - 2450 + 400) >> 2 - 4096 = 183 - 1025 - 4096 = -4938
  for (const auto& [x0, y0] : {std::pair{0, 0}, std::pair{200, 100}}) {
    SCOPED_TRACE(x0);
    ClearWorkPlane();
    BuildFractalHeights(static_cast<uint16_t>(CellIndex(x0, y0)), 400, 0, 0);
    EXPECT_EQ(W(x0, y0), 400);
    EXPECT_EQ(W(x0 + 128, y0 + 128), -2450);
    EXPECT_EQ(W(x0 + 128, y0), -744);
    EXPECT_EQ(W(x0, y0 + 128), -4938);
  }
}

TEST_F(TerrainStep, FractalArithmeticWrapsAtSixteenBits) {
  struct Case {
    uint16_t raise, gnarl;
    int16_t centre;
  } const cases[] = {
      {400, 5, -2454},          // 9439 % 11 = 1: 1246 + 1 + 400 - 4096 - 5
      {0x7FFF, 0x8000, 29917},  // the sum 4 x 32767 wraps to -4 (>> 2 = -1); 2G+1 wraps to 1;
                                // 1246 + 0 - 1 - 4096 - 32768 = -35619 wraps to 29917
      {0x8000, 0, -2850},       // the start value is -32768; 4 x -32768 wraps to 0: 1246 - 4096
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raise);
    ClearWorkPlane();
    BuildFractalHeights(0, c.raise, c.gnarl, 0);
    EXPECT_EQ(W(128, 128), c.centre);
  }
}

TEST_F(TerrainStep, FractalDrawsEvenWhereAValueIsAlreadySet) {
  // A preset cell keeps its value; the draw it skips still advances the state for the next.
  struct Case {
    int presetX, presetY;
    int checkX, checkY;
    int16_t expected;
  } const cases[] = {
      // the centre's draw: top = 4377 + (400 + 7 + 400 + 7) >> 2 - 4096 = 484
      {128, 128, 128, 0, 484},
      // the top's draw: left = 183 + (400 - 2450 - 2450 + 400) >> 2 - 4096 = -4938
      {128, 0, 0, 128, -4938},
      // the left's draw: octave 1 starts with 61372: centre (64, 64) = 61372 % 4097
      // + (400 + 7 - 2450 - 744) >> 2 - 2048 = 4014 - 697 - 2048 = 1269
      {0, 128, 64, 64, 1269},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presetX << "," << c.presetY);
    ClearWorkPlane();
    W(c.presetX, c.presetY) = 7;
    BuildFractalHeights(0, 400, 0, 0);
    EXPECT_EQ(W(c.presetX, c.presetY), 7);
    EXPECT_EQ(W(c.checkX, c.checkY), c.expected);
  }
}

TEST_F(TerrainStep, FractalFillsEveryCellForADifferentSeedDifferently) {
  ClearWorkPlane();
  BuildFractalHeights(0x8080, 1000, 30, 1);
  const std::vector<uint16_t> first(std::begin(MapThingIndexPlane), std::end(MapThingIndexPlane));
  ClearWorkPlane();
  BuildFractalHeights(0x8080, 1000, 30, 2);
  const std::vector<uint16_t> second(std::begin(MapThingIndexPlane), std::end(MapThingIndexPlane));
  EXPECT_NE(first, second);
}

TEST_F(TerrainStep, NormaliseScalesByTheLargestValueWithThirtyTwoBitWrap) {
  struct Case {
    const char* what;
    int16_t work[3];
    uint8_t heights[3];
  } const cases[] = {
      // f = 12845056 / 2: 2f >> 16 = 196, f >> 16 = 98; negative products give 0.
      {"plain", {2, 1, -1}, {196, 98, 0}},
      // f = 12845056: f x -10031 wraps to 262144 (>> 16 = 4); f x -168 to 2136997888 (> 12910591).
      {"wrapped to positive", {1, -10031, -168}, {196, 4, 196}},
      // f x -167 wraps to -2145124352.
      {"wrapped to negative", {1, -167, -1}, {196, 0, 0}},
      // m = 0 gives f = 0: the whole map is water.
      {"largest value 0", {0, -5, -32768}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearWorkPlane();
    std::memset(MapHeightPlane, 77, kMapCells);
    std::copy(std::begin(c.work), std::end(c.work), WorkPlane());
    NormaliseHeights();
    for (int cell = 0; cell < 3; ++cell) {
      EXPECT_EQ(MapHeightPlane[cell], c.heights[cell]) << cell;
    }
    EXPECT_TRUE(std::all_of(MapHeightPlane + 3, MapHeightPlane + kMapCells,
                            [](uint8_t h) { return h == 0; }));
    EXPECT_TRUE(WorkPlaneIsClear());
  }
}

TEST_F(TerrainStep, NormaliseWithOnlyNegativeValuesRaisesTheDeepestCells) {
  std::fill(WorkPlane(), WorkPlane() + kMapCells, int16_t{-100});
  WorkPlane()[1] = -200;
  NormaliseHeights();
  // f = 12845056 / -100 = -128450: -100f = 12845000 (>> 16 = 195), -200f = 25690000 (> 12910591).
  EXPECT_EQ(MapHeightPlane[0], 195);
  EXPECT_EQ(MapHeightPlane[1], 196);
}

// --- Rivers ----------------------------------------------------------------------------

// Land at 100 with the river's source at 50 and a ring of water two cells out, so that a
// river takes one step and then meets the ring.
void PaintRiverBasin(int sx, int sy) {
  std::memset(MapHeightPlane, 100, kMapCells);
  std::memset(MapTerrainPlane, 5, kMapCells);
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      if (std::max(std::abs(dx), std::abs(dy)) == 2) {
        H(sx + dx, sy + dy) = T(sx + dx, sy + dy) = 0;
      }
    }
  }
  H(sx, sy) = 50;
}

TEST_F(TerrainStep, RiverTakesTheFirstOfTiedNeighboursInCompassOrder) {
  for (const auto& [sx, sy] : {std::pair{128, 7}, std::pair{0, 0}, std::pair{255, 255}}) {
    for (int first = 0; first < 8; ++first) {
      for (int second = first + 1; second < 8; ++second) {
        SCOPED_TRACE(testing::Message()
                     << "start " << sx << "," << sy << " tie " << first << "," << second);
        PaintRiverBasin(sx, sy);
        const CellOffset a = kCompassNeighbours[first], b = kCompassNeighbours[second];
        H(sx + a.dx, sy + a.dy) = 20;
        H(sx + b.dx, sy + b.dy) = 20;
        TraceRiver(CellIndex(sx, sy));
        EXPECT_EQ(T(sx, sy), 0);
        EXPECT_EQ(T(sx + a.dx, sy + a.dy), 0);
        EXPECT_EQ(T(sx + b.dx, sy + b.dy), 5);
        EXPECT_EQ(H(sx + a.dx, sy + a.dy), 20);
      }
    }
  }
}

TEST_F(TerrainStep, RiverLowersItsBedAndEndsOnTheFirstCellAtZero) {
  Ground(100, 5);
  PaintGrid(MapHeightPlane, 10, 10, {{30, 40, 35, 0}});
  TraceRiver(CellIndex(10, 10));
  // 40 and 35 are lowered to the source's 30; the cell at 0 ends the river and stays land.
  EXPECT_EQ(ReadWindow(MapHeightPlane, 10, 10, 5, 1), (std::vector<uint8_t>{30, 30, 30, 0, 100}));
  EXPECT_EQ(ReadWindow(MapTerrainPlane, 10, 10, 5, 1), (std::vector<uint8_t>{0, 0, 0, 5, 5}));
}

TEST_F(TerrainStep, RiverWithNowhereToGoDrainsOnlyItsSource) {
  Ground(255, 5);  // no neighbour is below 255
  H(10, 10) = 50;
  TraceRiver(CellIndex(10, 10));
  EXPECT_EQ(T(10, 10), 0);
  EXPECT_EQ(std::count(MapTerrainPlane, MapTerrainPlane + kMapCells, 0), 1);
}

TEST_F(TerrainStep, PlaceRiversMarksLandAndWaterAndPlacesNoRiverForCountsBelowOne) {
  for (int32_t count : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(count);
    FillTerrainState(0);
    H(5, 5) = 80;
    MapGenState.GeneratorLcg = 0x4242;
    PlaceRivers(7, count, 0);
    EXPECT_EQ(T(5, 5), 5);
    EXPECT_EQ(T(6, 5), 0);
    EXPECT_EQ(MapGenState.GeneratorLcg, 0x4242);
    EXPECT_TRUE(
        std::all_of(MapTilePlane, MapTilePlane + kMapCells, [](uint8_t p) { return p == 255; }));
  }
}

TEST_F(TerrainStep, ARiverThatFindsNoSourceInAThousandTriesEndsAllRivers) {
  Ground(10, 0);  // nothing is higher than LRIVER 10...
  std::vector<uint16_t> states{321};
  while (states.size() <= 1500) {
    states.push_back(NextGeneratorState(states.back()));
  }
  const int source = states[500] % 65535;
  MapHeightPlane[source] = 50;  // ...but the 500th try
  PlaceRivers(321, 5, 10);
  EXPECT_EQ(MapTerrainPlane[source], 0);
  // The second river gives up after 1,000 tries and the other three are never tried.
  EXPECT_EQ(MapGenState.GeneratorLcg, states[1500]);
}

TEST_F(TerrainStep, RiverSourcesAreTheStateModulo65535) {
  Ground(10, 0);
  MapHeightPlane[0] = 50;
  PlaceRivers(59168, 1, 10);  // the first draw from 59168 is 65535, which names cell 0
  EXPECT_EQ(MapTerrainPlane[0], 0);
  EXPECT_EQ(MapGenState.GeneratorLcg, 65535);
}

TEST_F(TerrainStep, RiverSourcesFollowTheSeed) {
  const auto riversFrom = [](uint16_t seed) {
    for (int cell = 0; cell < kMapCells; ++cell) {
      MapHeightPlane[cell] = static_cast<uint8_t>((CellX(cell) * 7 + CellY(cell) * 13) % 150 + 1);
    }
    PlaceRivers(seed, 8, 40);
    return std::vector<uint8_t>(MapTerrainPlane, MapTerrainPlane + kMapCells);
  };
  EXPECT_NE(riversFrom(1), riversFrom(2));
  EXPECT_EQ(riversFrom(1), riversFrom(1));
}

// --- Water and kinds -------------------------------------------------------------------

TEST_F(TerrainStep, FlattenWaterBlocksSpreadsEachPoolsLowestHeightOverSeveralSweeps) {
  Ground(50, 5);
  // A pool whose lowest cell comes last in sweep order: it moves back one cell per sweep.
  for (int x = 0; x < 10; ++x) {
    for (int y : {20, 21}) {
      T(x, y) = 0;
      H(x, y) = static_cast<uint8_t>(9 - x);
    }
  }
  // A pool across the x seam, lowest at its first column.
  for (int i = 0; i < 10; ++i) {
    for (int y : {100, 101}) {
      T(250 + i, y) = 0;
      H(250 + i, y) = static_cast<uint8_t>(i == 0 ? 3 : 20 + i);
    }
  }
  T(40, 40) = 0;  // water in no all-water block
  H(40, 40) = 17;
  FlattenWaterBlocks();
  EXPECT_EQ(ReadWindow(MapHeightPlane, 0, 20, 10, 2), std::vector<uint8_t>(20, 0));
  EXPECT_EQ(ReadWindow(MapHeightPlane, 250, 100, 10, 2), std::vector<uint8_t>(20, 3));
  EXPECT_EQ(H(40, 40), 17);
  EXPECT_EQ(H(10, 20), 50);
  EXPECT_EQ(H(0, 22), 50);
}

struct PlusCase {
  const char* what;
  int centre, north, east, south, west, diagonal;
  uint8_t centreTerrain;
  uint8_t expected;
};

// The centre (10, 10) and its N, E, S, W and NE neighbours on flat kind-1 ground at 100.
void PaintPlus(const PlusCase& c) {
  std::memset(MapHeightPlane, 100, kMapCells);
  std::memset(MapTerrainPlane, 1, kMapCells);
  T(10, 10) = c.centreTerrain;
  H(10, 10) = static_cast<uint8_t>(c.centre);
  H(10, 9) = static_cast<uint8_t>(c.north);
  H(11, 10) = static_cast<uint8_t>(c.east);
  H(10, 11) = static_cast<uint8_t>(c.south);
  H(9, 10) = static_cast<uint8_t>(c.west);
  H(11, 9) = static_cast<uint8_t>(c.diagonal);
}

// Paints each case, runs the step and checks the kind it leaves at the centre.
void ExpectCentreKinds(std::initializer_list<PlusCase> cases, const std::function<void()>& step) {
  for (const PlusCase& c : cases) {
    SCOPED_TRACE(c.what);
    PaintPlus(c);
    step();
    EXPECT_EQ(T(10, 10), c.expected);
  }
}

TEST_F(TerrainStep, MarkLowReliefCellsComparesTheEdgeNeighbourSpanWithSnLin) {
  ExpectCentreKinds(
      {
          {"span 5 < 6", 100, 105, 100, 100, 100, 100, 5, 3},
          {"span 6", 100, 100, 100, 100, 94, 100, 5, 4},
          {"span 7", 100, 100, 107, 100, 100, 100, 5, 5},
          {"diagonals do not count", 100, 100, 100, 100, 100, 200, 5, 3},
          {"only kind 5", 100, 100, 100, 100, 100, 100, 6, 6},
      },
      [] { MarkLowReliefCells(6); });
}

TEST_F(TerrainStep, MarkLowReliefCellsTurnsKind3NextToKind5IntoKind4UnlessKind2IsThere) {
  // A checkerboard of 0 and 100 keeps every cell's span at 100, so the first rule changes nothing.
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapHeightPlane[cell] = ((CellX(cell) + CellY(cell)) & 1) * 100;
  }
  std::memset(MapTerrainPlane, 1, kMapCells);
  PaintGrid(MapTerrainPlane, 10, 10, {{3, 1}, {1, 5}});
  PaintGrid(MapTerrainPlane, 20, 10, {{3, 2}, {1, 5}});  // the only block with 3 and 5 holds a 2
  PaintGrid(MapTerrainPlane, 30, 10, {{3, 1}, {1, 3}});
  PaintGrid(MapTerrainPlane, 255, 255, {{3, 1}, {1, 5}});  // the block across both seams
  // The 3 in each other corner of the only block it shares with a 5.
  PaintGrid(MapTerrainPlane, 40, 10, {{1, 3}, {5, 1}});
  PaintGrid(MapTerrainPlane, 50, 10, {{5, 1}, {1, 3}});
  PaintGrid(MapTerrainPlane, 60, 10, {{1, 5}, {3, 1}});
  MarkLowReliefCells(6);
  EXPECT_EQ(T(41, 10), 4);
  EXPECT_EQ(T(51, 11), 4);
  EXPECT_EQ(T(60, 11), 4);
  EXPECT_EQ(T(10, 10), 4);
  EXPECT_EQ(T(20, 10), 3);
  EXPECT_EQ(T(30, 10), 3);
  EXPECT_EQ(T(31, 11), 3);
  EXPECT_EQ(T(255, 255), 4);
  EXPECT_EQ(T(0, 0), 5);
}

TEST_F(TerrainStep, MarkLowFlatsNeedsTheBoxBelowSnFltAndItsSpanWithinBhLin) {
  struct Case {
    const char* what;
    int base, corner;
    uint8_t centreTerrain, expected;
  } const cases[] = {
      {"flat and low", 50, 50, 3, 5}, {"highest 59", 55, 59, 3, 5},
      {"highest 60", 55, 60, 3, 3},   {"span 8", 50, 58, 3, 5},
      {"span 9", 50, 59, 3, 3},       {"water stays water", 50, 50, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ground(100, 1);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        H(10 + dx, 10 + dy) = static_cast<uint8_t>(c.base);
      }
    }
    H(9, 9) = static_cast<uint8_t>(c.corner);  // a diagonal neighbour
    T(10, 10) = c.centreTerrain;
    MarkLowFlats(60, 8);
    EXPECT_EQ(T(10, 10), c.expected);
    EXPECT_EQ(T(9, 9), 1);  // its own box reaches the ground at 100
  }
}

TEST_F(TerrainStep, SpreadKindBordersCountsEachBlockBeforeChangingIt) {
  struct Case {
    const char* what;
    int x, y;
    Rows block, expected;
  } const cases[] = {
      {"3 beside 5: the 5 becomes 4", 10, 10, {{3, 5}, {2, 2}}, {{3, 4}, {2, 2}}},
      {"3 beside water becomes 4", 10, 10, {{0, 3}, {2, 2}}, {{0, 4}, {2, 2}}},
      {"water and 5: all land becomes 4", 10, 10, {{0, 2}, {2, 5}}, {{0, 4}, {4, 4}}},
      // Water, 5 and 3 meet first in this block: the 5 was counted before it became 4, so the
      // kind-1 cell turns too.
      {"water, 3 and 5: all land becomes 4", 10, 10, {{1, 0}, {5, 3}}, {{4, 0}, {4, 4}}},
      // Across both seams this block comes last: the blocks of (255, 0) and (0, 255) have
      // already turned the 5 and the 3, so nothing counts any more and the 1 stays.
      {"the same block across both seams", 255, 255, {{1, 0}, {5, 3}}, {{1, 0}, {4, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ground(50, 2);  // kind 2 is counted by no rule
    PaintGrid(MapTerrainPlane, c.x, c.y, c.block);
    SpreadKindBorders();
    const std::vector<uint8_t> expected = Flatten(c.expected);
    EXPECT_EQ(ReadWindow(MapTerrainPlane, c.x, c.y, 2, 2), expected);
    EXPECT_EQ(std::count(MapTerrainPlane, MapTerrainPlane + kMapCells, 2),
              kMapCells - 4 + std::count(expected.begin(), expected.end(), 2));
  }
}

TEST_F(TerrainStep, RefineLowFlatsTurnsKind5SurroundedByKinds5And2IntoKind2) {
  for (bool kind4Inside : {false, true}) {
    SCOPED_TRACE(kind4Inside);
    Ground(100, 1);
    for (int dy = 0; dy < 5; ++dy) {
      for (int dx = 0; dx < 5; ++dx) {
        H(10 + dx, 10 + dy) = 50;
        T(10 + dx, 10 + dy) = 5;
      }
    }
    if (kind4Inside) {
      T(10, 10) = 4;
    }
    RefineLowFlats(60, 8);
    // Only the inner 3 x 3 has a low box; cells turned 2 earlier still count for later ones.
    std::vector<uint8_t> expected{5, 5, 5, 5, 5, 5, 2, 2, 2, 5, 5, 2, 2,
                                  2, 5, 5, 2, 2, 2, 5, 5, 5, 5, 5, 5};
    if (kind4Inside) {
      expected[0] = 4;
      expected[6] = 5;  // (11, 11) sees the 4
    }
    EXPECT_EQ(ReadWindow(MapTerrainPlane, 10, 10, 5, 5), expected);
  }
}

TEST_F(TerrainStep, MarkSourceCellsNeedsHeightAboveSourceAndSpanBelowRkSte) {
  ExpectCentreKinds(
      {
          {"span 5", 130, 125, 125, 125, 125, 100, 1, 6},
          {"height equal to SOURCE", 120, 120, 120, 120, 120, 100, 1, 1},
          {"height 121, span 0", 121, 121, 121, 121, 121, 100, 1, 6},
          {"span 10", 130, 120, 125, 125, 125, 100, 1, 1},
          {"span 9, diagonal far off", 130, 121, 125, 125, 125, 0, 1, 6},
          {"water", 130, 125, 125, 125, 125, 100, 0, 0},
      },
      [] { MarkSourceCells(120, 10); });
}

TEST_F(TerrainStep, MarkSteepCellsTurnsSpansOfBhFltIntoRock) {
  struct Case {
    int centreHeight;
    uint8_t centreTerrain, expected;
  } const cases[] = {{120, 5, 1}, {119, 5, 5}, {80, 6, 1}, {120, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centreHeight);
    Ground(100, 5);
    H(10, 10) = static_cast<uint8_t>(c.centreHeight);
    T(10, 10) = c.centreTerrain;
    MarkSteepCells(20);
    EXPECT_EQ(T(10, 10), c.expected);
  }
}

TEST_F(TerrainStep, MarkSteepCellsTurnsKind6IntoRockByItsNeighboursKinds) {
  struct Case {
    std::vector<uint8_t> neighbourKinds;
    uint8_t expected;
  } const cases[] = {
      {{}, 6}, {{2}, 1}, {{5, 4}, 1}, {{5}, 6}, {{4}, 6}, {{3}, 6}, {{3, 5}, 1}, {{4, 3}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.neighbourKinds));
    Ground(100, 1);
    T(0, 0) = 6;  // across both seams
    for (size_t i = 0; i < c.neighbourKinds.size(); ++i) {
      const CellOffset at = kCompassNeighbours[7 - i];  // NW first
      T(at.dx, at.dy) = c.neighbourKinds[i];
    }
    MarkSteepCells(20);
    EXPECT_EQ(T(0, 0), c.expected);
  }
}

TEST_F(TerrainStep, UnifyCellKindsGivesACellTheKindAllAroundIt) {
  struct Case {
    const char* what;
    int x, y;
    uint8_t centre;
    CellOffset odd;  // a neighbour of another kind, {0, 0} for none
    uint8_t oddKind, expected;
  } const cases[] = {
      {"rock among kind 3", 10, 10, 1, {0, 0}, 0, 3},
      {"water among kind 3", 10, 10, 0, {0, 0}, 0, 3},
      {"across both seams", 0, 0, 1, {0, 0}, 0, 3},
      {"water to the north", 10, 10, 1, {0, -1}, 0, 1},
      {"kind 5 to the south-east", 10, 10, 1, {1, 1}, 5, 1},
      {"kind 5 to the south-west, across the seams", 0, 0, 1, {-1, 1}, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ground(50, 3);
    T(c.x, c.y) = c.centre;
    if (c.odd.dx != 0 || c.odd.dy != 0) {
      T(c.x + c.odd.dx, c.y + c.odd.dy) = c.oddKind;
    }
    UnifyCellKinds();
    EXPECT_EQ(T(c.x, c.y), c.expected);
  }
}

// --- Heights ---------------------------------------------------------------------------

TEST_F(TerrainStep, SmoothCellHeightThresholds) {
  struct Case {
    const char* what;
    uint8_t terrain;
    int height;
    int neighbours[8];  // N, NE, E, SE, S, SW, W, NW
    uint8_t expected;
  } const cases[] = {
      {"flat", 5, 50, {50, 50, 50, 50, 50, 50, 50, 50}, 50},
      {"drop 11: the mean of the eight", 5, 50, {39, 39, 39, 39, 39, 39, 39, 39}, 39},
      {"drop 10: halfway", 5, 50, {40, 40, 40, 40, 40, 40, 40, 40}, 45},
      {"drop 5: halfway", 5, 50, {45, 45, 45, 45, 45, 45, 45, 45}, 47},
      {"drop 4: kept", 5, 50, {46, 46, 46, 46, 46, 46, 46, 46}, 50},
      {"rise 11: the mean", 5, 50, {61, 61, 61, 61, 61, 61, 61, 61}, 61},
      {"rise 10: halfway", 5, 50, {60, 60, 60, 60, 60, 60, 60, 60}, 55},
      {"rise 5: halfway", 5, 50, {55, 55, 55, 55, 55, 55, 55, 55}, 52},
      {"rise 4: kept", 5, 50, {54, 54, 54, 54, 54, 54, 54, 54}, 50},
      // drop 5 decides before rise 20: (50 + (4 x 45 + 4 x 70) >> 3) >> 1 = (50 + 57) >> 1
      {"the drop decides first", 5, 50, {45, 70, 45, 70, 45, 70, 45, 70}, 53},
      // the mean leaves the cell out: (0 + 7 x 50) >> 3 = 43, where nine cells would give 44
      {"mean of the neighbours only", 5, 50, {50, 50, 50, 0, 50, 50, 50, 50}, 43},
      {"water keeps its height", 0, 50, {39, 39, 39, 39, 39, 39, 39, 39}, 50},
      {"kind is bits 0-2: flagged water keeps", 0x08, 50, {39, 39, 39, 39, 39, 39, 39, 39}, 50},
      {"kind is bits 0-2: turned kind 5 smooths", 0x35, 50, {39, 39, 39, 39, 39, 39, 39, 39}, 39},
  };
  for (const auto& [x, y] : {std::pair{10, 10}, std::pair{0, 0}, std::pair{255, 255}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " at " << x << "," << y);
      Ground(0, 5);
      H(x, y) = static_cast<uint8_t>(c.height);
      T(x, y) = c.terrain;
      for (int i = 0; i < 8; ++i) {
        H(x + kCompassNeighbours[i].dx, y + kCompassNeighbours[i].dy) =
            static_cast<uint8_t>(c.neighbours[i]);
      }
      EXPECT_EQ(SmoothCellHeight(CellIndex(x, y)), c.expected);
      EXPECT_EQ(H(x, y), c.height);
    }
  }
}

TEST_F(TerrainStep, SmoothAllHeightsSeesTheNewHeightsOfEarlierCells) {
  Ground(40, 0);  // water keeps its height
  std::memset(MapTilePlane, 7, kMapCells);
  PaintGrid(MapHeightPlane, 10, 10, {{52, 45}});
  PaintGrid(MapTerrainPlane, 10, 10, {{5, 5}});
  SmoothAllHeights();
  // (10, 10): drop 12, mean (45 + 7 x 40) >> 3 = 40. (11, 10) then sees 40, not 52: drop 5,
  // mean 40, halfway (45 + 40) >> 1 = 42.
  EXPECT_EQ(H(10, 10), 40);
  EXPECT_EQ(H(11, 10), 42);
  EXPECT_TRUE(
      std::all_of(MapTilePlane, MapTilePlane + kMapCells, [](uint8_t p) { return p == 0; }));
}

TEST_F(TerrainStep, SmoothAllHeightsIsSmoothCellHeightOfEveryCellInIndexOrder) {
  std::mt19937 random(11);
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapHeightPlane[cell] = static_cast<uint8_t>(random() % 40 + (CellX(cell) / 16) * 8);
    MapTerrainPlane[cell] = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random() % 7);
  }
  const std::vector<uint8_t> terrain(MapTerrainPlane, MapTerrainPlane + kMapCells);
  const std::vector<uint8_t> heights(MapHeightPlane, MapHeightPlane + kMapCells);
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapHeightPlane[cell] = SmoothCellHeight(cell);
  }
  const std::vector<uint8_t> oneByOne(MapHeightPlane, MapHeightPlane + kMapCells);

  std::copy(heights.begin(), heights.end(), MapHeightPlane);
  SmoothAllHeights();
  EXPECT_EQ(std::vector<uint8_t>(MapHeightPlane, MapHeightPlane + kMapCells), oneByOne);
  EXPECT_EQ(std::vector<uint8_t>(MapTerrainPlane, MapTerrainPlane + kMapCells), terrain);
}

TEST_F(TerrainStep, FixWaterEdgesSinksCornerSquaresWhereKind4MeetsWaterAtZero) {
  struct Case {
    const char* what;
    int x, y;
    Rows kinds, heights, expected;
  } const cases[] = {
      {"kind 4 and water at 0", 10, 10, {{1, 4}, {1, 0}}, {{30, 20}, {25, 0}}, {{0, 0}, {0, 0}}},
      {"the cell itself at 0", 10, 10, {{1, 4}, {1, 0}}, {{0, 20}, {25, 10}}, {{0, 0}, {0, 0}}},
      {"whatever land the rest is",
       10,
       10,
       {{5, 4}, {2, 0}},
       {{30, 20}, {25, 0}},
       {{0, 0}, {0, 0}}},
      {"water above 0", 10, 10, {{1, 4}, {1, 0}}, {{30, 20}, {25, 10}}, {{30, 20}, {25, 10}}},
      {"kind 4 only in the cell itself",
       10,
       10,
       {{4, 1}, {1, 0}},
       {{30, 20}, {25, 0}},
       {{30, 20}, {25, 0}}},
      {"across both seams", 255, 255, {{1, 4}, {1, 0}}, {{30, 20}, {25, 0}}, {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ground(50, 1);
    PaintGrid(MapTerrainPlane, c.x, c.y, c.kinds);
    PaintGrid(MapHeightPlane, c.x, c.y, c.heights);
    FixWaterEdges();
    EXPECT_EQ(ReadWindow(MapHeightPlane, c.x, c.y, 2, 2), Flatten(c.expected));
    EXPECT_EQ(std::count(MapHeightPlane, MapHeightPlane + kMapCells, 50), kMapCells - 4);
  }
}

// --- Limit plane and shading ---------------------------------------------------------------

TEST_F(TerrainStep, CaveCeilingsFollowTheCeilingTheNoiseAndTheFlagRule) {
  // Ground at 255 reaches every ceiling: L := 254 with the flag, and no noise. The four cells
  // (1..4, 0) are the only ones that draw noise, in index order: e mod 7 - 3 = -2, +3, 0, -2.
  struct Case {
    uint8_t ceiling;
    uint8_t heights[4];
    uint8_t limits[4];
    bool flags[4];
  } const cases[] = {
      // L = 255 - 0 = 255: 253; 258 clamped to 254; 255 clamped to 254; 254 - 2 = 252.
      {255, {0, 0, 0, 1}, {253, 254, 254, 252}, {false, false, false, false}},
      // 2 - 2 = 0 now reaches the ground: L := 0 - 1 = 255 with the flag; 2 + 3 = 5;
      // heights 1 and 2 reach the ceiling at once (no noise): L := H - 1.
      {2, {0, 0, 1, 2}, {255, 5, 0, 1}, {true, false, true, true}},
      // A ceiling of 0 at height 0: L := 255 and then, being above the ground, no flag.
      {0, {0, 0, 5, 0}, {255, 255, 4, 255}, {false, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ceiling));
    Ground(255, 0x75);
    std::memset(MapLimitPlane, 0x5A, kMapCells);
    for (int i = 0; i < 4; ++i) {
      H(1 + i, 0) = c.heights[i];
    }
    BuildLimitPlane(true, c.ceiling);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(L(1 + i, 0), c.limits[i]) << i;
      EXPECT_EQ((T(1 + i, 0) & 0x08) != 0, c.flags[i]) << i;
      EXPECT_EQ(T(1 + i, 0) & ~0x08, 0x75) << i;
    }
    EXPECT_EQ(L(0, 0), 254);
    EXPECT_EQ(L(100, 100), 254);
  }
}

TEST_F(TerrainStep, OutsideCavesTheLimitPlaneIsLeftAndOpenWaterIsMarked) {
  Ground(0, 0);  // all water, all tiles 0
  std::memset(MapLimitPlane, 0x5A, kMapCells);
  H(10, 10) = 5;  // land: it and its eight neighbours are not open water
  P(20, 20) = 3;  // a tile: the cells whose own, N, W or NW tile it is are not
  P(255, 255) = 3;
  T(100, 100) = 0x35;  // other terrain bits stay
  BuildLimitPlane(false, 200);
  EXPECT_TRUE(
      std::all_of(MapLimitPlane, MapLimitPlane + kMapCells, [](uint8_t l) { return l == 0x5A; }));
  for (const auto& [x, y] :
       {std::pair{9, 9}, std::pair{10, 10}, std::pair{11, 11}, std::pair{20, 20}, std::pair{21, 20},
        std::pair{20, 21}, std::pair{21, 21}, std::pair{0, 0}, std::pair{255, 0},
        std::pair{0, 255}}) {
    EXPECT_EQ(T(x, y) & 0x08, 0) << x << "," << y;
  }
  for (const auto& [x, y] :
       {std::pair{12, 12}, std::pair{19, 19}, std::pair{22, 20}, std::pair{1, 1}}) {
    EXPECT_EQ(T(x, y), 0x08) << x << "," << y;
  }
  EXPECT_EQ(T(100, 100), 0x3D);
}

TEST_F(TerrainStep, ShadeCellsLightsTheDiagonalSlopeAsASignedByte) {
  struct Case {
    int northWest, southEast;
    uint8_t day;
  } const cases[] = {
      {100, 0, 28},                                      // 132 reads as -124: 28 + (-124 & 3)
      {0, 100, 28},                                      // -68: 28 + 0
      {10, 0, 42},                                       // 42 > 40: 40 + (42 & 7)
      {9, 0, 41},   {8, 0, 40}, {0, 4, 28}, {0, 5, 31},  // 27 < 28: 28 + (27 & 3)
      {255, 0, 31},                                      // 287 wraps to 31
      {0, 255, 33},                                      // -223 wraps to 33
  };
  for (uint8_t mapType : {0, 1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.northWest << " over " << c.southEast << " map type " << int{mapType});
      Ground(0, 0);
      H(255, 255) = static_cast<uint8_t>(c.northWest);  // the cell (0, 0) across both seams
      H(1, 1) = static_cast<uint8_t>(c.southEast);
      ShadeCells(mapType);
      EXPECT_EQ(MapShadePlane[0], mapType == 0 ? c.day : 64 - c.day);
    }
  }
}

TEST_F(TerrainStep, ShadeCellsDrawsNoiseForFlatDiagonalsFromZero) {
  Ground(0, 0);
  MapGenState.GeneratorLcg = 1234;
  ShadeCells(0);
  // From 0 the draws are 9439, 45342, 49341, 61372: 28 + draw mod 9.
  EXPECT_EQ(ReadWindow(MapShadePlane, 0, 0, 4, 1), (std::vector<uint8_t>{35, 28, 31, 29}));
  EXPECT_EQ(MapGenState.GeneratorLcg, 0);  // 65,536 draws: the full period
}

// --- Whole-plane forms against the cell-by-cell rules ---------------------------------------

int Kind(int x, int y) { return T(x, y) & 7; }

// Every kind among the eight neighbours of (x, y), as bits.
unsigned NeighbourKindBits(int x, int y) {
  unsigned bits = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) {
        bits |= 1u << Kind(x + dx, y + dy);
      }
    }
  }
  return bits;
}

// The passes that change the plane they read, as the 1995 loops ran them: cell by cell in
// index order, every neighbour read as it stands at that cell's turn.
void UnifyCellKindsCellByCell() {
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int kind = Kind(x, y - 1);
      if (T(x, y) != kind && NeighbourKindBits(x, y) == 1u << kind && kind != 0) {
        T(x, y) = static_cast<uint8_t>(kind);
      }
    }
  }
}

void RefineLowFlatsCellByCell(uint8_t snFlt, uint8_t bhLin) {
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      int low = 255, high = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          low = std::min<int>(low, H(x + dx, y + dy));
          high = std::max<int>(high, H(x + dx, y + dy));
        }
      }
      const bool amongFlats = (NeighbourKindBits(x, y) & ~(1u << 5 | 1u << 2)) == 0;
      if (Kind(x, y) == 5 && high < snFlt && high - low <= bhLin && amongFlats) {
        T(x, y) = 2;
      }
    }
  }
}

// MarkSteepCells' second loop (the first one reads nothing it writes).
void SteepSourcesCellByCell() {
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const unsigned bits = NeighbourKindBits(x, y);
      const auto has = [bits](int kind) { return (bits >> kind) & 1u; };
      const bool steep = has(2) || (has(3) ? has(5) || has(4) : has(5) && has(4));
      if (Kind(x, y) == 6 && steep) {
        T(x, y) = 1;
      }
    }
  }
}

// Random planes of every kind (with noise in the high terrain bits) and of clumped ones, so
// that both changes and chains of changes occur.
TEST_F(TerrainStep, WholePlaneFormsMatchTheCellByCellRules) {
  struct Pass {
    const char* name;
    std::function<void()> run, model;
  } const passes[] = {
      {"UnifyCellKinds", [] { UnifyCellKinds(); }, UnifyCellKindsCellByCell},
      {"RefineLowFlats", [] { RefineLowFlats(60, 12); }, [] { RefineLowFlatsCellByCell(60, 12); }},
      {"MarkSteepCells", [] { MarkSteepCells(255); }, SteepSourcesCellByCell},
  };
  for (const Pass& pass : passes) {
    int worked = 0;  // planes on which the rule changed something
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << pass.name << " seed " << seed);
      std::mt19937 random(seed);
      const int clump = seed <= 3 ? 1 : 4;  // cells of one kind in a row and a column
      static const std::vector<uint8_t> kKindSets[3] = {{4, 5, 6}, {5, 2, 5}, {6, 2, 3, 6, 0, 6}};
      const std::vector<uint8_t>& kinds = kKindSets[seed % 3];
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
          H(x, y) = static_cast<uint8_t>(random() % 10);
        }
      }
      for (int y = 0; y < 256; y += clump) {
        for (int x = 0; x < 256; x += clump) {
          const uint8_t terrain =
              static_cast<uint8_t>(kinds[random() % kinds.size()] | (random() % 8 == 0 ? 0x40 : 0));
          for (int dy = 0; dy < clump; ++dy) {
            for (int dx = 0; dx < clump; ++dx) {
              T(x + dx, y + dy) = terrain;
            }
          }
        }
      }
      const std::vector<uint8_t> heights(MapHeightPlane, MapHeightPlane + kMapCells);
      const std::vector<uint8_t> before(MapTerrainPlane, MapTerrainPlane + kMapCells);
      pass.model();
      const std::vector<uint8_t> expected(MapTerrainPlane, MapTerrainPlane + kMapCells);
      worked += expected != before;
      std::copy(before.begin(), before.end(), MapTerrainPlane);
      pass.run();
      EXPECT_EQ(std::vector<uint8_t>(MapTerrainPlane, MapTerrainPlane + kMapCells), expected);
      EXPECT_EQ(std::vector<uint8_t>(MapHeightPlane, MapHeightPlane + kMapCells), heights);
    }
    EXPECT_GE(worked, 2) << pass.name;
  }
}

// --- Wrap at 0 and 255 -------------------------------------------------------------------

// The passes whose result does not depend on the order of the cells give the same result
// around a patch across both seams as around the same patch inside the map.
TEST_F(TerrainStep, PassesSeeTheSameNeighbourhoodAcrossTheSeams) {
  struct Pass {
    const char* name;
    uint8_t groundHeight, groundTerrain;
    int heightRange;
    std::function<void(int, int)> run;  // given the patch's centre
  } const passes[] = {
      {"FlattenWaterBlocks", 120, 1, 100, [](int, int) { FlattenWaterBlocks(); }},
      {"MarkLowFlats", 120, 1, 70, [](int, int) { MarkLowFlats(60, 8); }},
      {"RefineLowFlats", 120, 1, 10, [](int, int) { RefineLowFlats(60, 12); }},
      {"MarkSourceCells", 120, 1, 100, [](int, int) { MarkSourceCells(60, 10); }},
      {"MarkSteepCells", 120, 1, 100, [](int, int) { MarkSteepCells(20); }},
      {"UnifyCellKinds", 120, 1, 100, [](int, int) { UnifyCellKinds(); }},
      {"MarkOpenWater", 0, 0, 2, [](int, int) { MarkOpenWater(); }},
      {"TraceRiver", 255, 0, 100, [](int x, int y) { TraceRiver(CellIndex(x, y)); }},
      {"SmoothCellHeight", 120, 1, 100,
       [](int x, int y) {
         for (int dy = -6; dy <= 6; ++dy) {
           for (int dx = -6; dx <= 6; ++dx) {
             PlaneCell(MapShadePlane, x + dx, y + dy) = SmoothCellHeight(CellIndex(x + dx, y + dy));
           }
         }
       }},
  };
  for (const Pass& pass : passes) {
    SCOPED_TRACE(pass.name);
    std::vector<std::vector<uint8_t>> windows[2];
    const std::pair<int, int> centres[2] = {{0, 0}, {100, 100}};
    for (int i = 0; i < 2; ++i) {
      const auto [cx, cy] = centres[i];
      FillTerrainState(0);
      Ground(pass.groundHeight, pass.groundTerrain);
      std::mt19937 random(7);
      for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
          H(cx + dx, cy + dy) = static_cast<uint8_t>(random() % pass.heightRange);
          T(cx + dx, cy + dy) = static_cast<uint8_t>(random() % 7);
          P(cx + dx, cy + dy) = static_cast<uint8_t>(random() % 2);
        }
      }
      pass.run(cx, cy);
      for (const uint8_t* plane : {MapHeightPlane, MapTerrainPlane, MapTilePlane, MapShadePlane}) {
        windows[i].push_back(ReadWindow(plane, cx - 6, cy - 6, 13, 13));
      }
    }
    EXPECT_EQ(windows[0], windows[1]);
  }
}

}  // namespace
