#pragma once
// SEARCH.DAT, the ring scan's table: a 32 x 32 grid of ring numbers, one signed byte a
// cell, rows of 32; the centre is the first cell of ring 0.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GameTree;

// The ring number written at (dx, dy) from grid cell (16, 16); values outside 0..31 are
// never listed by the table.
using RingFunction = std::function<int(int dx, int dy)>;

// Square rings, max(|dx|, |dy|): rings 0..16 (16 only on the grid's first row and
// column), rings 17-31 empty.
int SquareRing(int dx, int dy);

// Round rings of growing distance: the whole part of sqrt(dx^2 + dy^2), rings 0..22 on
// the grid (ring 0 only the centre).
int CircularRing(int dx, int dy);

std::vector<uint8_t> SearchDatBytes(const RingFunction& ring = SquareRing);

struct SearchDatFile {
  std::vector<uint8_t> bytes = SearchDatBytes();
  bool packed = false;  // RNC method 1
  std::string relativePath = "CD_Files/DATA/SEARCH.DAT";
};

// Writes the file under the tree's root; its full path.
std::string WriteSearchDat(const GameTree& tree, const SearchDatFile& file = {});
