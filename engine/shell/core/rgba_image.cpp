#include "engine/shell/core/rgba_image.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include <stb/stb_image.h>

#include "engine/shell/core/file_layer.h"

namespace {

struct PixelsFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
         uint32_t(bytes[3]);
}

// The decoder sizes its buffer for a PNG's compressed data from the lengths the chunks claim
// before it reads them, so a 90-byte file claiming a 2 GB chunk had it allocate 2 GB. A file
// whose chunk runs past its end is cut or forged and is refused before decoding.
bool PngChunksFitFile(const std::vector<uint8_t>& bytes) {
  static constexpr stbi_uc kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < sizeof kSignature ||
      !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) {
    return true;  // no PNG: the decoder refuses it
  }
  constexpr std::size_t kLengthAndType = 8;
  constexpr std::size_t kCrc = 4;
  std::size_t at = sizeof kSignature;
  while (bytes.size() - at >= kLengthAndType) {
    const std::size_t length = BigEndian32(&bytes[at]);
    const bool end = std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "IEND");
    at += kLengthAndType;
    if (length > bytes.size() - at) {
      return false;
    }
    at += length;
    if (end) {
      return true;
    }
    at += std::min(kCrc, bytes.size() - at);
  }
  return true;  // a file cut between chunks claims nothing; the decoder refuses it
}

}  // namespace

bool LoadImageRGBA(const std::string& path, RgbaImage& image) {
  std::vector<uint8_t> file;  // the decoder takes its size as an int
  if (!ReadWholeFile(path.c_str(), file, INT32_MAX) || file.empty() || !PngChunksFitFile(file)) {
    return false;
  }
  const int size = static_cast<int>(file.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_memory(file.data(), size, &width, &height, &channels) == 0 || width <= 0 ||
      height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    return false;
  }
  // Sixteen-bit channels come back reduced to eight; the rows top row first (the decoder's
  // flipping is never switched on).
  const std::unique_ptr<stbi_uc, PixelsFree> pixels(
      stbi_load_from_memory(file.data(), size, &width, &height, &channels, 4));
  if (!pixels || width > kMaxImageSide || height > kMaxImageSide) {
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  image.pixels.assign(pixels.get(), pixels.get() + bytes);
  image.width = width;
  image.height = height;
  image.hasAlpha = channels == 4;
  return true;
}
