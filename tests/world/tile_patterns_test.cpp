// Tiles by corner kinds: the lookup's slots, the first-tile table of MapGenState and
// ChooseCellTiles. Slot contents were listed by hand from the pattern rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/world/terrain_generator.h"
#include "tests/support/map_planes_fixture.h"

namespace {

uint8_t& T(int x, int y) { return PlaneCell(MapTerrainPlane, x, y); }
uint8_t& P(int x, int y) { return PlaneCell(MapTilePlane, x, y); }

struct TurnedPattern {
  int a, b, c, d;  // top-left, top-right, bottom-right, bottom-left
  uint8_t orientation;
};

// Row 35 is (6, 0, 1, 4): four different kinds, so each of its eight turns has a slot of its own.
constexpr TurnedPattern kRow35Turns[8] = {{6, 0, 1, 4, 0},  {0, 6, 4, 1, 16}, {1, 4, 6, 0, 48},
                                          {4, 1, 0, 6, 32}, {0, 1, 4, 6, 96}, {1, 0, 6, 4, 112},
                                          {4, 6, 0, 1, 80}, {6, 4, 1, 0, 64}};

// The fill order of a slot whose pattern looks the same in every turn.
constexpr uint8_t kEightTurns[8] = {0, 16, 48, 32, 96, 112, 80, 64};

TEST(TileSlots, APatternLiesOnACellInEightTurns) {
  for (const TurnedPattern& turn : kRow35Turns) {
    SCOPED_TRACE(int{turn.orientation});
    const TileSlot& slot = TileSlotFor(turn.a, turn.b, turn.c, turn.d);
    ASSERT_EQ(slot.count, 1);
    EXPECT_EQ(slot.tileTypes[0], 35);
    EXPECT_EQ(slot.orientations[0], turn.orientation);
  }
}

TEST(TileSlots, SymmetricPatternsFillTheirSlotInTurnOrder) {
  const TileSlot& uniform = TileSlotFor(1, 1, 1, 1);
  ASSERT_EQ(uniform.count, 8);
  EXPECT_TRUE(
      std::all_of(uniform.tileTypes, uniform.tileTypes + 8, [](uint8_t t) { return t == 1; }));
  EXPECT_TRUE(std::equal(kEightTurns, kEightTurns + 8, uniform.orientations));

  // Row 38 (1, 0, 1, 0) lands on itself in the turns 0, 48, 112, 64 and on (0, 1, 0, 1) in the
  // others.
  const TileSlot& stripes = TileSlotFor(1, 0, 1, 0);
  ASSERT_EQ(stripes.count, 4);
  EXPECT_EQ(std::vector<uint8_t>(stripes.orientations, stripes.orientations + 4),
            (std::vector<uint8_t>{0, 48, 112, 64}));
  const TileSlot& turned = TileSlotFor(0, 1, 0, 1);
  ASSERT_EQ(turned.count, 4);
  EXPECT_EQ(turned.tileTypes[0], 38);
  EXPECT_EQ(turned.orientations[0], 16);
}

TEST(TileSlots, ASlotKeepsItsFirstTwelveTiles) {
  TileSlot slot{};
  for (uint8_t tile = 0; tile < 13; ++tile) {
    slot.Append(tile, static_cast<uint8_t>(tile % 8 * 16));
  }
  EXPECT_EQ(slot.count, 12);
  EXPECT_EQ(slot.tileTypes[11], 11);
  EXPECT_EQ(slot.orientations[11], 48);
}

TEST(TileSlots, KindsWithoutPatternsHaveEmptySlots) {
  EXPECT_EQ(TileSlotFor(0, 0, 0, 2).count, 0);
  EXPECT_EQ(TileSlotFor(7, 0, 0, 0).count, 0);
  EXPECT_EQ(TileSlotFor(0, 0, 0, 7).count, 0);
}

TEST(FirstTileTable, HoldsEachSlotsFirstTileWhereSaveGamesKeepIt) {
  FillTerrainState(0xEE);
  BuildFirstTileTable();
  struct Entry {
    int a, b, c, d;
    uint8_t tile, orientation;
  } const entries[] = {
      {6, 0, 1, 4, 35, 0}, {0, 6, 4, 1, 35, 16}, {6, 4, 1, 0, 35, 64},
      {1, 1, 1, 1, 1, 0},  {6, 6, 6, 6, 6, 0},   {1, 1, 0, 0, 36, 0},
      {1, 0, 1, 0, 38, 0}, {0, 1, 0, 1, 38, 16}, {0, 0, 0, 2, 1, 0},
  };
  const auto* bytes = reinterpret_cast<const uint8_t*>(&MapGenState);
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << e.a << e.b << e.c << e.d);
    const int at = 2 + (e.a * 49 + e.b * 7 + e.c) * 14 + e.d * 2;  // after the 16-bit state
    EXPECT_EQ(bytes[at], e.tile);
    EXPECT_EQ(bytes[at + 1], e.orientation);
    const TileChoice choice = FirstTileFor(e.a, e.b, e.c, e.d);
    EXPECT_EQ(choice.tileType, e.tile);
    EXPECT_EQ(choice.orientation, e.orientation);
  }
  EXPECT_EQ(MapGenState.GeneratorLcg, 0xEEEE);
  EXPECT_EQ(std::count(bytes + 2, bytes + sizeof MapGenState, 0xEE), 0);
}

// World effects can paint kind 7, which no pattern has; its lookup must not read past the
// 343 records.
TEST(FirstTileTable, KindSevenFitsNoPattern) {
  BuildFirstTileTable();
  for (int corner = 0; corner < 4; ++corner) {
    int kinds[4] = {0, 0, 0, 0};
    kinds[corner] = 7;
    const TileChoice choice = FirstTileFor(kinds[0], kinds[1], kinds[2], kinds[3]);
    EXPECT_EQ(choice.tileType, 1) << corner;
    EXPECT_EQ(choice.orientation, 0) << corner;
  }
  EXPECT_EQ(FirstTileFor(7, 7, 7, 7).tileType, 1);
}

class ChooseTiles : public ::testing::Test {
 protected:
  // Every cell tiled already except (x, y).
  static void OnlyCellToTile(int x, int y) {
    FillTerrainState(0);
    std::memset(MapTilePlane, 1, kMapCells);
    P(x, y) = 0;
  }
};

TEST_F(ChooseTiles, EachTurnOfAPatternGivesItsOrientation) {
  for (const auto& [x, y] : {std::pair{10, 10}, std::pair{255, 255}}) {
    for (const TurnedPattern& turn : kRow35Turns) {
      SCOPED_TRACE(testing::Message() << x << "," << y << " turn " << int{turn.orientation});
      OnlyCellToTile(x, y);
      PaintGrid(MapTerrainPlane, x, y, {{turn.a, turn.b}, {turn.d, turn.c}});
      ChooseCellTiles();
      EXPECT_EQ(P(x, y), 35);
      EXPECT_EQ(T(x, y), turn.a + turn.orientation);
      EXPECT_EQ(MapGenState.GeneratorLcg, NextGeneratorState(0));
    }
  }
}

TEST_F(ChooseTiles, TheDrawPicksStateModCountPlusOneWithTheLastFoldedOntoTheFirst) {
  // Slot (0, 0, 0, 0) holds tile 0 in the eight turns; a draw of k mod 9 = 8 takes entry 0.
  for (int k = 0; k <= 8; ++k) {
    SCOPED_TRACE(k);
    uint16_t before = 0;
    while (NextGeneratorState(before) % 9 != k) {
      ++before;
    }
    OnlyCellToTile(10, 10);
    T(10, 10) = 0x08;  // bits above the kind give way to the orientation
    MapGenState.GeneratorLcg = before;
    ChooseCellTiles();
    EXPECT_EQ(P(10, 10), 0);
    EXPECT_EQ(T(10, 10), kEightTurns[k == 8 ? 0 : k]);
    EXPECT_EQ(MapGenState.GeneratorLcg, NextGeneratorState(before));
    EXPECT_EQ(std::count(MapTilePlane, MapTilePlane + kMapCells, 1), kMapCells - 1);
  }
}

TEST_F(ChooseTiles, AnEmptySlotGivesTileOneAndLeavesTheTerrainAndTheDraws) {
  OnlyCellToTile(10, 10);
  T(10, 10) = 0x08;
  T(10, 11) = 2;  // corners (0, 0, 0, 2)
  MapGenState.GeneratorLcg = 777;
  ChooseCellTiles();
  EXPECT_EQ(P(10, 10), 1);
  EXPECT_EQ(T(10, 10), 0x08);
  EXPECT_EQ(MapGenState.GeneratorLcg, 777);
}

}  // namespace
