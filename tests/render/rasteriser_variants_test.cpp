// The three rasteriser variants: the same pixels, the HD row shares, and the renderer
// test cases each one marks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
#include "tests/support/raster_variants.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"

namespace {

// Background byte every test world starts with; any pixel that differs from it counts as drawn,
// both in RowsDrawn and in the non-empty check of the first test.
constexpr uint8_t kFill = 0x5A;
// Used as a modulus so the 400 random triangles cycle through every kind, each about 14 or 15
// times.
constexpr uint8_t kKinds = 27;  // 0..26, each with its body

std::vector<uint8_t> Pixels(const RenderWorld& world) {
  // The const_cast lets a const world reach screen(); the copy lets callers keep and compare
  // images after the world that drew them is destroyed.
  const auto& screen = const_cast<RenderWorld&>(world).screen();
  return std::vector<uint8_t>(screen.data(), screen.data() + screen.size());
}

// A random triangle around a 64 x 48 view, its u and v inside one 32 x 32 tile.
std::array<TriangleVertex, 3> RandomTriangle(std::mt19937& random) {
  // Positions run about 20 pixels past each side of the 64 x 48 view, so triangles get clipped on
  // every edge; u, v and shade are 16.16 values, with u and v below 32 and shade up to 255.
  std::uniform_int_distribution<int32_t> x(-20, 84), y(-20, 68), uv(0, 32 * 65536 - 1),
      shade(0, 255 * 65536);
  std::array<TriangleVertex, 3> t;
  for (TriangleVertex& v : t) {
    v = {x(random), y(random), uv(random), uv(random), shade(random)};
  }
  return t;
}

TEST(RasteriserVariants, AllThreeDrawTheSamePixelsInsideATile) {
  // A fixed seed makes the triangle numbered in the trace reproducible.
  std::mt19937 random(8);
  const auto colours = MakeAsymmetricColourTable();
  const auto texture = MakeCodedTexture();
  // Sized to the 48-row view, as each test here sizes its span table to its view's height; the one
  // table is reused by every variant and triangle.
  std::vector<SpanRecord> table(48);
  int drawn = 0;
  for (int i = 0; i < 400; ++i) {
    const auto t = RandomTriangle(random);
    const auto kind = static_cast<uint8_t>(i % kKinds);
    // The second field follows the loop index, wrapping past 255, so the colour input varies along
    // with the kind.
    const PolygonState polygon{kind, static_cast<uint8_t>(i), texture.get(), colours.get(), 32};
    std::vector<std::vector<uint8_t>> images;
    for (RasterVariant variant : kRasterVariants) {
      // A fresh world per variant starts each image from an all-kFill screen, so the kinds that
      // blend with the screen compare like with like.
      RenderWorld world(64, 48, 40, kFill);
      DrawWithVariant(variant, polygon, table, t[0], t[1], t[2]);
      images.push_back(Pixels(world));
    }
    SCOPED_TRACE(::testing::Message() << "triangle " << i << ", kind " << int{kind});
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(images[0], images[2]);
    // The bool adds 0 or 1, counting the triangles whose image is not an untouched screen.
    drawn += images[0] != std::vector<uint8_t>(images[0].size(), kFill);
  }
  EXPECT_GT(drawn, 100);  // the comparison is not between empty screens
}

// The view rows of the screen that differ from kFill.
std::set<uint32_t> RowsDrawn(RenderWorld& world) {
  std::set<uint32_t> rows;
  for (uint32_t r = 0; r < world.height(); ++r) {
    for (uint32_t c = 0; c < world.width(); ++c) {
      if (world.At(c, r) != kFill) {
        // The set keeps each row once, however many of its columns were written.
        rows.insert(r);
      }
    }
  }
  return rows;
}

TEST(RasteriserVariants, HdSharesDrawInterleavedRowsThatMakeTheWholeTriangle) {
  const auto colours = MakeAsymmetricColourTable();
  const auto texture = MakeCodedTexture();
  // A flat top: rows 3..28, none of them empty.
  const TriangleVertex a{4, 3, 0, 0, 5 << 16}, b{40, 3, 20 << 16, 3 << 16, 60 << 16},
      c{10, 29, 5 << 16, 30 << 16, 0};
  // 0 fills whole rows; 14 and 20 blend with what is on the screen.
  for (uint8_t kind : {uint8_t{0}, uint8_t{5}, uint8_t{14}, uint8_t{20}}) {
    // The second field is fixed at 0 here, so only the kind varies between passes.
    PolygonState polygon{kind, 0, texture.get(), colours.get(), 32};
    std::vector<uint8_t> whole;
    {
      // The full HD draw without a share is the reference; its world lives only in this block, so
      // the later worlds start fresh.
      RenderWorld world(48, 32, 40, kFill);
      std::vector<SpanRecord> table(32);
      DrawWithVariant(RasterVariant::HD, polygon, table, a, b, c);
      whole = Pixels(world);
    }
    for (uint8_t count = 1; count <= 8; ++count) {
      // One span table per share, kept so the combined pass below redraws each share with the same
      // table it used alone; a count of 1 makes the single share the whole triangle.
      std::vector<std::vector<SpanRecord>> tables(count, std::vector<SpanRecord>(32));
      for (uint8_t share = 0; share < count; ++share) {
        SCOPED_TRACE(::testing::Message()
                     << "kind " << int{kind} << ", share " << int{share} << " of " << int{count});
        RenderWorld alone(48, 32, 40, kFill);
        DrawWithVariant(RasterVariant::HD, polygon, tables[share], a, b, c,
                        TriangleShare{share, count});
        std::set<uint32_t> expected;
        // Row 3 + k goes to the share for which share + 1 + k is a multiple of count; with count
        // 3, share 2 gets rows 3, 6, …, share 0 rows 5, 8, … and share 1 rows 4, 7, …
        for (uint32_t k = 0; k < 26; ++k) {
          if ((share + 1 + k) % count == 0) {
            expected.insert(3 + k);
          }
        }
        EXPECT_EQ(RowsDrawn(alone), expected);
      }
      // The shares of one triangle on one screen, in any order, give the whole of it.
      RenderWorld together(48, 32, 40, kFill);
      // Drawing the shares last to first checks that their order does not matter.
      for (int share = count - 1; share >= 0; --share) {
        DrawWithVariant(RasterVariant::HD, polygon, tables[share], a, b, c,
                        TriangleShare{static_cast<uint8_t>(share), count});
      }
      EXPECT_EQ(Pixels(together), whole) << "kind " << int{kind} << ", " << int{count} << " shares";
    }
  }
}

TEST(RasteriserVariants, SharesOutsideTheRangeDrawNothing) {
  const auto colours = MakeAsymmetricColourTable();
  const auto texture = MakeCodedTexture();
  RenderWorld world(16, 12, 40, kFill);
  std::vector<SpanRecord> table(12);
  const PolygonState polygon{2, 0, texture.get(), colours.get(), 32};
  // A zero count, a count of 9 (above the 8 used in the previous test), and share indices equal to
  // or above their count.
  for (TriangleShare share :
       {TriangleShare{0, 0}, TriangleShare{0, 9}, TriangleShare{3, 3}, TriangleShare{9, 2}}) {
    DrawWithVariant(RasterVariant::HD, polygon, table, {1, 1}, {14, 5}, {3, 11}, share);
  }
  EXPECT_EQ(world.ScreenMask(kFill), MaskOf(std::vector<std::string>(12, "................")));
  const uint8_t palette[768] = {};
  auto hd = std::make_unique<GameRenderHD>(palette, 0, 10.0f, 1);
  hd->Pass.PolygonKind = 2;
  // The renderer's own DrawTriangle, given kind 2 and the trailing arguments 8 and 9, must also
  // leave the screen untouched.
  hd->DrawTriangle({1, 1}, {14, 5}, {3, 11}, 8, 9);
  EXPECT_EQ(world.ScreenMask(kFill), MaskOf(std::vector<std::string>(12, "................")));
}

// The cases each variant marks, by kind; empty for the others.
const std::map<RasterVariant, std::map<int, int>> kMarkedCases = {
    {RasterVariant::Original, {{0, 1}, {5, 11}, {7, 15}, {11, 15}, {26, 17}}},
    {RasterVariant::NG, {}},
    {RasterVariant::HD, {{1, 2}, {2, 4}, {3, 6}, {4, 8}, {6, 12}}},
};

TEST(RasteriserVariants, BodiesMarkTheirRendererTestCases) {
  const auto colours = MakeAsymmetricColourTable();
  const auto texture = MakeCodedTexture();
  std::vector<SpanRecord> table(12);
  // On screen, and a triangle whose rows all lie left of the view (every row empty).
  const std::array<TriangleVertex, 3> triangles[] = {{{{1, 1}, {14, 5}, {3, 11}}},
                                                     {{{-40, 1}, {-20, 5}, {-38, 11}}}};
  for (RasterVariant variant : kRasterVariants) {
    // Kinds run past the 27 with bodies, up to 30; those extra kinds, like every kind for NG,
    // expect no mark.
    for (int kind = 0; kind <= 30; ++kind) {
      for (bool on : {false, true}) {
        // The off-screen triangle checks that a kind marks its case even when none of its rows is
        // drawn.
        for (const auto& t : triangles) {
          SCOPED_TRACE(::testing::Message()
                       << VariantName(variant) << " kind " << kind << (on ? " on" : " off"));
          RenderWorld world(16, 12, 40, kFill);
          // Marks go only to RenderTestTable[set_level], and only when test_renderers is on.
          CommandLineOptions.test_renderers = on;
          CommandLineOptions.set_level = 3;
          const PolygonState polygon{static_cast<uint8_t>(kind), 0, texture.get(), colours.get(),
                                     32};
          DrawWithVariant(variant, polygon, table, t[0], t[1], t[2]);
          std::map<int32_t, bool> expected;
          const auto& cases = kMarkedCases.at(variant);
          if (on && cases.contains(kind)) {
            expected[cases.at(kind)] = true;
          }
          // The comparison is exact, so a world built for this iteration must see no marks left
          // from earlier ones.
          EXPECT_EQ(RenderTestTable[3].RasterizerCases, expected);
        }
      }
    }
  }
}

TEST(RasteriserVariants, LevelsOutsideTheRenderTestTableMarkNothing) {
  const auto colours = MakeAsymmetricColourTable();
  const auto texture = MakeCodedTexture();
  std::vector<SpanRecord> table(12);
  // Negative levels, 24 and the int16_t extremes all lie outside the table.
  for (int16_t level : {int16_t{-1}, int16_t{24}, int16_t{-32768}, int16_t{32767}}) {
    RenderWorld world(16, 12, 40, kFill);
    CommandLineOptions.test_renderers = 1;
    CommandLineOptions.set_level = level;
    DrawWithVariant(RasterVariant::Original, {26, 0, texture.get(), colours.get(), 32}, table,
                    {1, 1}, {14, 5}, {3, 11});
    // Kind 26 still draws with an out-of-range level; only the marking is skipped.
    EXPECT_NE(world.ScreenMask(kFill), MaskOf(std::vector<std::string>(12, "................")));
    for (const RenderTestRecord& record : RenderTestTable) {
      EXPECT_TRUE(record.RasterizerCases.empty());
    }
  }
}

TEST(RasteriserVariants, RenderersDrawWithTheirPolygonMembers) {
  RenderWorld world(16, 12, 40, kFill);
  const auto texture = MakeCodedTexture();
  CommandLineOptions.test_renderers = 1;
  CommandLineOptions.set_level = 0;
  auto original = std::make_unique<GameRenderOriginal>();
  // Kind 7 for Original marks case 15, as kMarkedCases lists, here in RenderTestTable[0] because
  // the level is 0.
  original->Pass.PolygonKind = 7;
  original->Pass.PolygonColour = 3;
  original->Pass.PolygonTexture = texture.get();
  original->DrawTriangle({0, 0}, {16, 0}, {0, 12});
  // The corner pixel is colour 3 shaded by the coded texel at u = 0, v = 0.
  EXPECT_EQ(world.At(0, 0), AsymmetricShade(3, CodedTexel(0, 0)));
  EXPECT_EQ(RenderTestTable[0].RasterizerCases, (std::map<int32_t, bool>{{15, true}}));
}

}  // namespace
