#pragma once
// A PNG file decoded to 8-bit RGBA pixels, for the loaders of
// replacement sprites and fonts.
#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
  std::vector<uint8_t> pixels;  // width x height x 4: red, green, blue, alpha; top row first
  int32_t width = 0;
  int32_t height = 0;
  bool hasAlpha = false;  // the file itself has four channels
};

// The largest side decoded; the callers take no side above 255, and the bound keeps a hostile
// header from sizing a huge decode.
inline constexpr int kMaxImageSide = 4096;

// True when `path` decoded into `image`; false, with `image` unchanged, when the file does not
// open, is no PNG the decoder reads, or has a side above kMaxImageSide.
bool LoadImageRGBA(const std::string& path, RgbaImage& image);
