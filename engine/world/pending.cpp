// Placeholder bodies of the world simulation's services until it is built.
#include "engine/shell/core/pending.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/world.h"

VELKOR_WORLD_THING_PROCEDURES(VELKOR_THING_PROCEDURE_PLACEHOLDER)

VELKOR_PENDING void WakeGroupNearPlayer(Thing* thing) {
  VELKOR_PENDING_BODY(WakeGroupNearPlayer, thing);
}
VELKOR_PENDING void SpawnNearPlayerEvent() { VELKOR_PENDING_BODY(SpawnNearPlayerEvent); }
