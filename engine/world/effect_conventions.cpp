/*
 * Shared helpers that the class-10 effect procedures call each turn: the life countdown and dead
 * mark, the one-time start mark, the thing's own seed and the game's seed, a planar distance, a
 * raised-cosine falloff, the cave ceiling rule and a damage slot write. Each acts only on the
 * thing passed, the game state or the map planes and keeps no state of its own.
 */
#include "engine/world/effect_conventions.h"

#include <algorithm>
#include <cstdint>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/thing_table.h"

namespace {
constexpr uint8_t kTerrainClosed = 0x08;
}  // namespace

void MarkThingDead(Thing* thing) { thing->struct_byte_0xc_12_15 |= kThingDead; }

bool LifeRanOut(Thing* thing) {
  // The test uses the life before the decrement: from life 2 the calls see 2, 1 and 0 and return
  // false, and the call that sees -1 returns true, so a thing gets life + 1 live turns.
  const int32_t before = thing->dword_0x8;
  thing->dword_0x8 = WrappingAdd(before, -1);
  if (before < 0) {
    MarkThingDead(thing);
    return true;
  }
  return false;
}

bool FirstEffectTurn(Thing* thing) {
  if (thing->struct_byte_0xc_12_15 & kEffectStarted) {
    return false;
  }
  thing->struct_byte_0xc_12_15 |= kEffectStarted;
  return true;
}

uint16_t StepThingSeed(Thing* thing) {
  thing->word_0x14_20 = NextGeneratorState(thing->word_0x14_20);
  return thing->word_0x14_20;
}

uint32_t StepGameSeed() {
  D41A0_0.dword_0x8 = D41A0_0.dword_0x8 * 9377u + 9439u;
  return D41A0_0.dword_0x8;
}

uint32_t EffectDistance(int dx, int dy) {
  // Differences wrap to 16 bits, so a dx of 65535 counts as -1; the squared sum is at most 2^31
  // and fits the unsigned cast.
  const int64_t x = static_cast<int16_t>(dx), y = static_cast<int16_t>(dy);
  return IntegerSqrt(static_cast<uint32_t>(x * x + y * y));
}

int RaisedCosineProfile(int value, int distance, int radius) {
  // A radius of 0 or less returns 0 here, before the division.
  if (distance < 0 || distance >= radius) {
    return 0;
  }
  const int angle = distance * 1024 / radius;
  const int64_t weight = (static_cast<int64_t>(SineTable[angle + 512]) + 65536) >> 1;
  return static_cast<int>((value * weight) >> 16);
}

void CeilingClearanceRule(int cell) {
  const int index = cell & 0xFFFF;
  if (MapHeightPlane[index] >= MapLimitPlane[index]) {
    // kept: at height 0 the ceiling wraps to 255 (a byte store).
    MapLimitPlane[index] = static_cast<uint8_t>(MapHeightPlane[index] - 1);
    MapTerrainPlane[index] |= kTerrainClosed;
  } else {
    MapTerrainPlane[index] &= static_cast<uint8_t>(~kTerrainClosed);
  }
}

void WriteDamageSlot(Thing* target, uint32_t amount, uint16_t source) {
  ThingInteractionSlots& slots = target->str_0x5E_94;
  slots.dword_0x5E_94 = slots.word_0x62_98 == 0 ? slots.dword_0x5E_94 + amount : amount;
  slots.word_0x62_98 = source;
}
