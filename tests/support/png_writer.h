#pragma once
// PNG files for tests of programs that show pictures: a valid picture of one colour with a
// frame, and a file that starts like a PNG but cannot be decoded.
#include <cstdint>
#include <string>

// A width x height RGB picture filled with (r, g, b) and a one-pixel white frame.
std::string SolidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The PNG signature and a header chunk cut short, then noise.
std::string CorruptPng();
