// Placeholder bodies of the actors' services until the subsystem is built.
#include "engine/actors/actors.h"
#include "engine/shell/pending.h"

VELKOR_PENDING uint8_t SpellDefinitionTable[26][80] = {};
VELKOR_PENDING void ResetSpellFlags() { NotePendingService("ResetSpellFlags"); }
