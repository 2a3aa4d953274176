/*
 * Decodes a rasteriser scenario from bytes, draws it into a RenderWorld filled with kFill, and
 * asks the world what changed outside the target view. ByteReader hands out bytes in a fixed
 * order: screen size, view, target, options, variant, shares, then per triangle its kind, colour,
 * block size and vertices. Reordering any read changes what every stored input decodes to. The
 * global ViewPort and CommandLineOptions are set here for the drawing code.
 */
#include "tests/support/raster_guard_band.h"

#include <limits>
#include <memory>
#include <vector>

#include "engine/render/rasteriser.h"
#include "engine/shell/core/command_line_options.h"
#include "tests/support/raster_variants.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"

namespace {

// Takes values from the input; zeros once it runs out.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Past the end every read gives 0, so a short or empty input still decodes to a full scenario.
  uint8_t U8() { return position_ < size_ ? data_[position_++] : 0; }
  uint32_t U32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      value = value << 8 | U8();
    }
    return value;
  }
  int32_t Between(int32_t low, int32_t high) {  // inclusive, high - low < 2^32
    // The span is taken in 64 bits so a full range fits; Between(-40000, 40000) has span 80001 and
    // maps U32() % 80001 onto -40000..40000.
    const uint64_t span = static_cast<uint64_t>(int64_t{high} - low) + 1;
    return static_cast<int32_t>(low + static_cast<int64_t>(U32() % span));
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

constexpr uint8_t kFill = 0x5A;

// A coordinate near the view, anywhere within +-40,000, anywhere at all, or just inside
// either end of the 32-bit range.
int32_t Coordinate(ByteReader& in, uint8_t reach, int32_t nearRange) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  switch (reach) {
    case 0:
      // Near the view means from -nearRange up to 2 * nearRange, so a 96 x 72 screen gives
      // -168..336.
      return in.Between(-nearRange, 2 * nearRange);
    case 1:
      return in.Between(-40000, 40000);
    case 2:
      return static_cast<int32_t>(in.U32());
    case 3:
      // Reaches 3 and 4 land within 70,000 of the largest or the smallest int32 value.
      return kMax - in.Between(0, 70000);
    default:
      return kMin + in.Between(0, 70000);
  }
}

// Half the triangles lie near the view; the others take each coordinate from any reach.
TriangleVertex Vertex(ByteReader& in, bool nearTriangle, int32_t nearRange) {
  // For a far triangle each coordinate reads its own reach byte first, so x and y may come from
  // different reaches.
  auto coordinate = [&] { return Coordinate(in, nearTriangle ? 0 : in.U8() % 5, nearRange); };
  TriangleVertex v;
  v.x = coordinate();
  v.y = coordinate();
  v.u = static_cast<int32_t>(in.U32());
  v.v = static_cast<int32_t>(in.U32());
  v.shade = static_cast<int32_t>(in.U32());
  return v;
}

ViewRect ChooseView(ByteReader& in, RenderWorld& world) {
  if (in.U8() % 2 == 0) {
    SetViewPortSize(30);
    return world.view();
  }
  ViewRect rect;
  // Width and height run from 0 up to the world's, and column and row keep the rect inside it; a
  // world 10 wide with rect width 4 gives column 0..6.
  rect.width = in.U8() % (world.width() + 1);
  rect.height = in.U8() % (world.height() + 1);
  rect.column = in.U8() % (world.width() - rect.width + 1);
  rect.row = in.U8() % (world.height() - rect.height + 1);
  world.SetView(rect);
  return rect;
}

}  // namespace

std::string RunRasterGuardBand(const uint8_t* data, std::size_t size, std::size_t* pixelsChanged) {
  ByteReader in(data, size);
  const uint32_t width = 1 + in.U8() % 96;
  const uint32_t height = 1 + in.U8() % 72;
  RenderWorld world(width, height, 40, kFill);
  const ViewRect rect = ChooseView(in, world);
  // The world pass of a second eye or a ghost image draws into the second buffer, with
  // the view's size at its first byte.
  const bool intoSecond = in.U8() % 4 == 0;
  // The second buffer holds the view at its origin, so its rect keeps the size and drops the
  // offset.
  const ViewRect secondRect{0, 0, rect.width, rect.height};
  if (intoSecond) {
    ViewPort.ViewPointer = world.second().data();
  }
  CommandLineOptions.test_renderers = in.U8() % 2;
  CommandLineOptions.set_level = static_cast<int16_t>(in.Between(-2, 30));

  const auto colours = MakeAsymmetricColourTable();
  const RasterVariant variant = kRasterVariants[in.U8() % 3];
  // Only HD splits a triangle into shares, 1..8 of them; the other variants draw it whole.
  const uint8_t shareCount = variant == RasterVariant::HD ? 1 + in.U8() % 8 : 1;
  // Exactly as many span records as the view has rows.
  std::vector<std::vector<SpanRecord>> tables(shareCount, std::vector<SpanRecord>(rect.height));
  const int32_t nearRange = static_cast<int32_t>(width + height);

  for (int triangles = 1 + in.U8() % 6; triangles > 0; --triangles) {
    PolygonState polygon;
    // Any kind 0..30, mostly those that draw (0..26).
    polygon.kind = in.U8() % 3 == 0 ? in.U8() % 31 : in.U8() % kPolygonKinds;
    polygon.colour = in.U8();
    polygon.colourTable = colours.get();
    polygon.blockSize = in.U8();
    const std::size_t textureBytes =
        variant == RasterVariant::HD ? std::size_t{polygon.blockSize} * 256 + 1 : 65536;
    const auto texture = MakeCodedTexture(textureBytes);
    polygon.texture = texture.get();
    const bool nearTriangle = in.U8() % 2 == 0;
    const TriangleVertex a = Vertex(in, nearTriangle, nearRange);
    const TriangleVertex b = Vertex(in, nearTriangle, nearRange);
    const TriangleVertex c = Vertex(in, nearTriangle, nearRange);
    for (uint8_t share = 0; share < shareCount; ++share) {
      DrawWithVariant(variant, polygon, tables[share], a, b, c, TriangleShare{share, shareCount});
    }
  }
  if (pixelsChanged != nullptr) {
    const ViewRect& drawnRect = intoSecond ? secondRect : rect;
    const uint8_t* buffer = intoSecond ? world.second().data() : world.screen().data();
    *pixelsChanged = 0;
    // Rows are width bytes apart in both buffers, and a pixel counts when it no longer holds
    // kFill.
    for (uint32_t r = drawnRect.row; r < drawnRect.row + drawnRect.height; ++r) {
      for (uint32_t c = drawnRect.column; c < drawnRect.column + drawnRect.width; ++c) {
        *pixelsChanged += buffer[r * width + c] != kFill;
      }
    }
  }
  // Only the buffer drawn into gets a view rect; the other gets null.
  return world.Damage(intoSecond ? nullptr : &rect, intoSecond ? &secondRect : nullptr, kFill);
}
