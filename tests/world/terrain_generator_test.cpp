// GenerateMap as a whole: determinism, the seed, the parameters' widths, the editor's step
// order, golden hashes and the invariants of every generated map.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/world/terrain_generator.h"
#include "tests/support/map_planes_fixture.h"
#include "tests/support/terrain_levels.h"

namespace {

// The five levels the loops run over; the golden table below covers only the first four of them.
const TerrainLevel* const kLevels[] = {&kTypicalDayTerrain, &kRoughNightTerrain, &kCaveTerrain,
                                       &kManyRiversTerrain, &kAllWaterTerrain};

class GenerateMapTest : public ::testing::Test {
 protected:
  // Builds a record from the level with carriedFill written into its carried bytes, runs the whole
  // generator and reduces the resulting planes and state to one hash, so tests compare complete
  // results by a single number.
  static uint64_t Generate(const TerrainLevel& level, uint8_t carriedFill = 0) {
    const auto record = MakeTerrainLevelRecord(level, carriedFill);
    GenerateMap(*record, level.caveLevel);
    return TerrainStateHash();
  }

  LimitPlaneBuffer limit_;
};

TEST_F(GenerateMapTest, EqualParametersGiveEqualStateWhateverThePlanesHeldBefore) {
  for (const TerrainLevel* level : kLevels) {
    SCOPED_TRACE(level->name);
    // The first run starts from zeroed planes; the second starts from a different fill and must
    // still reach the same hash.
    FillTerrainState(0);
    std::memset(MapLimitPlane, 0, kMapCells);
    const uint64_t first = Generate(*level);
    // An empty string from GeneratedMapFault means every invariant it checks holds.
    EXPECT_EQ(GeneratedMapFault(level->caveLevel), "");

    FillTerrainState(0xC3);
    // Only cave levels get a filled limit plane; on the others it keeps the zeros from the first
    // run, so the comparison covers just what the generator rewrites for that kind of level.
    if (level->caveLevel) {
      std::memset(MapLimitPlane, 0xC3, kMapCells);
    }
    EXPECT_EQ(Generate(*level), first);
  }
}

TEST_F(GenerateMapTest, TheSeedChangesTheFractalAndSeedsTheGame) {
  // The typical level's seed is 0x1234, as the first check shows; this copy differs from it by
  // one.
  TerrainLevel reseeded = kTypicalDayTerrain;
  reseeded.params.seed = 0x1235;
  const uint64_t typical = Generate(kTypicalDayTerrain);
  // Generation stores the level's seed in D41A0_0.dword_0x8.
  EXPECT_EQ(D41A0_0.dword_0x8, 0x1234u);
  // Height snapshot, compared after the reseeded run to show that the fractal heights moved and
  // not only the hash.
  const std::vector<uint8_t> heights(MapHeightPlane, MapHeightPlane + kMapCells);
  EXPECT_NE(Generate(reseeded), typical);
  EXPECT_EQ(D41A0_0.dword_0x8, 0x1235u);
  EXPECT_NE(std::vector<uint8_t>(MapHeightPlane, MapHeightPlane + kMapCells), heights);
}

TEST_F(GenerateMapTest, OnlyTheParametersReadWidthsMatter) {
  for (const TerrainLevel* level : kLevels) {
    SCOPED_TRACE(level->name);
    // Baseline hash, built with carried bytes of zero.
    const uint64_t plain = Generate(*level);
    auto record = MakeTerrainLevelRecord(*level, 0xA5);  // upper bytes of every slot set
    // Fields the generator is not meant to read get fills as well; none of this may change the
    // hash, so each parameter must be read only at its own width.
    std::memset(record->carried_69, 0x5A, sizeof record->carried_69);
    std::memset(record->array_0x30311, 0x77, sizeof record->array_0x30311);
    GenerateMap(*record, level->caveLevel);
    EXPECT_EQ(TerrainStateHash(), plain);
  }
}

// Recorded from this implementation (no 1995 planes exist here); they pin the result of
// every step together against accidental change.
TEST_F(GenerateMapTest, GoldenHashes) {
  struct Golden {
    const TerrainLevel* level;
    uint64_t hash;
  } const goldens[] = {
      {&kTypicalDayTerrain, 0x57FB4C020A7D2A79ull},
      {&kRoughNightTerrain, 0x9A608D28D4B351E3ull},
      {&kCaveTerrain, 0x5CCDE48DBDB6E5E2ull},
      {&kManyRiversTerrain, 0xA0428070B834FF1Dull},
  };
  for (const Golden& golden : goldens) {
    SCOPED_TRACE(golden.level->name);
    // Zeroed before each level so a cave level's ceiling cannot carry over into the next level's
    // hash.
    std::memset(MapLimitPlane, 0, kMapCells);
    const uint64_t hash = Generate(*golden.level);
    // On a mismatch the new hash is printed in hex, in the form the table uses.
    EXPECT_EQ(hash, golden.hash) << std::hex << "0x" << hash;
  }
}

TEST_F(GenerateMapTest, ALargestFractalValueOfZeroGivesOpenWaterEverywhere) {
  Generate(kAllWaterTerrain);
  // True when every one of the kMapCells bytes of the plane passes the given test.
  const auto all = [](const uint8_t* plane, auto test) {
    return std::all_of(plane, plane + kMapCells, test);
  };
  EXPECT_TRUE(all(MapHeightPlane, [](uint8_t h) { return h == 0; }));
  EXPECT_TRUE(all(MapTilePlane, [](uint8_t p) { return p == 0; }));
  EXPECT_TRUE(all(MapTerrainPlane, [](uint8_t t) { return (t & 0x0F) == 0x08; }));  // water, open
  EXPECT_EQ(MapGenState.GeneratorLcg, 0);  // the shading drew 65,536 times: the full period
}

// The level editor runs the steps one by one, in the order it lists them.
void RunStepsAsTheEditorDoes(const LevelRecord& level, bool caveLevel) {
  const TerrainGenParams& p = level.terrainGenParams;
  // The same seed word feeds the seeding, the fractal and the rivers.
  const uint16_t seed = p.word_0x2FEE5;
  // Several parameters are read only by their low byte, which is why the width test may set the
  // upper bytes freely.
  const auto low = [](uint16_t word) { return static_cast<uint8_t>(word); };
  SeedMapGenerator(seed);
  // The work plane is cleared before the fractal and again before the rivers, so the river step
  // never sees what the fractal step left there.
  ClearWorkPlane();
  BuildFractalHeights(p.word_0x2FEE9, p.word_0x2FEED, p.word_0x2FEF1, seed);
  NormaliseHeights();
  ClearWorkPlane();
  PlaceRivers(seed, p.word_0x2FEF5, low(p.word_0x2FEF9));
  FlattenWaterBlocks();
  MarkLowReliefCells(p.word_0x2FF01);
  // MarkLowFlats and RefineLowFlats take the same two bytes, with SpreadKindBorders run between
  // them.
  MarkLowFlats(low(p.word_0x2FF05), low(p.word_0x2FF09));
  SpreadKindBorders();
  RefineLowFlats(low(p.word_0x2FF05), low(p.word_0x2FF09));
  MarkSourceCells(low(p.word_0x2FEFD), low(p.word_0x2FF11));
  MarkSteepCells(low(p.word_0x2FF0D));
  UnifyCellKinds();
  SmoothAllHeights();
  FixWaterEdges();
  ChooseCellTiles();
  // The limit plane and the shading come last, after every tile is chosen; on the all-water level
  // the shading alone runs the generator through its full period.
  BuildLimitPlane(caveLevel, level.byte_0x2FED3);
  ShadeCells(level.MapType);
}

TEST_F(GenerateMapTest, TheEditorsStepsInItsOrderGiveTheSameState) {
  for (const TerrainLevel* level : kLevels) {
    SCOPED_TRACE(level->name);
    // Built with the upper bytes set, so this path must ignore them just as GenerateMap does.
    const auto record = MakeTerrainLevelRecord(*level, 0xA5);
    // Different fills before the two runs keep leftover plane contents from making the hashes
    // agree.
    FillTerrainState(0x11);
    const uint64_t generated = Generate(*level);
    FillTerrainState(0x22);
    RunStepsAsTheEditorDoes(*record, level->caveLevel);
    EXPECT_EQ(TerrainStateHash(), generated);
  }
}

TEST_F(GenerateMapTest, ExtremeParametersKeepEveryInvariant) {
  // Each row pushes the parameters to the ends of their widths: all bits set, zero, lone sign
  // bits, and the int32 extremes for the seed.
  const TerrainParams extremes[] = {
      {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, INT32_MAX, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0x8000, 0x8000, INT32_MIN, 255, 255, 0xFFFF, 255, 255, 255, 255},
      {0x7FFF, 0x00FF, 0x7FFF, 0x7FFF, 1, 255, 0, 0xFFFF, 0, 255, 0, 255},
      {1, 0xFF00, 1, 0xFFFF, -1, 0, 255, 1, 255, 0, 255, 0},
      {0x8000, 0x7F7F, 0x4000, 0x4000, 3, 1, 1, 0x8000, 128, 128, 128, 128},
  };
  for (const TerrainParams& params : extremes) {
    // Each parameter set runs as map types 0 and 1 on non-cave levels, and as map type 2 on a cave
    // level with ceiling bytes 0 and 255.
    for (const auto& [mapType, cave, ceiling] :
         {std::tuple{0, false, 0}, std::tuple{1, false, 255}, std::tuple{2, true, 0},
          std::tuple{2, true, 255}}) {
      SCOPED_TRACE(testing::Message()
                   << "seed " << params.seed << " map type " << mapType << " ceiling " << ceiling);
      const TerrainLevel level{"extreme", params, static_cast<uint8_t>(mapType), cave,
                               static_cast<uint8_t>(ceiling)};
      Generate(level);
      // Only the invariants are checked, since no expected hash exists for these inputs.
      EXPECT_EQ(GeneratedMapFault(cave), "");
    }
  }
}

}  // namespace
