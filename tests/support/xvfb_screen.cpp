#include "tests/support/xvfb_screen.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

}  // namespace

XvfbScreen::XvfbScreen(int width, int height) : width_(width), height_(height) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = std::make_unique<ChildProcess>(
      "/usr/bin/Xvfb",
      std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen, "-fbdir", dir_.str(),
                               "-nolisten", "tcp"},
      dir_.str());
  if (!server_->started()) {
    return;
  }
  if (std::optional<std::string> number = server_->ReadLine(20000); number && !number->empty()) {
    display_ = ":" + *number;
  }
}

XvfbScreen::~XvfbScreen() {
  if (server_ && server_->started()) {
    server_->Kill();
    server_->Wait(5000);
  }
}

uint32_t XvfbScreen::Pixel(int x, int y) const {
  const std::vector<uint32_t> pixels = Pixels();
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels.empty()) {
    return 0xFFFFFFFF;
  }
  return pixels[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

std::vector<uint32_t> XvfbScreen::Pixels() const {
  std::ifstream file(dir_.path() / "Xvfb_screen0", std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(0, file.tellg())));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (bytes.size() < 100) {
    return {};
  }
  // XWD header: 25 big-endian words; the image follows the header and the colour map.
  const uint32_t headerSize = BigEndian32(bytes, 0);
  const uint32_t byteOrder = BigEndian32(bytes, 7 * 4);
  const uint32_t bitsPerPixel = BigEndian32(bytes, 11 * 4);
  const uint32_t bytesPerLine = BigEndian32(bytes, 12 * 4);
  const uint32_t colours = BigEndian32(bytes, 19 * 4);
  const size_t image = headerSize + colours * 12u;
  if (bitsPerPixel != 32 || image + static_cast<size_t>(height_) * bytesPerLine > bytes.size() ||
      bytesPerLine < static_cast<size_t>(width_) * 4) {
    return {};
  }
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const size_t at = image + static_cast<size_t>(y) * bytesPerLine + static_cast<size_t>(x) * 4;
      const uint32_t value = byteOrder == 0 ? static_cast<uint32_t>(bytes[at]) |
                                                  bytes[at + 1] << 8 | bytes[at + 2] << 16
                                            : BigEndian32(bytes, at);
      pixels.push_back(value & 0xFFFFFF);
    }
  }
  return pixels;
}
