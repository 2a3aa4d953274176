#pragma once
// The 2D drawing primitives: the RLE sprite blitter and its solid, glyph and translucent
// forms, rectangle fills, the nearest palette colour and the player colour row. Positions
// and sizes are in 640 x 480 units; with bit 0 of ScreenMode set (the 320 x 200 screen)
// every primitive halves them. Main thread only.
#include <cstdint>

#include "engine/ui/draw/sprite_sets.h"

// The blitter's mode word: 0 normal, kGlyphDrawFlag writes every literal pixel in one colour.
extern uint16_t SpriteDrawFlags;
inline constexpr uint16_t kGlyphDrawFlag = 0x40;

// Draws `height` coded rows from `data` (at most `dataBytes` bytes are read) at (x, y) of
// the window, magnified `scale` times. Nothing above or left of the window; rows below
// DrawTargetHeight are cut; a sprite crossing DrawTargetWidth is drawn unmagnified up to
// ClipRight (a glyph not at all).
void BlitSpriteRle(uint8_t width, uint8_t height, uint16_t y, int32_t x, const uint8_t* data,
                   uint32_t dataBytes, uint8_t colour, uint8_t scale);
// The glyph form: every literal pixel in `colour`.
void BlitGlyphSolid(const SpriteDescriptor& glyph, uint8_t colour, int16_t x, int16_t y,
                    uint8_t scale);

// The sprite at `scale` (1 in the 320 x 200 mode), repeated into SecondEyeBuffer in stereo
// mode 1.
void DrawSprite(int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale);
// At scale 1 / at `scale`; never repeated for the second eye.
void DrawSpriteOpaque(int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale);
void DrawSpriteOpaqueScaled(int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale);
// Blends the sprite over the frame through the colour tables' blend rows
// ([destination][sprite colour]); at (x, y) of the frame buffer, not of the window.
void DrawSpriteTranslucent(int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale);

// Fills a rectangle with a byte, rows 320 bytes apart in the 320 x 200 mode, 640 at the two
// standard screen sizes, else ScreenWidth; repeated into SecondEyeBuffer in stereo mode 1.
void FillRect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour);
// Clips the rectangle to 640 x 480 first.
void FillRectClipped(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour);

// The index of the entry of `palette` (6-bit R, G, B) nearest to (r, g, b); the first 16
// entries only when ScreenMode has bit 1 or 2 set; 0 when none is closer than 9,999.
uint8_t NearestPaletteColour(const uint8_t* palette, int32_t r, int32_t g, int32_t b);

// The row of the player colour table for a player slot: the slot itself, or in a
// multiplayer game the row of the colour the player chose.
uint8_t PlayerColourRow(uint8_t slot);
