#pragma once
// The triangle rasteriser of the three renderers. A frame orders and rejects a screen
// triangle, clips it to the top and bottom of the view and writes one span record per
// covered view row; a span body, chosen by the polygon kind, walks the records, clips each
// row to the view's width and writes the pixels. Every value is a 32-bit integer that
// wraps as the 1995 registers did, so the three renderers give the same pixels.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/render/view_port.h"

// A screen vertex: x, y in whole view pixels (y downward); u, v and shade in 16.16 (bits
// 16..23: texel column, texel row, shade level).
struct TriangleVertex {
  int32_t x = 0;
  int32_t y = 0;
  int32_t u = 0;
  int32_t v = 0;
  int32_t shade = 0;
};

// One covered view row: left and right edge in 16.16 (the row covers the columns from
// xl's integer part up to, not including, xr's), and u, v, shade at the left edge. Only
// the fields of the kind's interpolant group are written.
struct SpanRecord {
  int32_t xl;
  int32_t xr;
  int32_t u;
  int32_t v;
  int32_t shade;
};

// The span table of a renderer (per share in the HD renderer): 4 MiB of records, far more
// rows than any view has.
inline constexpr std::size_t kSpanTableBytes = 4194304;
inline constexpr std::size_t kSpanTableRecords = kSpanTableBytes / sizeof(SpanRecord);
struct SpanRecordTable {
  SpanRecord records[kSpanTableRecords];
};

inline constexpr int kPolygonKinds = 27;

// The values a kind interpolates along the edges and across the rows.
enum class InterpolantGroup : uint8_t { XOnly, XShade, XUV, XUVShade };
// The group of a kind 0..26; none for larger kinds, which draw nothing.
std::optional<InterpolantGroup> InterpolantGroupOf(uint8_t kind);

// What decides the pixels of a triangle; the caller sets it, the rasteriser only reads it.
struct PolygonState {
  uint8_t kind = 0;
  uint8_t colour = 112;                  // fixed colour or shade row of the flat kinds
  const uint8_t* texture = nullptr;      // texel (c, r) at byte r * 256 + c
  const uint8_t* colourTable = nullptr;  // shade rows 0..63, blend rows 64..319
  uint8_t blockSize = 32;                // HD: no texel index above blockSize * 256
};

// The interleaved share of the rows one call draws: share i of n draws the records k with
// (i + 1 + k) mod n = 0. Share 0 of 1 draws every row.
struct TriangleShare {
  uint8_t index = 0;
  uint8_t count = 1;
};

// What the frame hands the span body: the records describe view rows firstRow onward.
struct SpanFrame {
  int32_t firstRow = 0;
  int32_t records = 0;
  int32_t du = 0;  // change of u, v, shade one pixel to the right
  int32_t dv = 0;
  int32_t dshade = 0;
};

// The frame: draws only clockwise triangles (y downward) that reach into rows
// 0..viewHeight - 1, writing their records from the start of `table`. Nothing (and no
// record) for the other winding, degenerate triangles, triangles outside the rows,
// textured or shaded ones whose middle row has a negative width, kinds above 26, and a
// table too small for the view.
std::optional<SpanFrame> BuildSpanFrame(uint8_t kind, const TriangleVertex& a,
                                        const TriangleVertex& b, const TriangleVertex& c,
                                        uint16_t viewHeight, std::span<SpanRecord> table);

struct OriginalTraits;
struct NgTraits;
struct HdTraits;

// The span walk and body of the polygon's kind over a frame's records, drawn into `view`
// (rows 0..ViewHeight - 1, columns 0..ViewWidth - 1 of it only).
template <class Traits>
void DrawSpanFrame(const PolygonState& polygon, const SpanFrame& frame,
                   std::span<const SpanRecord> records, const ViewPortRecord& view,
                   TriangleShare share);

// Frame and body: DrawTriangle of the renderer whose traits are given, into a copy of the
// view taken at the call (so each share may run on its own thread). A share outside
// 1..8 shares, or an index not below the count, draws nothing. `table` is scratch that
// keeps nothing between calls: a triangle at most 8 columns wide is drawn down its edges
// without records, any other gets its records written there first.
template <class Traits>
void DrawTriangleCore(const PolygonState& polygon, std::span<SpanRecord> table, ViewPortRecord view,
                      const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c,
                      TriangleShare share = {});

extern template void DrawSpanFrame<OriginalTraits>(const PolygonState&, const SpanFrame&,
                                                   std::span<const SpanRecord>,
                                                   const ViewPortRecord&, TriangleShare);
extern template void DrawSpanFrame<NgTraits>(const PolygonState&, const SpanFrame&,
                                             std::span<const SpanRecord>, const ViewPortRecord&,
                                             TriangleShare);
extern template void DrawSpanFrame<HdTraits>(const PolygonState&, const SpanFrame&,
                                             std::span<const SpanRecord>, const ViewPortRecord&,
                                             TriangleShare);
extern template void DrawTriangleCore<OriginalTraits>(const PolygonState&, std::span<SpanRecord>,
                                                      ViewPortRecord, const TriangleVertex&,
                                                      const TriangleVertex&, const TriangleVertex&,
                                                      TriangleShare);
extern template void DrawTriangleCore<NgTraits>(const PolygonState&, std::span<SpanRecord>,
                                                ViewPortRecord, const TriangleVertex&,
                                                const TriangleVertex&, const TriangleVertex&,
                                                TriangleShare);
extern template void DrawTriangleCore<HdTraits>(const PolygonState&, std::span<SpanRecord>,
                                                ViewPortRecord, const TriangleVertex&,
                                                const TriangleVertex&, const TriangleVertex&,
                                                TriangleShare);
