#include "engine/shell/core/rgba_image.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <stb/stb_image.h>

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

struct PixelsFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

bool LoadImageRGBA(const std::string& path, RgbaImage& image) {
  const std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return false;
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_file(file.get(), &width, &height, &channels) == 0 || width <= 0 ||
      height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    return false;
  }
  // Sixteen-bit channels come back reduced to eight; the rows top row first (the decoder's
  // flipping is never switched on). The decoder moves the file back over what it read ahead.
  const std::unique_ptr<stbi_uc, PixelsFree> pixels(
      stbi_load_from_file(file.get(), &width, &height, &channels, 4));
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
