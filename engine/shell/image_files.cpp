// The debug images: an 8-bit buffer as a 24-bit BMP through the 6-bit palette, and the
// palette's 256 colours as a strip.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/shell/core/logging.h"
#include "engine/shell/shell_services.h"

namespace {

constexpr uint32_t kBmpHeaderBytes = 54;
constexpr int kPaletteStripHeight = 100;

void Put(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    at[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t RowBytes(int width) { return (3 * static_cast<uint32_t>(width) + 3) & ~3u; }

std::array<uint8_t, kBmpHeaderBytes> BmpHeader(int width, int height) {
  std::array<uint8_t, kBmpHeaderBytes> header{};
  header[0] = 'B';
  header[1] = 'M';
  Put(&header[2], kBmpHeaderBytes + static_cast<uint32_t>(height) * RowBytes(width), 4);
  Put(&header[10], kBmpHeaderBytes, 4);
  Put(&header[14], 40, 4);
  Put(&header[18], static_cast<uint32_t>(width), 4);
  Put(&header[22], static_cast<uint32_t>(height), 4);
  Put(&header[26], 1, 2);
  Put(&header[28], 24, 2);
  return header;
}

// kept: each 6-bit component times 4, modulo 256, and padding bytes of 0xFF.
std::vector<uint8_t> PaletteRow(const uint8_t* palette, const uint8_t* indices, int width) {
  std::vector<uint8_t> row(RowBytes(width), 0xFF);
  for (int x = 0; x < width; ++x) {
    const uint8_t* colour = palette + 3 * indices[x];
    row[3 * x] = static_cast<uint8_t>(colour[2] * 4);
    row[3 * x + 1] = static_cast<uint8_t>(colour[1] * 4);
    row[3 * x + 2] = static_cast<uint8_t>(colour[0] * 4);
  }
  return row;
}

// mend: the 1995 writers wrote through a file that may not have opened and never looked at
// the writes; a file that cannot be made or written whole is reported and gives false.
class BmpFile {
 public:
  BmpFile(const std::string& path, int width, int height)
      : path_(path), file_(std::fopen(path.c_str(), "wb")), ok_(file_ != nullptr) {
    const auto header = BmpHeader(width, height);
    Write(header.data(), header.size());
  }
  void Write(const uint8_t* bytes, std::size_t size) {
    ok_ = ok_ && std::fwrite(bytes, 1, size, file_) == size;
  }
  bool Close() {
    ok_ = file_ != nullptr && std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
    if (!ok_) {
      Log().error("Image {} could not be written", path_);
    }
    return ok_;
  }
  ~BmpFile() {
    if (file_ != nullptr) {
      std::fclose(file_);
    }
  }
  BmpFile(const BmpFile&) = delete;
  BmpFile& operator=(const BmpFile&) = delete;

 private:
  std::string path_;
  FILE* file_;
  bool ok_;
};

}  // namespace

bool WriteBufferBmp(const std::string& path, int width, int height, const uint8_t* palette,
                    const uint8_t* buffer) {
  BmpFile file(path, width, height);
  for (int y = height - 1; y >= 0; --y) {
    const std::vector<uint8_t> row =
        PaletteRow(palette, buffer + static_cast<std::size_t>(y) * width, width);
    file.Write(row.data(), row.size());
  }
  return file.Close();
}

bool WritePaletteBmp(const std::string& path, const uint8_t* palette) {
  std::array<uint8_t, 256> indices{};
  for (int i = 0; i < 256; ++i) {
    indices[i] = static_cast<uint8_t>(i);
  }
  const std::vector<uint8_t> row = PaletteRow(palette, indices.data(), 256);
  BmpFile file(path, 256, kPaletteStripHeight);
  for (int y = 0; y < kPaletteStripHeight; ++y) {
    file.Write(row.data(), row.size());
  }
  return file.Close();
}
