// The HD renderer on the main thread: its grid and window per view distance factor, the
// quad dispatch through a recording post seam, its world pass against the 1995 one, the sky
// in row shares and the tables sized to the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/sky.h"
#include "engine/render/terrain_textures.h"
#include "engine/render/view_port.h"
#include "engine/render/world_pass.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_textures.h"
#include "tests/support/log_capture.h"
#include "tests/support/render_workers_fixture.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_scene.h"

namespace {

std::unique_ptr<GameRenderHD> MakeHd(uint8_t factor = 1, float threshold = 10.0f) {
  return std::make_unique<GameRenderHD>(nullptr, 0, threshold, factor);
}

// The window's start offsets and row steps and the distance limits grow with the factor.
TEST(HdRenderObject, GridWindowAndLimitsByFactor) {
  struct Case {
    uint8_t factor;
    uint16_t rows, columns;
    std::array<int8_t, 16> startsAndRows;  // per quadrant: start dx, dy, row dx, dy
    int32_t far2, fadeStart2, fadeEnd2;
  };
  // clang-format off
  const Case cases[] = {
      {1, 21, 40, {-19, 1, -40, -1, 0, -19, 1, -40, 19, 0, 40, 1, 1, 19, -1, 40},
       26214400, 14745600, 23658496},
      {2, 42, 80, {-38, 2, -80, -1, 0, -38, 1, -80, 38, 0, 80, 1, 2, 38, -1, 80},
       104857600, 92078080, 100990976},
      {3, 63, 120, {-57, 3, -120, -1, 0, -57, 1, -120, 57, 0, 120, 1, 3, 57, -1, 120},
       235929600, 221839360, 230752256},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE("factor " + std::to_string(c.factor));
    auto hd = MakeHd(c.factor);
    EXPECT_EQ(hd->GridRows, c.rows);
    EXPECT_EQ(hd->GridColumns, c.columns);
    EXPECT_EQ(hd->VertexGrid.size(), std::size_t{c.rows} * c.columns);
    for (int q = 0; q < 4; ++q) {
      const TerrainWindowRecord& w = hd->TerrainWindow[q];
      EXPECT_EQ(w.startDx, c.startsAndRows[4 * q]) << q;
      EXPECT_EQ(w.startDy, c.startsAndRows[4 * q + 1]) << q;
      EXPECT_EQ(w.rowDx, c.startsAndRows[4 * q + 2]) << q;
      EXPECT_EQ(w.rowDy, c.startsAndRows[4 * q + 3]) << q;
      // Tile, thing and column offsets are the 1995 ones at every factor.
      EXPECT_EQ(w.tileDx, kTerrainWindow[q].tileDx);
      EXPECT_EQ(w.tileDy, kTerrainWindow[q].tileDy);
      EXPECT_EQ(w.thingDx, kTerrainWindow[q].thingDx);
      EXPECT_EQ(w.thingDy, kTerrainWindow[q].thingDy);
      EXPECT_EQ(w.columnDx, kTerrainWindow[q].columnDx);
      EXPECT_EQ(w.columnDy, kTerrainWindow[q].columnDy);
    }
    EXPECT_EQ(hd->GridShape.farLimit2, c.far2);
    EXPECT_EQ(hd->GridShape.fadeStart2, c.fadeStart2);
    EXPECT_EQ(hd->GridShape.fadeEnd2, c.fadeEnd2);
    EXPECT_EQ(hd->GridShape.fadeEnd2 - hd->GridShape.fadeStart2, 8912896);
    EXPECT_EQ(hd->Workers.size(), 0u);
  }
  // Any other factor would wrap the window's signed bytes: it acts as 1.
  const auto one = MakeHd(1);
  for (const uint8_t factor : {0, 4, 7, 255}) {
    const auto other = MakeHd(factor);
    EXPECT_EQ(other->ViewDistanceFactor, 1) << int{factor};
    EXPECT_EQ(other->GridRows, one->GridRows);
    EXPECT_EQ(other->GridColumns, one->GridColumns);
    EXPECT_EQ(other->GridShape.farLimit2, one->GridShape.farLimit2);
    EXPECT_EQ(other->TerrainWindow[3].startDy, one->TerrainWindow[3].startDy);
  }
}

TriangleVertex At(int32_t x, int32_t y) { return TriangleVertex{x, y, 0, 0, 0x200000}; }

// A quad over a 640 x 480 view: corners V0..V3 (near left, near right, far right, far left).
struct QuadFixture {
  RenderWorld world{640, 480};
  TerrainScene scene{32, SceneSettings{false}};
  std::unique_ptr<GameRenderHD> hd = MakeHd();
  QuadFixture() {
    hd->Pass.PolygonKind = 5;
    hd->Pass.PolygonTexture = TexturePointers[3];
  }
};

// Range: a corner at +-32,767 is drawn (posted), at +-32,768 the quad is skipped whole.
TEST(HdQuadDispatch, CornersBeyondTheRangeSkipTheQuad) {
  QuadFixture f;
  f.hd->ThreadThreshold = 0.0f;
  RecordingPoster poster(*f.hd, 1, false);
  const std::array<TriangleVertex, 4> big = {At(0, 479), At(639, 479), At(639, 0), At(0, 0)};
  for (const int32_t value : {32767, -32767, 32768, -32768}) {
    for (int corner = 0; corner < 4; ++corner) {
      for (const bool isX : {true, false}) {
        std::array<TriangleVertex, 4> q = big;
        (isX ? q[corner].x : q[corner].y) = value;
        poster.posts.clear();
        f.hd->DrawQuad(q, true, false);
        const bool inRange = value == 32767 || value == -32767;
        EXPECT_EQ(poster.posts.size(), inRange ? 1u : 0u)
            << value << " at corner " << corner << (isX ? " x" : " y");
      }
    }
  }
}

// Size: a quad goes to the workers only when both test triangles, and its bounding box inside
// the view, reach the threshold.
TEST(HdQuadDispatch, SmallQuadsStayOnTheCaller) {
  struct Case {
    const char* name;
    float threshold;
    std::array<TriangleVertex, 4> corners;
    bool posted;
  };
  // 640 x 480 = 307,200 pixels; 9.9 % is 30,412.8, twice that area 60,825.6.
  const Case cases[] = {
      // (V0, V1, V2) covers 9.9 %, (V0, V2, V3) nearly the whole view.
      {"one triangle of 9.9 %", 10.0f, {At(0, 479), At(127, 479), At(639, 0), At(0, 0)}, false},
      {"both of at least 10 %", 10.0f, {At(0, 479), At(639, 479), At(639, 0), At(0, 0)}, true},
      {"degenerate at threshold 0", 0.0f, {At(5, 5), At(5, 5), At(5, 5), At(5, 5)}, true},
      {"degenerate at threshold 0.001", 0.001f, {At(5, 5), At(5, 5), At(5, 5), At(5, 5)}, false},
      // Huge triangles whose rows 400..479 (16.7 %) or 440..479 (8.3 %) are in the view.
      {"a sixth inside the view",
       10.0f,
       {At(0, 9000), At(639, 9000), At(639, 400), At(0, 400)},
       true},
      {"a twelfth inside the view",
       10.0f,
       {At(0, 9000), At(639, 9000), At(639, 440), At(0, 440)},
       false},
      {"wholly below the view",
       10.0f,
       {At(0, 9000), At(9000, 9000), At(9000, 480), At(0, 480)},
       false},
      {"wholly left of the view at threshold 0",
       0.0f,
       {At(-9000, 479), At(-1, 479), At(-1, 0), At(-9000, 0)},
       true},
      // Twice the area of (V0, V1, V2) is 2^31: it wraps to INT_MIN, whose absolute value
      // stays negative.
      {"wrapped area",
       0.0f,
       {At(-32511, -32767), At(32767, 257), At(-32767, 1), At(-32511, -32767)},
       false},
  };
  for (const Case& c : cases) {
    QuadFixture f;
    f.hd->ThreadThreshold = c.threshold;
    RecordingPoster poster(*f.hd, 3, false);
    f.hd->DrawQuad(c.corners, false, false);
    EXPECT_EQ(poster.posts.size(), c.posted ? 3u : 0u) << c.name;
    EXPECT_EQ(poster.waits, c.posted ? 1 : 0) << c.name;
  }
}

// The two triangles by V3's parity, for the ground and the mirrored winding; every worker i
// gets share i of n + 1 with both triangles.
TEST(HdQuadDispatch, WindingsByParityAndSharesOfTheWorkers) {
  struct Case {
    bool parity, mirrored;
    std::array<int, 3> first, second;  // corner numbers
  };
  const Case cases[] = {
      {true, false, {3, 2, 0}, {0, 2, 1}},
      {false, false, {3, 2, 1}, {3, 1, 0}},
      {true, true, {3, 0, 2}, {0, 1, 2}},
      {false, true, {3, 1, 2}, {3, 0, 1}},
  };
  const std::array<TriangleVertex, 4> corners = {At(0, 479), At(639, 479), At(639, 0), At(0, 0)};
  for (const Case& c : cases) {
    QuadFixture f;
    f.hd->ThreadThreshold = 0.0f;
    RecordingPoster poster(*f.hd, 7, false);
    f.hd->DrawQuad(corners, c.parity, c.mirrored);
    ASSERT_EQ(poster.posts.size(), 7u);
    for (uint8_t i = 0; i < 7; ++i) {
      const RenderTask& task = poster.posts[i].task;
      EXPECT_EQ(poster.posts[i].worker, i);
      EXPECT_EQ(task.kind, RenderTask::Kind::Quad);
      EXPECT_EQ(task.share, i);
      EXPECT_EQ(task.count, 8);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(task.first[k].x, corners[c.first[k]].x) << c.parity << c.mirrored << k;
        EXPECT_EQ(task.first[k].y, corners[c.first[k]].y) << c.parity << c.mirrored << k;
        EXPECT_EQ(task.second[k].x, corners[c.second[k]].x) << c.parity << c.mirrored << k;
        EXPECT_EQ(task.second[k].y, corners[c.second[k]].y) << c.parity << c.mirrored << k;
      }
    }
  }
}

// The workers' shares and the caller's last one make the image a single call draws, in both
// windings (the mirrored one with the quad upside down, so that it faces the view).
TEST(HdQuadDispatch, SharesDrawTheSingleCallsImage) {
  const std::array<TriangleVertex, 4> corners = {
      TriangleVertex{-20, 470, 0, 0x1F0000, 0x100000},
      TriangleVertex{600, 460, 0x1F0000, 0x1F0000, 0x200000},
      TriangleVertex{500, 10, 0x1F0000, 0, 0x300000}, TriangleVertex{40, 30, 0, 0, 0x180000}};
  for (const bool mirrored : {false, true}) {
    std::array<TriangleVertex, 4> quad = corners;
    for (TriangleVertex& v : quad) {
      v.y = mirrored ? 479 - v.y : v.y;
    }
    std::vector<uint8_t> reference;
    for (uint8_t workers = 0; workers <= 7; ++workers) {
      QuadFixture f;
      f.hd->ThreadThreshold = 0.0f;
      RecordingPoster poster(*f.hd, workers, true);
      f.hd->DrawQuad(quad, true, mirrored);
      quad[1].x -= 100;
      f.hd->DrawQuad(quad, false, mirrored);
      quad[1].x += 100;
      const std::vector<uint8_t> image(f.world.screen().data(),
                                       f.world.screen().data() + f.world.screen().size());
      if (reference.empty()) {
        reference = image;
        EXPECT_GT(std::count(image.begin(), image.end(), 0), 0);
        EXPECT_LT(std::count(image.begin(), image.end(), 0), static_cast<long>(image.size()) / 2);
      }
      EXPECT_TRUE(image == reference) << int{workers} << " workers, mirrored " << mirrored;
    }
  }
}

class HdWorldPassTest : public ::testing::Test {
 protected:
  RenderWorld world_{640, 480};
  TerrainScene scene_{32, SceneSettings{false}};
  TerrainSpyOutput spy_;
};

// At factor 1 the projection and every vertex the fill writes are the 1995 pass's; a hidden
// vertex is all zeros but for its flags (the 1995 pass leaves older values there).
TEST_F(HdWorldPassTest, FactorOneGridIsTheOriginalGrid) {
  scene_.Apply(SceneSettings{false, true});
  scene_.PaintAnalyticTerrain();
  auto original = std::make_unique<GameRenderOriginal>();
  auto hd = MakeHd();
  original->TerrainSpy = &spy_;
  hd->TerrainSpy = &spy_;
  for (const uint16_t yaw : {0, 300, 700, 1100, 1500, 1900}) {
    const WorldPassView view{0x8080, 0x7F40, yaw, 3700, 20, 150, 146};
    original->DrawTerrainAndParticles_3C080(view);
    hd->DrawTerrainAndParticles_3C080(view);
    EXPECT_EQ(
        std::memcmp(&original->ViewProjection, &hd->ViewProjection, sizeof(ViewProjectionRecord)),
        0);
    int hidden = 0;
    for (std::size_t k = 0; k < hd->VertexGrid.size(); ++k) {
      const GridVertex& o = original->VertexGrid[k];
      const GridVertex& h = hd->VertexGrid[k];
      SCOPED_TRACE("yaw " + std::to_string(yaw) + " vertex " + std::to_string(k));
      ASSERT_EQ(h.Flags & kVertexHidden, o.Flags & kVertexHidden);
      ASSERT_EQ(h.CameraX, o.CameraX);
      ASSERT_EQ(h.Depth, o.Depth);
      if (h.Flags & kVertexHidden) {
        ++hidden;
        EXPECT_EQ(h.Shade, 0);
        EXPECT_EQ(h.Tile, 0);
        EXPECT_EQ(h.FirstThing, 0);
        EXPECT_EQ(h.GroundHeight, 0);
        EXPECT_EQ(h.SecondHeight, 0);
        continue;
      }
      ASSERT_EQ(std::tie(h.GroundHeight, h.SecondHeight, h.GroundX, h.GroundY, h.SecondX, h.SecondY,
                         h.Shade, h.FirstThing, h.Flags, h.Tile, h.UvRow, h.NoShadow),
                std::tie(o.GroundHeight, o.SecondHeight, o.GroundX, o.GroundY, o.SecondX, o.SecondY,
                         o.Shade, o.FirstThing, o.Flags, o.Tile, o.UvRow, o.NoShadow));
    }
    EXPECT_GT(hidden, 0);
  }
}

// The cells of the factor: at factor 2 the cell rows 40..0, far to near, of 79 cells each (a
// grid of visible vertices with a thing on every cell and no ground in view); at factor 3
// the first column lies 57 cells to the left of the viewer's cell.
TEST_F(HdWorldPassTest, LargerGridsWalkTheirRowsAndColumns) {
  const TerrainGridShape shape = HdGridShape(2);
  std::vector<GridVertex> grid(static_cast<std::size_t>(shape.rows * shape.columns));
  for (std::size_t k = 0; k < grid.size(); ++k) {
    grid[k].FirstThing = 1;
    grid[k].Flags = kGroundOffView | (k % 80 >= 38 ? kVertexRightOfViewer : 0);
  }
  RendererPassState pass;
  ViewProjectionRecord projection;
  const std::array<TerrainWindowRecord, 4> window = HdTerrainWindow(2);
  TerrainPassTarget target{pass, projection, grid, shape, window};
  RunCellPasses(target, TerrainPassSettings{}, spy_);
  std::vector<int> rows;
  std::vector<int> cellsPerRow(42, 0);
  for (const TerrainEvent& e : spy_.events) {
    ASSERT_EQ(e.kind, TerrainEvent::CellThings);
    if (rows.empty() || rows.back() != e.vertex / 80 - 1) {
      rows.push_back(e.vertex / 80 - 1);
    }
    ++cellsPerRow[e.vertex / 80];
  }
  ASSERT_EQ(rows.size(), 41u);
  EXPECT_EQ(rows.front(), 40);
  EXPECT_EQ(rows.back(), 0);
  EXPECT_TRUE(std::is_sorted(rows.rbegin(), rows.rend()));
  EXPECT_EQ(cellsPerRow[0], 0);
  for (int row = 1; row <= 41; ++row) {
    EXPECT_EQ(cellsPerRow[row], 79) << "row " << row;
  }

  auto hd3 = MakeHd(3);
  hd3->TerrainSpy = &spy_;
  const uint16_t fx = 0x40;
  hd3->DrawTerrainAndParticles_3C080(WorldPassView{0x8000 + fx, 0x8000, 0, 3700, 0, 0, 146});
  EXPECT_EQ(hd3->VertexGrid[0].CameraX, -57 * 256 - fx);
  EXPECT_EQ(hd3->VertexGrid[119].CameraX, 62 * 256 - fx);
  EXPECT_EQ(hd3->VertexGrid[0].Depth, -3 * 256);
  EXPECT_EQ(hd3->VertexGrid[62 * 120].Depth, 59 * 256);
}

// Without the sky the clear writes 4 x (W >> 2) bytes of each row; the HD trace lines.
TEST(HdWorldPass, BackgroundOfAWideViewAndTraceLines) {
  RenderWorld wide(1366, 768, 40, 0x33);
  TerrainScene scene(32, SceneSettings{false, true});
  TerrainSpyOutput spy;
  auto hd = MakeHd();
  hd->TerrainSpy = &spy;
  const auto savedLevel = Log().level();
  Log().set_level(spdlog::level::trace);
  ScopedLogCapture log;
  hd->DrawTerrainAndParticles_3C080(WorldPassView{0x8000, 0x8000, 0, 3700, 0, 0, 146});
  Log().set_level(savedLevel);
  for (uint32_t r = 0; r < 768; ++r) {
    ASSERT_EQ(wide.At(1363, r), BackgroundColour) << r;
    ASSERT_EQ(wide.At(1364, r), 0x33) << r;
    ASSERT_EQ(wide.At(1365, r), 0x33) << r;
  }
  const std::vector<std::string> lines = log.sink().Lines();
  EXPECT_EQ(lines.front(), "------DrawTerrainAndParticles_3C080: 1366-------");
  EXPECT_TRUE(log.sink().Contains("Start Drawing Terrain Frame with Reflection"));
  EXPECT_EQ(log.sink().IndexOf("Start Drawing Reflection"), 2);
  EXPECT_EQ(lines[3], "Start Drawing Left Side of Reflection");
  EXPECT_EQ(lines.back(), "Finished Drawing Terrain Frame with Reflection");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Start Drawing Right Side of Reflection"), 20);
}

// The roll products in 64 bits: where the 32-bit ones overflow the result is the exact one.
TEST(HdRollProjection, WideProductsMatchAnExactModel) {
  ViewProjectionRecord p;
  p.CentreX = 320;
  p.HalfViewHeight = 240;
  p.CosRoll = 46341;
  p.SinRoll = -46341;
  for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{
           {50000, 3}, {-70000, 120}, {40000, 40000}, {12, -90000}}) {
    const int64_t across = (int64_t{x} * p.CosRoll - int64_t{y} * p.SinRoll) >> 16;
    const int64_t up = (int64_t{y} * p.CosRoll + int64_t{x} * p.SinRoll) >> 16;
    const ScreenPoint wide = RollIntoViewWide(x, y, p);
    EXPECT_EQ(wide.x, static_cast<int32_t>(across + 320)) << x << " " << y;
    EXPECT_EQ(wide.y, static_cast<int32_t>(240 - up)) << x << " " << y;
    const ScreenPoint narrow = RollIntoView(x, y, p);
    EXPECT_FALSE(narrow.x == wide.x && narrow.y == wide.y) << "the 1995 products overflow";
  }
  EXPECT_EQ(RollIntoViewWide(300, -200, p).x, RollIntoView(300, -200, p).x);
  EXPECT_EQ(RollIntoViewWide(300, -200, p).y, RollIntoView(300, -200, p).y);
}

// Rows of the sky shares: which rows each share of count A writes.
std::vector<int> SkyRowsOfShares(uint32_t height, uint8_t count, std::vector<uint8_t>& image) {
  RenderWorld world(64, height + 1, 40, 0x33);
  TerrainScene scene(32);
  scene.UseSky(256, [](int u, int v) { return static_cast<uint8_t>(100 + (3 * u + v) % 100); });
  ViewPort.ViewHeight = static_cast<uint16_t>(height);
  ViewProjectionRecord p;
  p.HalfViewHeight = static_cast<int32_t>(height / 2);
  p.CentreX = 32;
  p.CosRoll = 65536;
  std::vector<int> rowsPerShare(std::max<int>(count, 1), 0);
  for (uint8_t share = 0; share < std::max<int>(count, 1); ++share) {
    std::vector<bool> before(height + 1);
    for (uint32_t r = 0; r <= height; ++r) {
      before[r] = world.At(0, r) != 0x33;
    }
    DrawSkyImage(HdSkyStyle(32), CurrentSkyImage(), p, 100, ViewPort, 0, share, count);
    for (uint32_t r = 0; r <= height; ++r) {
      if (!before[r] && world.At(0, r) != 0x33) {
        ++rowsPerShare[share];
      }
    }
  }
  image.assign(world.screen().data(), world.screen().data() + world.screen().size());
  EXPECT_EQ(world.At(0, height), 0x33) << "row " << height << " is outside the view";
  return rowsPerShare;
}

TEST(HdSkyShares, EveryRowOnceInItsShare) {
  std::vector<uint8_t> whole;
  std::vector<uint8_t> shared;
  EXPECT_EQ(SkyRowsOfShares(1080, 8, shared), std::vector<int>(8, 135));
  SkyRowsOfShares(1080, 1, whole);
  EXPECT_EQ(shared, whole);
  EXPECT_EQ(SkyRowsOfShares(768, 5, shared), (std::vector<int>{154, 154, 154, 153, 153}));
  SkyRowsOfShares(768, 1, whole);
  EXPECT_EQ(shared, whole);
  EXPECT_EQ(SkyRowsOfShares(768, 0, shared), std::vector<int>{768});
  EXPECT_EQ(shared, whole);
}

// In every octant of the roll the shares of n + 1 draw the image of (0, 1), for n = 0..7.
TEST(HdSkyShares, SharesEqualTheSingleCallInEveryOctant) {
  RenderWorld world(320, 200, 40, 0x33);
  TerrainScene scene(128);
  ViewProjectionRecord p;
  p.HalfViewHeight = 100;
  p.CentreX = 160;
  p.PitchOffset = 30;
  for (int octant = 0; octant < 8; ++octant) {
    const auto roll = static_cast<uint16_t>(octant * 256 + 77);
    p.CosRoll = SineTable[(roll & 0x7FF) + 512];
    p.SinRoll = SineTable[roll & 0x7FF];
    DrawSkyImage(HdSkyStyle(128), CurrentSkyImage(), p, 900, ViewPort, roll, 0, 1);
    const std::vector<uint8_t> whole(world.screen().data(),
                                     world.screen().data() + world.screen().size());
    for (uint8_t n = 0; n <= 7; ++n) {
      std::memset(world.screen().data(), 0x33, world.screen().size());
      for (uint8_t share = 0; share <= n; ++share) {
        DrawSkyImage(HdSkyStyle(128), CurrentSkyImage(), p, 900, ViewPort, roll, share,
                     static_cast<uint8_t>(n + 1));
      }
      EXPECT_EQ(std::memcmp(world.screen().data(), whole.data(), whole.size()), 0)
          << "octant " << octant << " n " << int{n};
    }
  }
}

// A view wider than the 3,840-column step table and taller than 3,940 scan records' worth
// draws with tables grown to it: every pixel of the sky written, nothing outside the view.
TEST(HdLargeViews, TablesGrowToTheView) {
  for (const auto& [w, h] :
       std::vector<std::pair<uint32_t, uint32_t>>{{3840, 2160}, {4096, 2025}}) {
    RenderWorld world(w, h, 40, 0x33);
    TerrainScene scene(32);
    scene.PaintAnalyticTerrain();
    scene.UseSky(256, [](int u, int v) { return static_cast<uint8_t>(100 + (u ^ v) % 100); });
    auto hd = MakeHd();
    for (const uint16_t roll : {0, 150, 600, 1300}) {
      std::memset(world.screen().data(), 0x33, world.screen().size());
      hd->DrawTerrainAndParticles_3C080(WorldPassView{0x8080, 0x8080, 300, 3700, 0, roll, 146});
      const ViewRect view = world.view();
      EXPECT_EQ(world.Damage(&view, nullptr, 0x33), "");
      const ScanStateRecord& s = hd->ScanState;
      EXPECT_EQ(s.Along, (s.Octant == 0 || s.Octant == 3 || s.Octant == 4 || s.Octant == 7)
                             ? static_cast<int32_t>(w)
                             : static_cast<int32_t>(h));
      EXPECT_LE(s.StepCount, s.Along);
      EXPECT_EQ(s.LastStep, s.StepCount - 1);
      for (int32_t i = 1; i < s.Along; ++i) {
        ASSERT_EQ(hd->ScanRecords[i].Offset - hd->ScanRecords[i - 1].Offset,
                  hd->ScanRecords[i].Delta);
      }
      EXPECT_GE(hd->SpriteSpanTable.size(), std::size_t{w} + h);
      if (roll == 0) {
        int untouched = 0;
        for (uint32_t c = 0; c < w; ++c) {
          untouched += world.At(c, 0) == 0x33;
        }
        EXPECT_EQ(untouched, 0) << "the sky's first row is whole";
      }
    }
  }
}

}  // namespace
