/*
 * Resolves a shape number into a FootprintShape from a 6-byte index entry (a little-endian data
 * offset, then width and height bytes) and the shape's 4-byte parameter record. Every read is
 * checked against the index and data sizes, and any failed check returns the default empty shape.
 * FootprintCentrePixel and SetExtentsFromSprite both rely on that lookup, so an unknown shape
 * gives them zero sizes and no data.
 */
#include "engine/world/footprint_shapes.h"

#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/thing_record.h"
#include "engine/shell/data/resource_table.h"
#include "engine/world/world.h"

namespace {

constexpr std::size_t kTabEntryBytes = 6;
constexpr uint8_t kTransparent = 255;

uint32_t ReadU32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

FootprintShape FootprintShapeAt(unsigned shape) {
  FootprintShape result;
  // mend: a shape of 76 or more read past the 76 parameter records and the descriptors.
  if (shape >= kFootprintShapes || BuildingSpritesIndex == nullptr ||
      BuildingSpritesData == nullptr || BuildingSpritesIndexEnd < BuildingSpritesIndex) {
    return result;
  }
  const std::size_t tabBytes =
      static_cast<std::size_t>(BuildingSpritesIndexEnd - BuildingSpritesIndex);
  // The whole 6-byte entry must lie inside the index: shape 5, for example, needs at least 36
  // index bytes.
  if ((shape + 1) * kTabEntryBytes > tabBytes) {
    return result;
  }
  const uint8_t* entry = BuildingSpritesIndex + shape * kTabEntryBytes;
  const std::size_t offset = ReadU32(entry);
  const std::size_t datBytes = ResourceBufferCapacity(BuildingSpritesData);
  // A grid of cell pairs: two bytes per cell at the file's size.
  const std::size_t gridBytes = 2u * entry[4] * entry[5];
  // The offset is tested first so that `datBytes - offset` cannot wrap, and the grid is compared
  // with the remainder rather than added to the offset so the sum cannot overflow.
  if (offset > datBytes || gridBytes > datBytes - offset) {
    return result;
  }
  // Screen mode 1 halves the cell sizes by a right shift: a stored width of 9 becomes 4, while
  // fullWidth keeps 9.
  const int halve = ScreenMode == 1 ? 1 : 0;
  result.data = BuildingSpritesData + offset;
  result.bytes = datBytes - offset;
  result.fullWidth = entry[4];
  result.fullHeight = entry[5];
  result.width = entry[4] >> halve;
  result.height = entry[5] >> halve;
  const uint8_t* parameters = &BuildingParameterTable[4 * shape];
  result.value = static_cast<uint16_t>(parameters[0] | parameters[1] << 8);
  result.flags = parameters[2];
  result.nextShape = parameters[3];
  return result;
}

uint8_t FootprintCentrePixel(const FootprintShape& shape, uint16_t x, uint16_t y) {
  const int parity = ((x >> 8) + (y >> 8)) & 1;
  // The index is the middle row times the width plus the middle column, less one on an odd-parity
  // cell: a 5 x 5 shape gives 12 on an even cell and 11 on an odd one.
  const long index = static_cast<long>(shape.height / 2) * shape.width + shape.width / 2 - parity;
  if (index < 0 || index >= static_cast<long>(shape.width) * shape.height) {
    return kTransparent;
  }
  return shape.data[index];
}

void SetExtentsFromSprite(Thing* thing, unsigned shape) {
  const FootprintShape footprint = FootprintShapeAt(shape);
  ViewAngles& box = thing->array_0x52_82;
  box.fov = 256;
  // A width of 4 gives a half size of (4 + 5) * 128 = 1152.
  box.pitch = static_cast<uint16_t>((footprint.width + 5) * 128);
  box.yaw = 0;
  box.roll = static_cast<uint16_t>((footprint.height + 5) * 128);
}
