#pragma once
// Sprite-set files (a DAT of RLE-coded rows and a TAB of 6-byte entries: u32 offset, u8
// width, u8 height) built from bitmaps or from raw control bytes, with damaged variants.
// Written from the format alone, so tests compare the engine's reading with this one.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/resource_tree.h"

// A bitmap of `width` x `height` pixels, row by row; kClear marks a transparent pixel.
struct SpriteBitmap {
  int width = 0;
  int height = 0;
  std::vector<int> pixels;
  static constexpr int kClear = -1;
  int at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

class SpriteSetWriter {
 public:
  // Codes `bitmap` (runs split at 127, skips at 128; rows end with 0) and lists it with the
  // bitmap's size, or with `tabWidth` x `tabHeight` when given. The sprite's index.
  int AddBitmap(const SpriteBitmap& bitmap, int tabWidth = -1, int tabHeight = -1);
  // Appends `coded` to the DAT as it stands and lists it at that offset.
  int AddCoded(uint8_t width, uint8_t height, const std::vector<uint8_t>& coded);
  // Lists an entry without adding data (an offset past the DAT, a shared offset...).
  int AddEntry(uint32_t offset, uint8_t width, uint8_t height);
  // Appends bytes to the DAT without listing them.
  void AppendDat(const std::vector<uint8_t>& bytes);
  // Damages the TAB with `extra` trailing bytes (a size that is not a multiple of 6).
  void PadTab(std::size_t extra) { tab_.insert(tab_.end(), extra, 0xEE); }

  int Count() const { return static_cast<int>(tab_.size() / 6); }
  const std::vector<uint8_t>& dat() const { return dat_; }
  const std::vector<uint8_t>& tab() const { return tab_; }
  uint32_t datSize() const { return static_cast<uint32_t>(dat_.size()); }
  // Writes <stem>.DAT and <stem>.TAB under the tree (method 0 plain, 1 or 2 RNC-packed).
  void WriteTo(const ResourceTree& tree, const std::string& stem, int method = 0) const;

  // The coded rows of a bitmap.
  static std::vector<uint8_t> Encode(const SpriteBitmap& bitmap);
  // A solid bitmap whose colour codes `index` (1 + index mod 253, never 0, 254 or 255).
  static SpriteBitmap IndexBitmap(int index, int width, int height);
  static uint8_t IndexColour(int index) { return static_cast<uint8_t>(1 + index % 253); }

  // Damaged rows: one that never ends (literal runs to the end of the data), and one whose
  // literal run is `extra` pixels longer than `width`.
  static std::vector<uint8_t> EndlessRow(int pixels, uint8_t colour);
  static std::vector<uint8_t> RunPastWidth(int width, int extra, uint8_t colour);

 private:
  std::vector<uint8_t> dat_;
  std::vector<uint8_t> tab_;
};

// Fonts as sprite sets. Resource layout (FONT0, FONT1, HFONT3): the glyph of character c is
// sprite c + 1; sprite 33 is the space glyph and 34 the "!" glyph. Menu layout: the glyph of
// c is sprite c; sprite 65 gives the pitch. Glyph c is a box of GlyphWidth(c) x `height`
// in the colour IndexColour(c) with a transparent middle column.
class FontWriter {
 public:
  static int GlyphWidth(int c) { return 3 + c % 5; }
  static SpriteBitmap Glyph(int c, int height);
  // Characters 0 .. last.
  static SpriteSetWriter ResourceFont(int height, int last = 127);
  static SpriteSetWriter MenuFont(int height, int last = 127);
};

// Every sprite file the game reads, as valid sets under a CD folder: POINTERS, FONT0, FONT1
// and HFONT3 (resource fonts), BUILD0-0, and per map type the MSPR, HSPR, MWEB and HWEB
// pairs. Set k of the list (in that order) has 3 + k sprites of side 2 + k, coded by index.
void WriteEverySpriteFile(const ResourceTree& cd, int method = 0);
