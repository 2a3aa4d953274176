// The terrain cell passes: their order, the triangles and thing calls of each cell situation,
// and tiles and things anchored to their world cells in every view direction.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/terrain_textures.h"
#include "engine/shell/core/map_planes.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_scene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The test grid is 21 rows of 40 vertices, the size of ExpectedOrder's cells and of the hand-made
// grid below.
constexpr int kRows = 21;
constexpr int kColumns = 40;

// The order of cells, from the thing call every cell makes when every cell holds a thing.
std::vector<int32_t> ExpectedOrder(int nearest) {
  // Rows i = 19 down to 0 run far to near, and a cell is named by its V3 vertex (i + 1) * 40 + j -
  // 1; for nearest 19, row 19 gives vertices 800 to 817 and then 838 down to 818, which is 39
  // cells per row and 780 in all.
  std::vector<int32_t> order;
  for (int i = 19; i >= 0; --i) {
    for (int j = 1; j < nearest; ++j) {
      order.push_back(kColumns * (i + 1) + j - 1);
    }
    for (int j = kColumns - 1; j >= nearest; --j) {
      order.push_back(kColumns * (i + 1) + j - 1);
    }
  }
  return order;
}

TEST(CellPassOrder, RowsFarToNearEachFromBothEndsTowardTheViewer) {
  RenderWorld world(320, 200);
  TerrainScene scene(32, SceneSettings{false});
  // Each cell gets first thing 3, so each cell with a visible V3 makes a thing call that the spy
  // records.
  for (uint16_t& first : MapThingIndexPlane) {
    first = 3;
  }
  auto renderer = std::make_unique<GameRenderOriginal>();
  TerrainSpyOutput spy;
  renderer->TerrainSpy = &spy;
  struct Case {
    uint16_t x;
    int nearest;
  };
  // The two eye positions differ only in the low byte (0 and 0x80), which moves the nearest column
  // from 19 to 20.
  for (const Case c : {Case{0x8000, 19}, Case{0x8080, 20}}) {
    spy.events.clear();
    renderer->DrawTerrainAndParticles_3C080(WorldPassView{c.x, 0x8000, 0, 2000, 0, 0, 146});
    std::vector<int32_t> order;
    for (const TerrainEvent& event : spy.events) {
      if (event.kind == TerrainEvent::CellThings) {
        order.push_back(event.vertex);
      }
    }
    // Hidden vertices carry no first thing: only cells with a visible V3 report.
    std::vector<int32_t> expected;
    for (const int32_t v3 : ExpectedOrder(c.nearest)) {
      if (!(renderer->VertexGrid[v3].Flags & kVertexHidden)) {
        expected.push_back(v3);
      }
    }
    // Checks that over 400 of the 780 cells are visible, so the order comparison covers most of
    // the grid.
    EXPECT_GT(expected.size(), 400u);
    EXPECT_EQ(order, expected) << "fx " << (c.x & 0xFF);
  }
}

// A hand-made grid: every vertex hidden, except the four corners of one cell.
class CellSituationTest : public ::testing::Test {
 protected:
  static constexpr int kRow = 5;
  static constexpr int kColumn = 10;  // the cell's right edge
  // Row 14 of TileUvTable holds 8 entries, u and v for four corners; ExpectTriangle reads corner c
  // at 2 * (3 - c), so corner 0 reads entries 118 and 119 (112 + 6 and 112 + 7).
  static constexpr int kUvRow = 4 * 3 + 2;

  // Each corner gets its own ground point (100 + c, 200 + c), second point (300 + c, 400 + c) and
  // shade, so a triangle's points show which corners it used and whether it took second points.
  CellSituationTest() {
    for (GridVertex& v : grid_) {
      v.Flags = kVertexHidden;
    }
    for (int corner = 0; corner < 4; ++corner) {
      GridVertex& v = Corner(corner);
      v = GridVertex{};
      v.GroundX = 100 + corner;
      v.GroundY = 200 + corner;
      v.SecondX = 300 + corner;
      v.SecondY = 400 + corner;
      // Multiplication binds before the shift: corner 2 gets 30 << 16 = 1966080.
      v.Shade = (corner + 1) * 10 << 16;
      v.UvRow = kUvRow;
    }
  }
  // V0 near left, V1 near right, V2 far right, V3 far left.
  GridVertex& Corner(int corner) {
    // Corners 0 and 1 lie on row kRow and corners 2 and 3 on the row after it; corners 0 and 3 lie
    // in column kColumn - 1, so V3 is vertex 6 * 40 + 9 = 249, which V3Index also gives.
    const int row = corner < 2 ? kRow : kRow + 1;
    const int column = corner == 0 || corner == 3 ? kColumn - 1 : kColumn;
    return grid_[row * kColumns + column];
  }
  static int32_t V3Index() { return (kRow + 1) * kColumns + kColumn - 1; }

  // Runs only the cell passes, on this grid, at the given eye height, and returns the spy's events
  // in order.
  std::vector<TerrainEvent> Run(TerrainVariant variant, int32_t eyeZ) {
    projection_.EyeZ = eyeZ;
    TerrainPassTarget target{pass_, projection_, grid_, kOriginalGrid, kTerrainWindow};
    TerrainPassSettings settings;
    settings.variant = variant;
    TerrainSpyOutput spy;
    RunCellPasses(target, settings, spy);
    return spy.events;
  }

  // What a triangle event must hold: corners (0..3), second points or ground, kind, tile.
  struct Triangle {
    std::array<int, 3> corners;
    bool second;
    uint8_t kind;
    uint8_t tile;
  };
  void ExpectTriangle(const TerrainEvent& event, const Triangle& expected, const char* name) {
    ASSERT_EQ(event.kind, TerrainEvent::Triangle) << name;
    EXPECT_EQ(event.polygonKind, expected.kind) << name;
    EXPECT_EQ(event.texture, TexturePointers[expected.tile]) << name;
    const TriangleVertex* points[3] = {&event.a, &event.b, &event.c};
    for (int k = 0; k < 3; ++k) {
      const int corner = expected.corners[k];
      const TriangleVertex& p = *points[k];
      // For example, corner 2 of a second-point triangle must sit at (302, 402).
      EXPECT_EQ(p.x, (expected.second ? 300 : 100) + corner) << name << " point " << k;
      EXPECT_EQ(p.y, (expected.second ? 400 : 200) + corner) << name << " point " << k;
      EXPECT_EQ(p.u, TileUvTable[kUvRow * 8 + 2 * (3 - corner)]) << name;
      EXPECT_EQ(p.v, TileUvTable[kUvRow * 8 + 2 * (3 - corner) + 1]) << name;
      EXPECT_EQ(p.shade, (corner + 1) * 10 << 16) << name;
    }
  }

  std::array<GridVertex, kRows * kColumns> grid_{};
  RendererPassState pass_;
  ViewProjectionRecord projection_;
};

TEST_F(CellSituationTest, TrianglesAndThingCallsOfEachSituation) {
  struct Expected {
    enum { Tri, Things, Reflected } what;
    Triangle triangle;
  };
  // The ground split used by most cases: corners 3, 2, 1 and then 3, 1, 0, kind 5 with tile 9.
  const Triangle ground0a{{3, 2, 1}, false, 5, 9}, ground0b{{3, 1, 0}, false, 5, 9};
  struct Case {
    const char* name;
    TerrainVariant variant;
    int32_t eyeZ;
    std::array<uint16_t, 4> flags;  // V0..V3
    uint8_t tile;
    uint16_t firstThing;
    std::vector<Expected> expected;
  };
  const std::vector<Case> cases = {
      {"hidden corner still calls the things",
       TerrainVariant::Plain,
       0,
       {0, kVertexHidden, 0, 0},
       9,
       7,
       {{Expected::Things, {}}}},
      {"all four left of the view", TerrainVariant::Plain, 0, {8, 8, 8, 8}, 9, 0, {}},
      {"spanning the left edge",
       TerrainVariant::Plain,
       0,
       {8, 0, 0, 8},
       9,
       0,
       {{Expected::Tri, ground0a}, {Expected::Tri, ground0b}}},
      {"parity 1 splits along V0-V2",
       TerrainVariant::Plain,
       0,
       {0, 0, 0, kVertexParity},
       9,
       0,
       {{Expected::Tri, {{3, 2, 0}, false, 5, 9}}, {Expected::Tri, {{0, 2, 1}, false, 5, 9}}}},
      {"water after its mirror image",
       TerrainVariant::Reflection,
       100,
       {0, 0, 0, kVertexWater},
       9,
       4,
       {{Expected::Tri, {{3, 1, 2}, true, 5, 9}},
        {Expected::Tri, {{3, 0, 1}, true, 5, 9}},
        {Expected::Reflected, {}},
        {Expected::Tri, {{3, 2, 1}, false, 26, 9}},
        {Expected::Tri, {{3, 1, 0}, false, 26, 9}},
        {Expected::Things, {}}}},
      {"mirror of tile 0 only reflects its things",
       TerrainVariant::Reflection,
       4095,
       {0, 0, 0, 0},
       0,
       4,
       {{Expected::Reflected, {}},
        {Expected::Tri, {{3, 2, 1}, false, 5, 0}},
        {Expected::Tri, {{3, 1, 0}, false, 5, 0}},
        {Expected::Things, {}}}},
      {"no mirror from eye height 4096",
       TerrainVariant::Reflection,
       4096,
       {0, 0, 0, 0},
       9,
       4,
       {{Expected::Tri, ground0a}, {Expected::Tri, ground0b}, {Expected::Things, {}}}},
      {"mirror ignores the off-view test",
       TerrainVariant::Reflection,
       0,
       {8, 8, 8, 8 | kVertexParity},
       9,
       0,
       {{Expected::Tri, {{3, 0, 2}, true, 5, 9}}, {Expected::Tri, {{0, 1, 2}, true, 5, 9}}}},
      {"cave ceiling is tile 1, mirrored",
       TerrainVariant::Cave,
       0,
       {0, 0, 0, kVertexWater},
       9,
       2,
       {{Expected::Tri, {{3, 1, 2}, true, 5, 1}},
        {Expected::Tri, {{3, 0, 1}, true, 5, 1}},
        {Expected::Tri, ground0a},
        {Expected::Tri, ground0b},
        {Expected::Things, {}}}},
      {"cave cell at the ceiling hides its things",
       TerrainVariant::Cave,
       0,
       {kVertexWater, kVertexWater, kVertexWater, kVertexWater},
       9,
       2,
       {}},
      {"cave ground off view keeps the ceiling",
       TerrainVariant::Cave,
       0,
       {0x40, 0x40, 0x40, 0x40},
       9,
       0,
       {{Expected::Tri, {{3, 1, 2}, true, 5, 1}}, {Expected::Tri, {{3, 0, 1}, true, 5, 1}}}},
  };
  // The grid is reused, but each case sets all four corner flags and V3's tile and first thing, so
  // nothing carries over from the case before.
  for (const Case& c : cases) {
    for (int corner = 0; corner < 4; ++corner) {
      Corner(corner).Flags = c.flags[corner];
    }
    Corner(3).Tile = c.tile;
    Corner(3).FirstThing = c.firstThing;
    const std::vector<TerrainEvent> events = Run(c.variant, c.eyeZ);
    // The counts must match before the loop indexes both vectors by k.
    ASSERT_EQ(events.size(), c.expected.size()) << c.name;
    for (std::size_t k = 0; k < events.size(); ++k) {
      const Expected& e = c.expected[k];
      if (e.what == Expected::Tri) {
        ExpectTriangle(events[k], e.triangle, c.name);
      } else {
        // Events that are not triangles must be the expected kind of thing call and name the
        // cell's V3 vertex.
        EXPECT_EQ(events[k].kind, e.what == Expected::Things ? TerrainEvent::CellThings
                                                             : TerrainEvent::ReflectedCellThings)
            << c.name << " event " << k;
        EXPECT_EQ(events[k].vertex, V3Index()) << c.name;
      }
    }
  }
}

// Flat shading draws the ground with kind 7 and the corners' mean shade row, on cave and
// reflection ground only; the mirror and the ceiling stay kind 5.
TEST_F(CellSituationTest, FlatShadingOnTheGroundOnly) {
  for (int corner = 0; corner < 4; ++corner) {
    // Only V3 is flat shaded and first thing stays 0, so each variant draws two mirror or ceiling
    // triangles and then two ground triangles, with no thing call.
    Corner(corner).Flags = corner == 3 ? kVertexFlatShaded : 0;
  }
  Corner(3).Tile = 9;
  for (const TerrainVariant variant : {TerrainVariant::Cave, TerrainVariant::Reflection}) {
    const std::vector<TerrainEvent> events = Run(variant, 0);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].polygonKind, 5);
    EXPECT_EQ(events[1].polygonKind, 5);
    EXPECT_EQ(events[2].polygonKind, 7);
    EXPECT_EQ(events[3].polygonKind, 7);
    // The corner shades sum to 100 << 16, and shifting right by 18 gives their mean, 25.
    EXPECT_EQ(events[2].polygonColour, 25) << "(10 + 20 + 30 + 40) << 16 >> 18";
  }
}

// In every view direction the cell of a unique tile is drawn at its world corners'
// projections with its orientation's texel corners, and a thing's cell is reported once,
// from the cell one step ahead of it.
TEST(CellAnchoring, TilesAndThingsSitOnTheirWorldCells) {
  RenderWorld world(640, 480);
  TerrainScene scene(32, SceneSettings{false});
  auto renderer = std::make_unique<GameRenderOriginal>();
  TerrainSpyOutput spy;
  renderer->TerrainSpy = &spy;
  // Only the test cell has tile 200 (all others have tile 1), so a triangle with that texture
  // belongs to it; the texel corners are 0 or kMax.
  constexpr uint8_t kUnique = 200;
  constexpr int32_t kMax = 0x1FFFFF;
  // Texel corner of world corners c00, c10, c11, c01 per orientation (0 or kMax).
  const int uvTable[8][4][2] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
                                {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
                                {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}},
                                {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}}};
  const uint16_t eyeX = 0x80A0;
  const uint16_t eyeY = 0x8050;
  // Sixteen view directions, 128 steps apart in a turn of 2048.
  for (uint16_t yaw = 0; yaw < 2048; yaw += 128) {
    const double angle = yaw * 2 * kPi / 2048;
    // forward is (sin, -cos), so yaw 0 looks toward smaller y.
    const double forward[2] = {std::sin(angle), -std::cos(angle)};
    // The tile cell and the thing cell: three cells ahead, one to the right.
    const int cellX =
        (0x80 + static_cast<int>(std::lround(3.5 * forward[0] - 1.5 * forward[1]))) & 255;
    const int cellY =
        (0x80 + static_cast<int>(std::lround(3.5 * forward[1] + 1.5 * forward[0]))) & 255;
    // For example, yaw 1152 gives 9 % 8 = orientation 1.
    const int orientation = yaw / 128 % 8;
    // All three planes are reset for each yaw, so only this yaw's cell is unique and holds a
    // thing.
    std::memset(MapTilePlane, 1, sizeof MapTilePlane);
    std::memset(MapTerrainPlane, 0, sizeof MapTerrainPlane);
    std::memset(MapThingIndexPlane, 0, sizeof MapThingIndexPlane);
    MapTilePlane[cellY * kMapSide + cellX] = kUnique;
    // The orientation goes into the high four bits of the cell's terrain byte.
    MapTerrainPlane[cellY * kMapSide + cellX] = static_cast<uint8_t>(orientation << 4);
    MapThingIndexPlane[cellY * kMapSide + cellX] = 9;
    spy.events.clear();
    renderer->DrawTerrainAndParticles_3C080(WorldPassView{eyeX, eyeY, yaw, 300, 0, 0, 146});

    // The world corner (x, y) of every visible vertex, from its view coordinates.
    auto cornerOf = [&](const GridVertex& v) {
      // Inverts the view, with world = eye + CameraX * right + Depth * forward in 1/256 cell
      // units, rounded to the nearest corner and wrapped to 0..255.
      const double right[2] = {std::cos(angle), std::sin(angle)};
      const double wx = eyeX + v.CameraX * right[0] + v.Depth * forward[0];
      const double wy = eyeY + v.CameraX * right[1] + v.Depth * forward[1];
      return std::array<int, 2>{static_cast<int>(std::lround(wx / 256)) & 255,
                                static_cast<int>(std::lround(wy / 256)) & 255};
    };
    int triangles = 0;
    int things = 0;
    for (const TerrainEvent& event : spy.events) {
      if (event.kind == TerrainEvent::CellThings) {
        ++things;
        const std::array<int, 2> v3 = cornerOf(renderer->VertexGrid[event.vertex]);
        // V3 is the quadrant's corner of the cell one step behind the thing's cell.
        const int quadrant = ((yaw + 256) >> 9) & 3;
        const int offsets[4][2] = {{0, -1}, {0, 0}, {-1, 0}, {-1, -1}};
        EXPECT_EQ((v3[0] + offsets[quadrant][0]) & 255, cellX) << "yaw " << yaw;
        EXPECT_EQ((v3[1] + offsets[quadrant][1]) & 255, cellY) << "yaw " << yaw;
        continue;
      }
      if (event.texture != TexturePointers[kUnique]) {
        continue;
      }
      ++triangles;
      for (const TriangleVertex* p : {&event.a, &event.b, &event.c}) {
        const GridVertex* match = nullptr;
        // Points are matched to a visible vertex by ground position and shade; when several match,
        // the last one is kept.
        for (const GridVertex& v : renderer->VertexGrid) {
          if (!(v.Flags & kVertexHidden) && v.GroundX == p->x && v.GroundY == p->y &&
              v.Shade == p->shade) {
            match = &v;
          }
        }
        ASSERT_NE(match, nullptr) << "yaw " << yaw;
        const std::array<int, 2> corner = cornerOf(*match);
        // The corner's offset from the cell, taken mod 256, must be 0 or 1 on each axis, that is
        // one of the cell's four corners.
        const int cx = ((corner[0] - cellX) & 255);
        const int cy = ((corner[1] - cellY) & 255);
        ASSERT_TRUE(cx <= 1 && cy <= 1)
            << "yaw " << yaw << " corner " << corner[0] << ", " << corner[1];
        // For example, cx 1 and cy 1 give 2 (c11), and cx 0 and cy 1 give 3 (c01).
        const int worldCorner = cy == 0 ? cx : 3 - cx;  // c00, c10, c11, c01
        EXPECT_EQ(p->u, uvTable[orientation][worldCorner][0] * kMax) << "yaw " << yaw;
        EXPECT_EQ(p->v, uvTable[orientation][worldCorner][1] * kMax) << "yaw " << yaw;
      }
    }
    // For each yaw the unique tile must make exactly two triangles and its thing exactly one call.
    EXPECT_EQ(triangles, 2) << "yaw " << yaw;
    EXPECT_EQ(things, 1) << "yaw " << yaw;
  }
}

}  // namespace
