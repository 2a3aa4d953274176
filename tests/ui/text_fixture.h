#pragma once
// Fonts, menu sprites and HUD frame sprites for the text tests, and the text state they
// change put back afterwards.
#include <vector>

#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/text_draw.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/draw_fixture.h"

// A resource font: sprite c + 1 is FontWriter's glyph of c (GlyphWidth(c) wide), so the
// space is 5 wide and a line `height` high.
inline void PutResourceFont(SpriteBook& book, int height, int sizeScale = 1) {
  for (int c = 0; c < 256; ++c) {
    book.Put(c + 1, FontWriter::Glyph(c, height), sizeScale);
  }
}
// A fixed-pitch menu font: entry c is a solid cellWidth x height box in IndexColour(c).
inline void PutMenuFont(SpriteBook& book, int cellWidth, int height) {
  for (int c = 0; c < 256; ++c) {
    book.Solid(c, cellWidth, height);
  }
}

// Puts back the fonts, the menu screen's data, the HUD set and the colour table.
class ScopedTextState {
 public:
  ScopedTextState()
      : currentFont_(CurrentFont),
        fontSetKind_(FontSetKind),
        font0_(*FontTable[0].descriptors),
        font1_(*FontTable[1].descriptors),
        largeFont_(*FontTable[2].descriptors),
        hud_(*SpriteSetTable[kMapTypeSpriteSet].descriptors),
        menuFont_(MenuFont),
        menuSprites_(MenuSprites),
        menuPalette_(MenuPalette),
        menuShade_(MenuShadeTable),
        colourData_(ColourData) {}
  ~ScopedTextState() {
    CurrentFont = currentFont_;
    FontSetKind = fontSetKind_;
    *FontTable[0].descriptors = font0_;
    *FontTable[1].descriptors = font1_;
    *FontTable[2].descriptors = largeFont_;
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_;
    MenuFont = menuFont_;
    MenuSprites = menuSprites_;
    MenuPalette = menuPalette_;
    MenuShadeTable = menuShade_;
    ColourData = colourData_;
  }
  ScopedTextState(const ScopedTextState&) = delete;

 private:
  SpriteDescriptor* currentFont_;
  uint32_t fontSetKind_;
  SpriteDescriptor* font0_;
  SpriteDescriptor* font1_;
  SpriteDescriptor* largeFont_;
  SpriteDescriptor* hud_;
  SpriteDescriptor* menuFont_;
  SpriteDescriptor* menuSprites_;
  uint8_t* menuPalette_;
  const uint8_t* menuShade_;
  uint8_t* colourData_;
};

// The columns and rows of `screen` whose pixel is `colour`: {minX, minY, maxX, maxY}, all
// -1 when there is none.
inline std::array<int, 4> BoxOf(const GuardedTarget& screen, uint8_t colour) {
  return BoxWhere(screen, [colour](uint8_t pixel) { return pixel == colour; });
}
inline constexpr std::array<int, 4> kNothing{-1, -1, -1, -1};
