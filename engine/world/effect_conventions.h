#pragma once
// What every class-10 effect procedure shares: the life countdown, the first-turn mark, the
// thing's own random steps, distances, the raised-cosine spread of a value over a radius,
// the cave ceiling's clearance over changed ground, and the direct write of a damage slot.
// Spawning from a creation row is CreateFromCreationRow (engine/world/world.h).
#include <cstdint>

struct Thing;

// Flag byte 0 bit 1 of an effect: its one-time start actions ran.
inline constexpr uint32_t kEffectStarted = 0x2;
// Flag byte 2 bit 0: the effect does no damage scan (the castle ground kills only with it).
inline constexpr uint32_t kEffectNoDamageScan = 0x10000;

// The 32-bit sum as the 1995 code's registers gave it: wrapped, never undefined (saves may
// hold any life).
inline int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void MarkThingDead(Thing* thing);
// Life := life - 1. True (and the thing marked dead) when the life before was negative.
bool LifeRanOut(Thing* thing);
// True once: on the first call for a thing whose start mark is clear, which sets the mark.
bool FirstEffectTurn(Thing* thing);
// One step of the thing's own 16-bit seed; the new seed.
uint16_t StepThingSeed(Thing* thing);
// One step of the game's own seed (dword_0x8 of the game state); the new seed.
uint32_t StepGameSeed();
// The integer distance of the signed 16-bit differences (dx, dy).
uint32_t EffectDistance(int dx, int dy);
// `value` spread over `radius`: value at the centre, 0 at the rim and beyond.
int RaisedCosineProfile(int value, int distance, int radius);
// After a cave effect changed the cell: ground at or above the ceiling pushes the ceiling
// to one below it and closes the cell (terrain bit 3); otherwise the cell opens.
void CeilingClearanceRule(int cell);
// An effect's own write of a damage slot: the amount adds to an empty slot and replaces a
// pending one (the reverse of the area scans' rule); the source becomes `source`.
void WriteDamageSlot(Thing* target, uint32_t amount, uint16_t source);
