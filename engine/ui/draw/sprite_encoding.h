#pragma once
// Pictures turned into the game's RLE sprite rows: true colours matched to the nearest entry
// of a 6-bit palette, transparency kept as skips.
#include <cstdint>
#include <vector>

#include "engine/shell/core/rgba_image.h"

// The entry of `palette` (256 entries of 6-bit R, G, B) nearest to the 8-bit colour
// (r, g, b), each entry's components taken times 4; an exact match wins at once, else the
// first of the closest.
uint8_t NearestPaletteColour6(uint8_t r, uint8_t g, uint8_t b, const uint8_t* palette);

// Appends the coded rows of a width x height picture: `indices` are its palette indices and
// `opaque` marks the pixels drawn (0 transparent), both row by row. Each row is runs of at
// most 127 pixels, a skip as its negated length, a literal run as its length and its
// indices, and a 0 at the end; trailing transparent pixels are written as skips.
void EncodeRleSprite(const uint8_t* indices, const uint8_t* opaque, int width, int height,
                     std::vector<uint8_t>& out);

// The picture's pixels with alpha below 128 transparent (a picture without alpha has none),
// every other one in its nearest palette colour: the coded rows.
std::vector<uint8_t> EncodeImageAsSprite(const RgbaImage& image, const uint8_t* palette);
