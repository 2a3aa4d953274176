#include "tests/support/sprite_set_writer.h"

#include <algorithm>

namespace {

constexpr int kMaxLiteral = 127;
constexpr int kMaxSkip = 128;

void PutSkip(std::vector<uint8_t>& out, int count) {
  while (count > 0) {
    const int piece = std::min(count, kMaxSkip);
    out.push_back(static_cast<uint8_t>(-piece));
    count -= piece;
  }
}

void PutLiteral(std::vector<uint8_t>& out, const uint8_t* pixels, int count) {
  while (count > 0) {
    const int piece = std::min(count, kMaxLiteral);
    out.push_back(static_cast<uint8_t>(piece));
    out.insert(out.end(), pixels, pixels + piece);
    pixels += piece;
    count -= piece;
  }
}

}  // namespace

std::vector<uint8_t> EncodeSpriteRows(const SpriteImage& sprite) {
  std::vector<uint8_t> out;
  for (int y = 0; y < sprite.height; ++y) {
    const uint8_t* row = sprite.pixels.data() + static_cast<std::size_t>(y) * sprite.width;
    int x = 0;
    while (x < sprite.width) {
      int run = 0;
      if (row[x] == 0) {
        while (x + run < sprite.width && row[x + run] == 0) ++run;
        if (x + run < sprite.width) PutSkip(out, run);  // trailing transparency is left out
      } else {
        while (x + run < sprite.width && row[x + run] != 0) ++run;
        PutLiteral(out, row + x, run);
      }
      x += run;
    }
    out.push_back(0);
  }
  return out;
}

int SpriteSetWriter::Add(const SpriteImage& sprite) {
  const uint32_t offset = static_cast<uint32_t>(dat_.size());
  for (int i = 0; i < 4; ++i) tab_.push_back(static_cast<uint8_t>(offset >> (8 * i)));
  tab_.push_back(sprite.width);
  tab_.push_back(sprite.height);
  const std::vector<uint8_t> rows = EncodeSpriteRows(sprite);
  dat_.insert(dat_.end(), rows.begin(), rows.end());
  return Count() - 1;
}
