#include "engine/render/rasteriser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "engine/render/reciprocal_division.h"
#include "engine/render/render.h"
#include "engine/render/render_traits.h"

namespace {

using enum InterpolantGroup;

constexpr std::array<InterpolantGroup, kPolygonKinds> kKindGroups = {
    XOnly, XShade, XUV,      XUV,      XShade, XUVShade, XUVShade, XUV,      XUV,
    XUV,   XUV,    XUV,      XUV,      XUV,    XOnly,    XOnly,    XShade,   XShade,
    XUV,   XUV,    XUVShade, XUVShade, XUV,    XUV,      XUVShade, XUVShade, XUVShade};

template <InterpolantGroup G>
constexpr bool kHasUV = G == XUV || G == XUVShade;
template <InterpolantGroup G>
constexpr bool kHasShade = G == XShade || G == XUVShade;

// ---- The frame ----------------------------------------------------------------------
// Edge positions and interpolants are stepped with 32-bit sums and products that wrap:
// the project builds with -fwrapv, and far-out vertices rely on it exactly as the 1995
// registers did.

// The values carried down the two edges (and, as steps, their change per row or pixel).
struct EdgeValues {
  int32_t xl = 0;
  int32_t xr = 0;
  int32_t u = 0;
  int32_t v = 0;
  int32_t shade = 0;
};

// Calls f(vertex member, edge member) for each interpolant of the group.
template <InterpolantGroup G, class F>
void ForEachInterpolant(F&& f) {
  if constexpr (kHasUV<G>) {
    f(&TriangleVertex::u, &EdgeValues::u);
    f(&TriangleVertex::v, &EdgeValues::v);
  }
  if constexpr (kHasShade<G>) {
    f(&TriangleVertex::shade, &EdgeValues::shade);
  }
}

// x * 65536 in 32 bits: wraps for columns 32,768 or more apart.
int32_t Fixed(int32_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x) << 16); }

// Signed division of a 64-bit dividend, truncating (32-bit dividends go through Divisor,
// which follows the same rules). The 1995 code trapped where the quotient overflowed 32
// bits (INT_MIN / -1) or a wrapped divisor was 0, both reachable with far-out vertices; the
// quotient is taken in 64 bits and truncated instead (the same wherever nothing trapped),
// and a zero divisor gives 0.
int32_t Divide(int64_t dividend, int32_t divisor) {
  if (divisor == 0) {
    return 0;
  }
  return static_cast<int32_t>(dividend / divisor);
}

// Writes n records from `out`, stepping the edge values after each; the place after the
// last record written.
template <InterpolantGroup G>
SpanRecord* InterpolateEdge(SpanRecord* out, int32_t n, EdgeValues& e, const EdgeValues& step) {
  for (int32_t i = 0; i < n; ++i, ++out) {
    out->xl = e.xl;
    out->xr = e.xr;
    e.xl += step.xl;
    e.xr += step.xr;
    if constexpr (kHasUV<G>) {
      out->u = e.u;
      out->v = e.v;
      e.u += step.u;
      e.v += step.v;
    }
    if constexpr (kHasShade<G>) {
      out->shade = e.shade;
      e.shade += step.shade;
    }
  }
  return out;
}

// Every edge value moved down `rows` rows.
template <InterpolantGroup G>
void AdvanceRows(EdgeValues& e, const EdgeValues& step, int32_t rows) {
  e.xl += step.xl * rows;
  e.xr += step.xr * rows;
  ForEachInterpolant<G>([&](auto, int32_t EdgeValues::*f) { e.*f += step.*f * rows; });
}

struct RowRange {
  int32_t first;
  int32_t last;  // exclusive
};

// The view rows a triangle from `top` to `bottom` covers (its bottom row never drawn).
std::optional<RowRange> VisibleRows(int32_t top, int32_t bottom, int32_t viewHeight,
                                    std::size_t tableRecords) {
  if (top >= viewHeight) {
    return std::nullopt;
  }
  if (top < 0 && bottom <= 0) {
    return std::nullopt;
  }
  const RowRange rows{std::max(top, 0), std::min(bottom, viewHeight)};
  if (static_cast<std::size_t>(rows.last - rows.first) > tableRecords) {
    return std::nullopt;
  }
  return rows;
}

// A stretch of rows down both edges: the edge values at its first row and their change
// per row.
struct EdgeRun {
  int32_t rows = 0;
  EdgeValues start;
  EdgeValues step;
};

// What the frame computes for a triangle it draws: the view rows it covers, the per-pixel
// steps, and its edges as up to two runs of rows, the second from the middle vertex's row
// on. The span records are the edge values of the runs' rows one after the other; a
// triangle drawn at once walks the runs themselves, so that its rows need not be stored
// and read back.
struct FrameEdges {
  RowRange rows;
  EdgeValues perPixel;
  std::array<EdgeRun, 2> runs;
};

SpanFrame FrameOf(const FrameEdges& edges) {
  const EdgeValues& perPixel = edges.perPixel;
  return SpanFrame{edges.rows.first, edges.rows.last - edges.rows.first, perPixel.u, perPixel.v,
                   perPixel.shade};
}

// The records of the frame's rows from the start of `table`.
template <InterpolantGroup G>
SpanFrame WriteRecords(const FrameEdges& edges, std::span<SpanRecord> table) {
  SpanRecord* out = table.data();
  for (const EdgeRun& run : edges.runs) {
    EdgeValues e = run.start;
    out = InterpolateEdge<G>(out, run.rows, e, run.step);
  }
  return FrameOf(edges);
}

// A triangle with one flat row: the left edge runs leftStart-leftEnd and the right edge
// rightStart-rightEnd over the same rows, the interpolants run down the left edge, and
// the per-pixel steps are taken across the flat row from flatLeft to flatRight.
template <InterpolantGroup G>
std::optional<FrameEdges> FlatRowTriangle(const TriangleVertex& leftStart,
                                          const TriangleVertex& leftEnd,
                                          const TriangleVertex& rightStart,
                                          const TriangleVertex& rightEnd,
                                          const TriangleVertex& flatLeft,
                                          const TriangleVertex& flatRight, int32_t viewHeight,
                                          std::size_t tableRecords) {
  const auto rows = VisibleRows(leftStart.y, leftEnd.y, viewHeight, tableRecords);
  if (!rows) {
    return std::nullopt;
  }
  // Every edge step is over the rows, every per-pixel step across the flat row.
  const Divisor rowsDown(leftEnd.y - leftStart.y);
  const Divisor flatWidth(flatRight.x - flatLeft.x);
  EdgeValues e{Fixed(leftStart.x), Fixed(rightStart.x)};
  EdgeValues step{rowsDown.Quotient(Fixed(leftEnd.x - leftStart.x)),
                  rowsDown.Quotient(Fixed(rightEnd.x - rightStart.x))};
  EdgeValues perPixel;
  ForEachInterpolant<G>([&](int32_t TriangleVertex::*f, int32_t EdgeValues::*g) {
    e.*g = leftStart.*f;
    step.*g = rowsDown.Quotient(leftEnd.*f - leftStart.*f);
    perPixel.*g = flatWidth.Quotient(flatRight.*f - flatLeft.*f);
  });
  if (leftStart.y < 0) {
    AdvanceRows<G>(e, step, -leftStart.y);
  }
  return FrameEdges{*rows, perPixel, {EdgeRun{rows->last - rows->first, e, step}, EdgeRun{}}};
}

// Three different rows: top T, middle M (on the right of the long edge T-B when mRight),
// bottom B. The edge on M's side turns at M's row; the other is the long edge.
template <InterpolantGroup G>
std::optional<FrameEdges> ThreeRows(const TriangleVertex& t, const TriangleVertex& m,
                                    const TriangleVertex& b, bool mRight, int32_t viewHeight,
                                    std::size_t tableRecords) {
  constexpr bool kInterpolates = kHasUV<G> || kHasShade<G>;
  const int32_t dy1 = m.y - t.y;
  const int32_t dyT = b.y - t.y;
  const int32_t dy2 = b.y - m.y;
  const Divisor byT(dyT), by1(dy1), by2(dy2);
  const int32_t slopeLong = byT.Quotient(Fixed(b.x - t.x));
  const int32_t slope1 = by1.Quotient(Fixed(m.x - t.x));
  const int32_t slope2 = by2.Quotient(Fixed(b.x - m.x));
  if (mRight ? !(slope1 > slopeLong) : !(slopeLong > slope1)) {
    return std::nullopt;
  }
  const auto rows = VisibleRows(t.y, b.y, viewHeight, tableRecords);
  if (!rows) {
    return std::nullopt;
  }

  // Per pixel: the change across the row through M, from M to the long edge, over its
  // width plus one. The width is the 1995 sum of a truncated quotient and a wrapped
  // difference, tested for a negative exact sum.
  EdgeValues perPixel;
  if constexpr (kInterpolates) {
    // Long edge minus M when M is left, M minus long edge when it is right.
    auto acrossM = [&](int32_t TriangleVertex::*f) {
      const int32_t longFromT = mRight ? t.*f - b.*f : b.*f - t.*f;
      const int32_t tFromM = mRight ? m.*f - t.*f : t.*f - m.*f;
      return std::pair{Divide(int64_t{longFromT} * dy1, dyT), tFromM};
    };
    const auto [longX, mX] = acrossM(&TriangleVertex::x);
    const int64_t width = int64_t{longX} + mX;
    if (width < 0) {
      return std::nullopt;
    }
    const int32_t w = static_cast<int32_t>(width);
    if (w != 0) {
      const Divisor across(w + 1);
      ForEachInterpolant<G>([&](int32_t TriangleVertex::*f, int32_t EdgeValues::*g) {
        const auto [longF, mF] = acrossM(f);
        perPixel.*g = across.Quotient(longF + mF);
      });
    }
  }

  // Both edges start at T; on M's side the slope changes at M's row. The interpolants
  // run down the left edge: the long edge when M is right, else T-M and then M-B, where
  // they continue from where the first part left them rather than restart at M.
  EdgeValues e{Fixed(t.x), Fixed(t.x)};
  EdgeValues step{mRight ? slopeLong : slope1, mRight ? slope1 : slopeLong};
  EdgeValues part2Step;
  ForEachInterpolant<G>([&](int32_t TriangleVertex::*f, int32_t EdgeValues::*g) {
    e.*g = t.*f;
    step.*g = mRight ? byT.Quotient(b.*f - t.*f) : by1.Quotient(m.*f - t.*f);
    part2Step.*g = mRight ? step.*g : by2.Quotient(b.*f - m.*f);
  });
  int32_t EdgeValues::*mSideX = mRight ? &EdgeValues::xr : &EdgeValues::xl;
  // From M's row on: M's side restarts at M's x with the second slope.
  auto enterPart2 = [&](int32_t rowsBelowM) {
    e.*mSideX = Fixed(m.x) + slope2 * rowsBelowM;
    step.*mSideX = slope2;
    ForEachInterpolant<G>([&](auto, int32_t EdgeValues::*g) { step.*g = part2Step.*g; });
  };

  if (t.y < 0) {
    AdvanceRows<G>(e, step, -t.y);
  }
  FrameEdges edges{*rows, perPixel, {}};
  if (m.y > 0) {
    edges.runs[0] = EdgeRun{std::min(m.y, viewHeight) - rows->first, e, step};
    if (m.y < viewHeight) {
      // The second part goes on from where the first leaves the edges.
      AdvanceRows<G>(e, step, edges.runs[0].rows);
      enterPart2(0);
    }
  } else {
    // The first part lies wholly above the view.
    enterPart2(-m.y);
    if (!mRight) {
      ForEachInterpolant<G>([&](int32_t TriangleVertex::*f, int32_t EdgeValues::*g) {
        const int32_t step1 = by1.Quotient(m.*f - t.*f);
        e.*g = t.*f + step1 * dy1 + part2Step.*g * -m.y;
      });
    }
  }
  if (m.y < viewHeight) {
    edges.runs[1] = EdgeRun{rows->last - std::max(m.y, 0), e, step};
  }
  return edges;
}

template <InterpolantGroup G>
std::optional<FrameEdges> BuildFrame(const TriangleVertex& a, const TriangleVertex& b,
                                     const TriangleVertex& c, int32_t viewHeight,
                                     std::size_t tableRecords) {
  if (a.y == b.y && b.y == c.y) {
    return std::nullopt;
  }
  const std::array<const TriangleVertex*, 3> v = {&a, &b, &c};
  // Two vertices on one row: the edge between them, in the winding's order, must run
  // left to right on top and right to left at the bottom.
  for (int i = 0; i < 3; ++i) {
    const TriangleVertex& p = *v[i];
    const TriangleVertex& q = *v[(i + 1) % 3];
    const TriangleVertex& r = *v[(i + 2) % 3];
    if (p.y != q.y) {
      continue;
    }
    if (r.y > p.y) {  // flat top: p top left, q top right, r the bottom
      if (p.x < q.x) {
        return FlatRowTriangle<G>(p, r, q, r, p, q, viewHeight, tableRecords);
      }
      return std::nullopt;
    }
    // Flat bottom: r the apex, q bottom left, p bottom right.
    if (p.x > q.x) {
      return FlatRowTriangle<G>(r, q, r, p, q, p, viewHeight, tableRecords);
    }
    return std::nullopt;
  }
  int top = 0;
  for (int i = 1; i < 3; ++i) {
    if (v[i]->y < v[top]->y) {
      top = i;
    }
  }
  const TriangleVertex& next = *v[(top + 1) % 3];
  const TriangleVertex& previous = *v[(top + 2) % 3];
  // Winding top, middle, bottom puts the middle vertex on the right.
  const bool mRight = next.y < previous.y;
  return ThreeRows<G>(*v[top], mRight ? next : previous, mRight ? previous : next, mRight,
                      viewHeight, tableRecords);
}

// The frame with its records written from the start of `table`.
template <InterpolantGroup G>
std::optional<SpanFrame> BuildRecords(const TriangleVertex& a, const TriangleVertex& b,
                                      const TriangleVertex& c, int32_t viewHeight,
                                      std::span<SpanRecord> table) {
  const auto edges = BuildFrame<G>(a, b, c, viewHeight, table.size());
  if (!edges) {
    return std::nullopt;
  }
  return WriteRecords<G>(*edges, table);
}

// ---- The span bodies ------------------------------------------------------------------

// Four 32-bit lanes (GCC and Clang vector extension): the texel indexes and shade rows
// of several pixels are computed side by side.
using Lanes = uint32_t __attribute__((vector_size(16)));
using PairLanes = uint64_t __attribute__((vector_size(16)));  // the same bits as two halves
using HalfLanes = uint16_t __attribute__((vector_size(16)));  // and as eight 16-bit halves

// Lane I of x in every lane.
template <int I>
Lanes Splat(Lanes x) {
  return __builtin_shufflevector(x, x, I, I, I, I);
}

// Texel index (row * 256 + column) from bits 16..23 of v and of u.
inline uint32_t TexelIndex(uint32_t u, uint32_t v) {
  return ((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu);
}
inline Lanes TexelIndex(Lanes u, Lanes v) { return ((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu); }
// The offset of the shade row (level * 256) from bits 16..23 of the shade.
inline uint32_t ShadeRow(uint32_t shade) { return (shade >> 8) & 0xFF00u; }
inline Lanes ShadeRow(Lanes shade) { return (shade >> 8) & 0xFF00u; }

// The eight bytes of a block, or the sixteen of two blocks side by side, as one vector: a
// compare and a select over the whole vector take the kept pixels without a branch or a
// choice per byte.
using BlockBytes = uint8_t __attribute__((vector_size(8)));
using PairBytes = uint8_t __attribute__((vector_size(16)));

// The bytes of `drawn` where `texels` is not 0, the bytes of `old` where it is. When the
// texels are what is drawn, their zero bytes need no clearing.
template <bool kDrawsTexels, class Bytes>
Bytes SelectDrawn(Bytes texels, Bytes drawn, Bytes old) {
  const auto keep = reinterpret_cast<Bytes>(texels == 0);
  return kDrawsTexels ? texels | (old & keep) : (drawn & ~keep) | (old & keep);
}

template <class Bytes>
Bytes BytesOf(uint64_t word) {
  Bytes bytes;
  std::memcpy(&bytes, &word, sizeof bytes);
  return bytes;
}

// Two blocks' words as the bytes of one vector, the first block in the low half.
PairBytes BytesOf(uint64_t first, uint64_t second) {
  return reinterpret_cast<PairBytes>(PairLanes{first, second});
}

// The low bytes of two blocks' 16-bit lanes, the same way.
PairBytes BytesOf(HalfLanes first, HalfLanes second) {
  const auto low0 = reinterpret_cast<PairBytes>(first & 0xFF);
  const auto low1 = reinterpret_cast<PairBytes>(second & 0xFF);
  return __builtin_shufflevector(low0, low1, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28,
                                 30);
}

// The low bytes of one block's 16-bit lanes.
template <class Bytes>
Bytes BytesOf(HalfLanes lanes) {
  return BytesOf<Bytes>(reinterpret_cast<PairLanes>(BytesOf(lanes, lanes))[0]);
}

// The pixels of one row for a kind. u, v and shade step by 32-bit sums that wrap (unsigned
// here); a pixel uses the values before its own step, and only bits 16..23 of each count, so
// texel columns, rows and shade levels wrap at 256. The kinds without u and v read no
// texture: their texel is 0 and nothing uses it.
template <class Traits, std::size_t Kind>
class SpanPixels {
 public:
  static constexpr InterpolantGroup kGroup = kKindGroups[Kind];
  static constexpr bool kShaded = kHasShade<kGroup>;
  static constexpr bool kTextured = kHasUV<kGroup>;
  // The HD bound holds only where a texel is read.
  static constexpr bool kBoundsTexels = Traits::kTexelBound && kTextured;
  // Kinds 7, 8 and 11 light every texel through the one shade row PolygonColour names.
  static constexpr bool kFlatShaded = Kind == 7 || Kind == 8 || Kind == 11;
  // Kinds that read one row of the colour table for every pixel: the flat-shaded kinds their
  // shade row K, kinds 13 and 14 the blend row 64 + K.
  static constexpr bool kFixedRow = kFlatShaded || Kind == 13 || Kind == 14;
  // Kinds that blend two colours through the blend rows (kinds 13 and 14 with their fixed
  // row).
  static constexpr bool kBlends = Kind == 12 || (Kind >= 15 && Kind <= 26);
  // Kinds that leave the pixel as it is where the texel is 0.
  static constexpr bool kSkipsZero = Kind == 3 || Kind == 6 || Kind == 8 || Kind == 9 ||
                                     Kind == 10 || Kind == 22 || Kind == 23 || Kind == 24 ||
                                     Kind == 25;
  // Of those, the kinds whose colour is looked up with the present pixel keep it where the
  // texel is 0 pixel by pixel, as they read it anyway; the others keep it by one select over
  // a block's bytes.
  static constexpr bool kKeepsPerPixel = Kind == 9 || Kind == 10 || Kind == 22 || Kind == 23;
  static constexpr bool kSelectsInBlocks = kSkipsZero && !kKeepsPerPixel;
  // Kinds whose colour is the texel's in the pixel's own shade row.
  static constexpr bool kLitByShadeRow = kShaded && !kFlatShaded && Kind != 2 && Kind != 3;
  // Rows longer than a block are drawn in blocks; rows of up to a block's pixels take the
  // short-row path, which has no block loop.
  static constexpr int32_t kBlock = 8;

  SpanPixels(const PolygonState& polygon, const SpanFrame& frame)
      : SpanPixels(polygon, frame, LaneSteps(frame)) {}

 private:
  SpanPixels(const PolygonState& polygon, const SpanFrame& frame,
             const std::array<Lanes, 3>& laneSteps)
      : texture_(polygon.texture),
        colours_(polygon.colourTable),
        fixedRow_(kFixedRow ? polygon.colourTable + FixedRowOf(polygon.colour) * 256 : nullptr),
        blendRows_(kBlends ? polygon.colourTable + 64 * 256 : nullptr),
        colour_(polygon.colour),
        texelBound_(uint32_t{polygon.blockSize} * 256),
        du_(static_cast<uint32_t>(frame.du)),
        dv_(static_cast<uint32_t>(frame.dv)),
        dshade_(kShaded ? static_cast<uint32_t>(frame.dshade) : 0),
        blockShadeSpan_(BlockShadeSpan(frame.dshade)),
        laneDu_(laneSteps[0]),
        laneDv_(laneSteps[1]),
        laneDshade_(laneSteps[2]) {}

 public:
  uint32_t du() const { return du_; }
  uint32_t dv() const { return dv_; }
  uint32_t dshade() const { return dshade_; }

  // A row of 1 to kBlock pixels: the texel indexes and shade rows of all its pixels
  // computed side by side as in a block, then only the row's own pixels read and written
  // (pixel i from its own lanes), so nothing past the row or its last texel is touched.
  // kBounded ends the row at the first pixel past the HD bound.
  template <bool kBounded>
  void ShortRow(uint8_t* dst, int32_t n, uint32_t u, uint32_t v, uint32_t shade) const {
    ShortRowOf<kBounded, false>(dst, n, u + laneDu_, v + laneDv_, shade + laneDshade_);
  }

  // The same from u, v and shade at the row's pixels 0..3 (PixelLanes), with one jump into
  // the pixels for the whole row: the rows of a small triangle are all short. (Always
  // inline: the walk of a narrow triangle draws every row through it, and a call per row
  // costs it about as much as the row's pixels.)
  template <bool kBounded>
  [[gnu::always_inline]] void ShortRow(uint8_t* dst, int32_t n, const Lanes (&pixels)[3]) const {
    ShortRowOf<kBounded, true>(dst, n, pixels[0], pixels[1], pixels[2]);
  }

  // u, v and shade at pixels 0..3 of a row from their values at its left end (lanes 0, 1
  // and 2 of `at`), lane i of each the value at pixel i. Lane 0 keeps the left end's.
  void PixelLanes(Lanes at, Lanes (&pixels)[3]) const {
    pixels[0] = Splat<0>(at) + laneDu_;
    pixels[1] = Splat<1>(at) + laneDv_;
    pixels[2] = Splat<2>(at) + laneDshade_;
  }

 private:
  // The texel indexes and shade row offsets of a short row's pixels, pixel i's in half
  // 2 + 4 (i % 2) of vector i / 2 (where interleaving bytes leaves them).
  struct ShortRowHalves {
    HalfLanes texels[4];
    HalfLanes rows[4];
  };

  // Pixels 0..3's indexes and row offsets, as vectors `first` and `first + 1`, from u, v
  // and shade there. An index's low byte is bits 16..23 of u and its high byte those of v,
  // byte 2 of each lane: interleaving the bytes of u and v puts pixel i's index in the half
  // that begins with byte 2 of lane i. A row offset is bits 16..23 of the shade as its
  // high byte, the same way with zero bytes for its low byte.
  static void Halves(Lanes u, Lanes v, Lanes shade, ShortRowHalves& halves, int first) {
    using Bytes = uint8_t __attribute__((vector_size(16)));
    const auto bytesOfU = reinterpret_cast<Bytes>(u);
    const auto bytesOfV = reinterpret_cast<Bytes>(v);
    const auto bytesOfShade = reinterpret_cast<Bytes>(shade);
    auto low = [](Bytes a, Bytes b) {
      return reinterpret_cast<HalfLanes>(
          __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    };
    auto high = [](Bytes a, Bytes b) {
      return reinterpret_cast<HalfLanes>(__builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27,
                                                                 12, 28, 13, 29, 14, 30, 15, 31));
    };
    halves.texels[first] = low(bytesOfU, bytesOfV);
    halves.texels[first + 1] = high(bytesOfU, bytesOfV);
    halves.rows[first] = low(Bytes{}, bytesOfShade);
    halves.rows[first + 1] = high(Bytes{}, bytesOfShade);
  }

  // A short row from u, v and shade at its pixels 0..3.
  template <bool kBounded, bool kJumpsIn>
  [[gnu::always_inline]] void ShortRowOf(uint8_t* dst, int32_t n, Lanes u0, Lanes v0,
                                         Lanes s0) const {
    if constexpr (Kind == 0) {
      return Fill(dst, n);
    }
    ShortRowHalves halves{};
    Halves(u0, v0, s0, halves, 0);
    // Pixels 4..6 only for rows that have them (pixel 0 never passes the bound).
    Lanes u1 = {}, v1 = {};
    if (n > 4) {
      u1 = u0 + 4 * du_;
      v1 = v0 + 4 * dv_;
      Halves(u1, v1, s0 + 4 * dshade_, halves, 2);
    }
    if constexpr (kBounded) {
      n = std::min(n, PixelsInsideTheBound(TexelIndex(u0, v0), TexelIndex(u1, v1)));
    }
    if constexpr (kJumpsIn) {
      ShortPixelsFromTheLast(dst, n, halves);
    } else {
      ShortPixels(dst, n, halves, std::make_integer_sequence<int, kBlock>{});
    }
  }

  // Pixel I of a short row from its halves named as constants, so that one instruction
  // takes each out.
  template <int I>
  void ShortPixel(uint8_t* dst, const ShortRowHalves& halves) const {
    constexpr int kVector = I / 2, kHalf = 2 + 4 * (I % 2);
    dst[I] = Colour(halves.texels[kVector][kHalf], halves.rows[kVector][kHalf], dst[I]);
  }

  // Pixels 0..n - 1 of a short row, each after a test of n.
  template <int... I>
  void ShortPixels(uint8_t* dst, int32_t n, const ShortRowHalves& halves,
                   std::integer_sequence<int, I...>) const {
    ((I < n ? ShortPixel<I>(dst, halves) : void()), ...);
  }

  // The same, the last first: one jump to pixel n - 1 instead of a test of n at every
  // pixel. (Each pixel reads and writes only its own byte, so the order changes nothing.)
  void ShortPixelsFromTheLast(uint8_t* dst, int32_t n, const ShortRowHalves& halves) const {
    static_assert(kBlock == 8);
    switch (n) {
      case 8:
        ShortPixel<7>(dst, halves);
        [[fallthrough]];
      case 7:
        ShortPixel<6>(dst, halves);
        [[fallthrough]];
      case 6:
        ShortPixel<5>(dst, halves);
        [[fallthrough]];
      case 5:
        ShortPixel<4>(dst, halves);
        [[fallthrough]];
      case 4:
        ShortPixel<3>(dst, halves);
        [[fallthrough]];
      case 3:
        ShortPixel<2>(dst, halves);
        [[fallthrough]];
      case 2:
        ShortPixel<1>(dst, halves);
        [[fallthrough]];
      case 1:
        ShortPixel<0>(dst, halves);
        break;
      default:
        break;
    }
  }

 public:
  // A row of any length; kMayPassTheBound checks the HD bound for it.
  template <bool kMayPassTheBound>
  void Row(uint8_t* dst, int32_t n, uint32_t u, uint32_t v, uint32_t shade) const {
    if constexpr (Kind == 0) {
      return Fill(dst, n);
    }
    if constexpr (kMayPassTheBound) {
      if (!RowStaysInsideTheBlock(n, v)) {
        return BoundedPixels(dst, n, u, v, shade);
      }
    }
    Pixels<false>(dst, n, u, v, shade);
  }

 private:
  // Kind 0 fills its rows with K in one block fill each.
  void Fill(uint8_t* dst, int32_t n) const {
    std::memset(dst, colour_, static_cast<std::size_t>(n));
  }

  // The rows that may pass the HD bound are few: out of line, so that the walk keeps the
  // usual rows' pixels inline rather than call them for every row.
  __attribute__((noinline)) void BoundedPixels(uint8_t* dst, int32_t n, uint32_t u, uint32_t v,
                                               uint32_t shade) const {
    Pixels<true>(dst, n, u, v, shade);
  }

  // Every texel row of the n pixels lies below the block size, so no texel index can
  // pass the HD bound: bits 0..23 of v, stepped exactly, stay within [0, blockSize << 16).
  // (Bits 24..31 never reach bits 16..23.)
  bool RowStaysInsideTheBlock(int32_t n, uint32_t v) const {
    const int64_t first = v & 0xFFFFFFu;
    const int64_t last = first + int64_t{n - 1} * static_cast<int32_t>(dv_);
    const int64_t limit = int64_t{texelBound_} << 8;
    return std::min(first, last) >= 0 && std::max(first, last) < limit;
  }

  template <bool kBounded>
  void Pixels(uint8_t* dst, int32_t n, uint32_t u, uint32_t v, uint32_t shade) const {
    const int32_t done = Blocks<kBounded>(dst, n, u, v, shade);
    u += static_cast<uint32_t>(done) * du_;
    v += static_cast<uint32_t>(done) * dv_;
    shade += static_cast<uint32_t>(done) * dshade_;
    if (done == n) {
      return;
    }
    if (n - done < kBlock) {
      return ShortRow<kBounded>(dst + done, n - done, u, v, shade);
    }
    // Only after a block that reached past the HD bound: up to that pixel one at a time.
    for (int32_t i = done; i < n; ++i, u += du_, v += dv_, shade += dshade_) {
      const uint32_t index = TexelIndex(u, v);
      if constexpr (kBounded) {
        if (index > texelBound_) {
          return;
        }
      }
      dst[i] = Colour(index, ShadeRow(shade), dst[i]);
    }
  }

  // The pixels before the first whose texel index passes the HD bound (8 when none does).
  int32_t PixelsInsideTheBound(Lanes index0, Lanes index1) const {
    if (!PastTheBound(index0, index1)) {
      return kBlock;
    }
    const Lanes past0 = index0 > texelBound_, past1 = index1 > texelBound_;
    for (int32_t i = 0; i < 4; ++i) {
      if (past0[i] != 0) {
        return i;
      }
    }
    for (int32_t i = 0; i < 4; ++i) {
      if (past1[i] != 0) {
        return 4 + i;
      }
    }
    return kBlock;
  }

  // Whole blocks of eight pixels from the row's start: their indexes computed side by
  // side, the eight colours written with one store; the same pixels as one at a time.
  // Stops before a block that reaches past the HD texel bound, so that the pixel loop
  // ends the row at the right pixel. The pixels done.
  template <bool kBounded>
  int32_t Blocks(uint8_t* dst, int32_t n, uint32_t u, uint32_t v, uint32_t shade) const {
    // The loop reads the spans' fields from a copy that can live in registers: where this
    // function is not inlined, the pixel stores could alias *this and would reload them.
    const SpanPixels spans = *this;
    return spans.BlockLoop<kBounded>(dst, n, u, v, shade);
  }

  // Blocks' loop, over the copy.
  template <bool kBounded>
  int32_t BlockLoop(uint8_t* dst, int32_t n, uint32_t u, uint32_t v, uint32_t shade) const {
    Lanes u0 = u + laneDu_, v0 = v + laneDv_;
    Lanes u1 = u0 + 4 * du_, v1 = v0 + 4 * dv_;
    const auto nextBlock = [&] {
      u0 += kBlock * du_;
      u1 += kBlock * du_;
      v0 += kBlock * dv_;
      v1 += kBlock * dv_;
    };
    // A count as wide as a pointer: the store address needs no widening per block.
    const std::ptrdiff_t count = n;
    std::ptrdiff_t i = 0;
    // shade: the first block's first pixel's.
    if constexpr (kSelectsInBlocks) {
      // Two blocks at a time under one select of sixteen bytes: the select is most of what
      // these kinds cost over the kinds that store their colours as they come. The pixels
      // are counted from the row's end, up to 0: one register less than a start, an index
      // and a count, in a loop that has none to spare.
      uint8_t* const end = dst + count;
      std::ptrdiff_t at = -count;
      for (; at <= -2 * kBlock; at += 2 * kBlock, shade += 2 * kBlock * dshade_) {
        const Lanes index0 = TexelIndex(u0, v0), index1 = TexelIndex(u1, v1);
        const Lanes index2 = TexelIndex(u0 + kBlock * du_, v0 + kBlock * dv_);
        const Lanes index3 = TexelIndex(u1 + kBlock * du_, v1 + kBlock * dv_);
        if constexpr (kBounded) {
          if (PastTheBound(index0, index1) || PastTheBound(index2, index3)) {
            break;  // the single blocks below stop at the right block
          }
        }
        const BlockWords first = BlockWordsAt(index0, index1, shade, end + at);
        const BlockWords second =
            BlockWordsAt(index2, index3, shade + kBlock * dshade_, end + at + kBlock);
        StoreOverPresent(end + at, BytesOf(first.texels, second.texels),
                         BytesOf(first.values, second.values));
        nextBlock();
        nextBlock();
      }
      i = count + at;
    }
    for (; i + kBlock <= count; i += kBlock, shade += kBlock * dshade_) {
      const Lanes index0 = TexelIndex(u0, v0), index1 = TexelIndex(u1, v1);
      if constexpr (kBounded) {
        if (PastTheBound(index0, index1)) {
          break;
        }
      }
      const BlockWords words = BlockWordsAt(index0, index1, shade, dst + i);
      if constexpr (kSelectsInBlocks) {
        StoreOverPresent(dst + i, BytesOf<BlockBytes>(words.texels),
                         BytesOf<BlockBytes>(words.values));
      } else {
        std::memcpy(dst + i, &words.values, sizeof words.values);
      }
      nextBlock();
    }
    return static_cast<int32_t>(i);
  }

  // Stores the drawn bytes over the present ones at dst, keeping a present one where its
  // texel is 0: one block or two side by side.
  template <class Bytes>
  static void StoreOverPresent(uint8_t* dst, Bytes texels, Bytes values) {
    Bytes present;
    std::memcpy(&present, dst, sizeof present);
    const Bytes colours = SelectDrawn<Kind == 3>(texels, values, present);
    std::memcpy(dst, &colours, sizeof colours);
  }

  // Whether a texel index of a block passes the HD bound.
  bool PastTheBound(Lanes index0, Lanes index1) const {
    const auto past = reinterpret_cast<PairLanes>((index0 > texelBound_) | (index1 > texelBound_));
    return (past[0] | past[1]) != 0;
  }

  // Whether the eight pixels from the one of this shade have one shade row: the first's
  // and the last's are the same, and the shade moves less than a level over the block
  // (otherwise blockShadeSpan_ makes the two differ).
  bool OneShadeRow(uint32_t shade) const {
    return ((shade ^ (shade + blockShadeSpan_)) & 0xFF0000u) == 0;
  }

  // Kinds that skip texel 0 and whose colour is the texel's in a row of the colour table,
  // nothing more: a block's colours go into a vector of 16-bit lanes by one load each, the
  // colour in a lane's low byte and the byte after it in its high one, rather than by a
  // load, a shift and an or per pixel; the select over the present pixels wants them in a
  // vector anyway. (The kinds that store their colours as they come do better with the
  // word.) The byte after a row's last colour is still the table's: the rows of levels up
  // to 255 end at byte 65,535, and the table holds 320 rows.
  static constexpr bool kGathersColours = Kind == 6 || Kind == 8;
  using Values = std::conditional_t<kGathersColours, HalfLanes, uint64_t>;

  // A block's texels and the colours the kind draws for them over the present pixels,
  // pixel k in byte k of each (with kGathersColours, the colours in the low bytes of
  // lanes 0..7); the kinds that skip texel 0 still have to keep the present pixels where
  // it is.
  struct BlockWords {
    uint64_t texels;
    Values values;
  };

  // The words of the block whose first pixel has this shade.
  BlockWords BlockWordsAt(Lanes index0, Lanes index1, uint32_t shade,
                          const uint8_t* present) const {
    // A block whose pixels all light through one shade row (the shade often changes level
    // only every few blocks) takes that row once rather than per pixel.
    if (kLitByShadeRow && OneShadeRow(shade)) {
      return BlockColours<true>(index0, index1, ShadeRow(shade), Lanes{}, Lanes{}, present);
    }
    const Lanes s0 = shade + laneDshade_;
    return BlockColours<false>(index0, index1, 0, ShadeRow(s0), ShadeRow(s0 + 4 * dshade_),
                               present);
  }

  // The words of a block of eight pixels over the present ones. The shade rows are row0 and
  // row1, or with kOneRow oneRow for every pixel.
  template <bool kOneRow>
  BlockWords BlockColours(Lanes index0, Lanes index1, uint32_t oneRow, Lanes row0, Lanes row1,
                          const uint8_t* present) const {
    // Indexes and shade row offsets fit in the low half of their lanes, which one
    // instruction takes out.
    const auto indexes0 = reinterpret_cast<HalfLanes>(index0);
    const auto indexes1 = reinterpret_cast<HalfLanes>(index1);
    const auto rows0 = reinterpret_cast<HalfLanes>(row0);
    const auto rows1 = reinterpret_cast<HalfLanes>(row1);
    // A texel that also indexes its colour goes into its word by shifting the word up a
    // byte (from the last pixel down), not by shifting a copy of the texel: the copies cost
    // as much as the shifts. A texel used once is shifted into place itself, which keeps
    // the word's pixels independent of each other.
    constexpr bool kShiftsTheWord = kSelectsInBlocks && Kind != 3;
    uint64_t texels = 0;
    uint64_t texelsHigh = 0;  // pixels 4..7 while the word is shifted
    Values values{};
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const int k = kShiftsTheWord ? 3 - j : j;
      const uint32_t t0 = Texel(indexes0[2 * k]), t1 = Texel(indexes1[2 * k]);
      if constexpr (kShiftsTheWord) {
        texels = texels << 8 | t0;
        texelsHigh = texelsHigh << 8 | t1;
      } else {
        texels |= uint64_t{t0} << (8 * k) | uint64_t{t1} << (8 * k + 32);
      }
      if constexpr (kGathersColours) {
        values[k] = ColourAndNext(LitRow<kOneRow>(oneRow, rows0, k) + t0);
        values[k + 4] = ColourAndNext(LitRow<kOneRow>(oneRow, rows1, k) + t1);
      } else if constexpr (Kind != 2 && Kind != 3) {
        const uint32_t value0 = Value(t0, Lit<kOneRow>(oneRow, rows0, k), present[k]);
        const uint32_t value1 = Value(t1, Lit<kOneRow>(oneRow, rows1, k), present[k + 4]);
        values |= uint64_t{value0} << (8 * k) | uint64_t{value1} << (8 * k + 32);
      }
    }
    texels |= texelsHigh << 32;
    if constexpr (Kind == 2 || Kind == 3) {
      values = texels;
    }
    return {texels, values};
  }

  // Where pixel k of a block's half looks up its colour: the shade row of lane k of `rows`,
  // or with kOneRow oneRow.
  template <bool kOneRow>
  const uint8_t* Lit(uint32_t oneRow, HalfLanes rows, int k) const {
    return colours_ + (kOneRow ? oneRow : rows[2 * k]);
  }

  // The row a gathering kind looks its texels up in: the flat kinds' own, or the pixel's
  // shade row.
  template <bool kOneRow>
  const uint8_t* LitRow(uint32_t oneRow, HalfLanes rows, int k) const {
    return kFlatShaded ? fixedRow_ : Lit<kOneRow>(oneRow, rows, k);
  }

  // The colour at `colour` in the low byte, the byte after it in the high one.
  static uint16_t ColourAndNext(const uint8_t* colour) {
    uint16_t both;
    std::memcpy(&both, colour, sizeof both);
    return both;
  }

  uint8_t Texel(uint32_t index) const {
    if constexpr (!kTextured) {
      return 0;
    } else if constexpr (Kind == 26 && Traits::kWaterRowZeroFetch) {
      // kept: the 1995 water span fetched through a signed 16-bit index, taking row 0 of
      // the tile for texel rows 128..255.
      return (index & 0x8000u) != 0 ? texture_[index & 0xFFu] : texture_[index];
    } else {
      return texture_[index];
    }
  }

  // Blend row a, column b: what the colour table shows for a over b.
  uint8_t Blend(std::size_t a, std::size_t b) const { return blendRows_[a * 256 + b]; }

  // The colour of a pixel whose texel index, shade row offset and present colour are
  // given (the present colour where the kind leaves the pixel as it is).
  uint8_t Colour(uint32_t index, uint32_t shadeRow, uint8_t old) const {
    const uint8_t t = Texel(index);
    if constexpr (kSkipsZero) {
      if (t == 0) {
        return old;
      }
    }
    return Value(t, colours_ + shadeRow, old);
  }

  // The colour of a pixel of texel t that the kind draws (kKeepsPerPixel: or the present
  // one for texel 0); `shadeRow` is where the pixel's shade row begins in the colour table.
  uint8_t Value(std::size_t t, const uint8_t* shadeRow, std::size_t old) const {
    if constexpr (Kind == 0) {
      return colour_;
    } else if constexpr (Kind == 1) {
      // The shade level itself is the colour.
      return static_cast<uint8_t>((shadeRow - colours_) >> 8);
    } else if constexpr (Kind == 4) {
      return shadeRow[colour_];
    } else if constexpr (Kind == 14) {
      return fixedRow_[old];
    } else if constexpr (Kind == 15) {
      return Blend(old, colour_);
    } else if constexpr (Kind == 16) {
      return Blend(shadeRow[colour_], old);
    } else if constexpr (Kind == 17) {
      return Blend(old, shadeRow[colour_]);
    } else if constexpr (Kind == 2 || Kind == 3) {
      return static_cast<uint8_t>(t);
    } else if constexpr (kFlatShaded || Kind == 13) {
      return fixedRow_[t];
    } else if constexpr (Kind == 9 || Kind == 10) {
      // The texel names the row (shade rows 1..63, blend rows above) the present colour is
      // looked up in.
      return t != 0 ? colours_[t * 256 + old] : static_cast<uint8_t>(old);
    } else if constexpr (Kind == 12) {
      return Blend(t, colour_);
    } else if constexpr (Kind == 18) {
      return Blend(t, old);
    } else if constexpr (Kind == 22) {
      return t != 0 ? Blend(t, old) : static_cast<uint8_t>(old);
    } else if constexpr (Kind == 19) {
      return Blend(old, t);
    } else if constexpr (Kind == 23) {
      return t != 0 ? Blend(old, t) : static_cast<uint8_t>(old);
    } else if constexpr (Kind == 5 || Kind == 6) {
      return shadeRow[t];
    } else if constexpr (Kind == 20 || Kind == 24) {
      return Blend(shadeRow[t], old);
    } else if constexpr (Kind == 21 || Kind == 25) {
      return Blend(old, shadeRow[t]);
    } else {
      static_assert(Kind == 26);
      // Texels 0..11 are see-through: the lit colour blended with what is on the screen.
      const uint8_t lit = shadeRow[t];
      return t < 12 ? Blend(old, lit) : lit;
    }
  }

  // The row a fixed-row kind reads: the blend row of K for kinds 13 and 14, row K itself for
  // the flat-shaded kinds.
  static constexpr uint32_t FixedRowOf(uint8_t colour) {
    return Kind == 13 || Kind == 14 ? 64u + colour : colour;
  }

  const uint8_t* texture_;
  const uint8_t* colours_;
  const uint8_t* fixedRow_;
  const uint8_t* blendRows_;  // row 64 of the colour table, where the blend rows begin
  uint8_t colour_;            // PolygonColour, K
  uint32_t texelBound_;
  uint32_t du_;
  uint32_t dv_;
  uint32_t dshade_;
  // From a block's first pixel's shade to its last's: 7 steps, or a whole level where the
  // shade can pass a level within the block's span without its row showing it.
  static uint32_t BlockShadeSpan(int32_t dshade) {
    const int64_t span = int64_t{kBlock - 1} * dshade;
    return std::abs(span) < 0x10000 ? static_cast<uint32_t>(span) : 0x10000u;
  }
  uint32_t blockShadeSpan_;
  // Pixels 0..3 of a block: 0, 1, 2, 3 steps on, for u, v and shade: the frame's three
  // steps as one vector, doubled and tripled by sums and turned into one vector per value
  // (a vector of 32-bit products takes several instructions before SSE4.1, and a small
  // triangle pays for every instruction here).
  static std::array<Lanes, 3> LaneSteps(const SpanFrame& frame) {
    const Lanes one = {static_cast<uint32_t>(frame.du), static_cast<uint32_t>(frame.dv),
                       kShaded ? static_cast<uint32_t>(frame.dshade) : 0, 0};
    const Lanes two = one + one, three = two + one;
    const Lanes low = __builtin_shufflevector(Lanes{}, one, 0, 4, 1, 5);     // 0, du, 0, dv
    const Lanes high = __builtin_shufflevector(two, three, 0, 4, 1, 5);      // 2du, 3du, 2dv, 3dv
    const Lanes shade0 = __builtin_shufflevector(Lanes{}, one, 2, 6, 3, 7);  // 0, dshade
    const Lanes shade2 = __builtin_shufflevector(two, three, 2, 6, 3, 7);    // 2, 3 dshade
    return {__builtin_shufflevector(low, high, 0, 1, 4, 5),
            __builtin_shufflevector(low, high, 2, 3, 6, 7),
            __builtin_shufflevector(shade0, shade2, 0, 1, 4, 5)};
  }
  Lanes laneDu_;
  Lanes laneDv_;
  Lanes laneDshade_;
};

// A row clipped to columns 0..width - 1 from bits 16..31 of its left and right edge: its
// first column, its pixel count (nothing to draw when 0 or less) and the pixels cut off
// on its left.
struct ClippedRow {
  int32_t first;
  int32_t n;
  uint32_t cut;
};

// (Always inline: the walk of a narrow triangle clips every row, and a call per row would
// cost it more than the clip itself.)
[[gnu::always_inline]] inline ClippedRow ClipRow(int16_t x0, int16_t x1, uint16_t width) {
  if (x0 >= 0) {
    // An x1 of 32,768 or more (negative as signed) counts as past the right edge.
    const uint16_t right = std::min(static_cast<uint16_t>(x1), width);
    return {x0, static_cast<int16_t>(right - x0), 0};
  }
  if (x1 <= 0) {
    return {0, 0, 0};
  }
  return {0, std::min<int32_t>(x1, width), static_cast<uint16_t>(-x0)};
}

struct SpanWalk {
  const PolygonState& polygon;
  const SpanFrame& frame;
  std::span<const SpanRecord> records;
  const ViewPortRecord& view;
  TriangleShare share;
  // Shown for the whole triangle: no pixel's texel row reaches the HD block size, so no
  // row needs the bound checked.
  bool insideTheBlock = false;
  // Shown for a narrow triangle: all its rows lie within the view's columns and are at
  // most a block long, so none needs clipping.
  bool insideTheView = false;
};

// Walks the records: the row of record k is view row firstRow + k; each row is clipped to
// columns 0..ViewWidth - 1 and handed to the kind's pixels. Only the rows of the share.
template <class Traits, std::size_t Kind, bool kBounded>
void WalkRowsOf(const SpanWalk& walk) {
  const SpanPixels<Traits, Kind> spans(walk.polygon, walk.frame);
  constexpr InterpolantGroup kGroup = SpanPixels<Traits, Kind>::kGroup;
  // Everything the loop reads from the walk, taken once: the pixel stores could alias it,
  // which would reload it on every row.
  const uint16_t width = walk.view.ViewWidth;
  const uint8_t shares = walk.share.count;
  const int32_t records = walk.frame.records;
  const SpanRecord* const record0 = walk.records.data();
  uint8_t* row = walk.view.Row(walk.frame.firstRow);
  const std::ptrdiff_t pitch = walk.view.ViewPitch;
  uint8_t shareCounter = walk.share.index;
  for (int32_t k = 0; k < records; ++k, row += pitch) {
    if (++shareCounter < shares) {
      continue;  // another share's row
    }
    shareCounter = 0;
    const SpanRecord& record = record0[k];
    const int16_t x0 = static_cast<int16_t>(record.xl >> 16);
    const int16_t x1 = static_cast<int16_t>(record.xr >> 16);
    // A group's other fields hold what an earlier triangle left.
    uint32_t u = 0;
    uint32_t v = 0;
    if constexpr (kHasUV<kGroup>) {
      u = static_cast<uint32_t>(record.u);
      v = static_cast<uint32_t>(record.v);
    }
    uint32_t shade = 0;
    if constexpr (kHasShade<kGroup>) {
      shade = static_cast<uint32_t>(record.shade);
    }
    // ClipRow's rule, written out: through ClipRow this loop compiled to code about 4 %
    // slower on the 1995 renderer's long rows.
    int32_t first = x0;
    int32_t n = 0;
    if (x0 >= 0) {
      // An x1 of 32,768 or more (negative as signed) counts as past the right edge.
      const uint16_t right = std::min(static_cast<uint16_t>(x1), width);
      n = static_cast<int16_t>(right - x0);
      if (n <= 0) {
        continue;
      }
    } else {
      if (x1 <= 0) {
        continue;
      }
      const uint32_t cut = static_cast<uint16_t>(-x0);
      if constexpr (kHasUV<kGroup>) {
        u += cut * spans.du();
        v += cut * spans.dv();
      }
      if constexpr (kHasShade<kGroup>) {
        shade += cut * spans.dshade();
      }
      first = 0;
      n = std::min<int32_t>(x1, width);
    }
    uint8_t* dst = row + first;
    if (n <= spans.kBlock) {
      spans.template ShortRow<kBounded>(dst, n, u, v, shade);
    } else {
      spans.template Row<kBounded>(dst, n, u, v, shade);
    }
  }
}

// The walk, with the HD bound checked per row only where the triangle has not been shown
// to stay inside the block.
template <class Traits, std::size_t Kind>
void WalkRows(const SpanWalk& walk) {
  constexpr bool kBounds = SpanPixels<Traits, Kind>::kBoundsTexels;
  if constexpr (kBounds) {
    if (walk.insideTheBlock) {
      return WalkRowsOf<Traits, Kind, false>(walk);
    }
  }
  WalkRowsOf<Traits, Kind, kBounds>(walk);
}

// The renderer test case of the kind's body, on entry.
template <class Traits, std::size_t Kind>
void RecordCase() {
  if constexpr (Traits::kCases[Kind] != 0) {
    if (TestRenderersEnabled()) {
      RecordRasterizerCase(Traits::kCases[Kind]);
    }
  }
}

template <class Traits, std::size_t Kind>
void DrawSpans(const SpanWalk& walk) {
  RecordCase<Traits, Kind>();
  WalkRows<Traits, Kind>(walk);
}

// The rows of a share: the first and the distance between them. Share i of n draws the
// rows k with (i + 1 + k) mod n = 0; in general, the rows at which a byte counter from the
// index, incremented per row and set back to 0 where it reaches the count, reaches it.
struct ShareRows {
  int32_t first;
  int32_t stride;
};

ShareRows RowsOfShare(TriangleShare share) {
  uint8_t counter = share.index;
  int32_t first = 0;
  while (++counter < share.count) {
    ++first;
  }
  return {first, std::max<int32_t>(share.count, 1)};
}

// Row k of a narrow triangle that still comes out longer than a block (its edges wrapped):
// walked as a frame of its one record, out of line, so that neither the walk of the
// narrow triangle nor the long rows' own code changes for it.
template <class Traits, std::size_t Kind>
__attribute__((noinline)) void LongRow(const SpanWalk& walk, int32_t k, Lanes x, Lanes at) {
  const SpanRecord record{static_cast<int32_t>(x[0]), static_cast<int32_t>(x[1]),
                          static_cast<int32_t>(at[0]), static_cast<int32_t>(at[1]),
                          static_cast<int32_t>(at[2])};
  const SpanFrame frame{walk.frame.firstRow + k, 1, walk.frame.du, walk.frame.dv,
                        walk.frame.dshade};
  WalkRows<Traits, Kind>(SpanWalk{walk.polygon, frame, std::span(&record, 1), walk.view,
                                  TriangleShare{}, walk.insideTheBlock});
}

// Draws rows of a triangle: row k is view row firstRow + k, clipped to columns
// 0..ViewWidth - 1 (unless kInsideTheView: see SpanWalk) and handed to the kind's pixels.
template <class Traits, std::size_t Kind, bool kBounded, bool kInsideTheView>
class RowWalk {
 public:
  explicit RowWalk(const SpanWalk& walk)
      : walk_(walk), spans_(walk.polygon, walk.frame), width_(walk.view.ViewWidth) {}

  // Row k, starting at `row`, from its left and right edge (lanes 0 and 1 of `x`) and
  // its u, v and shade at pixels 0..3 from the left edge (SpanPixels::PixelLanes). The
  // edges and interpolants ride in vectors so that the walk of a small triangle keeps its
  // pointers in registers.
  void Draw(int32_t k, uint8_t* row, Lanes x, Lanes (&pixels)[3]) const {
    // Bits 16..31 of each edge: halves 1 and 3.
    const auto halves = reinterpret_cast<HalfLanes>(x);
    if constexpr (kInsideTheView) {
      // Both ends lie in columns 0..ViewWidth: their bits need no sign.
      const int32_t left = halves[1];
      const int32_t n = halves[3] - left;
      if (n > 0) {
        spans_.template ShortRow<kBounded>(row + left, n, pixels);
      }
      return;
    }
    const int16_t x0 = static_cast<int16_t>(halves[1]);
    const int16_t x1 = static_cast<int16_t>(halves[3]);
    const auto [first, n, cut] = ClipRow(x0, x1, width_);
    if (n <= 0) {
      return;
    }
    if (n > spans_.kBlock) {
      return LongRow<Traits, Kind>(walk_, k, x, Lanes{pixels[0][0], pixels[1][0], pixels[2][0], 0});
    }
    if (cut != 0) {
      // The row's own values moved on by the pixels cut off, the walk's kept.
      Lanes cutPixels[3] = {pixels[0] + cut * spans_.du(), pixels[1] + cut * spans_.dv(),
                            pixels[2] + cut * spans_.dshade()};
      return spans_.template ShortRow<kBounded>(row + first, n, cutPixels);
    }
    spans_.template ShortRow<kBounded>(row + first, n, pixels);
  }

  const SpanPixels<Traits, Kind>& spans() const { return spans_; }

 private:
  const SpanWalk& walk_;
  const SpanPixels<Traits, Kind> spans_;
  // Everything the rows read from the walk, taken once: the pixel stores could alias it,
  // which would reload it on every row.
  const uint16_t width_;
};

// u, v and shade of edge values as lanes 0, 1 and 2 (a group's missing values are 0 in
// them). Built from the values one by one: the frame has just stored them one by one, and
// a vector read of several such stores waits for them to reach the cache.
Lanes InterpolantLanes(const EdgeValues& values) {
  return Lanes{static_cast<uint32_t>(values.u), static_cast<uint32_t>(values.v),
               static_cast<uint32_t>(values.shade), 0};
}

// xl and xr of edge values as lanes 0 and 1, the same way.
Lanes EdgeLanes(const EdgeValues& values) {
  return Lanes{static_cast<uint32_t>(values.xl), static_cast<uint32_t>(values.xr), 0, 0};
}

// Walks the rows of the share down the frame's edge runs (the values InterpolateEdge
// records), stepping each run's values from one row of the share to its next.
template <class Traits, std::size_t Kind, bool kBounded, bool kInsideTheView>
void WalkEdgesOf(const SpanWalk& walk, const FrameEdges& edges) {
  const RowWalk<Traits, Kind, kBounded, kInsideTheView> rows(walk);
  const ShareRows share = RowsOfShare(walk.share);
  const std::ptrdiff_t pitch = walk.view.ViewPitch;
  uint8_t* const row0 = walk.view.Row(walk.frame.firstRow);
  int32_t runStart = 0;
  int32_t k = share.first;  // from the start of the run
  for (const EdgeRun& run : edges.runs) {
    if (k < run.rows) {
      // The run's values at row k and their change from one row of the share to its next
      // (without a product where they are the run's own, as for a single share).
      Lanes x = EdgeLanes(run.start);
      Lanes at = InterpolantLanes(run.start);
      Lanes stepX = EdgeLanes(run.step);
      Lanes stepAt = InterpolantLanes(run.step);
      if (k != 0) {
        x += stepX * k;
        at += stepAt * k;
      }
      if (share.stride != 1) {
        stepX *= share.stride;
        stepAt *= share.stride;
      }
      // u, v and shade at the row's pixels 0..3, stepped as one per row of the share.
      Lanes pixels[3];
      rows.spans().PixelLanes(at, pixels);
      const Lanes stepPixels[3] = {Splat<0>(stepAt), Splat<1>(stepAt), Splat<2>(stepAt)};
      uint8_t* row = row0 + (runStart + k) * pitch;
      const std::ptrdiff_t stepRow = share.stride * pitch;
      for (; k < run.rows; k += share.stride) {
        rows.Draw(runStart + k, row, x, pixels);
        x += stepX;
        for (int i = 0; i < 3; ++i) {
          pixels[i] += stepPixels[i];
        }
        row += stepRow;
      }
    }
    k -= run.rows;
    runStart += run.rows;
  }
}

// The same with the HD bound checked per row only where the triangle has not been shown
// to stay inside the block, and rows clipped only where it has not been shown to stay
// inside the view. (A triangle inside the view but not inside the block is clipped too:
// HD's walks, each with the pixels inline, would otherwise grow past what the compiler
// inlines into one function.)
template <class Traits, std::size_t Kind>
void WalkEdges(const SpanWalk& walk, const FrameEdges& edges) {
  if constexpr (SpanPixels<Traits, Kind>::kBoundsTexels) {
    if (!walk.insideTheBlock) {
      return WalkEdgesOf<Traits, Kind, true, false>(walk, edges);
    }
  }
  if (walk.insideTheView) {
    return WalkEdgesOf<Traits, Kind, false, true>(walk, edges);
  }
  WalkEdgesOf<Traits, Kind, false, false>(walk, edges);
}

using SpanBody = void (*)(const SpanWalk&);

template <class Traits, std::size_t... Kinds>
constexpr std::array<SpanBody, kPolygonKinds> MakeSpanBodies(std::index_sequence<Kinds...>) {
  return {&DrawSpans<Traits, Kinds>...};
}

// One body per kind, chosen once per frame.
template <class Traits>
constexpr std::array<SpanBody, kPolygonKinds> kSpanBodies =
    MakeSpanBodies<Traits>(std::make_index_sequence<kPolygonKinds>{});

struct TriangleCall {
  const PolygonState& polygon;
  std::span<SpanRecord> table;
  const ViewPortRecord& view;
  const TriangleVertex& a;
  const TriangleVertex& b;
  const TriangleVertex& c;
  TriangleShare share;
};

// The least and greatest of three values, without a branch: which vertex is where is as
// good as random, and a mispredicted branch costs more than these instructions.
template <class T>
T LeastOf(T a, T b, T c) {
  const T ab = a < b ? a : b;
  return ab < c ? ab : c;
}

template <class T>
T GreatestOf(T a, T b, T c) {
  const T ab = a > b ? a : b;
  return ab > c ? ab : c;
}

// The columns and rows a triangle's vertices span.
struct TriangleBox {
  int32_t left;
  int32_t right;
  int32_t top;
  int32_t bottom;

  TriangleBox(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c)
      : left(LeastOf(a.x, b.x, c.x)),
        right(GreatestOf(a.x, b.x, c.x)),
        top(LeastOf(a.y, b.y, c.y)),
        bottom(GreatestOf(a.y, b.y, c.y)) {}

  // Whether every vertex lies within 16,383 columns and rows of the view's origin: no edge
  // position, step or row width of the triangle wraps there.
  bool Near() const {
    constexpr int32_t kNear = 16383;
    return left >= -kNear && right <= kNear && top >= -kNear && bottom <= kNear;
  }
};

// Whether no pixel of the triangle can reach texel row blockSize, so that the HD bound
// need not be checked row by row. Shown only for vertices near the view's origin (Near).
// Then a row's v at its left end lies between the vertices' v (each edge step is a
// quotient truncated towards 0, so an edge never overshoots the vertex it runs to, and the
// second part of a bent edge starts less than a unit per row short of its vertex), and a
// row moves from there by dv over no more than its width: dv is the change across the
// triangle's widest row over that width (or its width plus one), truncated, so the row
// stays between the values at its two ends but for rounding of a unit per row and column,
// and of the edges' positions. The margin covers those with room to spare.
bool TexelRowsStayInside(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c,
                         const TriangleBox& box, int32_t dv, uint8_t blockSize) {
  if (!box.Near()) {
    return false;
  }
  const int64_t rows = box.bottom - box.top;
  const int64_t columns = box.right - box.left;
  const int64_t margin = (rows + columns + 2) * (2 + std::abs(int64_t{dv}) / 32768);
  return int64_t{LeastOf(a.v, b.v, c.v)} - margin >= 0 &&
         int64_t{GreatestOf(a.v, b.v, c.v)} + margin < int64_t{blockSize} << 16;
}

// Whether a triangle is at most a block wide, so that (unless its edges wrap) all its rows
// are short: its rows are then walked down its edges, with no records stored and read
// back and nothing set up for long rows.
bool NarrowTriangle(const TriangleBox& box, int32_t block) {
  return int64_t{box.right} - box.left <= block;
}

// Whether no row of a narrow triangle needs clipping: its vertices lie within columns
// 0..width and near the view's origin (Near). Each edge then runs between the columns of
// the vertices it joins (its steps are quotients truncated towards 0, so it never
// overshoots them): every row starts at or right of the leftmost vertex and ends at or
// left of the rightmost, so it is no longer than the triangle is wide and its pixels, up
// to the column before its right end, lie in the view.
bool InsideTheViewColumns(const TriangleBox& box, uint16_t width) {
  return box.Near() && box.left >= 0 && box.right <= width;
}

// Frame and body of one kind in one call, so a small triangle pays for one indirect call
// and no choice of interpolant group.
template <class Traits, std::size_t Kind>
void DrawTriangleOfKind(const TriangleCall& call) {
  constexpr InterpolantGroup kGroup = kKindGroups[Kind];
  const auto edges =
      BuildFrame<kGroup>(call.a, call.b, call.c, call.view.ViewHeight, call.table.size());
  if (!edges) {
    return;
  }
  const TriangleBox box(call.a, call.b, call.c);
  bool insideTheBlock = false;
  if constexpr (Traits::kTexelBound && kHasUV<kGroup>) {
    insideTheBlock =
        TexelRowsStayInside(call.a, call.b, call.c, box, edges->perPixel.v, call.polygon.blockSize);
  }
  if (NarrowTriangle(box, SpanPixels<Traits, Kind>::kBlock)) {
    const SpanFrame frame = FrameOf(*edges);
    const bool insideTheView = InsideTheViewColumns(box, call.view.ViewWidth);
    WalkEdges<Traits, Kind>(
        SpanWalk{call.polygon, frame, {}, call.view, call.share, insideTheBlock, insideTheView},
        *edges);
    // Recorded after the pixels, which do not read it: a call before them would sit
    // between the frame and the first row, whose values it would have to wait for again.
    RecordCase<Traits, Kind>();
    return;
  }
  const SpanFrame frame = WriteRecords<kGroup>(*edges, call.table);
  DrawSpans<Traits, Kind>(SpanWalk{call.polygon, frame, call.table.first(frame.records), call.view,
                                   call.share, insideTheBlock});
}

using TriangleBody = void (*)(const TriangleCall&);

template <class Traits, std::size_t... Kinds>
constexpr std::array<TriangleBody, kPolygonKinds> MakeTriangleBodies(
    std::index_sequence<Kinds...>) {
  return {&DrawTriangleOfKind<Traits, Kinds>...};
}

template <class Traits>
constexpr std::array<TriangleBody, kPolygonKinds> kTriangleBodies =
    MakeTriangleBodies<Traits>(std::make_index_sequence<kPolygonKinds>{});

constexpr uint8_t kMaxShares = 8;

}  // namespace

std::optional<InterpolantGroup> InterpolantGroupOf(uint8_t kind) {
  if (kind >= kPolygonKinds) {
    return std::nullopt;
  }
  return kKindGroups[kind];
}

std::optional<SpanFrame> BuildSpanFrame(uint8_t kind, const TriangleVertex& a,
                                        const TriangleVertex& b, const TriangleVertex& c,
                                        uint16_t viewHeight, std::span<SpanRecord> table) {
  const auto group = InterpolantGroupOf(kind);
  if (!group) {
    return std::nullopt;
  }
  switch (*group) {
    case XOnly:
      return BuildRecords<XOnly>(a, b, c, viewHeight, table);
    case XShade:
      return BuildRecords<XShade>(a, b, c, viewHeight, table);
    case XUV:
      return BuildRecords<XUV>(a, b, c, viewHeight, table);
    case XUVShade:
      return BuildRecords<XUVShade>(a, b, c, viewHeight, table);
  }
  return std::nullopt;
}

template <class Traits>
void DrawSpanFrame(const PolygonState& polygon, const SpanFrame& frame,
                   std::span<const SpanRecord> records, const ViewPortRecord& view,
                   TriangleShare share) {
  if (polygon.kind >= kPolygonKinds) {
    return;
  }
  kSpanBodies<Traits>[polygon.kind](SpanWalk{polygon, frame, records, view, share});
}

template <class Traits>
void DrawTriangleCore(const PolygonState& polygon, std::span<SpanRecord> table, ViewPortRecord view,
                      const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c,
                      TriangleShare share) {
  if (share.count == 0 || share.count > kMaxShares || share.index >= share.count) {
    return;
  }
  if (polygon.kind >= kPolygonKinds) {
    return;
  }
  kTriangleBodies<Traits>[polygon.kind](TriangleCall{polygon, table, view, a, b, c, share});
}

template void DrawSpanFrame<OriginalTraits>(const PolygonState&, const SpanFrame&,
                                            std::span<const SpanRecord>, const ViewPortRecord&,
                                            TriangleShare);
template void DrawSpanFrame<NgTraits>(const PolygonState&, const SpanFrame&,
                                      std::span<const SpanRecord>, const ViewPortRecord&,
                                      TriangleShare);
template void DrawSpanFrame<HdTraits>(const PolygonState&, const SpanFrame&,
                                      std::span<const SpanRecord>, const ViewPortRecord&,
                                      TriangleShare);
template void DrawTriangleCore<OriginalTraits>(const PolygonState&, std::span<SpanRecord>,
                                               ViewPortRecord, const TriangleVertex&,
                                               const TriangleVertex&, const TriangleVertex&,
                                               TriangleShare);
template void DrawTriangleCore<NgTraits>(const PolygonState&, std::span<SpanRecord>, ViewPortRecord,
                                         const TriangleVertex&, const TriangleVertex&,
                                         const TriangleVertex&, TriangleShare);
template void DrawTriangleCore<HdTraits>(const PolygonState&, std::span<SpanRecord>, ViewPortRecord,
                                         const TriangleVertex&, const TriangleVertex&,
                                         const TriangleVertex&, TriangleShare);
