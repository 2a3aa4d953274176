#pragma once
// Language files (LANGUAGE/L<n>.TXT): 4,773 bytes of RLE picture rows, a TAB of two 6-byte
// entries (u32 offset, u8 width, u8 height), then the texts, each ended by a NUL, text 0
// first. Written from the format alone, with damaged variants (missing texts, no last NUL,
// TAB offsets past the rows, any length).
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/sprite_set_writer.h"

class LanguageFileWriter {
 public:
  static constexpr int kTexts = 471;
  static constexpr std::size_t kPictureBytes = 4773;
  static constexpr std::size_t kTextOffset = 4785;

  // Two pictures (IndexBitmap 0 of 20 x 10 and IndexBitmap 1 of 30 x 8) and the texts
  // DefaultText(0) .. DefaultText(470).
  LanguageFileWriter();
  static std::string DefaultText(int number) { return "t" + std::to_string(number); }

  LanguageFileWriter& Text(int number, std::string text);
  // Picture `index` (0 or 1): its rows replace the old ones; the pictures must fit in the
  // 4,773 bytes.
  LanguageFileWriter& Picture(int index, const SpriteBitmap& bitmap);
  // Overrides picture `index`'s TAB entry (an offset past the rows, say).
  LanguageFileWriter& TabEntry(int index, uint32_t offset, uint8_t width, uint8_t height);
  // Keeps only the first `count` texts.
  LanguageFileWriter& TextCount(int count);
  // Leaves out the NUL after the last text.
  LanguageFileWriter& WithoutLastNul();

  // Where picture `index`'s rows begin.
  uint32_t PictureOffset(int index) const { return tab_[index].offset; }
  std::vector<uint8_t> Bytes() const;
  // The file cut or padded (with 'x') to `size` bytes.
  std::vector<uint8_t> Sized(std::size_t size) const;

 private:
  struct Entry {
    uint32_t offset;
    uint8_t width, height;
  };
  void LayOutPictures();

  std::vector<SpriteBitmap> pictures_;
  Entry tab_[2] = {};
  bool tabOverridden_[2] = {};
  std::vector<std::string> texts_;
  bool lastNul_ = true;
};
