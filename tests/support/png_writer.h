#pragma once
// PNG files for tests of programs that show pictures: a valid picture of one colour with a
// frame, pictures of any colour type and depth, and a file that starts like a PNG but cannot
// be decoded.
#include <cstdint>
#include <string>
#include <vector>

// A width x height RGB picture filled with (r, g, b) and a one-pixel white frame.
std::string SolidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The PNG signature and a header chunk cut short, then noise.
std::string CorruptPng();
// A width x height PNG of colour type `colourType` (0 grey, 2 RGB, 4 grey and alpha, 6 RGBA)
// and `bitDepth` 8 or 16, from its samples row by row, top row first (16-bit samples
// big-endian, as the file stores them).
std::string PngFromSamples(int width, int height, int colourType, int bitDepth,
                           const std::vector<std::uint8_t>& samples);
// A width x height RGB picture of pixels read off a window (0xRRGGBB each, row by row).
std::string PngFromWindowPixels(int width, int height, const std::vector<std::uint32_t>& pixels);
