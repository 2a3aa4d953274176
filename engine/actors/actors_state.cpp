// The spell definitions that DATA/SPELLS.DAT fills at start-up.
#include "engine/actors/actors.h"

uint8_t SpellDefinitionTable[26][80] = {};
