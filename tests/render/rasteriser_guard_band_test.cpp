// For any vertices, kinds, views and shares the rasteriser writes nothing outside the
// view, reads no texel past what the renderer may read and no colour past byte 81,919
// (the blocks are exact: AddressSanitizer reports any read beyond them), and traps on
// nothing (UndefinedBehaviorSanitizer, and no division fault).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/rasteriser.h"
#include "tests/support/raster_guard_band.h"
#include "tests/support/raster_variants.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"

namespace {

TEST(RasteriserGuardBand, RandomScenariosStayInsideTheView) {
  std::mt19937 random(40000);
  std::uniform_int_distribution<int> byte(0, 255);
  int drawing = 0;
  for (int scenario = 0; scenario < 4000; ++scenario) {
    std::vector<uint8_t> bytes(400);
    for (uint8_t& b : bytes) {
      b = static_cast<uint8_t>(byte(random));
    }
    std::size_t pixels = 0;
    const std::string damage = RunRasterGuardBand(bytes.data(), bytes.size(), &pixels);
    ASSERT_EQ(damage, "") << "scenario " << scenario;
    drawing += pixels > 0;
  }
  EXPECT_GT(drawing, 600);  // a good part of the scenarios draw into their view
}

TEST(RasteriserGuardBand, ExtremeVerticesAndEmptyViews) {
  // Every byte the same: views of 0 x 0 (bytes 0), 1 x 1 and the largest sizes, vertices
  // at both ends of the 32-bit range.
  for (int value = 0; value < 256; ++value) {
    const std::vector<uint8_t> bytes(400, static_cast<uint8_t>(value));
    EXPECT_EQ(RunRasterGuardBand(bytes.data(), bytes.size()), "") << "all bytes " << value;
  }
  EXPECT_EQ(RunRasterGuardBand(nullptr, 0), "");
}

TEST(RasteriserGuardBand, DivisionsThatTrappedIn1995GiveTruncatedQuotients) {
  // Rows 2^32 - 1 apart wrap to a divisor of -1 under a dividend of INT_MIN (32,768
  // columns shifted by 16 bits), and a middle width of -2 (wrapped) makes a divisor of -1
  // as well: the 1995 divisions trapped there.
  const std::array<TriangleVertex, 3> triangles[] = {
      {{{0, INT32_MIN}, {32768, INT32_MAX}, {-5, 0}}},
      {{{0, INT32_MIN, 0, 0, INT32_MIN}, {5, 0, 0, 0, 0}, {32768, INT32_MAX, 0, 0, INT32_MAX}}},
      {{{INT32_MIN, -3}, {INT32_MAX, 2}, {INT32_MIN, 9}}},
      {{{INT32_MAX, -3}, {INT32_MIN, 9}, {INT32_MAX, 2}}},
  };
  for (const auto& t : triangles) {
    for (uint8_t kind : {0, 1, 2, 5, 26}) {
      RenderWorld world(16, 12, 40, 0x5A);
      const auto colours = MakeAsymmetricColourTable();
      const auto texture = MakeCodedTexture();
      std::vector<SpanRecord> table(12);
      for (RasterVariant variant : kRasterVariants) {
        DrawWithVariant(variant, {kind, 0, texture.get(), colours.get(), 255}, table, t[0], t[1],
                        t[2]);
        DrawWithVariant(variant, {kind, 0, texture.get(), colours.get(), 255}, table, t[2], t[1],
                        t[0]);
      }
      const ViewRect view = world.view();
      EXPECT_EQ(world.Damage(&view, nullptr, 0x5A), "");
    }
  }
}

TEST(RasteriserGuardBand, ShortRowsAtTheViewEdges) {
  // Triangles a few pixels across over every edge and corner of views from 1 x 1 up, in
  // the screen's bottom right corner (the last view byte is the last screen byte) and in its
  // middle: rows of 1-7 pixels, clipped or not, must neither read past the exact texture
  // and colour blocks nor write outside the view.
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> offset(0, 8), jitter(-6, 6);
  std::uniform_int_distribution<uint32_t> any;
  const auto colours = MakeAsymmetricColourTable();
  int drawing = 0;
  for (const ViewRect& rect : {ViewRect{13, 9, 7, 5}, ViewRect{19, 13, 1, 1}, ViewRect{0, 0, 3, 14},
                               ViewRect{6, 4, 14, 10}}) {
    for (RasterVariant variant : kRasterVariants) {
      for (int kind = 0; kind <= 30; ++kind) {
        RenderWorld world(20, 14, 40, 0x5A);
        world.SetView(rect);
        const uint8_t blockSize = static_cast<uint8_t>(1 + any(random) % 40);
        const auto texture =
            MakeCodedTexture(variant == RasterVariant::HD ? blockSize * 256 + 1 : 65536);
        std::vector<SpanRecord> table(rect.height);
        for (int i = 0; i < 40; ++i) {
          // Around a corner or edge of the view (in view coordinates).
          const int32_t x = (i % 3 == 0   ? 0
                             : i % 3 == 1 ? static_cast<int32_t>(rect.width)
                                          : 2) +
                            jitter(random);
          const int32_t y = (i % 2 == 0 ? 0 : static_cast<int32_t>(rect.height)) + jitter(random);
          std::array<TriangleVertex, 3> t;
          for (TriangleVertex& p : t) {
            // Texel rows up to just past the HD block, so that rows end at the bound.
            const uint32_t row = any(random) % (blockSize + 2u);
            p = {x + offset(random), y + offset(random), static_cast<int32_t>(any(random)),
                 static_cast<int32_t>(row << 16 | (any(random) & 0xFFFF)),
                 static_cast<int32_t>(any(random))};
          }
          DrawWithVariant(variant,
                          {static_cast<uint8_t>(kind), static_cast<uint8_t>(i), texture.get(),
                           colours.get(), blockSize},
                          table, t[0], t[1], t[2]);
        }
        ASSERT_EQ(world.Damage(&rect, nullptr, 0x5A), "")
            << VariantName(variant) << " kind " << kind << " view " << rect.column << ","
            << rect.row << " " << rect.width << "x" << rect.height;
        drawing += world.ViewMask(0x5A).find('#') != std::string::npos;
      }
    }
  }
  EXPECT_GT(drawing, 180);  // of 324 combinations of view, renderer and a kind that draws
}

}  // namespace
