// The class-14 terrain shapers: the ground gate and the cave door, found by the commands
// that stand on their cell.
#include "engine/shell/core/map_cells.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

Thing* FindShaperAtCell(Thing* thing) {
  const Axis3D& at = thing->array_0x4C_76;
  // kept: the cell one up and left of the nearest grid point, (x - 128) >> 8, not (x + 128).
  const int cell = CellIndex((at.x - 128) >> 8, (at.y - 128) >> 8);
  return FindThingInCell(cell, [](const Thing* candidate) {
    return candidate->type_0x3F_63 == 14 &&
           (candidate->subtype_0x40_64 == 1 || candidate->subtype_0x40_64 == 2);
  });
}
