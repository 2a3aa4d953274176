#pragma once
// The thing-kind table: 48 records of movement limits, search reach and behaviour flags.
// Every `Thing` points at one of them (`dword_0xA0_160x`); a new thing points at record 0.
// Saves store a thing's record by its number.
#include <cstdint>

#include "engine/shell/core/thing_record.h"

#pragma pack(push, 1)
struct ThingTypeRecord {
  int16_t number;           // the record's own number, 0-47
  uint16_t turnLimit;       // largest heading change per turn
  int16_t secondTurnLimit;  // used by player things
  uint16_t pitchTurnLimit;  // largest pitch change per turn (player things)
  int16_t fourthTurnField;  // used by player things
  int16_t topHeight;        // highest allowed height above the terrain
  int16_t minimumHeight;    // lowest allowed height above the terrain
  int16_t sinkStep;         // added to the height each turn while above the terrain
  int16_t slopeLimit;       // largest corner difference of a cell, or largest climb angle
  int16_t descentLimit;     // largest descent angle
  uint32_t allowedTiles;    // the tile movement classes the thing may enter
  int16_t sixthValue;       // read by player things only
  int16_t thinkInterval;    // turns between decisions
  int16_t range;            // reach of searches and attacks, world units
  int16_t halfViewCone;     // half the view cone, angle units
  uint8_t flags;  // 1 dies when boxed in, 2 stays put, 4 no flocking, 8 timid, 16 class-9 mark
  uint8_t unused_33;
};
#pragma pack(pop)
static_assert(sizeof(ThingTypeRecord) == 34);

inline constexpr int kThingTypeCount = 48;

// Constant data: it lives in read-only memory, so a stray write through a thing's pointer
// faults instead of changing every thing of that kind.
extern const ThingTypeRecord ThingTypeTable[kThingTypeCount];

// Record `number` as a thing holds it. The thing's member is a plain pointer, as the 1995
// record had it; nothing writes through it.
inline ThingTypeRecord* ThingTypeRecordAt(int number) {
  return const_cast<ThingTypeRecord*>(&ThingTypeTable[number]);
}

// The lowest height above the terrain a thing rests at: 0 for a thing without a kind record,
// which a damaged save can leave.
inline int RestHeightOf(const Thing& thing) {
  return thing.dword_0xA0_160x != nullptr ? thing.dword_0xA0_160x->minimumHeight : 0;
}
