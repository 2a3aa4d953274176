// Spell objects (class 15) between their owners: the flight of a dropped or handed-over
// object, after which it lies in the world as form 1 of its kind.
#include "engine/actors/actors.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/world.h"

namespace {
constexpr uint32_t kLandedFlag = 0x2000000;
}  // namespace

void DroppedSpellState_24A2C0(Thing* thing) {
  if (FlySpellObject(thing) != 0) {
    thing->byte_0x45_69 = static_cast<uint8_t>(thing->subtype_0x40_64 * 3 + 1);
    thing->word_0x26_38 = 0;
    thing->struct_byte_0xc_12_15 |= kLandedFlag;
  }
}
