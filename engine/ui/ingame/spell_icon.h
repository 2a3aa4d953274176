#pragma once
// The parts of a spell icon that the spell panel draws as well. Positions in the reference
// space, s the scale; `spell` is a spell object of a kind 0-25, `owner` its real owner.
#include <cstdint>

struct Thing;

// A flag-0x04 spell charging for 1 to 31 turns blinks with the first parity flag.
bool BlinksWhileCharging(const Thing& spell);
// The background (charging or not), the spell's picture and its level numeral.
void DrawSpellPicture(int16_t x, int16_t y, const Thing& spell, uint8_t s);
// The partial bar and the squares of the casts the owner's mana pays for at `cost` each.
void DrawCastsInStock(int16_t x, int16_t y, int64_t cost, const Thing& owner, uint8_t s);
// The icon darkened while the owner's castle lacks the spell's mana requirement.
void ShadeOutOfReach(int16_t x, int16_t y, const Thing& spell, const Thing& owner, uint8_t s);
