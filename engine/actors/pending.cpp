// Placeholder bodies of the actors' services until the subsystem is built.
#include "engine/shell/core/pending.h"
#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"

// Supplies the actors' thing procedures through VELKOR_THING_PROCEDURE_PLACEHOLDER; each function
// below hands its name and argument to VELKOR_PENDING_BODY.
VELKOR_ACTORS_THING_PROCEDURES(VELKOR_THING_PROCEDURE_PLACEHOLDER)

VELKOR_PENDING uint8_t DestroyMissilesNear(Thing* thing) {
  VELKOR_PENDING_BODY(DestroyMissilesNear, thing);
  // Callers get 0 here and from Kind18Damage.
  return 0;
}

VELKOR_PENDING void ArcherAimPose(Thing* creature) { VELKOR_PENDING_BODY(ArcherAimPose, creature); }
VELKOR_PENDING void SkeletonTurnToTarget(Thing* creature) {
  VELKOR_PENDING_BODY(SkeletonTurnToTarget, creature);
}
VELKOR_PENDING int Kind18Damage(Thing* creature) {
  VELKOR_PENDING_BODY(Kind18Damage, creature);
  return 0;
}
