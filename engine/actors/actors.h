#pragma once
// What the game shell uses of creatures, wizards, spells and players.
#include <cstdint>

// 26 records of 80 bytes, one per spell kind; the target of DATA/SPELLS.DAT.
extern uint8_t SpellDefinitionTable[26][80];

// Recomputes the flag bytes of the spell definitions' level entries.
void ResetSpellFlags();
