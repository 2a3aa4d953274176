#pragma once
// A descriptor array whose sprites are placed one by one from bitmaps, over coded rows of
// its own (drawable at once, no TAB or DAT): for tests, fuzzers and benchmarks that need a
// few sprites at chosen numbers.
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/ui/draw/sprite_sets.h"
#include "tests/support/sprite_set_writer.h"

class SpriteBook {
 public:
  explicit SpriteBook(std::size_t capacity = kSpriteSetCapacity) : array_(capacity) {}
  SpriteBook(const SpriteBook&) = delete;
  SpriteBook& operator=(const SpriteBook&) = delete;
  // Sprite `index` from a bitmap; its descriptor claims `sizeScale` times the bitmap's size
  // (2 for a 320 x 200 set).
  void Put(int index, const SpriteBitmap& bitmap, int sizeScale = 1) {
    const std::vector<uint8_t>& rows = rows_.emplace_back(SpriteSetWriter::Encode(bitmap));
    array_.at(std::size_t(index)) = {const_cast<uint8_t*>(rows.data()),
                                     uint8_t(bitmap.width * sizeScale),
                                     uint8_t(bitmap.height * sizeScale), 0, uint32_t(rows.size())};
  }
  // A solid width x height box in IndexColour(index).
  void Solid(int index, int width, int height) {
    Put(index, SpriteSetWriter::IndexBitmap(index, width, height));
  }
  void Clear(int index) { array_.at(std::size_t(index)) = {}; }
  SpriteDescriptor* data() { return array_.data(); }
  const SpriteDescriptor& operator[](int index) const { return array_.at(std::size_t(index)); }

 private:
  std::deque<std::vector<uint8_t>> rows_;
  std::vector<SpriteDescriptor> array_;
};
