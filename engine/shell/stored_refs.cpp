#include "engine/shell/stored_refs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/game_state_image.h"
#include "engine/shell/save_game.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"

namespace {

constexpr uint8_t kOrderHoldsNoThing = 0x02;  // level-order flag: the ref is a number

// (address - thing 0's address) / 180 x 168, signed, as the 1995 code computed it.
uint32_t StoredThing(const void* pointer) {
  const auto offset = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(pointer) -
                                                 reinterpret_cast<std::uintptr_t>(&ThingAt(0)));
  return static_cast<uint32_t>(offset / static_cast<std::intptr_t>(sizeof(Thing)) *
                               static_cast<std::intptr_t>(kStoredThingStride));
}
uint32_t StoredEntry(const void* pointer) {
  const auto offset = static_cast<std::intptr_t>(
      reinterpret_cast<std::uintptr_t>(pointer) -
      reinterpret_cast<std::uintptr_t>(&D41A0_0.str_2FECE.array_0x30311[0]));
  return static_cast<uint32_t>(offset / static_cast<std::intptr_t>(kStoredEntryStride) *
                               static_cast<std::intptr_t>(kStoredEntryStride));
}
bool PointsIntoLevelEntries(const void* pointer) {
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  const auto first = reinterpret_cast<std::uintptr_t>(&D41A0_0.str_2FECE.array_0x30311[0]);
  return address >= first && address - first < kStoredEntryLimit &&
         (address - first) % kStoredEntryStride == 0;
}
Thing* LiveThing(uint32_t stored) { return &ThingAtIndex(stored / kStoredThingStride); }
LevelThingEntry* LiveEntry(uint32_t stored) {
  return &D41A0_0.str_2FECE
              .array_0x30311[std::min(stored / kStoredEntryStride, kLevelEntryCount - 1)];
}

bool ObjectiveHasTarget(const Objective& objective) {
  return objective.str_3654C_byte0 >= 1 && objective.str_3654C_byte0 <= 4;
}
bool ObjectiveNamesEntry(uint8_t kind) { return kind == 1 || kind == 2 || kind == 4; }
constexpr uint8_t kObjectiveKindAnyEntry = 6;

bool OrderHoldsThing(const LevelOrderState& order) {
  switch (order.str_0x3647A_byte_0) {
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
      return (order.str_0x3647A_byte_1 & kOrderHoldsNoThing) == 0;
    default:
      return false;
  }
}

int ObjectivesInUse() {
  return std::min<int>(D41A0_0.stageIndex_0x36E01, std::size(D41A0_0.struct_0x3654C));
}
int LastOrderInUse() {
  return std::min<int>(D41A0_0.countStageVars_0x36E00, std::size(D41A0_0.array_0x365F4) - 1);
}

// mend: a stored record past the table (a pointer below the table's base wraps to a large
// number) indexed outside it; the load paths refuse such an image, but a caller of the fix-up
// that did not check gets record 0.
uint32_t KnownRecordOr0(uint32_t record) {
  return record < static_cast<uint32_t>(kThingTypeCount) ? record : 0;
}

WizardRecord* OwnerMarker() {
  return reinterpret_cast<WizardRecord*>(static_cast<std::uintptr_t>(kUnownedOwnerMarker));
}

}  // namespace

void ConvertRefsToStored() {
  for (int i = 0; i < ObjectivesInUse(); ++i) {
    Objective& objective = D41A0_0.struct_0x3654C[i];
    PointerOrNumber& ref = objective.str_36552_un;
    const uint8_t kind = objective.str_3654C_byte0;
    const bool bound = objective.str_3654D_byte1 & kObjectiveBound;
    if (ref.raw == 0) {
      continue;
    }
    if (ObjectiveHasTarget(objective)) {
      if (bound) {
        ref.dword = StoredThing(ref.entry);
      } else if (ObjectiveNamesEntry(kind)) {
        ref.dword = StoredEntry(ref.entry);
      }
    } else if (kind == kObjectiveKindAnyEntry && !bound && PointsIntoLevelEntries(ref.entry)) {
      // mend: an unbound kind-6 objective's level entry was written as a raw address and
      // reloaded as a dead pointer; it is stored as the entry's offset like kinds 1, 2, 4.
      ref.dword = StoredEntry(ref.entry);
    }
  }
  for (int i = 1; i <= LastOrderInUse(); ++i) {
    LevelOrderState& order = D41A0_0.array_0x365F4[i];
    int index = 0;
    if (OrderHoldsThing(order) && PointsIntoThingArray(order.str_0x3647C_4.thing, index)) {
      order.str_0x3647C_4.dword = index * kStoredThingStride;
    }
  }
  for (int i = 1; i < kDynamicLightCount; ++i) {
    DynamicLight& light = D41A0_0.str_0x3664C[i];
    if (light.byte_0 != 0) {
      const uint32_t stored = StoredThing(light.dword_A);
      std::memcpy(&light.dword_A, &stored, sizeof stored);
    }
  }
}

void ConvertRefsToLive() {
  for (int i = 0; i < ObjectivesInUse(); ++i) {
    Objective& objective = D41A0_0.struct_0x3654C[i];
    PointerOrNumber& ref = objective.str_36552_un;
    const uint32_t stored = ref.dword;
    const uint8_t kind = objective.str_3654C_byte0;
    const bool bound = objective.str_3654D_byte1 & kObjectiveBound;
    if (stored == 0) {
      continue;
    }
    if (ObjectiveHasTarget(objective)) {
      if (bound) {
        ref.thing = LiveThing(stored);
      } else if (ObjectiveNamesEntry(kind)) {
        ref.entry = LiveEntry(stored);
      }
    } else if (kind == kObjectiveKindAnyEntry && !bound && stored < kStoredEntryLimit) {
      ref.entry = LiveEntry(stored);  // mend: see ConvertRefsToStored
    }
  }
  for (int i = 1; i <= LastOrderInUse(); ++i) {
    LevelOrderState& order = D41A0_0.array_0x365F4[i];
    const uint32_t stored = order.str_0x3647C_4.dword;
    // kept: a value failing the test stays as it is.
    if (OrderHoldsThing(order) && stored != 0 && stored % kStoredThingStride == 0 &&
        stored < kStoredThingLimit) {
      order.str_0x3647C_4.thing = LiveThing(stored);
    }
  }
  for (int i = 1; i < kDynamicLightCount; ++i) {
    DynamicLight& light = D41A0_0.str_0x3664C[i];
    if (light.byte_0 != 0) {
      light.dword_A = LiveThing(Low32(light.dword_A));
    }
  }
}

void MakeSavePointersPortable(uint8_t* out) {
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    Thing& thing = ThingAt(i);
    if (thing.dword_0xA4_164x == &UnownedPlayerRecord) {
      thing.dword_0xA4_164x = OwnerMarker();
    }
  }
  D41A0_0.dword_0x36DF6 = const_cast<ThingTypeRecord*>(ThingTypeTable);
  PackGameState(out);
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    Thing& thing = ThingAt(i);
    if (thing.dword_0xA4_164x == OwnerMarker()) {
      thing.dword_0xA4_164x = &UnownedPlayerRecord;
    }
  }
}

void FixThingPointersAfterLoad() {
  D41A0_0.str_0x3664C[0].dword_A = nullptr;
  for (Thing& thing : D41A0_0.struct_0x6E8E) {
    // mend: an unpacked link is a 32-bit number, no address; a non-null one becomes
    // thing 0, the end of a list, until the next rebuild of the lists.
    if (thing.next_0 != nullptr) {
      thing.next_0 = &ThingAt(0);
    }
  }
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    Thing& thing = ThingAt(i);
    if (thing.dword_0xA4_164x == OwnerMarker()) {
      thing.dword_0xA4_164x = &UnownedPlayerRecord;
    }
  }
  bool ownerRepaired[kThingCount] = {};
  const int players = std::min<int>(D41A0_0.NumberOfPlayers_0xe, kPlayerSlots);
  for (int i = 0; i < players; ++i) {
    PlayerRecord& record = D41A0_0.array_0x2BDE[i];
    const uint16_t wizard = record.playerIndex_0x00a_2BE4_11240;
    ThingAtIndex(wizard).dword_0xA4_164x = &record.dword_0x3E6_2BE4_12228;
    ownerRepaired[wizard < kThingCount ? wizard : 0] = true;
  }
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    Thing& thing = ThingAt(i);
    // mend: an owner neither the marker nor a wizard's is no address after an unpack; it
    // becomes the owner of no player.
    if (!ownerRepaired[i] && thing.dword_0xA4_164x != nullptr &&
        thing.dword_0xA4_164x != &UnownedPlayerRecord) {
      thing.dword_0xA4_164x = &UnownedPlayerRecord;
    }
  }
  // mend: thing 0 was left pointing at its stored number; it gets the repair of every other
  // thing.
  for (Thing& thing : D41A0_0.struct_0x6E8E) {
    if (thing.type_0x3F_63 != 0) {
      thing.dword_0xA0_160x = ThingTypeRecordAt(
          static_cast<int>(KnownRecordOr0(StoredThingKindRecord(thing, D41A0_0.dword_0x36DF6))));
    } else if (thing.dword_0xA0_160x != nullptr) {
      // mend: a free thing's table pointer is no address after an unpack; it becomes
      // record 0.
      thing.dword_0xA0_160x = ThingTypeRecordAt(0);
    }
  }
}
