// The debug BMP writers, read back byte by byte and through an independent decoder, and the
// RGBA loader over the PNG forms the kit writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/rgba_image.h"
#include "engine/shell/shell_services.h"
#include "tests/support/log_capture.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_dir.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

// Copies four bytes starting at `at` into an integer with memcpy, which avoids an unaligned read.
// The result is in host byte order, which matches the BMP header's little-endian fields on a
// little-endian machine.
uint32_t Load32(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Entry i: (i mod 64, (i / 2) mod 64, 63 - i mod 64).
std::vector<uint8_t> TestPalette() {
  // 256 entries of three 6-bit components (0 to 63); entry 70, for example, is (6, 35, 57).
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<uint8_t>(i % 64);
    palette[3 * i + 1] = static_cast<uint8_t>((i / 2) % 64);
    palette[3 * i + 2] = static_cast<uint8_t>(63 - i % 64);
  }
  return palette;
}

// What an independent decoder sees: RGB per pixel, top row first.
std::vector<uint8_t> DecodedRgb(const std::string& bytes, int& width, int& height) {
  int channels = 0;
  // Asking for 3 components makes the decoder return RGB whatever the file stores; `channels`
  // receives the file's own count and is not used.
  stbi_uc* pixels =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &width, &height, &channels, 3);
  if (pixels == nullptr) {
    // A file the decoder rejects yields an empty vector.
    return {};
  }
  // Copies the width × height × 3 bytes out before the decoder's buffer is freed.
  std::vector<uint8_t> rgb(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
  stbi_image_free(pixels);
  return rgb;
}

// Each test gets a fresh temporary folder for its output files and its own copy of the test
// palette.
class ImageFilesTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  TempDir dir_;
  const std::vector<uint8_t> palette_ = TestPalette();
};

TEST_F(ImageFilesTest, BufferRowsArePaddedWithFFAndStoredBottomUp) {
  struct Case {
    int width;
    int height;
    // rowBytes is 3 × width rounded up to a multiple of 4. Width 1 gives 3 → 4 and width 2 gives 6
    // → 8; width 4 gives exactly 12 with no padding, and width 320 gives 960.
    uint32_t rowBytes;
  };
  for (const Case c : {Case{1, 3, 4}, Case{2, 2, 8}, Case{4, 2, 12}, Case{320, 200, 960}}) {
    SCOPED_TRACE(c.width);
    std::vector<uint8_t> buffer(static_cast<std::size_t>(c.width) * c.height);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      // Index times 7 plus the row number, wrapped to a byte, so neighbouring pixels and rows
      // differ.
      buffer[i] = static_cast<uint8_t>(i * 7 + i / c.width);
    }
    const std::string path = Path("buffer.bmp");
    ASSERT_TRUE(WriteBufferBmp(path, c.width, c.height, palette_.data(), buffer.data()));
    const std::string bytes = ReadFileBytes(path);
    // 54 header bytes, then the rows; the 2 × 2 case is 54 + 2 × 8 = 70 bytes. Offset 2 holds the
    // file size, 18 the width and 22 the height.
    ASSERT_EQ(bytes.size(), 54 + c.height * c.rowBytes);
    EXPECT_EQ(Load32(bytes, 2), bytes.size());
    EXPECT_EQ(Load32(bytes, 18), uint32_t(c.width));
    EXPECT_EQ(Load32(bytes, 22), uint32_t(c.height));
    // The first row on disk is the buffer's last, its padding 0xFF.
    for (uint32_t i = 3 * c.width; i < c.rowBytes; ++i) {
      // Only the bytes after the 3 × width pixel bytes are checked; for widths 4 and 320 there are
      // none and the loop does nothing.
      EXPECT_EQ(uint8_t(bytes[54 + i]), 0xFF);
    }
    // The buffer's last row is stored first, so its first pixel is the first pixel on disk.
    const uint8_t bottomLeft = buffer[static_cast<std::size_t>(c.height - 1) * c.width];
    // Pixels are stored blue first, so the first byte is palette component 2, scaled from 0–63 to
    // 0–252 by the factor 4.
    EXPECT_EQ(uint8_t(bytes[54]), uint8_t(palette_[3 * bottomLeft + 2] * 4));
    // Every pixel decodes to its palette entry times 4.
    int width = 0;
    int height = 0;
    // The decoder returns rows top first, so decoded pixel i should match buffer index i.
    const std::vector<uint8_t> rgb = DecodedRgb(bytes, width, height);
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(rgb[3 * i + k], uint8_t(palette_[3 * buffer[i] + k] * 4)) << i;
      }
    }
  }
}

TEST_F(ImageFilesTest, ThePaletteStripShowsEveryColourTimesFour) {
  const std::string path = Path("PaletteOut.bmp");
  ASSERT_TRUE(WritePaletteBmp(path, palette_.data()));
  const std::string bytes = ReadFileBytes(path);
  // 54 header bytes plus 100 rows of 256 × 3 = 768 bytes, which need no padding: 54 + 76800.
  ASSERT_EQ(bytes.size(), 76854u);
  // Byte 3 × 63 + 2 of the first stored row is the red component of column 63; entry 63 has red
  // 63, written as 252.
  EXPECT_EQ(uint8_t(bytes[54 + 3 * 63 + 2]), 252) << "63 becomes 252";
  int width = 0;
  int height = 0;
  const std::vector<uint8_t> rgb = DecodedRgb(bytes, width, height);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 100);
  // Rows 0, 33, 66 and 99 are checked; every row shows all 256 palette entries in order.
  for (int y = 0; y < 100; y += 33) {
    for (int i = 0; i < 256; ++i) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(rgb[(y * 256 + i) * 3 + k], uint8_t(palette_[3 * i + k] * 4));
      }
    }
  }
}

// mend: the 1995 writers wrote through a file that never opened.
TEST_F(ImageFilesTest, AFileThatCannotBeMadeIsReported) {
  ScopedLogCapture log;
  // The path's folder does not exist, so neither writer can create the file and both must return
  // false.
  const std::string path = Path("missing/out.bmp");
  const uint8_t buffer[4] = {};
  EXPECT_FALSE(WriteBufferBmp(path, 2, 2, palette_.data(), buffer));
  EXPECT_FALSE(WritePaletteBmp(path, palette_.data()));
  EXPECT_TRUE(log.sink().Contains("Image " + path + " could not be written"));
}

// Byte i is i × step + 1 wrapped to a byte; with step 37, byte 7 is 260 mod 256 = 4.
std::vector<uint8_t> Ramp(std::size_t count, int step) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(i * step + 1);
  }
  return bytes;
}

TEST_F(ImageFilesTest, PngFormsLoadAsRgba) {
  struct Case {
    const char* name;
    // PNG colour types: 0 grey, 2 RGB, 4 grey with alpha, 6 RGBA.
    int colourType;
    int bitDepth;
    // Only the RGBA file is expected to report alpha; the grey-and-alpha file reports none
    // although its alpha samples are kept.
    bool hasAlpha;
    // The expected RGBA of pixel i from the file's samples.
    std::vector<uint8_t> (*rgba)(const std::vector<uint8_t>& samples, int i);
  };
  const std::vector<Case> cases = {
      {"grey 8", 0, 8, false,
       [](const std::vector<uint8_t>& s, int i) {
         return std::vector<uint8_t>{s[i], s[i], s[i], 255};
       }},
      {"grey and alpha", 4, 8, false,
       [](const std::vector<uint8_t>& s, int i) {
         return std::vector<uint8_t>{s[2 * i], s[2 * i], s[2 * i], s[2 * i + 1]};
       }},
      {"RGBA", 6, 8, true,
       [](const std::vector<uint8_t>& s, int i) {
         return std::vector<uint8_t>(s.begin() + 4 * i, s.begin() + 4 * i + 4);
       }},
      {"RGB 16", 2, 16, false,
       [](const std::vector<uint8_t>& s, int i) {
         // 16-bit samples are stored high byte first, so red, green and blue of pixel i begin at
         // 6i, 6i + 2 and 6i + 4.
         return std::vector<uint8_t>{s[6 * i], s[6 * i + 2], s[6 * i + 4], 255};  // high bytes
       }},
  };
  constexpr int kWidth = 5;
  constexpr int kHeight = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int channels = c.colourType == 0 ? 1 : c.colourType == 4 ? 2 : c.colourType == 2 ? 3 : 4;
    // Sample bytes for the whole image: 5 × 3 pixels × channels × bytes per sample, e.g. 90 for
    // 16-bit RGB.
    const std::vector<uint8_t> samples = Ramp(kWidth * kHeight * channels * c.bitDepth / 8, 37);
    const std::string path =
        dir_.Write("image.png", PngFromSamples(kWidth, kHeight, c.colourType, c.bitDepth, samples));
    RgbaImage image;
    // Stale pixels; the size check below proves the loader replaces them rather than appending.
    image.pixels.assign(3, 9);
    ASSERT_TRUE(LoadImageRGBA(path, image));
    EXPECT_EQ(image.width, kWidth);
    EXPECT_EQ(image.height, kHeight);
    EXPECT_EQ(image.hasAlpha, c.hasAlpha);
    ASSERT_EQ(image.pixels.size(), std::size_t(kWidth * kHeight * 4));
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const std::vector<uint8_t> pixel(image.pixels.begin() + 4 * i,
                                       image.pixels.begin() + 4 * i + 4);
      ASSERT_EQ(pixel, c.rgba(samples, i)) << i;
    }
  }
  RgbaImage framed;
  ASSERT_TRUE(LoadImageRGBA(dir_.Write("solid.png", SolidPng(4, 4, 10, 20, 30)), framed));
  // Bytes 20 to 23 are pixel 5, the second pixel of the second row of the 4 × 4 image.
  EXPECT_EQ(std::vector<uint8_t>(framed.pixels.begin() + 20, framed.pixels.begin() + 24),
            (std::vector<uint8_t>{10, 20, 30, 255}));
}

TEST_F(ImageFilesTest, FilesThatAreNoImageLeaveTheImageUnchanged) {
  constexpr std::size_t kEndChunkSize = 12;  // length, "IEND", no data, CRC
  // A valid 8 × 8 RGB file from which the cut and overrun cases are made.
  const std::string whole = PngFromSamples(8, 8, 2, 8, Ramp(8 * 8 * 3, 5));
  const std::vector<std::pair<const char*, std::string>> files = {
      {"garbage", CorruptPng()},
      {"cut", whole.substr(0, whole.size() / 2)},
      {"empty", ""},
      {"4097 wide", PngFromSamples(4097, 1, 0, 8, std::vector<uint8_t>(4097, 1))},
      // A data chunk claiming 2 GB in a small file once had the decoder allocate the 2 GB.
      {"chunk past the end",
       whole.substr(0, whole.size() - kEndChunkSize) + std::string("\x80\0\0\0IDAT", 8) + "xyz"},
      // The decoder's reader of this format overran its buffer on 16-bit samples.
      {"16-bit PNM",
       "P584\x0b"
       "6\n6366"},
  };
  // For each bad file the loader must return false and leave the preset width and pixels as they
  // were.
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    RgbaImage image;
    image.width = 7;
    image.pixels.assign(5, 3);
    EXPECT_FALSE(LoadImageRGBA(dir_.Write("bad.png", bytes), image));
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.pixels, std::vector<uint8_t>(5, 3));
  }
  RgbaImage image;
  // A path with no file behind it fails too.
  EXPECT_FALSE(LoadImageRGBA(Path("none.png"), image));
}

}  // namespace
