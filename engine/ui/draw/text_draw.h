#pragma once
// Strings drawn glyph by glyph with the fonts, and word-wrapped text boxes framed with menu
// sprites. Positions are in 640 x 480 units; characters are unsigned bytes, 0 ends a text.
// Main thread only.
#include <cstdint>

#include "engine/shell/core/floor_hook.h"
#include "engine/ui/draw/sprite_sets.h"

// Tests see every text the screens draw: each call of the drawing functions below passes its
// text here first, whole, before it is wrapped or cut at the screen's edge.
struct TextDrawHookTable {
  FloorHook<void(const char* text)> drawn{"TextDrawHooks.drawn",
                                          MayStayEmpty{"a test's watcher: nothing need watch"}};
};
extern TextDrawHookTable TextDrawHooks;

// The resource font strings are drawn with: the HFONT3 descriptors at FontSetKind 8, else
// CurrentFont. The glyph of character c is entry c + 1; entry 33 (the space) gives the
// width of a blank and a tab, entry 34 ("!") the height of a line.
const SpriteDescriptor* ResourceFontInUse();

// Draws `text` at (x, y) with the resource font in glyph mode, every advance times `scale`:
// blanks and tabs advance by the space's width, 10 starts the next line at x, 13 does
// nothing. The text ends at the first character that starts at or beyond the right limit
// (640 in the 320 x 200 mode and at the two standard screen sizes, else ScreenWidth).
// Glyphs are drawn at scale 1 in the 320 x 200 mode, at `scale` with ScreenMode bit 3,
// else not at all. Never repeated for the second eye; SpriteDrawFlags is 0 afterwards.
void DrawStringToBuffer(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t scale);
// The same, repeated into SecondEyeBuffer in stereo mode 1.
void DrawString(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t scale);
// Centres `text` between x1 and x2 at scale 1; the x after the text (the centre for "").
int DrawStringCentred(const char* text, int16_t x1, int16_t x2, uint16_t y, uint8_t colour);

// Draws `text` with MenuFont at a fixed pitch (entry 65's width and height) up to x 640:
// colour 0 draws the glyphs in their own colours, another colour draws them in glyph mode
// (only in the 320 x 200 mode or with ScreenMode bit 3).
void DrawMenuString(const char* text, uint16_t x, uint16_t y, uint8_t colour);
// Centres `text` between x1 and x2 with MenuFont (a one-character text is not drawn); the
// x after the text.
int DrawMenuStringCentred(const char* text, uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour);

// Box types of DrawTextBox: 0 and 4 MenuFont in its own colours, 0 framed with menu sprites
// `frameSprite` (tiles) and `frameSprite` - 1 (sides) over black bands; 5 framed with
// sprites 275 and 274 over darkened bands when `frameSprite` is not 0, else MenuFont in
// `colour` without a frame; any other type the resource font (FONT1, or FONT0 when FONT1
// has no glyphs) in `colour`.
inline constexpr uint8_t kFramedMenuBox = 0;
inline constexpr uint8_t kPlainMenuBox = 4;
inline constexpr uint8_t kShadedMenuBox = 5;
// Wraps `text` into lines centred between x1 and x2 from y down, in a frame for the framed
// types. A frame whose sprites have no width or height is left out.
void DrawTextBox(const char* text, int x1, int x2, int y, uint8_t type, uint8_t colour,
                 int32_t frameSprite);

// A rectangle of the screen: columns left .. right - 1, rows top .. bottom - 1.
struct ScreenArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  // True when both have pixels in common.
  bool Meets(const ScreenArea& other) const;
};
// The rectangle DrawTextBox with the same arguments covers, frame and lines, drawn nowhere
// (empty for a box that draws nothing). Like the box, a resource-font type selects FONT1.
ScreenArea TextBoxArea(const char* text, int x1, int x2, int y, uint8_t type, int32_t frameSprite);
