#pragma once
// The demo installation's fonts: a 5 x 7 bitmap font of our own (printable ASCII) and a small
// 3 x 5 one, drawn into sprite sets at a scale, with a colour ramp and a shadow or an outline.
#include <cstdint>

#include "tests/support/demo_canvas.h"

// Rows of glyph `c` (bit 4 is the leftmost of 5 columns); all zero outside ' '..'~'.
const uint8_t* DemoGlyphRows(unsigned char c);
inline constexpr int kDemoGlyphWidth = 5;
inline constexpr int kDemoGlyphHeight = 7;
// The small glyphs: a cell of 4 x 6 pixels holds one with its spacing, the size the 320 x 200
// screen's font needs (its layouts count 4 x 7 pixels a character).
inline constexpr int kDemoSmallGlyphWidth = 3;
inline constexpr int kDemoSmallGlyphHeight = 5;
enum class DemoGlyphs { Regular, Small };
// True where glyph `c` of the set has a dot.
bool DemoGlyphDot(DemoGlyphs glyphs, unsigned char c, int column, int row);

struct DemoFontStyle {
  int scale = 1;             // pixels per glyph dot
  uint8_t topColour = 0;     // the colour of the glyph's top row
  uint8_t bottomColour = 0;  // ... of its bottom row (rows between take the shades between)
  uint8_t edgeColour = 0;    // shadow or outline colour, 0 for none
  bool outline = false;      // false: a shadow down and right
  DemoGlyphs glyphs = DemoGlyphs::Regular;
};

// 257 sprites: sprite c + 1 is the glyph of character c (codes without a glyph are blank
// sprites of the space's size), sprite 0 a blank one as well.
SpriteSetWriter DemoFont(const DemoFontStyle& style);

// Draws `text` into `sprite` at (x, y) with the font at `scale` in one colour; letters
// that do not fit are cut. The x after the text.
int DrawDemoText(SpriteImage& sprite, int x, int y, const char* text, int scale, uint8_t colour);
