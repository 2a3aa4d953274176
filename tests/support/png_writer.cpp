/*
 * Builds PNG byte strings in memory for tests. PngFromSamples assembles the file by hand: each row
 * gets filter byte 0, zlib deflates the rows, and PutChunk frames the IHDR, IDAT and IEND chunks
 * after the signature. SolidPng lets stb_image_write encode a framed RGB picture, collecting its
 * output through AppendBytes. PngFromWindowPixels unpacks window pixels into RGB samples and
 * passes them to PngFromSamples.
 */
#include "tests/support/png_writer.h"

#include <vector>

#include <zlib.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

// Callback for stb_image_write: context is the std::string being built, and each block of output
// is appended in the order it arrives.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xff);
  }
}

// Lays out one chunk as PNG does: the data length in big-endian, the four type bytes, the data,
// then a CRC-32 taken over type and data together but not over the length.
void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutBigEndian(png, static_cast<uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  png += typed;
  PutBigEndian(png, static_cast<uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// Samples per pixel for a colour type: 2 has three, 4 has two and 6 has four; 0 and any other
// value count as one.
int ChannelsOf(int colourType) {
  switch (colourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

std::string PngFromSamples(int width, int height, int colourType, int bitDepth,
                           const std::vector<std::uint8_t>& samples) {
  // Bytes per row without the filter byte; for example width 4, colour type 2 and depth 16 give 4
  // * 3 * 2 = 24, and samples must hold height such rows.
  const std::size_t rowBytes =
      static_cast<std::size_t>(width) * ChannelsOf(colourType) * (bitDepth / 8);
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(samples.data()) + y * rowBytes, rowBytes);
  }
  // compressBound leaves room for the worst case, and compress writes the real length back into
  // packedSize, which the resize then keeps.
  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
           reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(packedSize);
  std::string header;
  PutBigEndian(header, static_cast<uint32_t>(width));
  PutBigEndian(header, static_cast<uint32_t>(height));
  header += static_cast<char>(bitDepth);
  header += static_cast<char>(colourType);
  header += std::string(3, '\0');  // deflate, adaptive filters, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}

std::string SolidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixels on any edge are white, so in a 3 x 3 picture only the centre pixel takes (r, g, b).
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
    // The noise comes from a fixed formula, so every call returns the same 82 bytes, with noise
    // starting 11, 48, 85.
    bytes += static_cast<char>((i * 37 + 11) & 0xff);
  }
  return bytes;
}

std::string PngFromWindowPixels(int width, int height, const std::vector<std::uint32_t>& pixels) {
  std::vector<uint8_t> samples;
  samples.reserve(pixels.size() * 3);
  for (const uint32_t pixel : pixels) {
    // Drops the top byte and splits the rest into red, green and blue in that order, so 0x123456
    // gives 0x12, 0x34, 0x56.
    samples.insert(samples.end(), {static_cast<uint8_t>(pixel >> 16),
                                   static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)});
  }
  return PngFromSamples(width, height, 2, 8, samples);
}
