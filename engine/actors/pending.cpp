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
VELKOR_PENDING void SpellUpdateLevel(WizardRecord* arg0, int arg1, const uint8_t* arg2) {
  VELKOR_PENDING_BODY(SpellUpdateLevel, arg0, arg1, arg2);
}
VELKOR_PENDING void SpellsFromLevelSettings() { VELKOR_PENDING_BODY(SpellsFromLevelSettings); }
VELKOR_PENDING void SpellsMaxExperience() { VELKOR_PENDING_BODY(SpellsMaxExperience); }
VELKOR_PENDING void LevelOrder() { VELKOR_PENDING_BODY(LevelOrder); }
VELKOR_PENDING void GiveAllSpells(Thing* arg0) { VELKOR_PENDING_BODY(GiveAllSpells, arg0); }
VELKOR_PENDING void ClearMatchScore() { VELKOR_PENDING_BODY(ClearMatchScore); }
VELKOR_PENDING std::string MatchRankingText() {
  VELKOR_PENDING_BODY(MatchRankingText);
  return {};
}
