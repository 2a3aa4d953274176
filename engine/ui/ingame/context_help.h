#pragma once
// The help's two context checkers: what the local wizard's situation asks to be explained
// (spells found and held, life, water, castle, objective, idling), and the spell panel's
// pages about the slot under the pointer. `s` is the help's scale.
#include <cstdint>

// Marks (flag bit 0) every help entry whose situation holds now and moves the points of the
// marked ones to what they explain.
void RequestSituationHelp(uint8_t s);
// Shows the next of the seven aspects of the spell under the spell panel's pointer that has
// something to say (SpellHelpCount steps through them); nothing for a slot without a spell.
void ShowSpellPanelHelp(uint8_t s);
