#include "tests/support/png_writer.h"

#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string SolidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      pixel[0] = frame ? 255 : r;
      pixel[1] = frame ? 255 : g;
      pixel[2] = frame ? 255 : b;
    }
  }
  std::string png;
  stbi_write_png_to_func(AppendBytes, &png, width, height, 3, pixels.data(), width * 3);
  return png;
}

std::string CorruptPng() {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18);
  for (int i = 0; i < 64; ++i) {
    bytes += static_cast<char>((i * 37 + 11) & 0xff);
  }
  return bytes;
}
