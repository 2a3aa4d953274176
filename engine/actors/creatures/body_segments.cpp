// The body segments of the segmented creature and the worm: each keeps its spacing behind
// the thing in front of it on the line through both, and takes its own hits, which its
// head reads through the chain.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/world/thing_table.h"

namespace {

// The point `spacing` behind `front` on the line from `front` through the segment, with
// the heading and pitch that line gives the segment.
Axis3D PlaceBehind(Thing& segment, const Thing& front) {
  const Axis3D& at = segment.array_0x4C_76;
  const Axis3D& ahead = front.array_0x4C_76;
  segment.word_0x1C_28 =
      VectorAngle(static_cast<int16_t>(ahead.x - at.x), static_cast<int16_t>(ahead.y - at.y));
  segment.word_0x1E_30 = PitchAngle(at, ahead);
  Axis3D place = ahead;
  int32_t back = static_cast<int16_t>(-segment.word_0x36_54);
  if (back != 0) {
    const int pitch = segment.word_0x1E_30 & kAngleMask;
    if (pitch != 0) {
      place.z = static_cast<uint16_t>(ahead.z - (int64_t{back} * SineTable[pitch] >> 16));
      back = static_cast<int32_t>(int64_t{back} * SineTable[pitch + 512] >> 16);
    }
    AdvanceAlongHeading(place, back, segment.word_0x1C_28);
  }
  return place;
}

// The segment's own hit: its life drops, and the hitter is this turn's attacker.
// kept: a segment never changes its own state; its head reads the chain's lowest life.
void TakeOwnHit(Thing& segment) {
  ThingInteractionSlots& pending = segment.str_0x5E_94;
  if (pending.word_0x62_98 == 0) {
    segment.word_0x26_38 = 0;
    return;
  }
  segment.dword_0x8 =
      static_cast<int32_t>(static_cast<uint32_t>(segment.dword_0x8) - pending.dword_0x5E_94);
  segment.word_0x26_38 = pending.word_0x62_98;
  pending.word_0x62_98 = 0;
}

}  // namespace

void CreatureSegmentFollow(Thing* thing) {
  Thing& segment = *thing;
  const Thing& front = ThingAtIndex(segment.word_0x32_50);
  if (front.type_0x3F_63 != 5) {
    // The thing in front is no creature any more (its slot was freed or reused).
    segment.struct_byte_0xc_12_15 |= kThingDead;
  }
  if (segment.byte_0x39_57 != 0) {
    StoreCreaturePosition(segment, PlaceBehind(segment, front));
    TakeOwnHit(segment);
    return;
  }
  // Asleep, the body stacks on the thing in front every 4th turn; hits wait until it wakes.
  if ((segment.byte_0x3E_62 & 3) == 0) {
    StoreCreaturePosition(segment, front.array_0x4C_76);
    segment.word_0x1C_28 = front.word_0x1C_28;
  }
}
