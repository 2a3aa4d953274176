// Placeholder bodies of the world simulation's services until it is built.
#include "engine/shell/pending.h"
#include "engine/world/world.h"

VELKOR_PENDING bool BuildRingOffsetTable(const uint8_t*, std::size_t) {
  NotePendingService("BuildRingOffsetTable");
  return true;
}
