/*
 * Runs Xvfb as a child process that writes its frame buffer as an XWD file into a temporary
 * folder, and learns the display number from the line Xvfb prints on descriptor 1. Each pixel
 * query reopens that file, reads the header again and then reads only the rows asked for, so it
 * sees the screen as it is at that moment. The server is killed and waited for when the object is
 * destroyed.
 */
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
      // No auto-repeat: a key a test holds down while a slow frame passes stays one press.
      // No reset when the last client leaves: a connection that comes during one is dropped,
      // as the game's would be after an xdotool search before it opened its window.
      std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen, "-fbdir", dir_.str(),
                               "-nolisten", "tcp", "-r", "-noreset"},
      dir_.str());
  if (!server_->started()) {
    return;
  }
  // With -displayfd 1, Xvfb prints the display number it chose on the child's output. If no line
  // or an empty line arrives, display_ stays empty and ready() is false.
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
  const std::vector<uint32_t> pixel = Region(x, y, 1, 1);
  // Every pixel that is read is masked to 24 bits, so 0xFFFFFFFF can only mean a failed read.
  return pixel.empty() ? 0xFFFFFFFF : pixel[0];
}

std::vector<uint32_t> XvfbScreen::Pixels() const { return Region(0, 0, width_, height_); }

std::vector<uint32_t> XvfbScreen::Region(int x, int y, int width, int height) const {
  // The whole rectangle must lie on the screen; one that sticks out by a single column is refused.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > width_ || y + height > height_) {
    return {};
  }
  std::ifstream file(dir_.path() / "Xvfb_screen0", std::ios::binary | std::ios::ate);
  const std::streamoff fileSize = std::max<std::streamoff>(0, file.tellg());
  std::vector<uint8_t> header(100);
  file.seekg(0);
  if (fileSize < static_cast<std::streamoff>(header.size()) ||
      !file.read(reinterpret_cast<char*>(header.data()),
                 static_cast<std::streamsize>(header.size()))) {
    return {};
  }
  // XWD header: 25 big-endian words; the image follows the header and the colour map.
  const uint32_t headerSize = BigEndian32(header, 0);
  const uint32_t byteOrder = BigEndian32(header, 7 * 4);
  const uint32_t bitsPerPixel = BigEndian32(header, 11 * 4);
  const uint32_t bytesPerLine = BigEndian32(header, 12 * 4);
  const uint32_t colours = BigEndian32(header, 19 * 4);
  // The pixels start after the header and 12 bytes per colour-map entry. The check below needs
  // rows for the full screen height in the file, not just the rows asked for, and each row at
  // least four bytes per pixel wide.
  const size_t image = headerSize + colours * 12u;
  if (bitsPerPixel != 32 ||
      image + static_cast<size_t>(height_) * bytesPerLine > static_cast<size_t>(fileSize) ||
      bytesPerLine < static_cast<size_t>(width_) * 4) {
    return {};
  }
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int r = 0; r < height; ++r) {
    file.seekg(static_cast<std::streamoff>(image + static_cast<size_t>(y + r) * bytesPerLine +
                                           static_cast<size_t>(x) * 4));
    if (!file.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()))) {
      return {};
    }
    for (size_t at = 0; at < row.size(); at += 4) {
      // Byte order 0 means least significant byte first; in either order the top byte is masked
      // off below.
      const uint32_t value =
          byteOrder == 0 ? static_cast<uint32_t>(row[at]) | row[at + 1] << 8 | row[at + 2] << 16
                         : BigEndian32(row, at);
      pixels.push_back(value & 0xFFFFFF);
    }
  }
  return pixels;
}
