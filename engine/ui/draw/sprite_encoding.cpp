// Colour matching and RLE coding of replacement pictures.
#include "engine/ui/draw/sprite_encoding.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// 127 is the largest positive signed byte; the blitter reads each control byte as int8_t, so no
// longer literal run or skip can be coded.
constexpr int kMaxRun = 127;
// Alpha 128 and above counts as drawn.
constexpr uint8_t kOpaqueAlpha = 128;

// The length of the run of pixels like the one at `x` (all opaque or all transparent), at
// most kMaxRun.
int RunFrom(const uint8_t* opaque, int x, int width) {
  const bool drawn = opaque[x] != 0;
  int length = 1;
  while (x + length < width && length < kMaxRun && (opaque[x + length] != 0) == drawn) {
    ++length;
  }
  return length;
}

}  // namespace

// Palette components are 6-bit, so times 4 puts them on the 8-bit scale: entry (63, 0, 0) against
// (255, 0, 0) gives dr 3, distance 9. The strict < keeps the earlier entry on ties.
uint8_t NearestPaletteColour6(uint8_t r, uint8_t g, uint8_t b, const uint8_t* palette) {
  uint32_t best = std::numeric_limits<uint32_t>::max();
  uint8_t bestIndex = 0;
  for (int i = 0; i < 256; ++i) {
    const int dr = r - 4 * palette[i * 3];
    const int dg = g - 4 * palette[i * 3 + 1];
    const int db = b - 4 * palette[i * 3 + 2];
    // At most 3 x 255 x 255 = 195,075, so the int sum cannot overflow.
    const auto distance = static_cast<uint32_t>(dg * dg + db * db + dr * dr);
    if (distance == 0) {
      return static_cast<uint8_t>(i);
    }
    if (distance < best) {
      best = distance;
      bestIndex = static_cast<uint8_t>(i);
    }
  }
  return bestIndex;
}

void EncodeRleSprite(const uint8_t* indices, const uint8_t* opaque, int width, int height,
                     std::vector<uint8_t>& out) {
  for (int y = 0; y < height; ++y) {
    // Computed in size_t so width times y does not overflow int on large pictures.
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width;) {
      const int length = RunFrom(opaque + row, x, width);
      if (opaque[row + x] != 0) {
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), indices + row + x, indices + row + x + length);
      } else {
        // A skip of 3 is stored as the byte 253, which the blitter reads back as -3 and moves
        // right by 3 columns.
        out.push_back(static_cast<uint8_t>(-length));
      }
      x += length;
    }
    // Every row gets its terminating 0, an all-transparent row included.
    out.push_back(0);
  }
}

std::vector<uint8_t> EncodeImageAsSprite(const RgbaImage& image, const uint8_t* palette) {
  const std::size_t pixels =
      static_cast<std::size_t>(std::max(image.width, 0)) * std::max(image.height, 0);
  std::vector<uint8_t> out;
  // A pixel buffer shorter than width x height x 4 yields no coded rows at all.
  if (image.pixels.size() < pixels * 4) {
    return out;
  }
  std::vector<uint8_t> indices(pixels);
  std::vector<uint8_t> opaque(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const uint8_t* rgba = &image.pixels[i * 4];
    // A picture without alpha comes back with alpha 255 everywhere: nothing transparent.
    opaque[i] = rgba[3] >= kOpaqueAlpha ? 1 : 0;
    // Transparent pixels get index 0, but it is never emitted because skips carry no indices.
    indices[i] = opaque[i] ? NearestPaletteColour6(rgba[0], rgba[1], rgba[2], palette) : 0;
  }
  EncodeRleSprite(indices.data(), opaque.data(), image.width, image.height, out);
  return out;
}
