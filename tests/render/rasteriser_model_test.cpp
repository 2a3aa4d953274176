// A slow model of the rasteriser against the engine's. The model is written afresh from
// the description of the 1995 arithmetic and shares no code with the engine: where the
// engine steps edges and interpolants row by row and pixel by pixel, the model computes
// every row's edges and every pixel's values in closed form (start + step x distance, in
// 64 bits, cut to 32).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "engine/render/rasteriser.h"
#include "tests/support/raster_variants.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"

namespace {

int32_t Cut(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
int32_t Div(int64_t n, int64_t d) { return d == 0 ? 0 : Cut(n / d); }
int32_t Sub(int32_t a, int32_t b) { return Cut(int64_t{a} - b); }
int32_t Shift16(int32_t x) { return Cut(int64_t{x} * 65536); }
// value + step x distance, wrapping like the engine's repeated 32-bit sums.
int32_t At(int32_t value, int32_t step, int64_t distance) {
  return Cut(value + int64_t{step} * distance);
}

struct ModelView {
  uint8_t* pixels;
  int32_t pitch;
  int32_t width;
  int32_t height;
};

struct ModelPolygon {
  int kind;
  uint8_t colour;
  const uint8_t* texture;
  const uint8_t* colours;
  bool hdBound;
  int blockSize;
  bool waterRowZero;
};

bool UsesUV(int kind) {
  switch (kind) {
    case 0:
    case 1:
    case 4:
    case 14:
    case 15:
    case 16:
    case 17:
      return false;
    default:
      return true;
  }
}
bool UsesShade(int kind) {
  switch (kind) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 16:
    case 17:
    case 20:
    case 21:
    case 24:
    case 25:
    case 26:
      return true;
    default:
      return false;
  }
}

// One interpolant (u, v or shade) of a vertex; 3 = x.
int32_t Field(const TriangleVertex& p, int i) {
  return i == 0 ? p.u : i == 1 ? p.v : i == 2 ? p.shade : p.x;
}

void ModelPixel(const ModelPolygon& poly, uint8_t& pixel, uint32_t u, uint32_t v, uint32_t s,
                bool& stop) {
  const uint32_t c = (u >> 16) & 255, r = (v >> 16) & 255, level = (s >> 16) & 255;
  auto shade = [&](uint32_t row, uint8_t col) { return poly.colours[row * 256 + col]; };
  auto blend = [&](uint8_t a, uint8_t b) { return poly.colours[(64 + a) * 256 + b]; };
  const uint8_t k = poly.colour;
  // The kinds without a texture: no texel read, no HD bound.
  switch (poly.kind) {
    case 0:
      pixel = k;
      return;
    case 1:
      pixel = static_cast<uint8_t>(level);
      return;
    case 4:
      pixel = shade(level, k);
      return;
    case 14:
      pixel = blend(k, pixel);
      return;
    case 15:
      pixel = blend(pixel, k);
      return;
    case 16:
      pixel = blend(shade(level, k), pixel);
      return;
    case 17:
      pixel = blend(pixel, shade(level, k));
      return;
    default:
      break;
  }
  const uint32_t index = r * 256 + c;
  if (poly.hdBound && index > static_cast<uint32_t>(poly.blockSize) * 256) {
    stop = true;
    return;
  }
  uint8_t t = poly.texture[index];
  if (poly.kind == 26 && poly.waterRowZero && r >= 128) {
    t = poly.texture[c];
  }
  const uint8_t lit = shade(level, t);
  switch (poly.kind) {
    case 2:
      pixel = t;
      break;
    case 3:
      if (t) {
        pixel = t;
      }
      break;
    case 7:
    case 11:
      pixel = shade(k, t);
      break;
    case 8:
      if (t) {
        pixel = shade(k, t);
      }
      break;
    case 5:
      pixel = lit;
      break;
    case 6:
      if (t) {
        pixel = lit;
      }
      break;
    case 9:
    case 10:
      if (t) {
        pixel = shade(t, pixel);
      }
      break;
    case 12:
      pixel = blend(t, k);
      break;
    case 13:
      pixel = blend(k, t);
      break;
    case 18:
      pixel = blend(t, pixel);
      break;
    case 19:
      pixel = blend(pixel, t);
      break;
    case 20:
      pixel = blend(lit, pixel);
      break;
    case 21:
      pixel = blend(pixel, lit);
      break;
    case 22:
      if (t) {
        pixel = blend(t, pixel);
      }
      break;
    case 23:
      if (t) {
        pixel = blend(pixel, t);
      }
      break;
    case 24:
      if (t) {
        pixel = blend(lit, pixel);
      }
      break;
    case 25:
      if (t) {
        pixel = blend(pixel, lit);
      }
      break;
    case 26:
      pixel = t < 12 ? blend(pixel, lit) : lit;
      break;
    default:
      break;
  }
}

// The edges and interpolants of the triangle at any row, and its per-pixel steps.
struct ModelTriangle {
  int32_t top = 0, bottom = 0;
  std::array<int32_t, 3> d{};                            // du, dv, dshade
  std::function<std::array<int32_t, 5>(int32_t y)> row;  // xl, xr, u, v, shade
};

std::optional<ModelTriangle> Classify(const TriangleVertex* v, int kind) {
  const bool fields[3] = {UsesUV(kind), UsesUV(kind), UsesShade(kind)};
  const bool anyField = fields[0] || fields[2];
  ModelTriangle m;
  if (v[0].y == v[1].y && v[1].y == v[2].y) {
    return std::nullopt;
  }
  for (int i = 0; i < 3; ++i) {
    const TriangleVertex p = v[i], q = v[(i + 1) % 3], o = v[(i + 2) % 3];
    if (p.y != q.y) {
      continue;
    }
    const bool flatTop = o.y > p.y;
    if (flatTop ? !(p.x < q.x) : !(p.x > q.x)) {
      return std::nullopt;
    }
    // Flat top: left p, right q, apex o below. Flat bottom: apex o above, left q, right p.
    const TriangleVertex left = flatTop ? p : q, right = flatTop ? q : p;
    const TriangleVertex start = flatTop ? p : o;  // interpolants run from here toward the left end
    const TriangleVertex leftEnd = flatTop ? o : q, rightEnd = flatTop ? o : p;
    const TriangleVertex leftStart = flatTop ? p : o, rightStart = flatTop ? q : o;
    const int32_t dy = Sub(leftEnd.y, leftStart.y);
    m.top = start.y;
    m.bottom = leftEnd.y;
    for (int f = 0; f < 3; ++f) {
      if (fields[f]) {
        m.d[f] = Div(Sub(Field(right, f), Field(left, f)), Sub(right.x, left.x));
      }
    }
    m.row = [=](int32_t y) {
      const int64_t n = int64_t{y} - start.y;
      std::array<int32_t, 5> r{};
      r[0] = At(Shift16(leftStart.x), Div(Shift16(Sub(leftEnd.x, leftStart.x)), dy), n);
      r[1] = At(Shift16(rightStart.x), Div(Shift16(Sub(rightEnd.x, rightStart.x)), dy), n);
      for (int f = 0; f < 3; ++f) {
        r[2 + f] = At(Field(start, f), Div(Sub(Field(leftEnd, f), Field(start, f)), dy), n);
      }
      return r;
    };
    return m;
  }
  int ti = 0;
  for (int i = 1; i < 3; ++i) {
    ti = v[i].y < v[ti].y ? i : ti;
  }
  const TriangleVertex t = v[ti], n1 = v[(ti + 1) % 3], n2 = v[(ti + 2) % 3];
  const bool mRight = n1.y < n2.y;
  const TriangleVertex mid = mRight ? n1 : n2, bot = mRight ? n2 : n1;
  const int32_t dy1 = Sub(mid.y, t.y), dyT = Sub(bot.y, t.y), dy2 = Sub(bot.y, mid.y);
  const int32_t sLong = Div(Shift16(Sub(bot.x, t.x)), dyT);
  const int32_t s1 = Div(Shift16(Sub(mid.x, t.x)), dy1);
  const int32_t s2 = Div(Shift16(Sub(bot.x, mid.x)), dy2);
  if (mRight ? !(s1 > sLong) : !(sLong > s1)) {
    return std::nullopt;
  }
  if (anyField) {
    int64_t w;
    if (mRight) {
      w = int64_t{Div(int64_t{Sub(t.x, bot.x)} * dy1, dyT)} + Sub(mid.x, t.x);
    } else {
      w = int64_t{Div(int64_t{Sub(bot.x, t.x)} * dy1, dyT)} + Sub(t.x, mid.x);
    }
    if (w < 0) {
      return std::nullopt;
    }
    for (int f = 0; f < 3; ++f) {
      if (!fields[f] || Cut(w) == 0) {
        continue;
      }
      const int32_t across =
          mRight ? Cut(int64_t{Div(int64_t{Sub(Field(t, f), Field(bot, f))} * dy1, dyT)} +
                       Sub(Field(mid, f), Field(t, f)))
                 : Cut(int64_t{Div(int64_t{Sub(Field(bot, f), Field(t, f))} * dy1, dyT)} +
                       Sub(Field(t, f), Field(mid, f)));
      m.d[f] = Div(across, int64_t{Cut(Cut(w) + int64_t{1})});
    }
  }
  m.top = t.y;
  m.bottom = bot.y;
  m.row = [=](int32_t y) {
    std::array<int32_t, 5> r{};
    const int32_t longX = At(Shift16(t.x), sLong, int64_t{y} - t.y);
    const int32_t shortX = y < mid.y ? At(Shift16(t.x), s1, int64_t{y} - t.y)
                                     : At(Shift16(mid.x), s2, int64_t{y} - mid.y);
    r[0] = mRight ? longX : shortX;
    r[1] = mRight ? shortX : longX;
    for (int f = 0; f < 3; ++f) {
      if (mRight) {
        r[2 + f] = At(Field(t, f), Div(Sub(Field(bot, f), Field(t, f)), dyT), int64_t{y} - t.y);
      } else {
        const int32_t step1 = Div(Sub(Field(mid, f), Field(t, f)), dy1);
        const int32_t step2 = Div(Sub(Field(bot, f), Field(mid, f)), dy2);
        r[2 + f] =
            y < mid.y ? At(Field(t, f), step1, int64_t{y} - t.y)
                      : At(At(Field(t, f), step1, int64_t{mid.y} - t.y), step2, int64_t{y} - mid.y);
      }
    }
    return r;
  };
  return m;
}

// One row: edges and interpolants r (xl, xr, u, v, shade at the left edge), clipped to
// columns 0..width - 1 of `line`.
void ModelRow(const ModelPolygon& poly, uint8_t* line, int32_t width,
              const std::array<int32_t, 5>& r, const std::array<int32_t, 3>& d) {
  const int x0 = static_cast<int16_t>(static_cast<uint32_t>(r[0]) >> 16);
  const int x1 = static_cast<int16_t>(static_cast<uint32_t>(r[1]) >> 16);
  int first, count;
  if (x0 >= 0) {
    const int right = static_cast<uint16_t>(x1) > width ? width : static_cast<uint16_t>(x1);
    first = x0;
    count = static_cast<int16_t>(right - x0);
  } else {
    first = 0;
    count = x1 <= 0 ? 0 : std::min(x1, width);
  }
  for (int i = 0; i < count; ++i) {
    const int64_t j = int64_t{first} + i - x0;  // pixel steps from the row's own left edge
    bool stop = false;
    ModelPixel(poly, line[first + i], At(r[2], d[0], j), At(r[3], d[1], j), At(r[4], d[2], j),
               stop);
    if (stop) {
      break;
    }
  }
}

void ModelDraw(const ModelPolygon& poly, const ModelView& view, const TriangleVertex& a,
               const TriangleVertex& b, const TriangleVertex& c) {
  const TriangleVertex v[3] = {a, b, c};
  const auto m = Classify(v, poly.kind);
  if (!m || m->top >= view.height || (m->top < 0 && m->bottom <= 0)) {
    return;
  }
  for (int32_t y = std::max(m->top, 0); y < std::min(m->bottom, view.height); ++y) {
    ModelRow(poly, view.pixels + static_cast<std::ptrdiff_t>(y) * view.pitch, view.width, m->row(y),
             m->d);
  }
}

// Every kind 0..26.
constexpr std::array<int, 27> kKinds = [] {
  std::array<int, 27> kinds{};
  for (int kind = 0; kind < 27; ++kind) {
    kinds[kind] = kind;
  }
  return kinds;
}();
// The HD block sizes the triangle tests draw with: triangle i uses kBlockSizes[i % 4].
constexpr std::array<uint8_t, 4> kBlockSizes = {16, 32, 128, 255};

using TriangleMaker = std::function<std::array<TriangleVertex, 3>(int i, std::mt19937& random)>;

// Draws `count` triangles from `make` with every kind and every renderer,
// into a 96 x 64 view inside a 114 x 80 screen of random pixels, with the engine and the
// model; the number of triangles that changed the screen. With `shares` above 1, triangle
// i is drawn by 1 + i % shares interleaved shares, each with its own span table, one after
// the other (the last first) onto the same screen.
int DrawBesideTheModel(int count, uint32_t seed, const TriangleMaker& make, uint8_t shares = 1) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<uint32_t> any;
  const auto colours = MakeAsymmetricColourTable();
  // One texture of each size, each exactly as large as the variant may read.
  std::map<std::size_t, std::unique_ptr<uint8_t[]>> textures;
  const ViewRect rect{9, 7, 96, 64};
  int differences = 0;
  int drawn = 0;
  for (int i = 0; i < count && differences < 5; ++i) {
    const int kind = kKinds[i % std::size(kKinds)];
    const RasterVariant variant = kRasterVariants[(i / std::size(kKinds)) % 3];
    const uint8_t blockSize = kBlockSizes[i % 4];
    const std::size_t textureBytes =
        variant == RasterVariant::HD ? std::size_t{blockSize} * 256 + 1 : 65536;
    std::unique_ptr<uint8_t[]>& texture = textures[textureBytes];
    if (!texture) {
      texture = MakeCodedTexture(textureBytes);
    }
    const std::array<TriangleVertex, 3> t = make(i, random);

    RenderWorld world(114, 80, 40, 0);
    for (uint32_t p = 0; p < 114 * 80; ++p) {
      world.screen().data()[p] = static_cast<uint8_t>(any(random));
    }
    std::vector<uint8_t> expected(world.screen().data(),
                                  world.screen().data() + world.screen().size());
    world.SetView(rect);
    const ModelPolygon poly{kind,
                            static_cast<uint8_t>(i),
                            texture.get(),
                            colours.get(),
                            variant == RasterVariant::HD,
                            blockSize,
                            variant != RasterVariant::HD};
    ModelDraw(poly, {expected.data() + rect.row * 114 + rect.column, 114, 96, 64}, t[0], t[1],
              t[2]);

    drawn += std::memcmp(expected.data(), world.screen().data(), expected.size()) != 0;
    const auto shareCount = static_cast<uint8_t>(1 + i % shares);
    for (int share = shareCount - 1; share >= 0; --share) {
      std::vector<SpanRecord> table(64);
      DrawWithVariant(variant,
                      {static_cast<uint8_t>(kind), static_cast<uint8_t>(i), texture.get(),
                       colours.get(), blockSize},
                      table, t[0], t[1], t[2],
                      TriangleShare{static_cast<uint8_t>(share), shareCount});
    }
    const bool same = std::memcmp(expected.data(), world.screen().data(), expected.size()) == 0;
    differences += !same;
    EXPECT_TRUE(same) << "triangle " << i << " kind " << kind << " " << VariantName(variant)
                      << ": (" << t[0].x << ", " << t[0].y << ") (" << t[1].x << ", " << t[1].y
                      << ") (" << t[2].x << ", " << t[2].y << ")";
  }
  return drawn;
}

TEST(RasteriserModel, EngineMatchesTheModelOnRandomTriangles) {
  std::uniform_int_distribution<int32_t> far(-2000, 2000), near(-40, 140);
  std::uniform_int_distribution<uint32_t> any;
  const int drawn = DrawBesideTheModel(4000, 1995, [&](int i, std::mt19937& random) {
    auto& coordinate = i % 2 ? far : near;
    std::array<TriangleVertex, 3> t;
    for (TriangleVertex& p : t) {
      p = {coordinate(random), coordinate(random), static_cast<int32_t>(any(random)),
           static_cast<int32_t>(any(random)), static_cast<int32_t>(any(random))};
    }
    return t;
  });
  EXPECT_GT(drawn, 1000);  // the model drew something in most cases, so they compare
}

// Triangles no more than 9 pixels across, so that nearly every row is shorter than a
// block, anywhere in and around the view (clipped on every side), with texture steps of
// up to 12 texels per pixel in either direction.
TEST(RasteriserModel, SmallTrianglesMatchTheModel) {
  std::uniform_int_distribution<int32_t> corner(-12, 100), offset(0, 9);
  std::uniform_int_distribution<uint32_t> any;
  const int drawn = DrawBesideTheModel(6000, 36, [&](int, std::mt19937& random) {
    const int32_t x = corner(random), y = corner(random);
    std::array<TriangleVertex, 3> t;
    for (TriangleVertex& p : t) {
      p = {x + offset(random), y + offset(random), static_cast<int32_t>(any(random) % (120 << 16)),
           static_cast<int32_t>(any(random) % (260 << 16)), static_cast<int32_t>(any(random))};
    }
    return t;
  });
  EXPECT_GT(drawn, 1000);
}

// Triangles at most 8 pixels wide (the engine walks their rows down the edges without
// span records) and up to 40 tall, drawn by 1 to 8 interleaved shares: each share must
// step its rows exactly, from its own first row, across the bend at the middle vertex.
TEST(RasteriserModel, NarrowTrianglesInSharesMatchTheModel) {
  std::uniform_int_distribution<int32_t> corner(-12, 100), offset(0, 8), tall(0, 40);
  std::uniform_int_distribution<uint32_t> any;
  const int drawn = DrawBesideTheModel(
      6000, 8,
      [&](int, std::mt19937& random) {
        const int32_t x = corner(random), y = corner(random) - 20;
        std::array<TriangleVertex, 3> t;
        for (TriangleVertex& p : t) {
          p = {x + offset(random), y + tall(random),
               static_cast<int32_t>(any(random) % (120 << 16)),
               static_cast<int32_t>(any(random) % (260 << 16)), static_cast<int32_t>(any(random))};
        }
        return t;
      },
      8);
  EXPECT_GT(drawn, 1000);
}

// Narrow triangles whose rows lie far out (y near the ends of the 32-bit range, where the
// row counts and edge steps wrap) or whose columns do (near x = ±32,768, where the 16.16
// edges wrap): rows that come out longer than a block, or none at all, as the wrapped
// values give them.
TEST(RasteriserModel, NarrowTrianglesWithWrappingEdgesMatchTheModel) {
  std::uniform_int_distribution<int32_t> offset(0, 8), near(-30, 90);
  std::uniform_int_distribution<uint32_t> any;
  const int32_t farRows[] = {INT32_MIN, INT32_MIN + 7, -1 << 30, 1 << 30, INT32_MAX - 7, INT32_MAX};
  const int32_t farColumns[] = {-32776, -32768, 32760, 32767, 65530};
  DrawBesideTheModel(3000, 16, [&](int i, std::mt19937& random) {
    const bool farX = i % 2 == 1;
    const int32_t x = farX ? farColumns[any(random) % std::size(farColumns)] : near(random);
    std::array<TriangleVertex, 3> t;
    for (TriangleVertex& p : t) {
      const int32_t y =
          any(random) % 3 == 0 ? farRows[any(random) % std::size(farRows)] : near(random);
      p = {x + offset(random), y, static_cast<int32_t>(any(random)),
           static_cast<int32_t>(any(random)), static_cast<int32_t>(any(random))};
    }
    return t;
  });
}

// Triangles of up to 24 pixels whose vertices' texel rows lie within three rows below the
// HD block size or above row 0, or up to one row beyond. Where the engine shows a whole
// triangle inside the block it checks no row against the bound, so a pixel of such a
// triangle that reached the block size (or wrapped below row 0) would differ from the
// model (and read past the texture, which ends at the bound).
TEST(RasteriserModel, TrianglesAtTheBlockEdgesMatchTheModel) {
  std::uniform_int_distribution<int32_t> corner(-12, 100), offset(0, 24), rows(-1 << 16, 3 << 16);
  std::uniform_int_distribution<uint32_t> any;
  const int drawn = DrawBesideTheModel(6000, 1024, [&](int i, std::mt19937& random) {
    const int32_t block = int32_t{kBlockSizes[i % 4]} << 16;
    const bool top = (i / 4) % 2 == 0;
    const int32_t x = corner(random), y = corner(random);
    std::array<TriangleVertex, 3> t;
    for (TriangleVertex& p : t) {
      p = {x + offset(random), y + offset(random), static_cast<int32_t>(any(random)),
           top ? block - 1 - rows(random) : rows(random), static_cast<int32_t>(any(random))};
    }
    return t;
  });
  EXPECT_GT(drawn, 1000);
}

}  // namespace

namespace {

// The width of the view the row tests draw in.
constexpr int32_t kRowViewWidth = 40;

// Draws one row from `record` and `frame` with the engine and the model into a 50 x 3
// screen of random pixels whose view is row 1, columns 5..44; whether they agree.
bool RowMatchesTheModel(int kind, RasterVariant variant, uint8_t blockSize, const uint8_t* texture,
                        const uint8_t* colours, const SpanRecord& record, const SpanFrame& frame,
                        std::mt19937& random) {
  std::uniform_int_distribution<uint32_t> any;
  constexpr uint32_t kScreenWidth = 50, kScreenHeight = 3;
  const ViewRect rect{5, 1, kRowViewWidth, 1};
  const bool hd = variant == RasterVariant::HD;
  RenderWorld world(kScreenWidth, kScreenHeight, 40, 0);
  for (uint32_t p = 0; p < kScreenWidth * kScreenHeight; ++p) {
    world.screen().data()[p] = static_cast<uint8_t>(any(random));
  }
  world.SetView(rect);
  std::vector<uint8_t> expected(world.screen().data(),
                                world.screen().data() + world.screen().size());
  const ModelPolygon poly{kind, 20, texture, colours, hd, blockSize, !hd};
  ModelRow(poly, expected.data() + rect.row * kScreenWidth + rect.column,
           static_cast<int32_t>(rect.width),
           {record.xl, record.xr, record.u, record.v, record.shade},
           {frame.du, frame.dv, frame.dshade});
  SpanRecord drawn = record;
  DrawFrameWithVariant(variant, {static_cast<uint8_t>(kind), 20, texture, colours, blockSize},
                       frame, std::span(&drawn, 1));
  return std::memcmp(expected.data(), world.screen().data(), expected.size()) == 0;
}

// The coded texture of `bytes` bytes, made once per test.
class CodedTextures {
 public:
  const uint8_t* Of(std::size_t bytes) {
    std::unique_ptr<uint8_t[]>& texture = textures_[bytes];
    if (!texture) {
      texture = MakeCodedTexture(bytes);
    }
    return texture.get();
  }

 private:
  std::map<std::size_t, std::unique_ptr<uint8_t[]>> textures_;
};

// Rows of 1 to 40 pixels from span records written here: rows shorter than a block (1-7
// pixels, the short-row path), whole blocks and the pixels after them (the same pixels as a
// plain loop at every length), clipped on either side or not, for every kind and every
// renderer, with HD block sizes and texel rows that end rows inside a short row, inside a
// block and at its first pixel.
TEST(RasteriserModel, RowsOfEveryLengthMatchTheModel) {
  std::mt19937 random(726);
  std::uniform_int_distribution<uint32_t> any;
  std::uniform_int_distribution<int32_t> step(-3 * 65536, 3 * 65536), fraction(0, 65535);
  const auto colours = MakeAsymmetricColourTable();
  CodedTextures textures;
  int differences = 0;
  int shortRows = 0;
  for (int kind : kKinds) {
    for (RasterVariant variant : kRasterVariants) {
      for (int32_t n = 1; n <= 40 && differences < 5; ++n) {
        for (int repeat = 0; repeat < 8; ++repeat) {
          const uint8_t blockSize = std::array<uint8_t, 4>{16, 32, 128, 255}[repeat % 4];
          const bool hd = variant == RasterVariant::HD;
          const uint8_t* texture = textures.Of(hd ? blockSize * 256 + 1 : 65536);
          // Starts left of the view, inside it, and near its right edge.
          const int32_t x0 = std::array<int32_t, 4>{-4, 0, 3, kRowViewWidth - 4}[(repeat / 2) % 4] +
                             static_cast<int32_t>(any(random) % 3);
          SpanRecord record{x0 * 65536 + fraction(random), (x0 + n) * 65536 + fraction(random),
                            static_cast<int32_t>(any(random)), 0,
                            static_cast<int32_t>(any(random))};
          // Half the rows start on a texel row near the HD bound and step across it.
          record.v = repeat % 2 == 0
                         ? static_cast<int32_t>(any(random))
                         : (blockSize - 2 + static_cast<int32_t>(any(random) % 4)) * 65536 +
                               fraction(random);
          const SpanFrame frame{0, 1, step(random), repeat % 2 == 0 ? step(random) : 9000,
                                step(random)};
          shortRows += n < 8;
          const bool same = RowMatchesTheModel(kind, variant, blockSize, texture, colours.get(),
                                               record, frame, random);
          differences += !same;
          EXPECT_TRUE(same) << "kind " << kind << " " << VariantName(variant) << " n " << n
                            << " x0 " << x0 << " block " << int{blockSize} << " v " << record.v
                            << " dv " << frame.dv;
        }
      }
    }
  }
  EXPECT_GT(shortRows, 1000);
}

// Rows of 8 to 30 pixels whose shade moves slowly or not at all: blocks lit through one
// shade row, blocks whose shade row changes inside them, and blocks whose shade passes a
// whole level (seven steps of 9,363 do, of 9,362 do not) or all 256 levels between their
// first and last pixels, from any start within a level; every kind and every renderer.
TEST(RasteriserModel, RowsOfSlowlyChangingShadeMatchTheModel) {
  std::mt19937 random(1212);
  std::uniform_int_distribution<uint32_t> any;
  std::uniform_int_distribution<int32_t> step(-3 * 65536, 3 * 65536), length(8, 30);
  constexpr int32_t kShadeSteps[] = {0,    1,     -1,    700,    -2500,         9362,     -9362,
                                     9363, -9363, 65536, -65536, 0x1000000 / 7, 0x1000000};
  const auto colours = MakeAsymmetricColourTable();
  CodedTextures textures;
  int differences = 0;
  for (int kind : kKinds) {
    for (RasterVariant variant : kRasterVariants) {
      for (int32_t dshade : kShadeSteps) {
        for (int repeat = 0; repeat < 4 && differences < 5; ++repeat) {
          const uint8_t blockSize = std::array<uint8_t, 4>{16, 32, 128, 255}[repeat];
          const uint8_t* texture =
              textures.Of(variant == RasterVariant::HD ? blockSize * 256 + 1 : 65536);
          const int32_t n = length(random);
          // Clipped on the left, from the view's left edge, and ending at its right edge.
          const int32_t x0 = std::array<int32_t, 3>{-4, 0, kRowViewWidth - n}[repeat % 3];
          const SpanRecord record{x0 * 65536, (x0 + n) * 65536, static_cast<int32_t>(any(random)),
                                  static_cast<int32_t>(any(random) % (uint32_t{blockSize} << 16)),
                                  static_cast<int32_t>(any(random))};
          const SpanFrame frame{0, 1, step(random), step(random) / 64, dshade};
          const bool same = RowMatchesTheModel(kind, variant, blockSize, texture, colours.get(),
                                               record, frame, random);
          differences += !same;
          EXPECT_TRUE(same) << "kind " << kind << " " << VariantName(variant) << " n " << n
                            << " x0 " << x0 << " shade " << record.shade << " dshade " << dshade;
        }
      }
    }
  }
}

}  // namespace
