#pragma once
// The loading pictures as the game reads them from the CD folder: "DATA/SMATITLE.DAT", or
// "DATA/SMATITL2.DAT" for the second half of the levels, holds 64,000 bytes, a 320 x 200
// picture of one palette index a pixel, rows top to bottom; "DATA/SMATITLE.PAL" and
// "DATA/SMATITL2.PAL" hold its palette, 768 bytes of 6-bit R, G, B. Plain or RNC-packed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/resource_tree.h"

inline constexpr int kTitleWidth = 320;
inline constexpr int kTitleHeight = 200;
inline constexpr std::size_t kTitlePictureBytes = kTitleWidth * kTitleHeight;

struct TitlePictureFiles {
  std::vector<uint8_t> picture = std::vector<uint8_t>(kTitlePictureBytes);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);
};

// The names of the first or second title's picture and palette, relative to the CD folder.
std::string TitlePictureName(bool secondHalf);
std::string TitlePaletteName(bool secondHalf);

// Writes both files of a title into a CD folder (method 0 plain, 1 or 2 RNC-packed).
void WriteTitlePicture(const ResourceTree& cd, bool secondHalf, const TitlePictureFiles& files,
                       int method = 0);

// A picture whose pixel (x, y) is (x + 3 y + seed) mod 256 and a palette whose byte i is
// (i + seed) mod 64, so a misplaced byte shows.
TitlePictureFiles CodedTitlePicture(uint8_t seed);
