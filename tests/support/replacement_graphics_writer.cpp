/*
 * Builds RGBA pictures in memory, encodes them through PngFromSamples, and writes the bytes under
 * a root folder at the paths the sprite and glyph loaders look for.
 */
#include "tests/support/replacement_graphics_writer.h"

#include <fstream>

#include "tests/support/png_writer.h"

namespace {

std::string WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // Creates the parent folders first. The stream is a temporary, so the file is closed at the end
  // of the statement, and the path is returned whether or not the write succeeded.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path.string();
}

}  // namespace

RgbaPicture RgbaPicture::Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                               uint8_t alpha) {
  RgbaPicture picture{width, height, {}};
  // Appends four bytes per pixel, row after row. A zero or negative size leaves rgba empty.
  for (int i = 0; i < width * height; ++i) {
    picture.rgba.insert(picture.rgba.end(), {r, g, b, alpha});
  }
  return picture;
}

void RgbaPicture::Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha) {
  // For example, pixel (1, 2) of a 4-wide picture starts at byte (2 * 4 + 1) * 4 = 36. The
  // coordinates are not checked.
  uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  pixel[0] = r;
  pixel[1] = g;
  pixel[2] = b;
  pixel[3] = alpha;
}

std::string RgbaPicture::Png() const { return PngFromSamples(width, height, 6, 8, rgba); }

std::string RgbaPicture::OpaquePng() const {
  std::vector<uint8_t> rgb;
  // Keeps the first three bytes of each pixel, giving the width * height * 3 samples that colour
  // type 2 takes.
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgb.insert(rgb.end(), rgba.begin() + std::ptrdiff_t(i), rgba.begin() + std::ptrdiff_t(i) + 3);
  }
  return PngFromSamples(width, height, 2, 8, rgb);
}

std::string WriteSpriteReplacement(const std::filesystem::path& root, uint8_t mapType,
                                   const std::string& indexText, const std::string& png,
                                   const std::string& ending, const std::string& prefix) {
  static const char* const kFolders[] = {"DAY", "NIGHT", "CAVE"};
  static const char kLetters[] = {'D', 'N', 'C'};
  // With mapType 1 and no prefix, the file is NIGHT/HSPRN0-0.DAT_<index text><ending>. mapType
  // indexes both three-entry tables directly, so it must be 0, 1 or 2.
  const std::string stem =
      prefix.empty() ? std::string("HSPR") + kLetters[mapType] + "0-0.DAT" : prefix;
  return WriteFile(root / kFolders[mapType] / (stem + "_" + indexText + ending), png);
}

std::string WriteGlyphReplacement(const std::filesystem::path& root, const std::string& typeFolder,
                                  const std::string& indexText, const std::string& png) {
  return WriteFile(root / typeFolder / (indexText + ".png"), png);
}
