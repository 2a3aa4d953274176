#pragma once
// Mana balls and what acts on them: the look of a ball by its mana and owner, the merge of two
// balls, and the animation base of a player's colour that creatures share.
#include <cstdint>

struct Thing;

// Flag bits of `struct_byte_0xc_12_15` that mana things use.
inline constexpr uint32_t kManaCarried = 0x40;          // flag byte 0 bit 6
inline constexpr uint32_t kHeldByWhirlwind = 0x800;     // flag byte 1 bit 3
inline constexpr uint32_t kManaFading = 0x2000;         // flag byte 1 bit 5
inline constexpr uint32_t kManaClaimLocked = 0x200000;  // flag byte 2 bit 5
inline constexpr uint32_t kFadeHintLate = 0x800000;     // flag byte 2 bit 7
inline constexpr uint32_t kFadeHintEarly = 0x1000000;   // flag byte 3 bit 0

// The look step of a mana amount: 0-7 by the thresholds 256 ... 18384.
int ManaLookStep(int32_t mana);
// The first animation of a player colour: slot 0-7 by its colour, -1 the unowned look (52),
// anything else 0.
uint16_t PlayerColourSpriteBase(int slot);
// `ball` takes the mana of `other` and an owner by the merge rule; `other` is freed.
void MergeManaBalls(Thing* ball, Thing* other);
