#pragma once
// What the creature kinds 24-28 share beyond the creature core: a look changed without its
// box, the living-target test of their attacks, and the flag bits they draw with.
#include <cstdint>

#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/mana_balls.h"
#include "engine/world/thing_table.h"

// Drawing hints of `struct_byte_0xc_12_15` that only the burrower's things carry. (The fade
// hints of the mana balls, kFadeHintEarly and kFadeHintLate, draw these kinds sunk into the
// ground; kThingHidden and kThingSolid hide and show them.)
inline constexpr uint32_t kArmDrawHint = 0x20000000;        // byte 3 bit 5
inline constexpr uint32_t kBurrowerDrawHint = 0x80000000u;  // byte 3 bit 7

// A changed animation starts at frame 0 with its frame count; the box stays as it was.
inline void ChangeLook(Thing& creature, uint16_t animation) {
  if (creature.word_0x5A_90 == animation) {
    return;
  }
  creature.word_0x5A_90 = animation;
  creature.byte_0x5C_92 = 0;
  creature.byte_0x5D_93 = RenderServices.thingAnimationShape(animation).frames;
}

// The creature's target when it names a living thing; else null.
inline Thing* LivingTarget(const Thing& creature) {
  Thing& target = ThingAtIndex(creature.word_0x96_150);
  return IsLiving(target) ? &target : nullptr;
}

inline uint16_t IndexOf(const Thing& thing) { return static_cast<uint16_t>(ThingIndex(&thing)); }

// The per-kind count in dword_0x10_16, a signed value. (The members of a thing are packed:
// no references to them.)
inline int32_t CountOf(const Thing& creature) {
  return static_cast<int32_t>(creature.dword_0x10_16);
}
inline void SetCount(Thing& creature, int32_t count) {
  creature.dword_0x10_16 = static_cast<uint32_t>(count);
}
// The count lowered by one.
inline int32_t LowerCount(Thing& creature) {
  SetCount(creature, CountOf(creature) - 1);
  return CountOf(creature);
}

// The burrower's arms, moved by its head at the end of every head state.
void Kind27Body(Thing& head);
