// Fuzzes LoadImageRGBA. The input is an image file; a file that loads must give a picture of
// at most 4,096 pixels a side with four bytes per pixel, and a file refused must leave the
// image as it was.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/shell/core/rgba_image.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::string InputPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/velkor-fuzz-image-XXXXXX";
    Require(mkdtemp(pattern) != nullptr);
    return std::string(pattern) + "/input.png";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(InputPath(), std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  RgbaImage image;
  image.width = -1;
  if (!LoadImageRGBA(InputPath(), image)) {
    Require(image.width == -1 && image.pixels.empty());
    return 0;
  }
  Require(image.width > 0 && image.width <= kMaxImageSide);
  Require(image.height > 0 && image.height <= kMaxImageSide);
  Require(image.pixels.size() == std::size_t(image.width) * image.height * 4);
  return 0;
}
