/*
 * Checks the earth-moving effects by building a fresh EffectWorld per case, creating one effect
 * thing with its model, state, cell and last creation value, setting the fields the effect reads,
 * then running it with Turn. Walls are judged by scanning all 256 x 256 cells for heights off
 * kGround and for bit 7 of the terrain plane. The land line is judged by the low three terrain
 * bits, the ridge by the cells it leaves raised, and the earthquake by the farthest ring whose
 * height changed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "engine/shell/core/map_planes.h"
#include "engine/world/terrain_queries.h"
#include "tests/world/terrain_effects_fixture.h"

namespace {

using namespace terrain_effects_fixture;
using CellSet = std::set<std::pair<int, int>>;

// Cells of a w x h block, each coordinate masked with 255 so a block past the edge wraps as the
// map does; a w or h of 0 gives an empty set.
CellSet Rect(int x0, int y0, int w, int h) {
  CellSet cells;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      cells.insert({x & 255, y & 255});
    }
  }
  return cells;
}
// Union of two sets; a is taken by value, so the caller's set is left unchanged.
CellSet Join(CellSet a, const CellSet& b) {
  a.insert(b.begin(), b.end());
  return a;
}

struct WallCase {
  const char* name;
  uint8_t state;
  // Stored in the wall's dword_0x10_16 before its turn.
  uint32_t length;
  // Passed as the effect's last creation argument.
  int32_t thickness;
  CellSet raised;
  CellSet marked;  // bit 7
  int x = 50;      // the grid point's column
};

// The walls' three directions around grid point (50, 50) or (51, 50).
TEST(Walls, RaiseTheirBlockAndMarkItsBorder) {
  // In each case the marked border lies one cell to either side of the raised block, along its
  // long sides. With thickness 0 nothing rises, but two adjacent lines are still marked. Length 0
  // leaves the map untouched, as does a length of 0xFFFF with thickness 1, whose sum is 65,536.
  const WallCase cases[] = {
      {"north 3 x 2", 27, 3, 2, Rect(50, 48, 2, 5), Join(Rect(49, 48, 1, 5), Rect(52, 48, 1, 5))},
      {"south 3 x 2", 28, 3, 2, Rect(49, 50, 2, 5), Join(Rect(48, 50, 1, 5), Rect(51, 50, 1, 5))},
      {"south 3 x 2 from an odd column", 28, 3, 2, Rect(51, 50, 2, 5),
       Join(Rect(50, 50, 1, 5), Rect(53, 50, 1, 5)), 51},
      {"east 3 x 2 from an odd corner", 29, 3, 2, Rect(52, 50, 3, 2),
       Join(Rect(52, 49, 3, 1), Rect(52, 52, 3, 1)), 51},
      {"east 3 x 2", 29, 3, 2, Rect(50, 50, 3, 2), Join(Rect(50, 49, 3, 1), Rect(50, 52, 3, 1))},
      {"north thickness 0", 27, 3, 0, {}, Join(Rect(49, 50, 1, 3), Rect(50, 50, 1, 3))},
      {"east thickness 0", 29, 3, 0, {}, Join(Rect(50, 49, 3, 1), Rect(50, 50, 3, 1))},
      {"east length 0", 29, 0, 4, {}, {}},
      {"length 0 thickness 0", 27, 0, 0, {}, {}},
      {"sum 65,536", 28, 0xFFFF, 1, {}, {}},
  };
  for (const WallCase& c : cases) {
    SCOPED_TRACE(c.name);
    EffectWorld w;
    // Model 27 serves all three directions; only the state picks north (27), south (28) or east
    // (29).
    Thing* wall = w.Effect(27, c.state, c.x, 50, c.thickness);
    wall->dword_0x10_16 = c.length;
    Turn(wall);
    // A wall does all its work in one turn and dies.
    EXPECT_TRUE(Dead(wall));
    CellSet raised, marked;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        if (MapHeightPlane[Cell(x, y)] != kGround) {
          raised.insert({x, y});
        }
        if (MapTerrainPlane[Cell(x, y)] & kTerrainBuiltOn) {
          marked.insert({x, y});
        }
      }
    }
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(marked, c.marked);
  }
}

TEST(Walls, AddAsAByteAndKeepATileEightCellBesideLevelWater) {
  EffectWorld w;
  // Near the top of a byte, so the wall's rise of 48 cannot fit: 278 wraps to 22.
  w.world.SetHeight(50, 50, 230);
  w.world.SetTile(50, 51, 8);
  w.world.SetTile(49, 51, 8);                 // its west neighbour: tile 8 too, none of them steep
  Thing* wall = w.Effect(27, 29, 50, 50, 2);  // east, cx + cy even
  wall->dword_0x10_16 = 1;
  Turn(wall);
  EXPECT_EQ(+MapHeightPlane[Cell(50, 50)], 22);  // kept: 230 + 48 as a byte
  // The tile-8 cell south of it keeps kGround while (50, 50) rises.
  EXPECT_EQ(+MapHeightPlane[Cell(50, 51)], kGround);
}

TEST(LandLine, PaintsLandAcrossTheMapsEdge) {
  EffectWorld w;
  // Clears the whole row's kind, so only the line's own painting can set kind 1.
  for (int x = 0; x < 256; ++x) {
    w.world.SetKind(x, 10, 0);
  }
  // Starts two cells from the east edge with length 4, so the painted run is 254, 255, 0 and 1.
  Thing* line = w.Effect(30, 32, 254, 10, 1);
  line->dword_0x10_16 = 4;
  line->word_0x1C_28 = 1;
  line->word_0x1E_30 = 0;
  Turn(line);
  EXPECT_TRUE(Dead(line));
  for (int x = 0; x < 256; ++x) {
    const bool painted = x == 254 || x == 255 || x == 0 || x == 1;
    EXPECT_EQ(MapTerrainPlane[Cell(x, 10)] & 7, painted ? 1 : 0) << x;
  }
}

TEST(Ridge, PushesGroundUpAsItTravelsAndStopsAtWater) {
  EffectWorld w;
  w.world.SetKind(76, 60, 0);
  Thing* ridge = w.Effect(51, 55, 60, 60, 50);
  ridge->word_0x82_130 = 1024;
  ridge->word_0x1C_28 = 512;  // east
  ridge->array_0x52_82.pitch = 0x200;
  UnlinkThingFromCell(ridge);  // made unlinked
  // After each turn the cell 60 + 4 * turn must be raised (60, 64, 68, 72), leaving the ridge at
  // cell 76, where kind 0 was set; the fifth turn ends it there.
  for (int turn = 0; turn < 4; ++turn) {
    Turn(ridge);
    EXPECT_GT(MapHeightPlane[Cell(60 + 4 * turn, 60)], kGround) << turn;
  }
  EXPECT_EQ(ridge->array_0x4C_76.x, At(76));
  Turn(ridge);
  EXPECT_TRUE(Dead(ridge));
}

TEST(Earthquake, ShakesNoFurtherThanFifteenRingsNorThreePhases) {
  struct Case {
    int32_t maximumLife;
    int farthest;  // largest ring that may change
  } cases[] = {{7, 0}, {16, 6}, {200, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximumLife);
    EffectWorld w;
    Thing* quake = w.Effect(71, 78, 128, 128, c.maximumLife);
    quake->word_0x2A_42 = 20000;
    int reach = 0;
    // The 400-turn cap keeps a quake that never ends from hanging the run; the scanned window
    // 96..159 covers rings up to 31 around cell 128.
    for (int turn = 0; turn < 400 && !Dead(quake); ++turn) {
      Turn(quake);
      for (int y = 96; y < 160; ++y) {
        for (int x = 96; x < 160; ++x) {
          if (MapHeightPlane[Cell(x, y)] != kGround) {
            // The ring number is the larger of the x and y distances from the centre, so each
            // square ring counts as one.
            reach = std::max({reach, std::abs(x - 128), std::abs(y - 128)});
          }
        }
      }
    }
    EXPECT_TRUE(Dead(quake));
    EXPECT_LE(reach, c.farthest);
    // Ring 0 is only bounded from above; the other cases must also reach within one ring of their
    // limit.
    if (c.farthest > 0) {
      EXPECT_GE(reach, c.farthest - 1);
    }
  }
}

}  // namespace
