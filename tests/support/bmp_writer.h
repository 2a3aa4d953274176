#pragma once
// Writes the BMP images the platform layer loads (the two debug fonts): 24-bit images whose
// pixels carry values the test chooses, and the 8-bit and wrongly sized variants that the
// loader must refuse.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One byte per pixel, top row first; the 24-bit writer puts it in all three colour bytes.
using BmpPixelFunction = std::function<uint8_t(int x, int y)>;

// A 24-bit BMP (bottom-up rows padded to 4 bytes).
std::vector<uint8_t> Bmp24(int width, int height, const BmpPixelFunction& grey);
// An 8-bit BMP with a grey palette (entry i = i, i, i).
std::vector<uint8_t> Bmp8(int width, int height, const BmpPixelFunction& index);

// The glyph code of an atlas position: 16 x 16 glyphs of `cell` pixels.
inline uint8_t GlyphCodeAt(int x, int y, int cell) {
  return static_cast<uint8_t>((y / cell) * 16 + x / cell);
}

// The debug fonts in `folder`/font/: each pixel holds its glyph's code, so a drawn glyph
// shows which character landed where.
void WriteCodedDebugFonts(const std::string& folder);
// The same with one glyph white (255) and every other pixel black, for drawing through a
// palette.
void WriteSingleGlyphDebugFonts(const std::string& folder, uint8_t code);
