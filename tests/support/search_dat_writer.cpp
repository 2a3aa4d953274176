/*
 * Builds the SEARCH.DAT grid by asking a ring function about each cell's offset from the centre,
 * and writes it, RNC-packed on request, under a test tree.
 */
#include "tests/support/search_dat_writer.h"

#include <algorithm>
#include <cstdlib>

#include "tests/support/game_tree.h"
#include "tests/support/rnc_pack.h"

namespace {
constexpr int kSide = 32;
constexpr int kCentre = 16;
}  // namespace

int SquareRing(int dx, int dy) { return std::max(std::abs(dx), std::abs(dy)); }

int CircularRing(int dx, int dy) {
  const int squared = dx * dx + dy * dy;
  int ring = 0;
  // Counts up to the whole square root. For (3, 4) the square is 25, and the loop stops at ring 5.
  while ((ring + 1) * (ring + 1) <= squared) {
    ++ring;
  }
  return ring;
}

std::vector<uint8_t> SearchDatBytes(const RingFunction& ring) {
  std::vector<uint8_t> bytes(kSide * kSide);
  for (int row = 0; row < kSide; ++row) {
    for (int column = 0; column < kSide; ++column) {
      // Cell (column, row) asks for (column - 16, row - 16), so the first cell is (-16, -16). The
      // cast keeps only the low eight bits of the result.
      bytes[row * kSide + column] = static_cast<uint8_t>(ring(column - kCentre, row - kCentre));
    }
  }
  return bytes;
}

std::string WriteSearchDat(const GameTree& tree, const SearchDatFile& file) {
  const std::vector<uint8_t> stored = file.packed ? RncPack(1, file.bytes) : file.bytes;
  return tree.Write(file.relativePath, std::string(stored.begin(), stored.end()));
}
