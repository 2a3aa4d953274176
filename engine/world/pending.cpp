// Placeholder bodies of the world simulation's services until it is built.
#include "engine/shell/core/pending.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/world.h"

VELKOR_WORLD_THING_PROCEDURES(VELKOR_THING_PROCEDURE_PLACEHOLDER)

VELKOR_PENDING void WakeGroupNearPlayer(Thing* thing) {
  VELKOR_PENDING_BODY(WakeGroupNearPlayer, thing);
}
VELKOR_PENDING void SpawnNearPlayerEvent() { VELKOR_PENDING_BODY(SpawnNearPlayerEvent); }
VELKOR_PENDING void GenerateFeatures(LevelRecord& arg0) {
  VELKOR_PENDING_BODY(GenerateFeatures, arg0);
}
VELKOR_PENDING void PlaceLevelThings(int16_t arg0, bool arg1) {
  VELKOR_PENDING_BODY(PlaceLevelThings, arg0, arg1);
}
VELKOR_PENDING void InitObjectives() { VELKOR_PENDING_BODY(InitObjectives); }
VELKOR_PENDING void UpdateObjectives() { VELKOR_PENDING_BODY(UpdateObjectives); }
VELKOR_PENDING void RemoveLightsFromShading() { VELKOR_PENDING_BODY(RemoveLightsFromShading); }
VELKOR_PENDING void ApplyLightsToShading() { VELKOR_PENDING_BODY(ApplyLightsToShading); }
