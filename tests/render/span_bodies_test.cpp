// The span bodies: the pixel each kind writes, texture and shade stepping and wrap-around,
// the HD texel bound and the water kind's texel read.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/rasteriser.h"
#include "tests/support/raster_variants.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"

namespace {

constexpr uint8_t kBackground = 33;
constexpr uint8_t kFlatRow = 9;  // PolygonColour, K
constexpr int32_t kOne = 65536;

// The pixel a kind writes over background P for texel t at shade level L; nullopt where
// the pixel keeps P. The kinds without u and v ignore t.
using PixelRule = std::function<std::optional<uint8_t>(uint8_t t, int level, uint8_t p)>;

std::optional<uint8_t> Unless0(uint8_t t, uint8_t value) {
  return t == 0 ? std::nullopt : std::optional(value);
}

const std::map<int, PixelRule>& KindRules() {
  auto shade = [](int level, int colour) { return AsymmetricShade(level & 0xFF, colour); };
  auto blend = [](int a, int b) { return std::optional(AsymmetricBlend(a, b)); };
  static const std::map<int, PixelRule> rules = {
      {0, [](uint8_t, int, uint8_t) { return std::optional(kFlatRow); }},
      {1, [](uint8_t, int l, uint8_t) { return std::optional(static_cast<uint8_t>(l)); }},
      {2, [](uint8_t t, int, uint8_t) { return std::optional(t); }},
      {3, [](uint8_t t, int, uint8_t) { return Unless0(t, t); }},
      {4, [=](uint8_t, int l, uint8_t) { return std::optional(shade(l, kFlatRow)); }},
      {5, [=](uint8_t t, int l, uint8_t) { return std::optional(shade(l, t)); }},
      {6, [=](uint8_t t, int l, uint8_t) { return Unless0(t, shade(l, t)); }},
      {7, [=](uint8_t t, int, uint8_t) { return std::optional(shade(kFlatRow, t)); }},
      {8, [=](uint8_t t, int, uint8_t) { return Unless0(t, shade(kFlatRow, t)); }},
      // The texel is the row the present colour is looked up in.
      {9, [=](uint8_t t, int, uint8_t p) { return Unless0(t, shade(t, p)); }},
      {10, [=](uint8_t t, int, uint8_t p) { return Unless0(t, shade(t, p)); }},
      {11, [=](uint8_t t, int, uint8_t) { return std::optional(shade(kFlatRow, t)); }},
      {12, [=](uint8_t t, int, uint8_t) { return blend(t, kFlatRow); }},
      {13, [=](uint8_t t, int, uint8_t) { return blend(kFlatRow, t); }},
      {14, [=](uint8_t, int, uint8_t p) { return blend(kFlatRow, p); }},
      {15, [=](uint8_t, int, uint8_t p) { return blend(p, kFlatRow); }},
      {16, [=](uint8_t, int l, uint8_t p) { return blend(shade(l, kFlatRow), p); }},
      {17, [=](uint8_t, int l, uint8_t p) { return blend(p, shade(l, kFlatRow)); }},
      {18, [=](uint8_t t, int, uint8_t p) { return blend(t, p); }},
      {19, [=](uint8_t t, int, uint8_t p) { return blend(p, t); }},
      {20, [=](uint8_t t, int l, uint8_t p) { return blend(shade(l, t), p); }},
      {21, [=](uint8_t t, int l, uint8_t p) { return blend(p, shade(l, t)); }},
      {22, [=](uint8_t t, int, uint8_t p) { return Unless0(t, AsymmetricBlend(t, p)); }},
      {23, [=](uint8_t t, int, uint8_t p) { return Unless0(t, AsymmetricBlend(p, t)); }},
      {24,
       [=](uint8_t t, int l, uint8_t p) { return Unless0(t, AsymmetricBlend(shade(l, t), p)); }},
      {25,
       [=](uint8_t t, int l, uint8_t p) { return Unless0(t, AsymmetricBlend(p, shade(l, t))); }},
      {26,
       [=](uint8_t t, int l, uint8_t p) {
         const uint8_t lit = shade(l, t);
         return std::optional(t < 12 ? AsymmetricBlend(p, lit) : lit);
       }},
  };
  return rules;
}

class SpanBodies : public ::testing::Test {
 protected:
  SpanBodies() : world_(8, 2, 40, kBackground), colours_(MakeAsymmetricColourTable()) {}

  // Draws one row of n pixels at row 0 from column 0 with the given start and steps.
  void DrawRow(RasterVariant variant, uint8_t kind, const uint8_t* texture, uint8_t blockSize,
               const SpanRecord& record, const SpanFrame& steps) {
    PolygonState polygon{kind, kFlatRow, texture, colours_.get(), blockSize};
    SpanFrame frame = steps;
    frame.firstRow = 0;
    frame.records = 1;
    DrawFrameWithVariant(variant, polygon, frame, std::span(&record, 1));
  }

  std::vector<int> ScreenRow(uint32_t row = 0) {
    std::vector<int> pixels;
    for (uint32_t c = 0; c < world_.width(); ++c) {
      pixels.push_back(world_.At(c, row));
    }
    return pixels;
  }

  void Reset() {
    for (uint32_t r = 0; r < world_.height(); ++r) {
      for (uint32_t c = 0; c < world_.width(); ++c) {
        world_.At(c, r) = kBackground;
      }
    }
  }

  RenderWorld world_;
  std::unique_ptr<uint8_t[]> colours_;
};

// One pixel of every kind over every renderer, and the same pixel drawn again: the kinds
// that read the screen read the first one's result. Kinds above 26 draw nothing.
TEST_F(SpanBodies, EachKindWritesItsPixel) {
  for (RasterVariant variant : kRasterVariants) {
    for (int kind = 0; kind <= 30; ++kind) {
      for (uint8_t texel : {0, 11, 12, 70, 200}) {
        for (int level : {5, 70}) {
          SCOPED_TRACE(::testing::Message() << VariantName(variant) << " kind " << kind << " texel "
                                            << int{texel} << " level " << level);
          Reset();
          const std::vector<uint8_t> texture(65536, texel);
          const auto rule = KindRules().find(kind);
          auto expected = [&](uint8_t present) {
            return rule == KindRules().end()
                       ? present
                       : rule->second(texel, level, present).value_or(present);
          };
          DrawRow(variant, static_cast<uint8_t>(kind), texture.data(), 32,
                  {1 * kOne, 2 * kOne, 0, 0, level * kOne}, {});
          const uint8_t first = expected(kBackground);
          EXPECT_EQ(world_.At(1, 0), first);
          DrawRow(variant, static_cast<uint8_t>(kind), texture.data(), 32,
                  {1 * kOne, 2 * kOne, 0, 0, level * kOne}, {});
          EXPECT_EQ(world_.At(1, 0), expected(first));
          EXPECT_EQ(world_.At(0, 0), kBackground);
          EXPECT_EQ(world_.At(2, 0), kBackground);
        }
      }
    }
  }
}

struct StepCase {
  int32_t u;
  int32_t du;
  std::vector<int> columns;
};

TEST_F(SpanBodies, TexelColumnsAreTheFloorOfUAndWrap) {
  const auto texture = MakeCodedTexture();  // row 0 holds its column numbers
  const StepCase cases[] = {
      {5 * kOne + 12288, 98304, {5, 6, 8, 9, 11, 12}},   // 5.1875 by 1.5
      {255 * kOne + 32768, kOne, {255, 0, 1, 2, 3, 4}},  // 255.5 by 1
      {32768, -kOne, {0, 255, 254, 253, 252, 251}},      // 0.5 by -1
      {98304, 32768, {1, 2, 2, 3, 3, 4}},                // 1.5 by 0.5
      {16384, -32768, {0, 255, 255, 254, 254, 253}},     // 0.25 by -0.5
  };
  for (RasterVariant variant : kRasterVariants) {
    for (const StepCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << VariantName(variant) << " u " << c.u << " du " << c.du);
      Reset();
      DrawRow(variant, 2, texture.get(), 32, {0, 6 * kOne, c.u, 0, 0}, {0, 0, c.du, 0, 0});
      std::vector<int> expected = c.columns;
      expected.insert(expected.end(), {kBackground, kBackground});
      EXPECT_EQ(ScreenRow(), expected);
    }
  }
}

// HD's textured kinds end a row at the first texel past the block; the kinds without a
// texture have no bound and draw the whole row whatever u and v hold.
TEST_F(SpanBodies, HdEndsARowAtTheFirstTexelPastTheBlock) {
  for (uint8_t blockSize : {16, 32, 128}) {
    for (uint8_t kind : {0, 1, 2, 4, 5, 9, 12, 13, 14, 17, 18, 19, 22, 26}) {
      const bool textured = *InterpolantGroupOf(kind) == InterpolantGroup::XUV ||
                            *InterpolantGroupOf(kind) == InterpolantGroup::XUVShade;
      SCOPED_TRACE(::testing::Message() << "block " << int{blockSize} << " kind " << int{kind});
      // Texels (255, B - 1), (0, B) = index B x 256, then (1, B): the HD row stops there.
      const SpanRecord record{0, 6 * kOne, 255 * kOne, (blockSize - 1) * kOne + 32768, 3 * kOne};
      const SpanFrame steps{0, 0, kOne, 32768, 0};
      const auto full = MakeCodedTexture();
      Reset();
      DrawRow(RasterVariant::Original, kind, full.get(), blockSize, record, steps);
      EXPECT_NE(ScreenRow()[5], kBackground) << "the 1995 renderer draws the whole row";
      Reset();
      DrawRow(RasterVariant::HD, kind, full.get(), 255, record, steps);
      const std::vector<int> unbounded = ScreenRow();

      const auto exact = MakeCodedTexture(std::size_t{blockSize} * 256 + 1);
      Reset();
      DrawRow(RasterVariant::HD, kind, exact.get(), blockSize, record, steps);
      std::vector<int> expected(unbounded.begin(), unbounded.begin() + (textured ? 2 : 6));
      expected.resize(unbounded.size(), kBackground);
      EXPECT_EQ(ScreenRow(), expected);

      // A texel row that wrapped below 0 to 255 ends the row at its first pixel.
      Reset();
      DrawRow(RasterVariant::HD, kind, exact.get(), blockSize, {0, 6 * kOne, 0, -kOne / 2, 0},
              steps);
      if (textured) {
        EXPECT_EQ(ScreenRow(), std::vector<int>(8, kBackground));
      } else {
        EXPECT_NE(ScreenRow()[5], kBackground);
      }
    }
  }
}

TEST(LongSpans, HdEndsALongRowAtTheFirstPixelPastTheBlock) {
  RenderWorld world(64, 1, 40, kBackground);
  const auto colours = MakeAsymmetricColourTable();
  const auto full = MakeCodedTexture();
  const auto exact = MakeCodedTexture(32 * 256 + 1);
  struct Case {
    int32_t v;
    int32_t dv;
    int drawn;  // pixels before the first texel index above 32 x 256
  };
  // Rising past row 31 at pixel 21 (column 21 > 0); falling below row 0 (to row 255) at
  // pixel 37; never leaving the block.
  for (const Case c :
       {Case{31 * kOne, kOne / 20, 21}, Case{kOne - 1, -kOne / 37 - 1, 37}, Case{kOne, 100, 60}}) {
    SCOPED_TRACE(::testing::Message() << "v " << c.v << " dv " << c.dv);
    std::vector<int> rows[2];
    for (RasterVariant variant : {RasterVariant::Original, RasterVariant::HD}) {
      for (uint32_t col = 0; col < 64; ++col) {
        world.At(col, 0) = kBackground;
      }
      const PolygonState polygon{5, 0, variant == RasterVariant::HD ? exact.get() : full.get(),
                                 colours.get(), 32};
      const SpanRecord record{0, 60 * kOne, 0, c.v, 7 * kOne};
      DrawFrameWithVariant(variant, polygon, {0, 1, kOne, c.dv, 3000}, std::span(&record, 1));
      for (uint32_t col = 0; col < 64; ++col) {
        rows[variant == RasterVariant::HD].push_back(world.At(col, 0));
      }
    }
    std::vector<int> expected(rows[0].begin(), rows[0].begin() + c.drawn);
    expected.resize(64, kBackground);
    EXPECT_EQ(rows[1], expected);
    EXPECT_NE(rows[0][59], kBackground);
  }
}

TEST_F(SpanBodies, WaterReadsRowZeroForTexelRowsFrom128InThe1995Renderers) {
  const auto texture = MakeCodedTexture();
  for (RasterVariant variant : kRasterVariants) {
    for (int32_t v : {200 * kOne, -kOne / 2}) {
      SCOPED_TRACE(::testing::Message() << VariantName(variant) << " v " << v);
      Reset();
      DrawRow(variant, 26, texture.get(), 255, {0, 6 * kOne, 7 * kOne, v, 3 * kOne},
              {0, 0, kOne, 0, 0});
      const int row = (v >> 16) & 0xFF;
      std::vector<int> expected;
      if (variant == RasterVariant::HD && row == 255) {
        expected.assign(8, kBackground);  // past the block: the row ends at once
      } else {
        const int textureRow = variant == RasterVariant::HD ? row : 0;
        for (int c = 7; c < 13; ++c) {
          expected.push_back(*KindRules().at(26)(CodedTexel(c, textureRow), 3, kBackground));
        }
        expected.insert(expected.end(), {kBackground, kBackground});
      }
      EXPECT_EQ(ScreenRow(), expected);
    }
  }
}

struct ShadeCase {
  int32_t x0;
  int32_t shade;
  int32_t dshade;
  std::vector<int> levels;  // of columns 0..5
};

// The shade level steps when its fraction carries and wraps at 256 both ways; a row cut at
// the view's left edge starts with the level of its first column.
TEST_F(SpanBodies, ShadeStepsAcrossTheRowAndWraps) {
  const std::vector<uint8_t> texture(65536, 40);
  const ShadeCase cases[] = {
      {0, 5 * kOne + 32768, 32768, {5, 6, 6, 7, 7, 8}},          // 5.5 by 0.5
      {0, 254 * kOne + 32768, 32768, {254, 255, 255, 0, 0, 1}},  // past 255 to 0
      {0, 1 * kOne + 32768, -32768, {1, 1, 0, 0, 255, 255}},     // below 0 to 255
      {-4, 250 * kOne, kOne, {254, 255, 0, 1, 2, 3}},            // four steps cut off
  };
  for (RasterVariant variant : kRasterVariants) {
    for (uint8_t kind : {1, 4, 5, 16}) {
      for (const ShadeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << VariantName(variant) << " kind " << int{kind}
                                          << " shade " << c.shade << " dshade " << c.dshade);
        Reset();
        DrawRow(variant, kind, texture.data(), 255, {c.x0 * kOne, 6 * kOne, 0, 0, c.shade},
                {0, 0, 0, 0, c.dshade});
        std::vector<int> expected;
        for (int level : c.levels) {
          expected.push_back(*KindRules().at(kind)(40, level, kBackground));
        }
        expected.insert(expected.end(), {kBackground, kBackground});
        EXPECT_EQ(ScreenRow(), expected);
      }
    }
  }
}

}  // namespace
