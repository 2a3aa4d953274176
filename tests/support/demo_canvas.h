#pragma once
// The demo artwork's canvas: palette indices row by row, colour 0 transparent, as the
// artwork is painted; ToBitmap hands it to the fixture kit's sprite-set writer.
#include <cstdint>
#include <vector>

#include "tests/support/sprite_set_writer.h"

struct SpriteImage {
  uint8_t width = 0;
  uint8_t height = 0;
  std::vector<uint8_t> pixels;

  SpriteImage() = default;
  SpriteImage(uint8_t w, uint8_t h) : width(w), height(h), pixels(std::size_t{w} * h, 0) {}
  uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The same picture as a writer's bitmap: colour 0 becomes transparent.
inline SpriteBitmap ToBitmap(const SpriteImage& image) {
  SpriteBitmap bitmap{image.width, image.height, {}};
  bitmap.pixels.reserve(image.pixels.size());
  for (uint8_t colour : image.pixels) {
    bitmap.pixels.push_back(colour == 0 ? SpriteBitmap::kClear : colour);
  }
  return bitmap;
}
