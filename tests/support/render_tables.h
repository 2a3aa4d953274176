#pragma once
// Colour tables and textures for rasteriser tests, built so that a wrong row, column or
// operand order shows in the pixel, and sized exactly so that AddressSanitizer reports
// any read past what the renderer may read.
#include <cstddef>
#include <cstdint>
#include <memory>

// What the rasteriser may read of a colour table: 64 shade rows and 256 blend rows.
inline constexpr std::size_t kColourTableReadBytes = 320 * 256;

// The asymmetric colour table: shade row s, column p holds p + 7s + 5 (row 0 is no identity,
// so a pixel drawn through it differs from one left alone); blend row 64 + a,
// column b holds 3a + b + 1 (all mod 256). Blend(a, b) != Blend(b, a) for most pairs.
uint8_t AsymmetricShade(int level, int colour);  // row `level` (0..255), either part
uint8_t AsymmetricBlend(int a, int b);
void FillAsymmetricColourTable(uint8_t* table);  // kColourTableReadBytes bytes
// A heap block of exactly kColourTableReadBytes holding the asymmetric table.
std::unique_ptr<uint8_t[]> MakeAsymmetricColourTable();

// The coded texture: texel (column c, row r) = (c + 101 r) mod 256, so row 0 holds its
// own column numbers and rows differ.
uint8_t CodedTexel(int column, int row);
// A heap block of exactly `bytes` bytes holding the coded texture's first `bytes` texels
// (rows of 256): 65,536 for the 1995 renderers, blockSize * 256 + 1 for the HD bound.
std::unique_ptr<uint8_t[]> MakeCodedTexture(std::size_t bytes = 65536);
