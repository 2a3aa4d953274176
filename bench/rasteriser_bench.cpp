// The triangle rasteriser's pixel rate: a 512 x 384 quad (two triangles) in a 640 x 480
// view per drawing kind, with the 1995 renderer's variant and the HD one drawing share 0
// of 1; memset and memcpy over the same row spans as the floor to compare with; and
// 10,000 small kind-5 triangles (about 30 pixels each) for the per-triangle cost.
// items_per_second counts pixels drawn (bytes for memset and memcpy).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/render/rasteriser.h"
#include "tests/support/raster_variants.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr int32_t kOne = 65536;

// The quad's corners: the texture runs over 128 x 128 texels (one HD block), the shade
// over 40 levels.
constexpr TriangleVertex kTopLeft{64, 48, 0, 0, 10 * kOne};
constexpr TriangleVertex kTopRight{576, 48, 127 * kOne, 0, 30 * kOne};
constexpr TriangleVertex kBottomLeft{64, 432, 0, 127 * kOne, 30 * kOne};
constexpr TriangleVertex kBottomRight{576, 432, 127 * kOne, 127 * kOne, 50 * kOne};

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

PolygonState Polygon(uint8_t kind) {
  return PolygonState{kind, 20, TheScene().texture.get(), TheScene().colours.get(), 128};
}

void DrawQuad(RasterVariant variant, const PolygonState& polygon) {
  Scene& s = TheScene();
  DrawWithVariant(variant, polygon, s.table, kTopLeft, kTopRight, kBottomLeft);
  DrawWithVariant(variant, polygon, s.table, kTopRight, kBottomRight, kBottomLeft);
}

// Pixels the quad covers: drawn once with kind 2 over a cleared screen with no zero texel
// in reach.
int64_t QuadPixels() {
  Scene& s = TheScene();
  std::vector<uint8_t> texture(65536, 1);
  std::memset(s.world.screen().data(), 0, s.world.screen().size());
  const PolygonState polygon{2, 0, texture.data(), s.colours.get(), 128};
  DrawWithVariant(RasterVariant::Original, polygon, s.table, kTopLeft, kTopRight, kBottomLeft);
  DrawWithVariant(RasterVariant::Original, polygon, s.table, kTopRight, kBottomRight, kBottomLeft);
  int64_t pixels = 0;
  for (std::size_t i = 0; i < s.world.screen().size(); ++i) {
    pixels += s.world.screen().data()[i] != 0;
  }
  return pixels;
}

void BM_Quad(benchmark::State& state) {
  const auto variant = static_cast<RasterVariant>(state.range(0));
  const PolygonState polygon = Polygon(static_cast<uint8_t>(state.range(1)));
  const int64_t pixels = QuadPixels();
  for (auto _ : state) {
    DrawQuad(variant, polygon);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetLabel(VariantName(variant));
}

void QuadKinds(benchmark::internal::Benchmark* b) {
  for (int variant : {0, 2}) {
    for (int kind : {2, 3, 5, 6, 7, 8, 20, 21, 24, 25, 26}) {
      b->Args({variant, kind});
    }
  }
}
BENCHMARK(BM_Quad)->Apply(QuadKinds)->ArgNames({"variant", "kind"});

// The quad's row spans (first column, pixel count), as the frame computes them.
struct RowSpan {
  std::ptrdiff_t offset;
  int32_t count;
};

std::vector<RowSpan> QuadRowSpans() {
  std::vector<RowSpan> spans;
  std::vector<SpanRecord> table(kHeight);
  for (const auto& t : {std::array{kTopLeft, kTopRight, kBottomLeft},
                        std::array{kTopRight, kBottomRight, kBottomLeft}}) {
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

void BM_MemsetSpans(benchmark::State& state) {
  const std::vector<RowSpan> spans = QuadRowSpans();
  uint8_t* screen = TheScene().world.screen().data();
  int64_t bytes = 0;
  for (const RowSpan& s : spans) {
    bytes += s.count;
  }
  for (auto _ : state) {
    for (const RowSpan& s : spans) {
      std::memset(screen + s.offset, 0x42, s.count);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MemsetSpans);

void BM_MemcpySpans(benchmark::State& state) {
  const std::vector<RowSpan> spans = QuadRowSpans();
  uint8_t* screen = TheScene().world.screen().data();
  const uint8_t* source = TheScene().texture.get();
  int64_t bytes = 0;
  for (const RowSpan& s : spans) {
    bytes += s.count;
  }
  for (auto _ : state) {
    for (const RowSpan& s : spans) {
      std::memcpy(screen + s.offset, source + (s.offset & 0x7FFF), s.count);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MemcpySpans);

// 10,000 clockwise triangles of about 30 pixels (legs of 8 pixels) spread over the view.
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

void BM_SmallTriangles(benchmark::State& state) {
  const auto variant = static_cast<RasterVariant>(state.range(0));
  const auto triangles = SmallTriangles();
  Scene& s = TheScene();
  const PolygonState polygon = Polygon(5);
  // Pixels per pass: each triangle drawn alone with kind 2 over its cleared 9 x 9 box.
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
    for (const auto& t : triangles) {
      DrawWithVariant(variant, polygon, s.table, t[0], t[1], t[2]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetLabel(VariantName(variant));
}
BENCHMARK(BM_SmallTriangles)->Arg(0)->Arg(2)->ArgName("variant");

}  // namespace
