/*
 * Maps a RasterVariant to its name and to the matching instantiation of the templated triangle and
 * span-frame drawing, all drawing into the global ViewPort.
 */
#include "tests/support/raster_variants.h"

#include "engine/render/render_traits.h"
#include "engine/render/view_port.h"

const char* VariantName(RasterVariant variant) {
  switch (variant) {
    case RasterVariant::Original:
      return "Original";
    case RasterVariant::NG:
      return "NG";
    case RasterVariant::HD:
      return "HD";
  }
  // Reached only for a value outside the three enumerators, such as one cast from a stray byte.
  return "?";
}

void DrawWithVariant(RasterVariant variant, const PolygonState& polygon,
                     std::span<SpanRecord> table, const TriangleVertex& a, const TriangleVertex& b,
                     const TriangleVertex& c, TriangleShare share) {
  // An out-of-range variant matches no case and draws nothing.
  switch (variant) {
    case RasterVariant::Original:
      DrawTriangleCore<OriginalTraits>(polygon, table, ViewPort, a, b, c, share);
      break;
    case RasterVariant::NG:
      DrawTriangleCore<NgTraits>(polygon, table, ViewPort, a, b, c, share);
      break;
    case RasterVariant::HD:
      DrawTriangleCore<HdTraits>(polygon, table, ViewPort, a, b, c, share);
      break;
  }
}

// Same dispatch as DrawWithVariant, over span records supplied by the caller.
void DrawFrameWithVariant(RasterVariant variant, const PolygonState& polygon,
                          const SpanFrame& frame, std::span<const SpanRecord> records,
                          TriangleShare share) {
  switch (variant) {
    case RasterVariant::Original:
      DrawSpanFrame<OriginalTraits>(polygon, frame, records, ViewPort, share);
      break;
    case RasterVariant::NG:
      DrawSpanFrame<NgTraits>(polygon, frame, records, ViewPort, share);
      break;
    case RasterVariant::HD:
      DrawSpanFrame<HdTraits>(polygon, frame, records, ViewPort, share);
      break;
  }
}
