// The span bodies: the pixel each kind writes, texture stepping and wrap-around, the HD
// texel bound and the water kind's texel read.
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
constexpr uint8_t kFlatRow = 9;
constexpr int32_t kOne = 65536;

// The pixel a kind writes over background P for texel t at shade level L; nullopt where
// the pixel keeps P.
using PixelRule = std::function<std::optional<uint8_t>(uint8_t t, int level, uint8_t p)>;

std::optional<uint8_t> Unless0(uint8_t t, uint8_t value) {
  return t == 0 ? std::nullopt : std::optional(value);
}

const std::map<int, PixelRule>& BuiltKinds() {
  static const std::map<int, PixelRule> rules = {
      {2, [](uint8_t t, int, uint8_t) { return std::optional(t); }},
      {3, [](uint8_t t, int, uint8_t) { return Unless0(t, t); }},
      {7, [](uint8_t t, int, uint8_t) { return std::optional(AsymmetricShade(kFlatRow, t)); }},
      {8, [](uint8_t t, int, uint8_t) { return Unless0(t, AsymmetricShade(kFlatRow, t)); }},
      {11, [](uint8_t t, int, uint8_t) { return std::optional(AsymmetricShade(kFlatRow, t)); }},
      {5, [](uint8_t t, int l, uint8_t) { return std::optional(AsymmetricShade(l, t)); }},
      {6, [](uint8_t t, int l, uint8_t) { return Unless0(t, AsymmetricShade(l, t)); }},
      {20, [](uint8_t t, int l,
              uint8_t p) { return std::optional(AsymmetricBlend(AsymmetricShade(l, t), p)); }},
      {21, [](uint8_t t, int l,
              uint8_t p) { return std::optional(AsymmetricBlend(p, AsymmetricShade(l, t))); }},
      {24, [](uint8_t t, int l,
              uint8_t p) { return Unless0(t, AsymmetricBlend(AsymmetricShade(l, t), p)); }},
      {25, [](uint8_t t, int l,
              uint8_t p) { return Unless0(t, AsymmetricBlend(p, AsymmetricShade(l, t))); }},
      {26,
       [](uint8_t t, int l, uint8_t p) {
         const uint8_t lit = AsymmetricShade(l, t);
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

TEST_F(SpanBodies, EachKindWritesItsPixel) {
  for (RasterVariant variant : kRasterVariants) {
    for (int kind = 0; kind <= 30; ++kind) {
      for (uint8_t texel : {0, 11, 12, 200}) {
        for (int level : {5, 70}) {
          SCOPED_TRACE(::testing::Message() << VariantName(variant) << " kind " << kind << " texel "
                                            << int{texel} << " level " << level);
          Reset();
          const std::vector<uint8_t> texture(65536, texel);
          DrawRow(variant, static_cast<uint8_t>(kind), texture.data(), 32,
                  {1 * kOne, 2 * kOne, 0, 0, level * kOne}, {});
          const auto rule = BuiltKinds().find(kind);
          // The flat, texel-driven and translucent kinds have no body yet; kinds above
          // 26 have none at all.
          const std::optional<uint8_t> expected =
              rule == BuiltKinds().end() ? std::nullopt : rule->second(texel, level, kBackground);
          EXPECT_EQ(world_.At(1, 0), expected.value_or(kBackground));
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

TEST_F(SpanBodies, HdEndsARowAtTheFirstTexelPastTheBlock) {
  for (uint8_t blockSize : {16, 32, 128}) {
    for (uint8_t kind : {2, 5, 26}) {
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
      std::vector<int> expected(unbounded.begin(), unbounded.begin() + 2);
      expected.resize(unbounded.size(), kBackground);
      EXPECT_EQ(ScreenRow(), expected);

      // A texel row that wrapped below 0 to 255 ends the row at its first pixel.
      Reset();
      DrawRow(RasterVariant::HD, kind, exact.get(), blockSize, {0, 6 * kOne, 0, -kOne / 2, 0},
              steps);
      EXPECT_EQ(ScreenRow(), std::vector<int>(8, kBackground));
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
          expected.push_back(*BuiltKinds().at(26)(CodedTexel(c, textureRow), 3, kBackground));
        }
        expected.insert(expected.end(), {kBackground, kBackground});
      }
      EXPECT_EQ(ScreenRow(), expected);
    }
  }
}

TEST_F(SpanBodies, ShadeStepsAcrossTheRowAndWraps) {
  const std::vector<uint8_t> texture(65536, 40);
  Reset();
  // Levels 254.5 by 0.5: 254, 255, 255, 0, 0, 1 (level 0 after 255, rows of the table).
  DrawRow(RasterVariant::Original, 5, texture.data(), 32, {0, 6 * kOne, 0, 0, 254 * kOne + 32768},
          {0, 0, 0, 0, 32768});
  std::vector<int> expected;
  for (int level : {254, 255, 255, 0, 0, 1}) {
    expected.push_back(AsymmetricShade(level, 40));
  }
  expected.insert(expected.end(), {kBackground, kBackground});
  EXPECT_EQ(ScreenRow(), expected);
}

}  // namespace
