/*
 * Builds a language file in memory. The constructor sets two default pictures and 471 default
 * texts, and the chainable setters change pictures, TAB entries or the text list. Bytes lays
 * everything out as picture rows padded to kPictureBytes, then the two 6-byte TAB entries, then
 * the NUL-ended texts. LayOutPictures must run after every picture change so that each TAB entry
 * not overridden points at where its rows land.
 */
#include "tests/support/language_file_writer.h"

#include <stdexcept>

LanguageFileWriter::LanguageFileWriter()
    : pictures_{SpriteSetWriter::IndexBitmap(0, 20, 10), SpriteSetWriter::IndexBitmap(1, 30, 8)} {
  // Text n defaults to "t" followed by n, so text 12 is "t12".
  for (int n = 0; n < kTexts; ++n) {
    texts_.push_back(DefaultText(n));
  }
  LayOutPictures();
}

LanguageFileWriter& LanguageFileWriter::Text(int number, std::string text) {
  // at throws std::out_of_range for a number past the current text count, including after
  // TextCount has shrunk it.
  texts_.at(static_cast<std::size_t>(number)) = std::move(text);
  return *this;
}

LanguageFileWriter& LanguageFileWriter::Picture(int index, const SpriteBitmap& bitmap) {
  pictures_.at(static_cast<std::size_t>(index)) = bitmap;
  LayOutPictures();
  return *this;
}

LanguageFileWriter& LanguageFileWriter::TabEntry(int index, uint32_t offset, uint8_t width,
                                                 uint8_t height) {
  tab_[index] = {offset, width, height};
  // The mark keeps this entry through later LayOutPictures calls, so an override survives a
  // following Picture call.
  tabOverridden_[index] = true;
  return *this;
}

LanguageFileWriter& LanguageFileWriter::TextCount(int count) {
  texts_.resize(static_cast<std::size_t>(count));
  return *this;
}

LanguageFileWriter& LanguageFileWriter::WithoutLastNul() {
  lastNul_ = false;
  return *this;
}

void LanguageFileWriter::LayOutPictures() {
  // Offsets accumulate from 0: picture 0 always starts at 0, and picture 1 starts at picture 0's
  // encoded size.
  uint32_t offset = 0;
  for (int i = 0; i < 2; ++i) {
    const SpriteBitmap& bitmap = pictures_[static_cast<std::size_t>(i)];
    if (!tabOverridden_[i]) {
      // The casts keep only the low byte, so a width of 300 would show as 44 in the TAB.
      tab_[i] = {offset, static_cast<uint8_t>(bitmap.width), static_cast<uint8_t>(bitmap.height)};
    }
    // The offset advances even for an overridden entry, so picture 1's default place does not
    // depend on picture 0's override.
    offset += static_cast<uint32_t>(SpriteSetWriter::Encode(bitmap).size());
  }
  // Picture has already stored the bitmap and the TAB entries have been updated by the time this
  // throws, so the writer keeps the oversized picture.
  if (offset > kPictureBytes) {
    throw std::invalid_argument("LanguageFileWriter: the pictures exceed 4,773 bytes");
  }
}

std::vector<uint8_t> LanguageFileWriter::Bytes() const {
  std::vector<uint8_t> out;
  for (const SpriteBitmap& bitmap : pictures_) {
    const std::vector<uint8_t> rows = SpriteSetWriter::Encode(bitmap);
    out.insert(out.end(), rows.begin(), rows.end());
  }
  // Zero padding puts the TAB at 4,773 and the texts at 4,773 + 2 x 6 = 4,785 (kTextOffset),
  // whatever the pictures' size.
  out.resize(kPictureBytes, 0);
  for (const Entry& entry : tab_) {
    for (int i = 0; i < 4; ++i) {
      // The offset is written little-endian, low byte first.
      out.push_back(static_cast<uint8_t>(entry.offset >> (8 * i)));
    }
    out.push_back(entry.width);
    out.push_back(entry.height);
  }
  for (const std::string& text : texts_) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
  }
  // This drops only the last text's NUL; with no texts there is no NUL, so the TAB's last byte is
  // left alone.
  if (!lastNul_ && !texts_.empty()) {
    out.pop_back();
  }
  return out;
}

std::vector<uint8_t> LanguageFileWriter::Sized(std::size_t size) const {
  std::vector<uint8_t> out = Bytes();
  // A smaller size cuts the tail; a larger one appends 'x' bytes, which are not NULs, after the
  // last text.
  out.resize(size, 'x');
  return out;
}
