// Placeholder bodies of the actors' services until the subsystem is built.
#include "engine/shell/core/pending.h"
#include "engine/actors/actors.h"

VELKOR_PENDING void ResetSpellFlags() { VELKOR_PENDING_BODY(ResetSpellFlags); }

VELKOR_ACTORS_THING_PROCEDURES(VELKOR_THING_PROCEDURE_PLACEHOLDER)

VELKOR_PENDING void CreatureCheckLevelOrder(Thing* creature) {
  VELKOR_PENDING_BODY(CreatureCheckLevelOrder, creature);
}
VELKOR_PENDING void AiRecordHostility() { VELKOR_PENDING_BODY(AiRecordHostility); }
VELKOR_PENDING void TallyPlayerMana() { VELKOR_PENDING_BODY(TallyPlayerMana); }
VELKOR_PENDING uint8_t DestroyMissilesNear(Thing* thing) {
  VELKOR_PENDING_BODY(DestroyMissilesNear, thing);
  return 0;
}
