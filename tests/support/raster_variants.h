#pragma once
// Drawing a triangle with the rasteriser of a chosen renderer, for tests that run the same
// case through all three.
#include <cstdint>
#include <span>

#include "engine/render/rasteriser.h"

enum class RasterVariant : uint8_t { Original, NG, HD };
inline constexpr RasterVariant kRasterVariants[] = {RasterVariant::Original, RasterVariant::NG,
                                                    RasterVariant::HD};
const char* VariantName(RasterVariant variant);

// DrawTriangleCore of the variant into the current ViewPort.
void DrawWithVariant(RasterVariant variant, const PolygonState& polygon,
                     std::span<SpanRecord> table, const TriangleVertex& a, const TriangleVertex& b,
                     const TriangleVertex& c, TriangleShare share = {});
// DrawSpanFrame of the variant over records the test wrote itself.
void DrawFrameWithVariant(RasterVariant variant, const PolygonState& polygon,
                          const SpanFrame& frame, std::span<const SpanRecord> records,
                          TriangleShare share = {});
