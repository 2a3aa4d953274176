// The rasteriser's frame: which triangles it draws, the span records and per-pixel steps
// it computes, and how the span walk clips each row.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/render/rasteriser.h"
#include "tests/support/raster_variants.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"

namespace {

// Background byte of every view. A pixel that still holds it counts as undrawn, both in the masks
// and as -1 in SpanWalk rows.
constexpr uint8_t kFill = 0xEE;
// The FrameMask texture is all kInk, so a kind 2 triangle writes the same byte over every pixel it
// covers, whatever its u and v.
constexpr uint8_t kInk = 0x33;
// 1.0 in 16.16 fixed point. Record edges are a column times kOne, so the integer column sits in
// the top 16 bits.
constexpr int32_t kOne = 65536;

// Texture coordinates and shade default to zero, so the geometry tests give only positions.
TriangleVertex V(int32_t x, int32_t y, int32_t u = 0, int32_t v = 0, int32_t shade = 0) {
  return {x, y, u, v, shade};
}

// frame stays empty when BuildSpanFrame rejects the triangle. records then stays empty, and
// otherwise holds only the frame's first `records` entries.
struct Frame {
  std::optional<SpanFrame> frame;
  std::vector<SpanRecord> records;
};

// The table is prefilled with 0x7E7E7E7E so tests can tell which record fields BuildSpanFrame
// wrote. With 64 entries it must hold at least as many records as the frame reports.
Frame BuildFrame(uint8_t kind, const TriangleVertex& a, const TriangleVertex& b,
                 const TriangleVertex& c, uint16_t height = 12) {
  std::vector<SpanRecord> table(
      64, SpanRecord{0x7E7E7E7E, 0x7E7E7E7E, 0x7E7E7E7E, 0x7E7E7E7E, 0x7E7E7E7E});
  Frame result{BuildSpanFrame(kind, a, b, c, height, table), {}};
  if (result.frame) {
    result.records.assign(table.begin(), table.begin() + result.frame->records);
  }
  return result;
}

// A 16 x 12 view; kind 2 over a texture of one colour marks the covered pixels.
class FrameMask : public ::testing::Test {
 protected:
  // 65,536 bytes cover every texel index a 256-row by 256-column texture can form, all reading
  // kInk.
  FrameMask() : texture_(65536, kInk), colours_(MakeAsymmetricColourTable()) {}

  // Builds a fresh world on each call, so one draw never shows in the next mask. The 12-record
  // table matches the view's 12 rows.
  std::string Mask(uint8_t kind, const TriangleVertex& a, const TriangleVertex& b,
                   const TriangleVertex& c) {
    RenderWorld world(16, 12, 40, kFill);
    PolygonState polygon{kind, 0, texture_.data(), colours_.get(), 32};
    std::vector<SpanRecord> table(12);
    DrawWithVariant(RasterVariant::Original, polygon, table, a, b, c);
    return world.ScreenMask(kFill);
  }

  std::vector<uint8_t> texture_;
  std::unique_ptr<uint8_t[]> colours_;
};

// The mask of a view with no pixel drawn: twelve rows of sixteen dots.
const std::string kEmpty = MaskOf(std::vector<std::string>(12, "................"));

// Each triangle must give one mask in all three rotations of its vertices. Each of the three
// reversed orders must draw nothing and must get no frame.
TEST_F(FrameMask, OnlyClockwiseTrianglesDraw) {
  const TriangleVertex triangles[][3] = {
      {V(2, 1), V(12, 5), V(4, 10)},  // three rows
      {V(2, 2), V(10, 2), V(6, 8)},   // flat top
      {V(6, 2), V(10, 8), V(2, 8)},   // flat bottom
  };
  for (const auto& t : triangles) {
    const std::string drawn = Mask(2, t[0], t[1], t[2]);
    EXPECT_NE(drawn, kEmpty);
    EXPECT_EQ(Mask(2, t[1], t[2], t[0]), drawn);
    EXPECT_EQ(Mask(2, t[2], t[0], t[1]), drawn);
    for (const auto& reversed : {std::array{t[0], t[2], t[1]}, std::array{t[2], t[1], t[0]},
                                 std::array{t[1], t[0], t[2]}}) {
      EXPECT_EQ(Mask(2, reversed[0], reversed[1], reversed[2]), kEmpty);
      EXPECT_FALSE(BuildFrame(2, reversed[0], reversed[1], reversed[2]).frame);
    }
  }
}

// The top row 2 is drawn from column 2 up to but not including 10: eight pixels. The apex row 8 is
// left out.
TEST_F(FrameMask, FlatTopDrawsItsTopRowAndNoBottomRow) {
  EXPECT_EQ(Mask(2, V(2, 2), V(10, 2), V(6, 8)), MaskOf({
                                                     "................",
                                                     "................",
                                                     "..########......",
                                                     "..#######.......",
                                                     "...#####........",
                                                     "...#####........",
                                                     "....###.........",
                                                     ".....#..........",
                                                     "................",
                                                     "................",
                                                     "................",
                                                     "................",
                                                 }));
}

// The apex row 2 has edges meeting at column 6, so its width is 0. Row 3 spans 5.33 to 6.67 and
// keeps only column 5. The bottom row 8 is excluded.
TEST_F(FrameMask, FlatBottomLeavesItsApexRowEmpty) {
  EXPECT_EQ(Mask(2, V(6, 2), V(10, 8), V(2, 8)), MaskOf({
                                                     "................",
                                                     "................",
                                                     "................",
                                                     ".....#..........",
                                                     "....###.........",
                                                     "....###.........",
                                                     "...#####........",
                                                     "..#######.......",
                                                     "................",
                                                     "................",
                                                     "................",
                                                     "................",
                                                 }));
}

// One triangle has all vertices on row 4. The other two are collinear, one in each vertex order.
TEST_F(FrameMask, DegenerateTrianglesDrawNothing) {
  EXPECT_EQ(Mask(2, V(1, 4), V(9, 4), V(5, 4)), kEmpty);
  EXPECT_EQ(Mask(2, V(0, 0), V(8, 8), V(4, 4)), kEmpty);
  EXPECT_EQ(Mask(2, V(0, 0), V(4, 4), V(8, 8)), kEmpty);
}

std::vector<std::pair<int32_t, int32_t>> Edges(const std::vector<SpanRecord>& records) {
  std::vector<std::pair<int32_t, int32_t>> edges;
  for (const SpanRecord& r : records) {
    edges.emplace_back(r.xl, r.xr);
  }
  return edges;
}

// The middle vertex (0,4) is on the left. The left edge moves 2 columns per row toward it, then 2
// back from row 4. The right edge stays at column 8, and row 8 is not recorded.
TEST(RasteriserFrame, TheEdgeOnTheMiddleVertexSideTurnsThere) {
  const Frame left = BuildFrame(0, V(8, 0), V(8, 8), V(0, 4));
  ASSERT_TRUE(left.frame);
  EXPECT_EQ(left.frame->firstRow, 0);
  EXPECT_EQ(Edges(left.records), (std::vector<std::pair<int32_t, int32_t>>{{8 * kOne, 8 * kOne},
                                                                           {6 * kOne, 8 * kOne},
                                                                           {4 * kOne, 8 * kOne},
                                                                           {2 * kOne, 8 * kOne},
                                                                           {0, 8 * kOne},
                                                                           {2 * kOne, 8 * kOne},
                                                                           {4 * kOne, 8 * kOne},
                                                                           {6 * kOne, 8 * kOne}}));
  // Mirror case: the right edge turns at (8,4) while the left stays at column 0.
  const Frame right = BuildFrame(0, V(0, 0), V(8, 4), V(0, 8));
  ASSERT_TRUE(right.frame);
  EXPECT_EQ(Edges(right.records), (std::vector<std::pair<int32_t, int32_t>>{{0, 0},
                                                                            {0, 2 * kOne},
                                                                            {0, 4 * kOne},
                                                                            {0, 6 * kOne},
                                                                            {0, 8 * kOne},
                                                                            {0, 6 * kOne},
                                                                            {0, 4 * kOne},
                                                                            {0, 2 * kOne}}));
}

TEST(RasteriserFrame, TopClippingAdvancesTheEdges) {
  // Ty = -5: rows 0..19 with the edges five rows on.
  const Frame clipped = BuildFrame(0, V(0, -5), V(10, -5), V(5, 20), 24);
  ASSERT_TRUE(clipped.frame);
  EXPECT_EQ(clipped.frame->firstRow, 0);
  EXPECT_EQ(clipped.frame->records, 20);
  // The left edge moves 5 columns over 25 rows: 327,680 / 25 = 13,107 per row, truncated, times
  // the five clipped rows.
  EXPECT_EQ(clipped.records[0].xl, 5 * 13107);
  EXPECT_EQ(clipped.records[0].xr, 10 * kOne - 5 * 13107);
  // The bottom vertex lies on row 0, so no row of the view is covered and no frame is built.
  EXPECT_FALSE(BuildFrame(0, V(0, -5), V(10, -5), V(5, 0), 24).frame);

  // M at or above the top row: only the second part, M's side starting from M advanced
  // by -M.y rows; the interpolants at T plus both parts' steps.
  const Frame below = BuildFrame(5, V(8, -6, 0), V(8, 10, 0x100000), V(0, -2, 0x40000));
  ASSERT_TRUE(below.frame);
  // The bottom vertex at row 10 leaves rows 0..9. The left edge runs from M (0,-2) to (8,10):
  // 524,288 / 12 = 43,690 per row, advanced by the two rows above row 0.
  EXPECT_EQ(below.frame->records, 10);
  EXPECT_EQ(below.records[0].xl, 2 * 43690);
  EXPECT_EQ(below.records[0].xr, 8 * kOne);
  // u steps 0x10000 per row from T to M (0x40000 over four rows), then 0xC0000 / 12 = 0x10000 from
  // M on. Row 0 is 0x40000 + 2 × 0x10000.
  EXPECT_EQ(below.records[0].u, 0x60000);
  EXPECT_EQ(below.records[1].xl, 3 * 43690);
  EXPECT_EQ(below.records[1].u, 0x70000);
}

TEST(RasteriserFrame, RowsEndAtTheViewsBottom) {
  // M exactly on the row below the view: only the first part.
  const Frame frame = BuildFrame(0, V(0, 2), V(10, 12), V(3, 20));
  ASSERT_TRUE(frame.frame);
  EXPECT_EQ(frame.frame->firstRow, 2);
  EXPECT_EQ(frame.frame->records, 10);
  EXPECT_EQ(frame.records[9].xr, 9 * kOne);
  // A top row equal to the view height leaves nothing to draw.
  EXPECT_FALSE(BuildFrame(0, V(0, 12), V(10, 20), V(3, 30)).frame);
}

TEST(RasteriserFrame, PerPixelSteps) {
  // Flat top: divided by the plain width.
  const Frame flat = BuildFrame(5, V(0, 0, 0, 0, 0), V(10, 0, 0, 0, 10 * kOne), V(5, 8));
  ASSERT_TRUE(flat.frame);
  EXPECT_EQ(flat.frame->dshade, kOne);
  // Three rows: the change across M's row divided by its width plus one.
  const Frame wide =
      BuildFrame(5, V(10, 0, 0, 0, 10 * kOne), V(10, 20, 0, 0, 10 * kOne), V(0, 10, 0, 0, 0));
  ASSERT_TRUE(wide.frame);
  EXPECT_EQ(wide.frame->dshade, 59578);
  // A middle row of width 0: every pixel of a row shows the left edge's values.
  const Frame thin =
      BuildFrame(5, V(0, 0, 0, 0, 0), V(0, 1, 50 * kOne, 9 * kOne, 7 * kOne), V(-1, 2, 3, 4, 5));
  ASSERT_TRUE(thin.frame);
  EXPECT_EQ(thin.frame->du, 0);
  EXPECT_EQ(thin.frame->dv, 0);
  EXPECT_EQ(thin.frame->dshade, 0);
}

TEST(RasteriserFrame, ANegativeMiddleWidthStopsOnlyTheInterpolatingGroups) {
  // Columns 52,695 apart: the 16.16 slopes wrap and the middle row's width comes out
  // negative. The x-only group computes no width and keeps its records.
  const TriangleVertex a = V(52695, 28), b = V(-1, -15), c = V(22, 11);
  const Frame xOnly = BuildFrame(0, a, b, c);
  ASSERT_TRUE(xOnly.frame);
  // The top row -15 and bottom row 28 clip to all 12 rows of the default height.
  EXPECT_EQ(xOnly.frame->records, 12);
  // These kinds interpolate shade, u and v, or both, and all of them are rejected.
  for (uint8_t kind : {1, 2, 5}) {
    EXPECT_FALSE(BuildFrame(kind, a, b, c).frame) << "kind " << int{kind};
  }
}

// Kind 0 writes only edges, 1 adds shade, 2 adds u and v, and 26 all three. Record 0 is row 2 and
// starts from vertex a's values.
TEST(RasteriserFrame, OnlyTheGroupsFieldsAreWritten) {
  const TriangleVertex a = V(2, 2, 11, 12, 13), b = V(10, 2, 21, 22, 23), c = V(6, 8, 31, 32, 33);
  const Frame xOnly = BuildFrame(0, a, b, c);
  const Frame shade = BuildFrame(1, a, b, c);
  const Frame uv = BuildFrame(2, a, b, c);
  const Frame all = BuildFrame(26, a, b, c);
  ASSERT_TRUE(xOnly.frame && shade.frame && uv.frame && all.frame);
  constexpr int32_t kUntouched = 0x7E7E7E7E;
  EXPECT_EQ(xOnly.records[0].u, kUntouched);
  EXPECT_EQ(xOnly.records[0].shade, kUntouched);
  EXPECT_EQ(shade.records[0].u, kUntouched);
  EXPECT_EQ(shade.records[0].shade, 13);
  EXPECT_EQ(uv.records[0].v, 12);
  EXPECT_EQ(uv.records[0].shade, kUntouched);
  EXPECT_EQ(all.records[0].u, 11);
  EXPECT_EQ(all.records[0].shade, 13);
  EXPECT_EQ(xOnly.frame->du, 0);
  EXPECT_EQ(shade.frame->du, 0);
  // Shade 13 to 23 across 8 columns gives an integer step of 1.
  EXPECT_NE(shade.frame->dshade, 0);
  // Kind 26 is the highest accepted kind; 27 and above get no frame.
  EXPECT_FALSE(BuildFrame(27, a, b, c).frame);
  EXPECT_FALSE(BuildFrame(255, a, b, c).frame);
}

// Walking records the test writes itself: kind 2 over the coded texture's row 0 shows in
// each pixel the texel column it read.
class SpanWalk : public ::testing::Test {
 protected:
  SpanWalk()
      : world_(16, 12, 40, kFill),
        texture_(MakeCodedTexture()),
        colours_(MakeAsymmetricColourTable()) {}

  // Row 3 is reset first because world_ is shared by the calls within a test. The frame draws one
  // record at row 3 with the given du and zero dv and dshade.
  std::vector<int> Row(const SpanRecord& record, int32_t du) {
    for (uint32_t c = 0; c < 16; ++c) {
      world_.At(c, 3) = kFill;
    }
    PolygonState polygon{2, 0, texture_.get(), colours_.get(), 32};
    const SpanFrame frame{3, 1, du, 0, 0};
    DrawFrameWithVariant(RasterVariant::Original, polygon, frame, std::span(&record, 1));
    std::vector<int> row;
    for (uint32_t c = 0; c < 16; ++c) {
      row.push_back(world_.At(c, 3) == kFill ? -1 : world_.At(c, 3));
    }
    return row;
  }

  RenderWorld world_;
  std::unique_ptr<uint8_t[]> texture_;
  std::unique_ptr<uint8_t[]> colours_;
};

TEST_F(SpanWalk, ARowStartingLeftOfTheViewStartsAtColumnZeroWithItsValuesAdvanced) {
  // Three columns are cut on the left, so column 0 shows u 10 + 3. The right edge at 5 is
  // exclusive.
  EXPECT_EQ(Row({-3 * kOne, 5 * kOne, 10 * kOne, 0, 0}, kOne),
            (std::vector<int>{13, 14, 15, 16, 17, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST_F(SpanWalk, ARightEndWithBit15SetReachesTheRightEdge) {
  // On a row starting inside the view, integer column 0x8000 counts as 32,768 and clips to the
  // width of 16, so columns 12..15 draw. When the row starts left of the view, the same column
  // counts as negative and nothing draws.
  EXPECT_EQ(Row({12 * kOne, static_cast<int32_t>(0x80000000u), 0, 0, 0}, kOne),
            (std::vector<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3}));
  EXPECT_EQ(Row({-1 * kOne, static_cast<int32_t>(0x80000000u), 0, 0, 0}, kOne),
            std::vector<int>(16, -1));
}

TEST_F(SpanWalk, FractionsOfTheEdgesAreDropped) {
  // 5.99 to 6.99: the one pixel at column 5, with the record's own u.
  EXPECT_EQ(Row({5 * kOne + 64880, 6 * kOne + 64880, 40 * kOne, 0, 0}, kOne),
            (std::vector<int>{-1, -1, -1, -1, -1, 40, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST_F(SpanWalk, ThePixelCountIsA16BitDifference) {
  // An empty row, then a reversed one whose 3 − 9 = −6 count draws nothing.
  EXPECT_EQ(Row({9 * kOne, 9 * kOne, 0, 0, 0}, kOne), std::vector<int>(16, -1));
  EXPECT_EQ(Row({9 * kOne, 3 * kOne, 0, 0, 0}, kOne), std::vector<int>(16, -1));
  // The left cut is taken as an unsigned 16-bit count: 32,768 pixel steps.
  EXPECT_EQ(Row({INT32_MIN, 2 * kOne, 0, 0, 0}, kOne / 256),
            (std::vector<int>{128, 128, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

}  // namespace
