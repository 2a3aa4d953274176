#pragma once
// Replacement PNG folders as the sprite and font replacements read them: pictures of RGBA
// pixels written as PNG (with or without their alpha) under the names the loaders look for.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4, top row first

  // A picture of one colour.
  static RgbaPicture Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                           uint8_t alpha = 255);
  void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha = 255);
  // As a PNG of colour type 6 (RGBA), or of type 2 (RGB, the alpha left out).
  std::string Png() const;
  std::string OpaquePng() const;
};

// <root>/<DAY|NIGHT|CAVE>/HSPR<D|N|C>0-0.DAT_<index text>.png for map type 0, 1, 2, with
// `prefix` in place of the HSPR file name when given and `ending` in place of ".png"; the path.
std::string WriteSpriteReplacement(const std::filesystem::path& root, uint8_t mapType,
                                   const std::string& indexText, const std::string& png,
                                   const std::string& ending = ".png",
                                   const std::string& prefix = "");
// <root>/<type folder>/<index text>.png; the path.
std::string WriteGlyphReplacement(const std::filesystem::path& root, const std::string& typeFolder,
                                  const std::string& indexText, const std::string& png);
