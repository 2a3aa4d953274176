// Placeholder bodies of the world simulation's services until it is built.
#include "engine/shell/core/pending.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/world.h"

VELKOR_WORLD_THING_PROCEDURES(VELKOR_THING_PROCEDURE_PLACEHOLDER)

VELKOR_PENDING uint8_t FootprintLowestHeight(uint8_t shape, int cellX, int cellY) {
  VELKOR_PENDING_BODY(FootprintLowestHeight, shape, cellX, cellY);
  return 0;
}
