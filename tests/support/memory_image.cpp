/*
 * Copies five map planes from fixed offsets of a memory-image frame into the live globals. The
 * frame must reach 0x70000 bytes, which is where the thing-index copy ends.
 */
#include "tests/support/memory_image.h"

#include <cstring>

#include "engine/shell/core/map_planes.h"

void SetLivePlanes(const std::vector<uint8_t>& image) {
  std::memcpy(MapTilePlane, image.data() + 0x00000, 0x10000);
  std::memcpy(MapHeightPlane, image.data() + 0x10000, 0x10000);
  std::memcpy(MapShadePlane, image.data() + 0x20000, 0x10000);
  std::memcpy(MapTerrainPlane, image.data() + 0x30000, 0x10000);
  std::memcpy(MapThingIndexPlane, image.data() + 0x50000, 0x20000);
}
