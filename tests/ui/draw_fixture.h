#pragma once
// A canaried screen installed as the draw target, and sprites built from bitmaps.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "tests/support/guarded_target.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/ui/ui_test_fixture.h"

// A guarded width x height screen as ScreenBuffer for its scope (window: the whole screen).
struct InstalledScreen {
  GuardedTarget target;
  ScopedDrawTarget scope;
  InstalledScreen(int width, int height, uint8_t fill = 0)
      : target(width, height, fill),
        scope(target.pixels(), target.size(), uint32_t(width), uint32_t(height)) {}
};

// A sprite's coded bytes and its descriptor (sizes as given, in 640 x 480 units).
struct CodedSprite {
  std::vector<uint8_t> bytes;
  SpriteDescriptor descriptor{};
  CodedSprite(std::vector<uint8_t> coded, uint8_t width, uint8_t height) : bytes(std::move(coded)) {
    descriptor = {bytes.data(), width, height, 0, uint32_t(bytes.size())};
  }
  CodedSprite(const SpriteBitmap& bitmap, int scaleOfSizes = 1)
      : CodedSprite(SpriteSetWriter::Encode(bitmap), uint8_t(bitmap.width * scaleOfSizes),
                    uint8_t(bitmap.height * scaleOfSizes)) {}
  CodedSprite(const CodedSprite&) = delete;
};

// The columns and rows of `screen` whose pixels pass `test`: {minX, minY, maxX, maxY}, all
// -1 when none does.
template <typename Test>
std::array<int, 4> BoxWhere(const GuardedTarget& screen, Test test) {
  std::array<int, 4> box{-1, -1, -1, -1};
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (!test(screen.at(x, y))) {
        continue;
      }
      if (box[0] < 0 || x < box[0]) {
        box[0] = x;
      }
      if (box[1] < 0) {
        box[1] = y;
      }
      box[2] = std::max(box[2], x);
      box[3] = y;
    }
  }
  return box;
}

// A bitmap whose pixel (x, y) is 1 + (x + 7 y) mod 200, so a misplaced pixel shows.
inline SpriteBitmap Gradient(int width, int height) {
  SpriteBitmap b{width, height, std::vector<int>(std::size_t(width * height))};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      b.pixels[std::size_t(y * width + x)] = 1 + (x + 7 * y) % 200;
    }
  }
  return b;
}
