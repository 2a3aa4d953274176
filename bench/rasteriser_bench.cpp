// The triangle rasteriser's pixel rate: a 512 x 384 quad (two triangles) in a 640 x 480
// view per kind, with the 1995 renderer's variant and the HD one drawing share 0 of 1; the
// same quad turned by 30 degrees and one that skips two texel columns per pixel; memset and
// memcpy over the same row spans as the floor to compare with; 384 rows of 64 pixels filled
// by kind 0's body beside memset over them; and 10,000 small kind-5 triangles (36 pixels
// each) for the per-triangle cost. items_per_second counts pixels drawn (bytes for memset
// and memcpy); a quad's own rate is pixels_per_second. The ratios the targets name are
// counters: of_memcpy (pixel rate over memcpy's byte rate on the same spans; the quad and the
// copy of its spans are timed in turns, in thread CPU time), of_memset (kind 0's pixel rate
// over memset's byte rate on its rows, timed in turns the same way), x_kind2 (time over kind
// 2's on the same quad and variant) and of_quad (small-triangle pixel rate over the quad's
// kind-5 rate). For x_kind2 and of_quad the drawing and its reference are timed after the
// loop in thread CPU time, one right after the other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/render/rasteriser.h"
#include "tests/support/raster_variants.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr int32_t kOne = 65536;

// A quad's corners, clockwise from the top left (y downward).
using Quad = std::array<TriangleVertex, 4>;

// The texture runs over 128 x 128 texels (one HD block), the shade over 40 levels.
constexpr Quad kAxisQuad = {TriangleVertex{64, 48, 0, 0, 10 * kOne},
                            TriangleVertex{576, 48, 127 * kOne, 0, 30 * kOne},
                            TriangleVertex{576, 432, 127 * kOne, 127 * kOne, 50 * kOne},
                            TriangleVertex{64, 432, 0, 127 * kOne, 30 * kOne}};

// The axis quad with u over 1,020 texel columns (two per pixel, wrapping every 128 pixels)
// and v over 254 rows (the HD block is 255 rows for it).
Quad MinifiedQuad() {
  Quad q = kAxisQuad;
  q[1].u = q[2].u = 1020 * kOne;
  q[2].v = q[3].v = 254 * kOne;
  return q;
}

// The axis quad at three quarters of its size turned by 30 degrees about the view's
// centre, so u and v both change along every row.
Quad RotatedQuad() {
  Quad q = kAxisQuad;
  const double angle = std::numbers::pi / 6;
  for (TriangleVertex& p : q) {
    const double x = (p.x - 320.0) * 0.75, y = (p.y - 240.0) * 0.75;
    p.x = static_cast<int32_t>(std::lround(320 + x * std::cos(angle) - y * std::sin(angle)));
    p.y = static_cast<int32_t>(std::lround(240 + x * std::sin(angle) + y * std::cos(angle)));
  }
  return q;
}

enum class QuadShape : uint8_t { Axis, Rotated, Minified };

Quad QuadOf(QuadShape shape) {
  switch (shape) {
    case QuadShape::Rotated:
      return RotatedQuad();
    case QuadShape::Minified:
      return MinifiedQuad();
    case QuadShape::Axis:
      break;
  }
  return kAxisQuad;
}

constexpr const char* kShapeNames[] = {"axis", "rotated", "minified"};

// Everything a drawing needs, built once.
struct Scene {
  RenderWorld world{kWidth, kHeight, 40, 0};
  std::unique_ptr<uint8_t[]> colours = MakeAsymmetricColourTable();
  std::unique_ptr<uint8_t[]> texture = MakeCodedTexture();
  std::vector<SpanRecord> table = std::vector<SpanRecord>(kHeight);
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

PolygonState Polygon(uint8_t kind, QuadShape shape = QuadShape::Axis) {
  const uint8_t blockSize = shape == QuadShape::Minified ? 255 : 128;
  return PolygonState{kind, 20, TheScene().texture.get(), TheScene().colours.get(), blockSize};
}

void DrawQuad(RasterVariant variant, const PolygonState& polygon, const Quad& q) {
  Scene& s = TheScene();
  DrawWithVariant(variant, polygon, s.table, q[0], q[1], q[3]);
  DrawWithVariant(variant, polygon, s.table, q[1], q[2], q[3]);
}

// Pixels a quad covers: drawn once with kind 2 over a cleared screen with no zero texel in
// reach.
int64_t QuadPixels(const Quad& q) {
  Scene& s = TheScene();
  const std::vector<uint8_t> ones(65536, 1);
  std::memset(s.world.screen().data(), 0, s.world.screen().size());
  DrawQuad(RasterVariant::Original, PolygonState{2, 0, ones.data(), s.colours.get(), 255}, q);
  int64_t pixels = 0;
  for (std::size_t i = 0; i < s.world.screen().size(); ++i) {
    pixels += s.world.screen().data()[i] != 0;
  }
  return pixels;
}

// The calling thread's CPU time in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds per call of f: the median of 15 batches of calls, each batch about 2 ms.
template <class F>
double SecondsPerCall(F f) {
  f();
  int calls = 1;
  for (;;) {
    const double start = ThreadSeconds();
    for (int i = 0; i < calls; ++i) {
      f();
    }
    if (ThreadSeconds() - start > 0.002 || calls > (1 << 20)) {
      break;
    }
    calls *= 2;
  }
  std::vector<double> batches;
  for (int b = 0; b < 15; ++b) {
    const double start = ThreadSeconds();
    for (int i = 0; i < calls; ++i) {
      f();
    }
    batches.push_back((ThreadSeconds() - start) / calls);
  }
  std::nth_element(batches.begin(), batches.begin() + 7, batches.end());
  return batches[7];
}

// A quad's row spans (first byte, count), as the frame computes them.
struct RowSpan {
  std::ptrdiff_t offset;
  int32_t count;
};

std::vector<RowSpan> QuadRowSpans(const Quad& q) {
  std::vector<RowSpan> spans;
  std::vector<SpanRecord> table(kHeight);
  for (const auto& t : {std::array{q[0], q[1], q[3]}, std::array{q[1], q[2], q[3]}}) {
    const auto frame = BuildSpanFrame(2, t[0], t[1], t[2], kHeight, table);
    for (int32_t k = 0; frame && k < frame->records; ++k) {
      const int32_t x0 = table[k].xl >> 16, x1 = table[k].xr >> 16;
      if (x1 > x0) {
        spans.push_back({static_cast<std::ptrdiff_t>(frame->firstRow + k) * kWidth + x0, x1 - x0});
      }
    }
  }
  return spans;
}

int64_t SpanBytes(const std::vector<RowSpan>& spans) {
  int64_t bytes = 0;
  for (const RowSpan& s : spans) {
    bytes += s.count;
  }
  return bytes;
}

void CopySpans(const std::vector<RowSpan>& spans) {
  uint8_t* screen = TheScene().world.screen().data();
  const uint8_t* source = TheScene().texture.get();
  for (const RowSpan& s : spans) {
    std::memcpy(screen + s.offset, source + (s.offset & 0x7FFF), s.count);
  }
  benchmark::ClobberMemory();
}

double QuadSecondsPerCall(RasterVariant variant, const PolygonState& polygon, const Quad& q) {
  return SecondsPerCall([&] {
    DrawQuad(variant, polygon, q);
    benchmark::ClobberMemory();
  });
}

void BM_Quad(benchmark::State& state) {
  const auto variant = static_cast<RasterVariant>(state.range(0));
  const uint8_t kind = static_cast<uint8_t>(state.range(1));
  const auto shape = static_cast<QuadShape>(state.range(2));
  const Quad q = QuadOf(shape);
  const PolygonState polygon = Polygon(kind, shape);
  const int64_t pixels = QuadPixels(q);
  const std::vector<RowSpan> spans = QuadRowSpans(q);
  // The copy takes a tenth to a fiftieth of a drawing's time: repeated, it is timed warm and
  // long next to the clock's own cost.
  constexpr int kCopyRepeats = 16;
  TimeAgainstReference(
      state,
      [&] {
        DrawQuad(variant, polygon, q);
        benchmark::ClobberMemory();
      },
      [&] { CopySpans(spans); }, PairClock::kThreadCpu, kCopyRepeats);
  const double drawSeconds = state.counters["target_ns"] * 1e-9;
  const double copySeconds = state.counters["reference_ns"] * 1e-9;
  state.counters["pixels_per_second"] = static_cast<double>(pixels) / drawSeconds;
  state.counters["of_memcpy"] = static_cast<double>(pixels) / drawSeconds /
                                (static_cast<double>(SpanBytes(spans)) / copySeconds);
  const double seconds = QuadSecondsPerCall(variant, polygon, q);
  state.counters["x_kind2"] = seconds / QuadSecondsPerCall(variant, Polygon(2, shape), q);
  state.SetLabel(std::string(VariantName(variant)) + " " + kShapeNames[static_cast<int>(shape)]);
}

void QuadKinds(benchmark::internal::Benchmark* b) {
  for (int variant : {0, 2}) {
    for (int kind = 0; kind <= 26; ++kind) {
      b->Args({variant, kind, static_cast<int>(QuadShape::Axis)});
    }
    for (int kind : {2, 5, 6}) {
      b->Args({variant, kind, static_cast<int>(QuadShape::Rotated)});
      b->Args({variant, kind, static_cast<int>(QuadShape::Minified)});
    }
  }
}
BENCHMARK(BM_Quad)->Apply(QuadKinds)->ArgNames({"variant", "kind", "shape"});

void FillSpans(const std::vector<RowSpan>& spans) {
  uint8_t* screen = TheScene().world.screen().data();
  for (const RowSpan& s : spans) {
    std::memset(screen + s.offset, 0x42, s.count);
  }
  benchmark::ClobberMemory();
}

void BM_MemsetSpans(benchmark::State& state) {
  const std::vector<RowSpan> spans = QuadRowSpans(kAxisQuad);
  for (auto _ : state) {
    FillSpans(spans);
  }
  state.SetItemsProcessed(state.iterations() * SpanBytes(spans));
}
BENCHMARK(BM_MemsetSpans);

// Kind 0's body over 384 span records of 64 pixels (columns 288..351 of rows 48..431),
// timed in turns with memset over the same rows.
void BM_Kind0Rows(benchmark::State& state) {
  const auto variant = static_cast<RasterVariant>(state.range(0));
  constexpr int32_t kRows = 384, kFirstRow = 48, kLeft = 288, kWidthOfRow = 64;
  const std::vector<SpanRecord> records(
      kRows, SpanRecord{kLeft * kOne, (kLeft + kWidthOfRow) * kOne, 0, 0, 0});
  const SpanFrame frame{kFirstRow, kRows, 0, 0, 0};
  std::vector<RowSpan> spans;
  for (int32_t k = 0; k < kRows; ++k) {
    spans.push_back({static_cast<std::ptrdiff_t>(kFirstRow + k) * kWidth + kLeft, kWidthOfRow});
  }
  const PolygonState polygon = Polygon(0);
  TimeAgainstReference(
      state,
      [&] {
        DrawFrameWithVariant(variant, polygon, frame, records);
        benchmark::ClobberMemory();
      },
      [&] { FillSpans(spans); }, PairClock::kThreadCpu);
  state.counters["of_memset"] = state.counters["reference_ns"] / state.counters["target_ns"];
  state.SetItemsProcessed(state.iterations() * SpanBytes(spans));
  state.SetLabel(VariantName(variant));
}
BENCHMARK(BM_Kind0Rows)->Arg(0)->Arg(2)->ArgName("variant");

void BM_MemcpySpans(benchmark::State& state) {
  const std::vector<RowSpan> spans = QuadRowSpans(kAxisQuad);
  for (auto _ : state) {
    CopySpans(spans);
  }
  state.SetItemsProcessed(state.iterations() * SpanBytes(spans));
}
BENCHMARK(BM_MemcpySpans);

// 10,000 clockwise triangles of 36 pixels (legs of 8 pixels) spread over the view.
std::vector<std::array<TriangleVertex, 3>> SmallTriangles() {
  std::mt19937 random(30);
  std::uniform_int_distribution<int32_t> x(0, kWidth - 9), y(0, kHeight - 9), uv(0, 120 * kOne),
      shade(0, 60 * kOne);
  std::vector<std::array<TriangleVertex, 3>> triangles;
  for (int i = 0; i < 10000; ++i) {
    const int32_t left = x(random), top = y(random);
    triangles.push_back({TriangleVertex{left, top, uv(random), uv(random), shade(random)},
                         TriangleVertex{left + 8, top, uv(random), uv(random), shade(random)},
                         TriangleVertex{left, top + 8, uv(random), uv(random), shade(random)}});
  }
  return triangles;
}

void DrawTriangles(RasterVariant variant, const PolygonState& polygon,
                   const std::vector<std::array<TriangleVertex, 3>>& triangles) {
  Scene& s = TheScene();
  for (const auto& t : triangles) {
    DrawWithVariant(variant, polygon, s.table, t[0], t[1], t[2]);
  }
  benchmark::ClobberMemory();
}

void BM_SmallTriangles(benchmark::State& state) {
  const auto variant = static_cast<RasterVariant>(state.range(0));
  const auto triangles = SmallTriangles();
  const PolygonState polygon = Polygon(5);
  // Pixels per pass: each triangle drawn alone with kind 2 over its cleared 9 x 9 box.
  Scene& s = TheScene();
  const std::vector<uint8_t> ones(65536, 1);
  const PolygonState counting{2, 0, ones.data(), s.colours.get(), 128};
  int64_t pixels = 0;
  for (const auto& t : triangles) {
    auto box = [&](uint32_t r, uint32_t c) -> uint8_t& {
      return s.world.At(t[0].x + c, t[0].y + r);
    };
    for (uint32_t r = 0; r < 9; ++r) {
      for (uint32_t c = 0; c < 9; ++c) {
        box(r, c) = 0;
      }
    }
    DrawWithVariant(RasterVariant::Original, counting, s.table, t[0], t[1], t[2]);
    for (uint32_t r = 0; r < 9; ++r) {
      for (uint32_t c = 0; c < 9; ++c) {
        pixels += box(r, c) != 0;
      }
    }
  }
  for (auto _ : state) {
    DrawTriangles(variant, polygon, triangles);
  }
  state.SetItemsProcessed(state.iterations() * pixels);
  const double rate = static_cast<double>(pixels) /
                      SecondsPerCall([&] { DrawTriangles(variant, polygon, triangles); });
  const double quadRate =
      static_cast<double>(QuadPixels(kAxisQuad)) / QuadSecondsPerCall(variant, polygon, kAxisQuad);
  state.counters["of_quad"] = rate / quadRate;
  state.counters["px_per_triangle"] = static_cast<double>(pixels) / triangles.size();
  state.SetLabel(VariantName(variant));
}
BENCHMARK(BM_SmallTriangles)->Arg(0)->Arg(2)->ArgName("variant");

}  // namespace
