// The RLE sprite blitter and the other 2D primitives.
#include "engine/ui/draw/sprite_blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_textures.h"
#include "engine/ui/output/screen_output.h"

uint16_t SpriteDrawFlags = 0;

namespace {

constexpr std::size_t kDataEnded = static_cast<std::size_t>(-1);

enum class Ink { Copy, Glyph, Blend };

// One frame-buffer line: its start as an offset from ScreenBuffer and the sprite columns
// that may be written on it, [lo, hi); none when lo >= hi.
struct Line {
  int64_t start = 0;
  int64_t lo = 0;
  int64_t hi = 0;
};

struct Pen {
  int scale;
  uint8_t colour;
  const uint8_t* blend;
};

// Writes `n` bytes of one source pixel `p` (S: n known at compile time, 0: not).
template <Ink ink, int S>
inline void Spread(uint8_t* o, uint8_t p, int64_t n, const uint8_t* blend) {
  const int64_t count = S != 0 ? S : n;
  if constexpr (ink == Ink::Copy) {
    for (int64_t j = 0; j < count; ++j) {
      o[j] = p;
    }
  } else {
    const uint8_t* column = blend + p;
    for (int64_t j = 0; j < count; ++j) {
      o[j] = column[o[j] * 256];
    }
  }
}

// Writes whole magnified pixels of S bytes while they fit before `end`; where it stopped.
template <Ink ink, int S>
inline uint8_t* SpreadWhole(uint8_t* o, uint8_t* end, const uint8_t*& pixel, const uint8_t* blend) {
  for (; end - o >= S; o += S) {
    Spread<ink, S>(o, *pixel++, S, blend);
  }
  return o;
}

// Writes `n` literal pixels from `src` at sprite column `col`, each `pen.scale` wide.
template <Ink ink>
inline void PutRun(const Line& line, int64_t col, const uint8_t* src, int64_t n, const Pen& pen) {
  const int64_t from = std::max(col, line.lo);
  const int64_t to = std::min(col + n * pen.scale, line.hi);
  if (from >= to) {
    return;
  }
  uint8_t* out = ScreenBuffer + line.start;
  if constexpr (ink == Ink::Glyph) {
    std::memset(out + from, pen.colour, static_cast<std::size_t>(to - from));
    return;
  }
  if (pen.scale == 1) {
    if constexpr (ink == Ink::Copy) {
      std::memcpy(out + from, src + (from - col), static_cast<std::size_t>(to - from));
    } else {
      for (int64_t c = from; c < to; ++c) {
        out[c] = pen.blend[out[c] * 256 + src[c - col]];
      }
    }
    return;
  }
  // Magnified: each source pixel covers `s` bytes; the first and last may be cut.
  const int s = pen.scale;
  const uint8_t* pixel = src + (from - col) / s;
  uint8_t* o = out + from;
  uint8_t* const end = out + to;
  const int64_t cut = (from - col) % s;
  if (cut != 0) {
    const int64_t n = std::min<int64_t>(s - cut, end - o);
    Spread<ink, 0>(o, *pixel++, n, pen.blend);
    o += n;
  }
  switch (s) {
    case 2:
      o = SpreadWhole<ink, 2>(o, end, pixel, pen.blend);
      break;
    case 3:
      o = SpreadWhole<ink, 3>(o, end, pixel, pen.blend);
      break;
    case 4:
      o = SpreadWhole<ink, 4>(o, end, pixel, pen.blend);
      break;
    default:
      for (; end - o >= s; o += s) {
        Spread<ink, 0>(o, *pixel++, s, pen.blend);
      }
  }
  if (o < end) {
    Spread<ink, 0>(o, *pixel, end - o, pen.blend);
  }
}

// Walks one coded row from `pos`: the position after its end byte, or kDataEnded when the
// data ran out first.
template <Ink ink>
std::size_t WalkRow(const uint8_t* data, std::size_t bytes, std::size_t pos, const Line& line,
                    const Pen& pen) {
  int64_t col = 0;
  while (pos < bytes) {
    const auto control = static_cast<int8_t>(data[pos++]);
    if (control == 0) {
      return pos;
    }
    if (control < 0) {
      col -= int64_t{control} * pen.scale;
      continue;
    }
    const int64_t available = std::min<int64_t>(control, static_cast<int64_t>(bytes - pos));
    PutRun<ink>(line, col, data + pos, available, pen);
    if (available < control) {
      return kDataEnded;
    }
    pos += static_cast<std::size_t>(control);
    col += int64_t{control} * pen.scale;
  }
  return kDataEnded;
}

// Where a sprite goes: the offset of its top-left pixel, the pitch, the sprite columns and
// lines that lie inside what the caller allows.
struct Placement {
  int64_t origin;
  int64_t pitch;
  int64_t colLo, colHi;
  int64_t lineLo, lineHi;
};

// Draws `rows` coded rows, each source row on `pen.scale` lines. Every write stays inside
// the placement and inside the draw target; no read passes `bytes`.
template <Ink ink>
void DrawRows(const uint8_t* data, std::size_t bytes, int64_t rows, const Placement& at,
              const Pen& pen) {
  const auto target = static_cast<int64_t>(ScreenTargetBytes());
  constexpr std::size_t kEndUnknown = kDataEnded - 1;
  std::size_t pos = 0;
  for (int64_t r = 0; r < rows; ++r) {
    // Every line of a source row ends at the same byte; lines with nothing to write are
    // not walked, the row's end is found once when no line was.
    std::size_t next = kEndUnknown;
    for (int k = 0; k < pen.scale; ++k) {
      const int64_t lineIndex = r * pen.scale + k;
      if (lineIndex >= at.lineHi) {
        return;
      }
      if (lineIndex < at.lineLo) {
        continue;
      }
      Line line;
      line.start = at.origin + lineIndex * at.pitch;
      line.lo = std::max(at.colLo, -line.start);
      line.hi = std::min(at.colHi, target - line.start);
      if (line.lo < line.hi) {
        next = WalkRow<ink>(data, bytes, pos, line, pen);
        if (next == kDataEnded) {
          return;
        }
      }
    }
    if (next == kEndUnknown) {
      next = WalkRow<ink>(data, bytes, pos, Line{}, pen);
      if (next == kDataEnded) {
        return;
      }
    }
    pos = next;
  }
}

void FillRectOnce(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour) {
  int32_t left = x, top = y, w = width, h = height;
  int64_t pitch = 0;
  if (ScreenMode & 1) {
    left >>= 1;
    top >>= 1;
    w >>= 1;
    h >>= 1;
    pitch = 320;
  } else {
    // kept: rows are 640 bytes apart at both standard screen sizes, also at 320 x 200.
    pitch = StandardScreenSize() ? 640 : ScreenWidth;
  }
  if (w <= 0 || h <= 0 || ScreenBuffer == nullptr) {
    return;
  }
  const auto target = static_cast<int64_t>(ScreenTargetBytes());
  for (int32_t r = 0; r < h; ++r) {
    const int64_t start = (int64_t{top} + r) * pitch + left;
    const int64_t from = std::max<int64_t>(start, 0);
    const int64_t to = std::min<int64_t>(start + w, target);
    if (from < to) {
      std::memset(ScreenBuffer + from, colour, static_cast<std::size_t>(to - from));
    }
  }
}

}  // namespace

void BlitSpriteRle(uint8_t width, uint8_t height, uint16_t y, int32_t x, const uint8_t* data,
                   uint32_t dataBytes, uint8_t colour, uint8_t scale) {
  // mend: scale 0 gave the 1995 row loop no defined result; it draws nothing.
  if (height == 0 || data == nullptr || ScreenBuffer == nullptr || scale == 0) {
    return;
  }
  int64_t w = width, h = height, top = y;
  if (ScreenMode & 1) {
    w /= 2;
    h /= 2;
    top /= 2;
    x /= 2;
  }
  int64_t rows = h;
  if (top + h >= DrawTargetHeight) {
    if (top >= DrawTargetHeight) {
      return;
    }
    rows = DrawTargetHeight - top;
  }
  if (x < 0) {
    return;
  }
  const bool glyph = (SpriteDrawFlags & kGlyphDrawFlag) != 0;
  // mend: no row runs on into the next frame-buffer row.
  const int64_t rowEnd = int64_t{ScreenWidth} - ClipLeft - x;
  Placement at{(int64_t{ClipTop} + top) * ScreenWidth + ClipLeft + x, ScreenWidth, 0, 0, 0, 0};
  if (x + w < DrawTargetWidth) {
    // mend: magnified sprites are cut at the window; the 1995 test used the unmagnified size.
    at.colHi = std::min<int64_t>(DrawTargetWidth - x, rowEnd);
    at.lineHi = DrawTargetHeight - top;
    const Pen pen{scale, colour, nullptr};
    if (glyph) {
      DrawRows<Ink::Glyph>(data, dataBytes, rows, at, pen);
    } else {
      DrawRows<Ink::Copy>(data, dataBytes, rows, at, pen);
    }
    return;
  }
  // kept: a glyph crossing the right edge is not drawn, a sprite is drawn at scale 1.
  if (glyph || x > ClipRight) {
    return;
  }
  at.colHi = std::min<int64_t>(ClipRight - x, rowEnd);
  at.lineHi = rows;
  DrawRows<Ink::Copy>(data, dataBytes, rows, at, Pen{1, colour, nullptr});
}

void BlitGlyphSolid(const SpriteDescriptor& glyph, uint8_t colour, int16_t x, int16_t y,
                    uint8_t scale) {
  const uint16_t flags = SpriteDrawFlags;
  SpriteDrawFlags = kGlyphDrawFlag;
  BlitSpriteRle(glyph.width, glyph.height, static_cast<uint16_t>(y), x, glyph.data, glyph.bytesLeft,
                colour, scale);
  SpriteDrawFlags = flags;
}

void DrawSpriteOpaqueScaled(int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale) {
  BlitSpriteRle(sprite.width, sprite.height, static_cast<uint16_t>(y), x, sprite.data,
                sprite.bytesLeft, 0, scale);
}

void DrawSpriteOpaque(int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t) {
  DrawSpriteOpaqueScaled(x, y, sprite, 1);
}

void DrawSprite(int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale) {
  const uint8_t s = (ScreenMode & 1) ? 1 : scale;
  DrawSpriteOpaqueScaled(x, y, sprite, s);
  RepeatForSecondEye([&] { DrawSpriteOpaqueScaled(x, y, sprite, s); });
}

void DrawSpriteTranslucent(int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale) {
  if (sprite.data == nullptr || ScreenBuffer == nullptr) {
    return;
  }
  int64_t left = x, top = y, rows = sprite.height;
  int s = scale;
  if (ScreenMode == 1) {
    if (sprite.height <= 1) {
      return;
    }
    left /= 2;
    top /= 2;
    rows = sprite.height / 2;
    s = 1;
  }
  if (rows == 0 || s == 0) {
    return;
  }
  // mend: cut at the frame's edges; the 1995 routine wrote wherever the position led.
  const Placement at{top * ScreenWidth + left,    ScreenWidth, -left,
                     int64_t{ScreenWidth} - left, -top,        int64_t{ScreenHeight} - top};
  DrawRows<Ink::Blend>(sprite.data, sprite.bytesLeft, rows, at,
                       Pen{s, 0, ColourLookupBlock + kBlendRowsOffset});
}

void FillRect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour) {
  FillRectOnce(x, y, width, height, colour);
  RepeatForSecondEye([&] { FillRectOnce(x, y, width, height, colour); });
}

void FillRectClipped(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour) {
  int32_t left = x, top = y, w = width, h = height;
  // kept: 640 x 480 in every screen mode.
  if (left >= 640 || top >= 480) {
    return;
  }
  if (top + h > 480) {
    h = 480 - top;
  }
  if (left + w > 640) {
    w = 640 - left;
  }
  if (w < 1 || h < 1) {
    return;
  }
  if (left < 0) {
    w += left;
    left = 0;
  }
  if (top < 0) {
    h += top;
    top = 0;
  }
  if (w < 1 || h < 1) {
    return;
  }
  FillRect(static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(w),
           static_cast<int16_t>(h), colour);
}

uint8_t NearestPaletteColour(const uint8_t* palette, int32_t r, int32_t g, int32_t b) {
  // kept: the 16-colour case of the planar modes, and no entry at all beyond 9,999.
  const int entries = (ScreenMode & 6) ? 16 : 256;
  int32_t best = 9999;
  uint8_t result = 0;
  for (int i = 0; i < entries; ++i) {
    const int32_t dr = r - palette[3 * i];
    const int32_t dg = g - palette[3 * i + 1];
    const int32_t db = b - palette[3 * i + 2];
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < best) {
      best = distance;
      result = static_cast<uint8_t>(i);
    }
  }
  return result;
}

uint8_t PlayerColourRow(uint8_t slot) {
  static constexpr uint8_t kRows[8] = {0, 2, 1, 4, 5, 6, 3, 7};
  if ((GameModeFlags[0] & 0x10) == 0) {
    return slot;
  }
  // mend: a slot past the eight player records read beyond them.
  if (slot >= kPlayerSlots) {
    return 0;
  }
  const uint8_t colour = D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228.byte_0x1C0_448;
  return colour < 8 ? kRows[colour] : slot;
}
