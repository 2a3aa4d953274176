#pragma once
// Footprint objects: buildings, castle parts and castle sites laid on the square of cells
// that a footprint shape covers around a thing. The square wraps at 256 cells per axis.
#include <cstdint>

#include "engine/world/footprint_shapes.h"

struct Thing;

inline constexpr uint8_t kFootprintKeeps = 0xFF;  // a code or offset that leaves its aspect

// The square of `width` x `height` cells centred on the thing's nearest grid point.
struct FootprintSquare {
  int x0 = 0;
  int y0 = 0;
  int width = 0;
  int height = 0;
};
FootprintSquare SquareAround(const Thing* thing, int width, int height);
FootprintSquare SquareOf(const Thing* thing, const FootprintShape& shape);
// The index of cell (x, y), each coordinate wrapped at 256.
int WrappedCell(int x, int y);

// One cell of a shape's square, with its terrain code and height offset.
struct FootprintCell {
  int cell;
  int x;  // wrapped
  int column;
  int row;
  uint8_t code;
  uint8_t offset;
};
// Visits the square's cells row by row with the shape's bytes in that order.
template <typename Visit>
void ForEachFootprintCell(const FootprintShape& shape, const FootprintSquare& square, Visit visit) {
  for (int row = 0; row < square.height; ++row) {
    for (int column = 0; column < square.width; ++column) {
      const int k = row * square.width + column;
      const int x = (square.x0 + column) & 255;
      visit(FootprintCell{WrappedCell(x, square.y0 + row), x, column, row, shape.data[2 * k],
                          shape.data[2 * k + 1]});
    }
  }
}

// The shape the thing stands for (`byte_0x46_70`).
FootprintShape ShapeOfThing(const Thing* thing);
// An unusable next shape counts as none.
uint8_t UsableNextShape(uint8_t shape);
// Whether the cave ceiling is worked on under this shape.
bool RaisesCeiling(const FootprintShape& shape);
// A site blocker (class 10, model 42 of the mixed list) overlaps the thing in x and y.
bool FootprintBlocked(const Thing* thing);
