/*
 * Encodes uncompressed BMPs in memory and writes the two debug font atlases from them. Bmp lays
 * out the 14-byte file header, the 40-byte info header, an optional grey palette and bottom-up
 * pixel rows, asking the pixel function for one byte per pixel. Bmp24 and Bmp8 fix the depth, and
 * WriteFonts saves a 256-pixel and a 128-pixel 24-bit atlas under font/.
 */
#include "tests/support/bmp_writer.h"

#include <filesystem>
#include <fstream>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::vector<uint8_t> Bmp(int width, int height, int bits, const BmpPixelFunction& pixel) {
  const int bytesPerPixel = bits / 8;
  // Rows are padded to a multiple of 4 bytes. For example, width 5 at 24 bits is 15 bytes, rounded
  // up to 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(width * bytesPerPixel) + 3u) & ~3u;
  // Only 8-bit images carry a palette: 256 entries of 4 bytes each.
  const uint32_t paletteBytes = bits == 8 ? 1024 : 0;
  const uint32_t dataOffset = 14 + 40 + paletteBytes;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, dataOffset + rowBytes * height);
  Put32(out, 0);
  Put32(out, dataOffset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, 0);  // no compression
  Put32(out, rowBytes * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, bits == 8 ? 256 : 0);
  Put32(out, 0);
  for (uint32_t i = 0; i < paletteBytes / 4; ++i) {
    // Entry i has blue, green and red all equal to i plus a zero reserved byte, which makes a
    // linear grey ramp.
    Put32(out, i | i << 8 | i << 16);
  }
  // BMP stores the bottom row first, so y counts down here while the pixel function still receives
  // top-down coordinates.
  for (int y = height - 1; y >= 0; --y) {
    const size_t rowStart = out.size();
    for (int x = 0; x < width; ++x) {
      const uint8_t v = pixel(x, y);
      // Repeats the value in every byte of the pixel, so a 24-bit pixel comes out grey and an
      // 8-bit pixel is a palette index.
      out.insert(out.end(), static_cast<size_t>(bytesPerPixel), v);
    }
    // Pads the row with zeros up to rowBytes.
    out.resize(rowStart + rowBytes, 0);
  }
  return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void WriteFonts(const std::string& folder, const BmpPixelFunction& big,
                const BmpPixelFunction& small) {
  const std::filesystem::path font = std::filesystem::path(folder) / "font";
  // 16 by 16 glyphs of 16 pixels make a 256 by 256 atlas; the 8-pixel font makes 128 by 128.
  WriteFile(font / "16x16-font.bmp", Bmp24(256, 256, big));
  WriteFile(font / "8x8-font.bmp", Bmp24(128, 128, small));
}

}  // namespace

std::vector<uint8_t> Bmp24(int width, int height, const BmpPixelFunction& grey) {
  return Bmp(width, height, 24, grey);
}

std::vector<uint8_t> Bmp8(int width, int height, const BmpPixelFunction& index) {
  return Bmp(width, height, 8, index);
}

void WriteCodedDebugFonts(const std::string& folder) {
  WriteFonts(
      folder, [](int x, int y) { return GlyphCodeAt(x, y, 16); },
      [](int x, int y) { return GlyphCodeAt(x, y, 8); });
}

void WriteSingleGlyphDebugFonts(const std::string& folder, uint8_t code) {
  WriteFonts(
      folder,
      [code](int x, int y) { return GlyphCodeAt(x, y, 16) == code ? uint8_t{255} : uint8_t{0}; },
      [code](int x, int y) { return GlyphCodeAt(x, y, 8) == code ? uint8_t{255} : uint8_t{0}; });
}
