#include "engine/world/thing_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/thing_types.h"
#include "regression/harness.h"

WizardRecord UnownedPlayerRecord{};
Thing* CreatureKindLists[kCreatureKindLists] = {};
Thing* TurnThingLists[kTurnThingLists] = {};

WizardRecord* WizardRecordOf(const Thing* thing) {
  // mend: a castle, balloon or freed thing of class 3 (a damaged save's state byte or index)
  // ran the wizards' procedures on the shared record of no player and wrote into it.
  return thing && thing->type_0x3F_63 == 3 && thing->dword_0xA4_164x != &UnownedPlayerRecord
             ? thing->dword_0xA4_164x
             : nullptr;
}

namespace {

// The game-state block is byte-packed: its members are reached by name, never through
// references or pointers, which would be misaligned.

uint16_t& CellHead(const Axis3D& position) { return MapThingIndexPlane[PositionCell(position)]; }

void PushFreeThing(Thing* thing) {
  // A consistent stack holds at most 999 things; only a damaged state could overflow it.
  if (D41A0_0.dword_0x35 + 1 >= static_cast<int32_t>(kThingCount)) {
    Log().error("FreeThing: the free-thing stack is full, thing {} not stacked", ThingIndex(thing));
    return;
  }
  D41A0_0.pointers_0x246[++D41A0_0.dword_0x35] = thing;
}

// Drops the thing from the expendable list; the last entry fills its place.
void RemoveFromExpendableList(const Thing* thing) {
  const int32_t listed = D41A0_0.dword_0x11e6;
  const int32_t last = listed < static_cast<int32_t>(kThingCount) ? listed : kThingCount - 1;
  for (int32_t i = 0; i <= last; ++i) {
    if (D41A0_0.dword_0x11EA[i] == thing) {
      D41A0_0.dword_0x11EA[i] = D41A0_0.dword_0x11EA[last];
      --D41A0_0.dword_0x11e6;
      return;
    }
  }
}

// The taken-over thing is not told: whoever held its index now sees the new thing.
Thing* TakeOverExpendableThing() {
  Thing* thing = D41A0_0.dword_0x11EA[D41A0_0.dword_0x11e6--];
  ClearPerTurnThingLists();
  UnlinkThingFromCell(thing);
  thing->type_0x3F_63 = 0;
  return thing;
}

void WriteNewThingDefaults(Thing& thing) {
  const int index = ThingIndex(&thing);
  std::memset(&thing, 0, sizeof thing);
  thing.dword_0x4 = 300;
  thing.struct_byte_0xc_12_15 = 8;
  thing.word_0x14_20 = static_cast<uint16_t>(index + D41A0_0.dword_0x8);
  thing.word_0x1A_26 = static_cast<uint16_t>(index);
  thing.word_0x2A_42 = 100;
  thing.byte_0x39_57 = 250;
  thing.byte_0x3E_62 = static_cast<uint8_t>(index);
  thing.byte_0x41_65 = 255;
  thing.byte_0x42_66 = 255;
  thing.byte_0x43_67 = 10;
  thing.word_0x82_130 = 16;
  thing.dword_0xA0_160x = ThingTypeRecordAt(0);
  thing.dword_0xA4_164x = &UnownedPlayerRecord;
  ThingCompareMask[index] = 0;
}

}  // namespace

void ClearPerTurnThingLists() {
  std::fill(std::begin(CreatureKindLists), std::end(CreatureKindLists), nullptr);
  std::fill(std::begin(TurnThingLists), std::end(TurnThingLists), nullptr);
}

void RefillFreeThingStack() {
  ThingAt(0).dword_0xA4_164x = &UnownedPlayerRecord;
  D41A0_0.dword_0x11e6 = -1;
  D41A0_0.dword_0x35 = -1;
  for (int index = kThingCount - 1; index >= 1; --index) {
    D41A0_0.pointers_0x246[++D41A0_0.dword_0x35] = &ThingAt(index);
  }
}

Thing* AllocThing() {
  Thing* thing;
  if (D41A0_0.dword_0x35 >= 0) {
    thing = D41A0_0.pointers_0x246[D41A0_0.dword_0x35--];
  } else if (D41A0_0.dword_0x11e6 >= 0) {
    thing = TakeOverExpendableThing();
  } else {
    return nullptr;
  }
  WriteNewThingDefaults(*thing);
  return thing;
}

void FreeThing(Thing* thing) {
  // Some callers free a chained thing without looking at it first; pushing thing 0 or a
  // free slot a second time would hand one slot out twice.
  if (!thing || ThingIndex(thing) == 0 || thing->type_0x3F_63 == 0) {
    Log().debug("FreeThing: thing {} is not live, left alone", thing ? ThingIndex(thing) : -1);
    return;
  }
  UnlinkThingFromCell(thing);
  if (thing->struct_byte_0xc_12_15 & kThingExpendable) {
    RemoveFromExpendableList(thing);
  }
  thing->type_0x3F_63 = 0;
  PushFreeThing(thing);
}

void UnlinkThingFromCell(Thing* thing) {
  if (!(thing->struct_byte_0xc_12_15 & kThingInCell)) {
    return;
  }
  const uint16_t previous = thing->word_0x18_24_next_entity, next = thing->word_0x16_22;
  // kept: the cell is that of the current position, also after a mover changed the
  // position in place while the thing stayed linked.
  if (previous != 0) {
    ThingAt(previous).word_0x16_22 = next;
  } else {
    CellHead(thing->array_0x4C_76) = next;
  }
  if (next != 0) {
    ThingAt(next).word_0x18_24_next_entity = previous;
  }
  thing->struct_byte_0xc_12_15 &= ~kThingInCell;
}

void LinkThingToCell(Thing* thing, const Axis3D* position) {
  if (thing->struct_byte_0xc_12_15 & kThingInCell) {
    return;
  }
  const Axis3D target = *position;
  uint16_t& head = CellHead(target);
  thing->word_0x18_24_next_entity = 0;
  thing->word_0x16_22 = head;
  if (head != 0) {
    ThingAt(head).word_0x18_24_next_entity = static_cast<uint16_t>(ThingIndex(thing));
  }
  head = static_cast<uint16_t>(ThingIndex(thing));
  thing->array_0x4C_76 = target;
  thing->struct_byte_0xc_12_15 |= kThingInCell;
}

void RebuildThingFreeLists() {
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 != 0 && (thing.struct_byte_0xc_12_15 & kThingDead)) {
      FreeThing(&thing);
    }
  }
  D41A0_0.dword_0x35 = -1;
  D41A0_0.dword_0x11e6 = -1;
  for (int index = kThingCount - 1; index >= 1; --index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 0) {
      D41A0_0.pointers_0x246[++D41A0_0.dword_0x35] = &thing;
    } else if (thing.struct_byte_0xc_12_15 & kThingExpendable) {
      D41A0_0.dword_0x11EA[++D41A0_0.dword_0x11e6] = &thing;
    }
  }
}

bool PointsIntoThingArray(const Thing* pointer, int& index) {
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  const auto first = reinterpret_cast<std::uintptr_t>(&D41A0_0.struct_0x6E8E[0]);
  if (address < first || (address - first) % sizeof(Thing) != 0) {
    return false;
  }
  const std::uintptr_t offset = (address - first) / sizeof(Thing);
  if (offset >= kThingCount) {
    return false;
  }
  index = static_cast<int>(offset);
  return true;
}
