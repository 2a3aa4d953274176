/*
 * Models thing-sprite drawing pixel by pixel. Both entry points move the anchor, clip the
 * projected rectangle against the view, step through source rows and columns in 16.16 fixed point,
 * and combine each nonzero source pixel with the destination through Mode. The untilted path
 * writes straight rows at pitch; the tilted path turns the scan state into one span per row along
 * scan lines, clips spans by the step table, and addresses pixels as lineStart plus a per-position
 * record offset. Each returns how many pixels it wrote, and 0 when all is clipped or the mode is
 * out of range.
 */
#include "tests/support/sprite_model.h"

#include <algorithm>
#include <vector>

#include "tests/support/render_tables.h"

namespace {

// shade >> 8 picks the shade row and the low byte of colour is the constant colour; modes 2/3 and
// 4/5 differ only in argument order, and any mode above 7 shades the destination alone.
uint8_t Mode(int64_t mode, int64_t shade, int64_t colour, uint8_t v, uint8_t d) {
  const int r = static_cast<int>(shade >> 8);
  const int k = static_cast<int>(colour & 0xFF);
  switch (mode) {
    case 0:
      return v;
    case 1:
      return AsymmetricShade(r, v);
    case 2:
      return AsymmetricBlend(v, d);
    case 3:
      return AsymmetricBlend(d, v);
    case 4:
      return AsymmetricBlend(k, v);
    case 5:
      return AsymmetricBlend(v, k);
    case 6:
      return AsymmetricShade(r, AsymmetricBlend(v, d));
    case 7:
      return AsymmetricShade(r, AsymmetricBlend(d, v));
    default:
      return AsymmetricShade(r, d);
  }
}

// Arithmetic shift, so negatives floor too: Floor16(-1) is -1.
int64_t Floor16(int64_t v) { return v >> 16; }

// One row's run: start position along its line, pixel count, and source positions skipped at the
// left.
struct Span {
  int64_t start;
  int64_t count;
  int64_t skip;
};

}  // namespace

// Zero where (3c + r) % 11 == 5, e.g. (1, 2); otherwise 1 + (13c + 29r) % 255, so (0, 0) gives 1.
uint8_t CodedSpritePixel(int column, int row) {
  if ((column * 3 + row) % 11 == 5) {
    return 0;
  }
  return static_cast<uint8_t>(1 + (column * 13 + row * 29) % 255);
}

int64_t ModelSpriteUntilted(const SpriteModelView& view, const SpriteModelImage& image,
                            int anchor) {
  int64_t pw = image.projWidth;
  int64_t ph = image.projHeight;
  if (pw < 1 || ph < 1) {
    return 0;
  }
  int64_t x = image.x;
  int64_t y = image.y;
  // q is a quarter of width plus height, e.g. 40 x 24 gives 16; anchor 1 moves up and left by q
  // plus a roll term, anchor 2 the other way, anchor 0 not at all.
  const int64_t q = (ph + pw) >> 2;
  if (anchor == 1) {
    x -= ((q * view.sinRoll) >> 16) + q;
    y -= ((q * view.cosRoll) >> 16) + q;
  } else if (anchor == 2) {
    x += ((q * view.sinRoll) >> 16) - q;
    y += ((q * view.cosRoll) >> 16) - q;
  }
  if (x >= view.width) {
    return 0;
  }
  // Source columns per screen pixel in 16.16: step 32 over 64 pixels gives 32768, half a column.
  const int64_t cs = image.sourceStep * 65536 / pw;
  int64_t columnPos = 0;
  if (x >= 0) {
    pw = std::min(pw, view.width - x);
  } else {
    pw += x;
    if (pw < 1) {
      return 0;
    }
    // A left clip advances the source start by the hidden pixels: x = -3 with cs 32768 starts at
    // 98304, 1.5 columns.
    columnPos = -(cs * x);
    x = 0;
    pw = std::min(pw, view.width);
  }
  if (y >= view.height) {
    return 0;
  }
  const int64_t rs = image.sourceHeight * 65536 / ph;
  int64_t rowPos = 0;
  if (y >= 0) {
    ph = std::min(ph, view.height - y);
  } else {
    ph += y;
    if (ph < 1) {
      return 0;
    }
    rowPos = -(rs * y);
    y = 0;
    ph = std::min(ph, view.height);
  }
  // Checked after clipping, so a sprite outside the view returns 0 whatever its mode.
  if (image.mode < 0 || image.mode > 7) {
    return 0;
  }
  int64_t written = 0;
  for (int64_t r = 0; r < ph; ++r, rowPos += rs) {
    const int64_t sourceRow = Floor16(rowPos);
    for (int64_t i = 0; i < pw; ++i) {
      const int64_t column = Floor16(columnPos + i * cs);
      const uint8_t v = image.pixels[sourceRow * image.sourceWidth + column];
      if (v != 0) {
        uint8_t& d = view.pixels[(y + r) * view.pitch + x + i];
        d = Mode(image.mode, image.shade, image.colour, v, d);
        ++written;
      }
    }
  }
  return written;
}

int64_t ModelSpriteTilted(const SpriteModelView& view, const SpriteModelImage& image, int anchor) {
  const ScanStateRecord& s = *view.scan;
  const int64_t pw = image.projWidth;
  const int64_t ph = image.projHeight;
  int64_t x = image.x;
  int64_t y = image.y;
  if (anchor == 1) {
    // Anchor 1 subtracts the half-width and full-height offset turned by the roll; other anchors
    // subtract only the turned half width.
    x -= (((pw * view.cosRoll) >> 1) + ph * view.sinRoll) >> 16;
    y -= (ph * view.cosRoll - ((view.sinRoll * pw) >> 1)) >> 16;
  } else {
    x -= (pw * view.cosRoll) >> 17;
    y -= (-(view.sinRoll * pw)) >> 17;
  }
  // Even octants take f from CosValue and g from SinValue, odd ones swap them; n is the width in
  // positions along a line.
  const int64_t o = s.Octant;
  const bool even = o % 2 == 0;
  const int64_t f = even ? s.CosValue : s.SinValue;
  const int64_t g = even ? s.SinValue : s.CosValue;
  const int64_t n = (f * pw) >> 16;
  if (n < 1) {
    return 0;
  }
  // Lines covered by the height, e.g. ph 32 with f 65536 gives 32 rows.
  int64_t rows = ph * 65536 / f;
  if (rows < 1) {
    return 0;
  }
  int64_t rs = image.sourceHeight * 65536 / rows;
  int64_t rowPos = 0;
  // Anchors other than 1 walk source rows bottom-up, from the last row with a negative step.
  if (anchor != 1) {
    rowPos = (rows - 1) * rs;
    rs = -rs;
  }
  // Along-line drift per line in 16.16, applied to each row's start.
  const int64_t shift = g * ph / rows;
  const int64_t A = s.Along;
  const int64_t C = s.Across;
  const int64_t S = s.StepCount;
  const int64_t t = s.Slope;
  const int64_t P = view.pitch;
  int64_t a0 = 0;
  int64_t L = 0;
  // Each octant mirrors (x, y) against A and C into a 16.16 start a0 and a first line L.
  switch (o) {
    case 0:
      a0 = x * 65536, L = y - ((t * x) >> 16);
      break;
    case 1:
      a0 = y * 65536, L = x - ((t * y) >> 16);
      break;
    case 2:
      a0 = y * 65536, L = C - ((t * y) >> 16) - x;
      break;
    case 3:
      a0 = (A - x) * 65536, L = y - (((A - x) * t) >> 16);
      break;
    case 4:
      a0 = (A - x) * 65536, L = C - (((A - x) * t) >> 16) - y;
      break;
    case 5:
      a0 = (A - y) * 65536, L = C - (((A - y) * t) >> 16) - x;
      break;
    case 6:
      a0 = (A - y) * 65536, L = x - (((A - y) * t) >> 16);
      break;
    default:
      if (x >= A) {
        return 0;
      }
      a0 = x * 65536, L = C - ((t * x) >> 16) - y;
      break;
  }
  // Buffer offset of position 0 on line l, mirrored to match the octant.
  const auto lineStart = [&](int64_t l) -> int64_t {
    switch (o) {
      case 0:
        return l * P;
      case 1:
        return l;
      case 2:
        return C - 1 - l;
      case 3:
        return l * P + A - 1;
      case 4:
        return (C - 1 - l) * P + A - 1;
      case 5:
        return (A - 1) * P + C - 1 - l;
      case 6:
        return l + (A - 1) * P;
      default:
        return (C - 1 - l) * P;
    }
  };
  // Step 5.
  if (even) {
    // Even octants clip rows above line -S off the top, moving source row and start; odd octants
    // give up there and clip down from above C instead.
    if (L < -S) {
      const int64_t d = -S - L;
      rows -= d;
      if (rows < 1) {
        return 0;
      }
      rowPos += d * rs;
      a0 -= d * shift;
      L = -S;
    }
  } else {
    if (L < -S) {
      return 0;
    }
    if (L > C) {
      const int64_t d = L - C;
      rows -= d;
      if (rows < 1) {
        return 0;
      }
      rowPos += d * rs;
      a0 += d * shift;
      L = C;
    }
  }
  // Step 6.
  const int64_t lines = C + S;
  // Lines run from -S to C - 1, C + S in all; rows past either end are dropped.
  if (even) {
    if (L < 1) {
      rows = std::min(rows, lines);
    } else if (L + rows > lines) {
      rows = lines - L;
    }
  } else {
    rows = std::min({rows, lines, L + S});
  }
  if (rows < 1) {
    return 0;
  }
  // Step 7.
  std::vector<Span> spans;
  // Smallest left skip over all spans, later used to test the visible width n - m.
  int64_t m = INT64_MAX;
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t a = Floor16(even ? a0 - r * shift : a0 + r * shift);
    Span span{a, n, 0};
    if (a < 0) {
      span = {0, a + n, -a};
    }
    if (span.count < 1) {
      // Even octants stop at the first empty span; odd ones keep it empty so span index still
      // equals row.
      if (even) {
        break;
      }
      span.count = 0;
    }
    if (span.start + span.count > A) {
      span.count = A - span.start;
    }
    m = std::min(m, span.skip);
    spans.push_back(span);
  }
  // Step 8.
  const auto lineOf = [&](int64_t r) { return even ? L + r : L - r; };
  for (std::size_t r = 0; r < spans.size(); ++r) {
    Span& span = spans[r];
    const int64_t l = lineOf(static_cast<int64_t>(r));
    if (l < -S || l > C - 1) {
      span.count = 0;
      continue;
    }
    if (l < 0) {
      // Lines -S..-1 begin at steps[-1 - l]; a span starting earlier is pushed there, skipping
      // source positions.
      const int64_t e = view.steps[static_cast<std::size_t>(-1 - l)];
      if (span.start < e) {
        span.skip += e - span.start;
        span.count = std::max<int64_t>(span.count - (e - span.start), 0);
        span.start = e;
      }
    }
    if (l >= C - S) {
      // Lines C - S..C - 1 end at steps[C - 1 - l]; a span with nothing left truncates the rest in
      // even octants.
      const int64_t e = view.steps[static_cast<std::size_t>(C - 1 - l)];
      if (span.start + span.count > e) {
        span.count = e - span.start;
      }
      if (e <= span.start) {
        if (even) {
          spans.resize(r);
          break;
        }
        span.count = 0;
      }
    }
  }
  if (spans.empty()) {
    return 0;
  }
  // Step 9.
  const int64_t cs = image.sourceStep * 65536 / n;
  // A negative sourceStep starts from the far column, so columns run backward; n = 4 starts at -3
  // * cs.
  const int64_t columnStart = image.sourceStep < 0 ? (1 - n) * cs : 0;
  if (std::min(n - m, int64_t{s.WidthPlusHeight}) <= 0) {
    return 0;
  }
  // This path also accepts mode 8, handled by Mode's default case.
  if (image.mode < 0 || image.mode > 8) {
    return 0;
  }
  // Step 10.
  int64_t written = 0;
  for (std::size_t r = 0; r < spans.size(); ++r, rowPos += rs) {
    const Span& span = spans[r];
    const int64_t sourceRow = Floor16(rowPos);
    const int64_t first = lineStart(lineOf(static_cast<int64_t>(r)));
    for (int64_t k = 0; k < span.count; ++k) {
      const int64_t column = Floor16(columnStart + (span.skip + k) * cs);
      const uint8_t v = image.pixels[sourceRow * image.sourceWidth + column];
      if (v != 0) {
        // Destination is the line's start plus the record offset of the position along it.
        uint8_t& d =
            view.pixels[first + view.records[static_cast<std::size_t>(span.start + k)].Offset];
        d = Mode(image.mode, image.shade, image.colour, v, d);
        ++written;
      }
    }
  }
  return written;
}
