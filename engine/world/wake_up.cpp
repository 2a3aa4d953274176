// Creatures and mana things only act while the local player's wizard is near: a wake counter
// in each thing, refreshed from the group's leader down its chain.
#include <cstdint>

#include "engine/shell/core/game_state.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"

namespace {

constexpr int64_t kWakeRadiusSquared = 0x2400000;  // 6,144 units, 24 cells
constexpr uint8_t kLeaderWakeTurns = 16;
constexpr uint8_t kMemberWakeTurns = 18;  // kept: members outlast their leader by two turns
constexpr int kLongestChain = 999;

// Sets the wake counter of every thing of the chain after `leader`.
// mend: a save's chain that loops was followed for ever and an index past the table read
// past the things; the walk stops at 0, at such an index or after 999 links.
void WakeChain(const Thing* leader, uint8_t counter) {
  uint16_t index = leader->word_0x34_52;
  for (int links = 0; index != 0 && links < kLongestChain; ++links) {
    Thing* member = FollowedThing(index);
    if (member == nullptr) {
      return;
    }
    member->byte_0x39_57 = counter;
    index = member->word_0x34_52;
  }
}

const Thing* LocalWizard() {
  const uint16_t slot = D41A0_0.LevelIndex_0xc;
  return FollowedThing(
      D41A0_0.array_0x2BDE[slot < kPlayerSlots ? slot : 0].playerIndex_0x00a_2BE4_11240);
}

}  // namespace

void WakeGroupNearPlayer(Thing* thing) {
  if (thing->byte_0x39_57 != 0) {
    WakeChain(thing, thing->byte_0x39_57);
    --thing->byte_0x39_57;
    return;
  }
  if (thing->struct_byte_0xc_12_15 & kThingHidden) {
    return;
  }
  if (thing->byte_0x3A_58 != 0) {
    --thing->byte_0x3A_58;
    return;
  }
  if (const Thing* wizard = LocalWizard()) {
    // mend: the squares of two differences of -32,768 wrapped negative in 32 bits, so the far
    // corner of the map counted as near.
    const int64_t dx = static_cast<int16_t>(wizard->array_0x4C_76.x - thing->array_0x4C_76.x);
    const int64_t dy = static_cast<int16_t>(wizard->array_0x4C_76.y - thing->array_0x4C_76.y);
    if (dx * dx + dy * dy < kWakeRadiusSquared) {
      thing->byte_0x39_57 = kLeaderWakeTurns;
      WakeChain(thing, kMemberWakeTurns);
    }
  }
  thing->byte_0x3A_58 = 0;
}
