/*
 * Builds TAB/DAT sprite sets. Encode turns a bitmap into coded rows; AddCoded appends them to dat_
 * and a 6-byte TAB entry (little-endian offset, width, height) to tab_; WriteTo saves both under
 * one stem. Helpers make solid index bitmaps, rows that overrun their width, fonts with a clear
 * centre column, and a complete set of the game's sprite files.
 */
#include "tests/support/sprite_set_writer.h"

#include <algorithm>
#include <stdexcept>

namespace {
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
}
}  // namespace

// Each row is runs: a negative count byte for up to 128 clear pixels, a positive one for up to 127
// opaque pixels followed by their bytes, and 0 to end the row; clear, clear, 5 gives 0xFE 0x01
// 0x05 0x00.
std::vector<uint8_t> SpriteSetWriter::Encode(const SpriteBitmap& bitmap) {
  std::vector<uint8_t> out;
  for (int y = 0; y < bitmap.height; ++y) {
    int x = 0;
    while (x < bitmap.width) {
      const bool clear = bitmap.at(x, y) == SpriteBitmap::kClear;
      int n = 0;
      const int most = clear ? 128 : 127;
      while (x + n < bitmap.width && n < most &&
             (bitmap.at(x + n, y) == SpriteBitmap::kClear) == clear) {
        ++n;
      }
      if (clear) {
        out.push_back(static_cast<uint8_t>(-n));
      } else {
        out.push_back(static_cast<uint8_t>(n));
        for (int i = 0; i < n; ++i) {
          out.push_back(static_cast<uint8_t>(bitmap.at(x + i, y)));
        }
      }
      x += n;
    }
    out.push_back(0);
  }
  return out;
}

int SpriteSetWriter::AddEntry(uint32_t offset, uint8_t width, uint8_t height) {
  PutLe32(tab_, offset);
  tab_.push_back(width);
  tab_.push_back(height);
  // Index of the entry just added, e.g. 0 for the first.
  return static_cast<int>(tab_.size() / 6) - 1;
}

int SpriteSetWriter::AddCoded(uint8_t width, uint8_t height, const std::vector<uint8_t>& coded) {
  // The offset is dat_'s size before the append, so each sprite's rows sit contiguously there.
  const uint32_t offset = datSize();
  AppendDat(coded);
  return AddEntry(offset, width, height);
}

void SpriteSetWriter::AppendDat(const std::vector<uint8_t>& bytes) {
  dat_.insert(dat_.end(), bytes.begin(), bytes.end());
}

// A negative tabWidth or tabHeight uses the bitmap's size; otherwise the TAB claims a different
// size from the encoded rows. Throws before anything is appended.
int SpriteSetWriter::AddBitmap(const SpriteBitmap& bitmap, int tabWidth, int tabHeight) {
  if (bitmap.width < 0 || bitmap.height < 0 ||
      bitmap.pixels.size() != std::size_t(bitmap.width * bitmap.height)) {
    throw std::invalid_argument("SpriteBitmap: pixel count does not match its size");
  }
  return AddCoded(static_cast<uint8_t>(tabWidth < 0 ? bitmap.width : tabWidth),
                  static_cast<uint8_t>(tabHeight < 0 ? bitmap.height : tabHeight), Encode(bitmap));
}

void SpriteSetWriter::WriteTo(const ResourceTree& tree, const std::string& stem, int method) const {
  tree.Write(stem + ".DAT", dat_, method);
  tree.Write(stem + ".TAB", tab_, method);
}

SpriteBitmap SpriteSetWriter::IndexBitmap(int index, int width, int height) {
  return {width, height, std::vector<int>(std::size_t(width * height), IndexColour(index))};
}

// No row terminator; pixels split into 127-pixel runs, e.g. 300 gives 127, 127, 46, and 0 pixels
// give nothing.
std::vector<uint8_t> SpriteSetWriter::EndlessRow(int pixels, uint8_t colour) {
  std::vector<uint8_t> out;
  while (pixels > 0) {
    const int n = std::min(pixels, 127);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), std::size_t(n), colour);
    pixels -= n;
  }
  return out;
}

// One row of width + extra opaque pixels, then 0, so the row runs past the declared width.
std::vector<uint8_t> SpriteSetWriter::RunPastWidth(int width, int extra, uint8_t colour) {
  std::vector<uint8_t> out = EndlessRow(width + extra, colour);
  out.push_back(0);
  return out;
}

// Filled with IndexColour(c) except the clear column at width / 2, e.g. column 2 of a 5-wide
// glyph.
SpriteBitmap FontWriter::Glyph(int c, int height) {
  const int width = GlyphWidth(c);
  SpriteBitmap glyph{
      width, height,
      std::vector<int>(std::size_t(width * height), SpriteSetWriter::IndexColour(c))};
  for (int y = 0; y < height; ++y) {
    glyph.pixels[std::size_t(y * width + width / 2)] = SpriteBitmap::kClear;
  }
  return glyph;
}

SpriteSetWriter FontWriter::ResourceFont(int height, int last) {
  SpriteSetWriter font;
  // This placeholder puts character c at sprite c + 1; MenuFont has none, so c is at sprite c.
  font.AddEntry(0, 0, 0);  // sprite 0 has no character
  for (int c = 0; c <= last; ++c) {
    font.AddBitmap(Glyph(c, height));
  }
  return font;
}

SpriteSetWriter FontWriter::MenuFont(int height, int last) {
  SpriteSetWriter font;
  for (int c = 0; c <= last; ++c) {
    font.AddBitmap(Glyph(c, height));
  }
  return font;
}

void WriteEverySpriteFile(const ResourceTree& cd, int method) {
  // Fourteen stems: POINTERS, BUILD0-0 and each kind with each letter, e.g. DATA/MSPRD0-0.
  std::vector<std::string> stems = {"DATA/POINTERS", "DATA/BUILD0-0"};
  for (const char* kind : {"MSPR", "HSPR", "MWEB", "HWEB"}) {
    for (const char letter : {'D', 'N', 'C'}) {
      stems.push_back(std::string("DATA/") + kind + letter + "0-0");
    }
  }
  for (std::size_t k = 0; k < stems.size(); ++k) {
    SpriteSetWriter set;
    // Stem k gets 3 + k solid (2 + k)-square sprites, e.g. five 4 x 4 for k = 2, so the sets
    // differ in count and size.
    for (std::size_t i = 0; i < 3 + k; ++i) {
      set.AddBitmap(SpriteSetWriter::IndexBitmap(int(i), int(2 + k), int(2 + k)));
    }
    set.WriteTo(cd, stems[k], method);
  }
  for (const char* font : {"DATA/FONT0", "DATA/FONT1", "DATA/HFONT3"}) {
    // The three fonts use 8-pixel glyphs and the default last character.
    FontWriter::ResourceFont(8).WriteTo(cd, font, method);
  }
}
