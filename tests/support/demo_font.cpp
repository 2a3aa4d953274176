/*
 * Builds the demo font from ASCII art. BuildGlyphs packs each printable character's 5 x 7 picture
 * into one byte per row; Glyphs caches the result once, and DemoGlyphRows and Dot read it.
 * GlyphSprite scales a glyph into a cell with a vertical colour ramp and an optional shadow or
 * outline. DemoFont collects those cells into a sprite set, and DrawDemoText paints one-colour
 * text straight into a SpriteImage.
 */
#include "tests/support/demo_font.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// One glyph per printable character, 7 rows of 5 dots, '#' drawn.
constexpr const char* kGlyphArt[95] = {
    "..... ..... ..... ..... ..... ..... .....",  // ' '
    "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#..",  // !
    ".#.#. .#.#. ..... ..... ..... ..... .....",  // "
    ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#.",  // #
    "..#.. .#### #.#.. .###. ..#.# ####. ..#..",  // $
    "##... ##..# ...#. ..#.. .#... #..## ...##",  // %
    ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#",  // &
    "..#.. ..#.. ..... ..... ..... ..... .....",  // '
    "...#. ..#.. .#... .#... .#... ..#.. ...#.",  // (
    ".#... ..#.. ...#. ...#. ...#. ..#.. .#...",  // )
    "..... ..#.. #.#.# .###. #.#.# ..#.. .....",  // *
    "..... ..#.. ..#.. ##### ..#.. ..#.. .....",  // +
    "..... ..... ..... ..... .##.. ..#.. .#...",  // ,
    "..... ..... ..... ##### ..... ..... .....",  // -
    "..... ..... ..... ..... ..... .##.. .##..",  // .
    "....# ...#. ...#. ..#.. .#... .#... #....",  // /
    ".###. #...# #..## #.#.# ##..# #...# .###.",  // 0
    "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###.",  // 1
    ".###. #...# ....# ...#. ..#.. .#... #####",  // 2
    "####. ....# ....# .###. ....# ....# ####.",  // 3
    "...#. ..##. .#.#. #..#. ##### ...#. ...#.",  // 4
    "##### #.... ####. ....# ....# #...# .###.",  // 5
    ".###. #.... #.... ####. #...# #...# .###.",  // 6
    "##### ....# ...#. ..#.. .#... .#... .#...",  // 7
    ".###. #...# #...# .###. #...# #...# .###.",  // 8
    ".###. #...# #...# .#### ....# ....# .###.",  // 9
    "..... .##.. .##.. ..... .##.. .##.. .....",  // :
    "..... .##.. .##.. ..... .##.. ..#.. .#...",  // ;
    "...#. ..#.. .#... #.... .#... ..#.. ...#.",  // <
    "..... ..... ##### ..... ##### ..... .....",  // =
    ".#... ..#.. ...#. ....# ...#. ..#.. .#...",  // >
    ".###. #...# ....# ...#. ..#.. ..... ..#..",  // ?
    ".###. #...# #.### #.#.# #.### #.... .###.",  // @
    ".###. #...# #...# ##### #...# #...# #...#",  // A
    "####. #...# #...# ####. #...# #...# ####.",  // B
    ".###. #...# #.... #.... #.... #...# .###.",  // C
    "####. #...# #...# #...# #...# #...# ####.",  // D
    "##### #.... #.... ####. #.... #.... #####",  // E
    "##### #.... #.... ####. #.... #.... #....",  // F
    ".###. #...# #.... #.### #...# #...# .####",  // G
    "#...# #...# #...# ##### #...# #...# #...#",  // H
    ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",  // I
    "..### ...#. ...#. ...#. ...#. #..#. .##..",  // J
    "#...# #..#. #.#.. ##... #.#.. #..#. #...#",  // K
    "#.... #.... #.... #.... #.... #.... #####",  // L
    "#...# ##.## #.#.# #.#.# #...# #...# #...#",  // M
    "#...# ##..# #.#.# #..## #...# #...# #...#",  // N
    ".###. #...# #...# #...# #...# #...# .###.",  // O
    "####. #...# #...# ####. #.... #.... #....",  // P
    ".###. #...# #...# #...# #.#.# #..#. .##.#",  // Q
    "####. #...# #...# ####. #.#.. #..#. #...#",  // R
    ".#### #.... #.... .###. ....# ....# ####.",  // S
    "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",  // T
    "#...# #...# #...# #...# #...# #...# .###.",  // U
    "#...# #...# #...# #...# #...# .#.#. ..#..",  // V
    "#...# #...# #...# #.#.# #.#.# #.#.# .#.#.",  // W
    "#...# #...# .#.#. ..#.. .#.#. #...# #...#",  // X
    "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#..",  // Y
    "##### ....# ...#. ..#.. .#... #.... #####",  // Z
    ".###. .#... .#... .#... .#... .#... .###.",  // [
    "#.... .#... .#... ..#.. ...#. ...#. ....#",  // backslash
    ".###. ...#. ...#. ...#. ...#. ...#. .###.",  // ]
    "..#.. .#.#. #...# ..... ..... ..... .....",  // ^
    "..... ..... ..... ..... ..... ..... #####",  // _
    ".#... ..#.. ..... ..... ..... ..... .....",  // `
    "..... ..... .###. ....# .#### #...# .####",  // a
    "#.... #.... #.##. ##..# #...# #...# ####.",  // b
    "..... ..... .###. #.... #.... #...# .###.",  // c
    "....# ....# .##.# #..## #...# #...# .####",  // d
    "..... ..... .###. #...# ##### #.... .###.",  // e
    "..##. .#..# .#... ###.. .#... .#... .#...",  // f
    "..... .#### #...# #...# .#### ....# .###.",  // g
    "#.... #.... #.##. ##..# #...# #...# #...#",  // h
    "..#.. ..... .##.. ..#.. ..#.. ..#.. .###.",  // i
    "...#. ..... ..##. ...#. ...#. #..#. .##..",  // j
    "#.... #.... #..#. #.#.. ##... #.#.. #..#.",  // k
    ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###.",  // l
    "..... ..... ##.#. #.#.# #.#.# #...# #...#",  // m
    "..... ..... #.##. ##..# #...# #...# #...#",  // n
    "..... ..... .###. #...# #...# #...# .###.",  // o
    "..... ..... ####. #...# ####. #.... #....",  // p
    "..... ..... .#### #...# #...# .#### ....#",  // q
    "..... ..... #.##. ##..# #.... #.... #....",  // r
    "..... ..... .###. #.... .###. ....# ####.",  // s
    ".#... .#... ###.. .#... .#... .#..# ..##.",  // t
    "..... ..... #...# #...# #...# #..## .##.#",  // u
    "..... ..... #...# #...# #...# .#.#. ..#..",  // v
    "..... ..... #...# #...# #.#.# #.#.# .#.#.",  // w
    "..... ..... #...# .#.#. ..#.. .#.#. #...#",  // x
    "..... ..... #...# #...# .#### ....# .###.",  // y
    "..... ..... ##### ...#. ..#.. .#... #####",  // z
    "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#.",  // {
    "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#..",  // |
    ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#...",  // }
    "..... ..... .#... #.#.# ...#. ..... .....",  // ~
};

using GlyphTable = std::array<std::array<uint8_t, kDemoGlyphHeight>, 256>;

// Codes outside 32 to 126 have no art and stay zero in the value-initialised table, so they draw
// as blanks.
GlyphTable BuildGlyphs() {
  GlyphTable glyphs{};
  for (int c = 32; c < 127; ++c) {
    const char* art = kGlyphArt[c - 32];
    for (int row = 0; row < kDemoGlyphHeight; ++row) {
      uint8_t bits = 0;
      for (int column = 0; column < kDemoGlyphWidth; ++column) {
        // Each art string holds seven five-character rows separated by single spaces, hence the
        // stride of kDemoGlyphWidth + 1.
        if (art[row * (kDemoGlyphWidth + 1) + column] == '#') {
          // Column 0 maps to bit 4 and column 4 to bit 0, so "#...#" becomes 0x11.
          bits |= static_cast<uint8_t>(0x10 >> column);
        }
      }
      glyphs[c][row] = bits;
    }
  }
  return glyphs;
}

const GlyphTable& Glyphs() {
  // The table is built on the first call only. The function-local static then lives for the whole
  // program, so pointers returned by DemoGlyphRows stay valid.
  static const GlyphTable glyphs = BuildGlyphs();
  return glyphs;
}

bool Dot(unsigned char c, int column, int row) {
  // Coordinates outside the 5 x 7 grid read as empty. This lets GlyphSprite probe neighbours past
  // the glyph's edge without bounds checks of its own.
  if (column < 0 || row < 0 || column >= kDemoGlyphWidth || row >= kDemoGlyphHeight) {
    return false;
  }
  return (DemoGlyphRows(c)[row] & (0x10 >> column)) != 0;
}

// A glyph cell: the glyph at `scale` with one dot of spacing to its right and below, and
// room for the shadow or outline.
SpriteImage GlyphSprite(unsigned char c, const DemoFontStyle& style) {
  const int s = style.scale;
  // A non-zero edgeColour adds one pixel to width and height for the edge. Colour 0 means no edge,
  // since ToBitmap turns 0 into transparency.
  const int margin = style.edgeColour ? 1 : 0;
  // The cell is the glyph plus one spacing dot, scaled: scale 2 with an edge gives 13 x 15. Both
  // sizes must fit uint8_t when cast below.
  const int width = (kDemoGlyphWidth + 1) * s + margin;
  const int height = (kDemoGlyphHeight + 1) * s + margin;
  SpriteImage sprite(static_cast<uint8_t>(width), static_cast<uint8_t>(height));
  // An outline needs room on all sides, so its glyph moves in by the margin. A shadow falls down
  // and right, so its glyph stays at the origin.
  const int origin = style.outline ? margin : 0;
  auto inGlyph = [&](int x, int y) {
    const int gx = x - origin, gy = y - origin;
    // The gx and gy >= 0 tests are needed because division truncates toward zero: gx of -1 at
    // scale 2 would give column 0 and wrongly hit the glyph.
    return gx >= 0 && gy >= 0 && Dot(c, gx / s, gy / s);
  };
  for (int y = 0; y < height; ++y) {
    // Rows in the spacing below the glyph are clamped to the bottom row's colour. max keeps the
    // top margin row at row 0.
    const int row = std::min((y - origin) / s, kDemoGlyphHeight - 1);
    // The colour ramps linearly by dot row: with top 10 and bottom 16, row 3 gives 10 + 6 * 3 / 6
    // = 13.
    const int shade = style.topColour + (style.bottomColour - style.topColour) * std::max(row, 0) /
                                            (kDemoGlyphHeight - 1);
    for (int x = 0; x < width; ++x) {
      if (inGlyph(x, y)) {
        sprite.at(x, y) = static_cast<uint8_t>(shade);
      } else if (style.edgeColour) {
        // An outline pixel is one with a glyph pixel above, below, left or right. A shadow pixel
        // is one with a glyph pixel up and to the left, which puts the shadow one pixel
        // down-right. Glyph pixels are tested first, so an edge never overwrites them.
        const bool edge = style.outline ? (inGlyph(x - 1, y) || inGlyph(x + 1, y) ||
                                           inGlyph(x, y - 1) || inGlyph(x, y + 1))
                                        : inGlyph(x - 1, y - 1);
        if (edge) {
          sprite.at(x, y) = style.edgeColour;
        }
      }
    }
  }
  return sprite;
}

}  // namespace

const uint8_t* DemoGlyphRows(unsigned char c) { return Glyphs()[c].data(); }

SpriteSetWriter DemoFont(const DemoFontStyle& style) {
  SpriteSetWriter font;
  // Sprite 0 is an extra copy of the space, so glyph c lands at index c + 1 and the set holds 257
  // sprites. Every cell is the same size, since the size does not depend on c.
  font.AddBitmap(ToBitmap(GlyphSprite(' ', style)));
  for (int c = 0; c < 256; ++c) {
    font.AddBitmap(ToBitmap(GlyphSprite(static_cast<unsigned char>(c), style)));
  }
  return font;
}

int DrawDemoText(SpriteImage& sprite, int x, int y, const char* text, int scale, uint8_t colour) {
  for (const char* p = text; *p; ++p) {
    // Only the glyph's own dots are visited, not the spacing column. Unset dots leave the sprite's
    // existing pixels untouched.
    for (int row = 0; row < kDemoGlyphHeight * scale; ++row) {
      for (int column = 0; column < kDemoGlyphWidth * scale; ++column) {
        const int px = x + column, py = y + row;
        // Pixels off the sprite are skipped one at a time, so text may start left of the sprite or
        // run past its edge.
        if (px < 0 || py < 0 || px >= sprite.width || py >= sprite.height) {
          continue;
        }
        if (Dot(static_cast<unsigned char>(*p), column / scale, row / scale)) {
          sprite.at(px, py) = colour;
        }
      }
    }
    // The advance includes the spacing dot: "AB" from x 0 at scale 2 returns 24, and empty text
    // returns x unchanged.
    x += (kDemoGlyphWidth + 1) * scale;
  }
  return x;
}
