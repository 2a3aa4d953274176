#include "tests/support/render_tables.h"

#include <cstring>
#include <vector>

uint8_t AsymmetricShade(int level, int colour) {
  if (level >= 64) {
    return AsymmetricBlend(level - 64, colour);
  }
  return static_cast<uint8_t>(colour + 7 * level + 5);
}

uint8_t AsymmetricBlend(int a, int b) { return static_cast<uint8_t>(3 * a + b + 1); }

void FillAsymmetricColourTable(uint8_t* table) {
  for (int row = 0; row < 320; ++row) {
    for (int column = 0; column < 256; ++column) {
      table[row * 256 + column] = AsymmetricShade(row, column);
    }
  }
}

std::unique_ptr<uint8_t[]> MakeAsymmetricColourTable() {
  // Filled once per process and copied: tests ask for a table per case, and the unoptimised
  // fill of 81,920 entries costs more than many of the cases.
  static const std::vector<uint8_t> filled = [] {
    std::vector<uint8_t> table(kColourTableReadBytes);
    FillAsymmetricColourTable(table.data());
    return table;
  }();
  auto table = std::make_unique_for_overwrite<uint8_t[]>(kColourTableReadBytes);
  std::memcpy(table.get(), filled.data(), filled.size());
  return table;
}

uint8_t CodedTexel(int column, int row) { return static_cast<uint8_t>(column + 101 * row); }

std::unique_ptr<uint8_t[]> MakeCodedTexture(std::size_t bytes) {
  auto texture = std::make_unique_for_overwrite<uint8_t[]>(bytes);
  // Written through a plain pointer: the model tests make a texture per triangle, and in the
  // unoptimised test build each unique_ptr subscript is a chain of calls.
  uint8_t* texel = texture.get();
  for (std::size_t i = 0; i < bytes; ++i) {
    texel[i] = CodedTexel(static_cast<int>(i % 256), static_cast<int>(i / 256));
  }
  return texture;
}
