#pragma once
// The stored forms of the references in `D41A0_0` that the save code and its check share: a
// thing is 168 x its index (its offset in the packed thing array), a level entry 20 x its
// number, a thing-kind record the low 32 bits of its address beside the table's.
#include <cstdint>

#include "engine/shell/core/game_state.h"
#include "engine/world/thing_types.h"

inline constexpr uint32_t kStoredThingStride = kPackedThingBytes;
inline constexpr uint32_t kStoredThingLimit = kStoredThingStride * kThingCount;
inline constexpr uint32_t kLevelEntryCount = 1200;
inline constexpr uint32_t kStoredEntryStride = sizeof(LevelThingEntry);
inline constexpr uint32_t kStoredEntryLimit = kStoredEntryStride * kLevelEntryCount;
// Objective flag: the target is a thing.
inline constexpr uint8_t kObjectiveBound = 0x01;
inline constexpr int kDynamicLightCount = 50;

// The low 32 bits of a pointer member: all a stored image keeps of it.
inline uint32_t Low32(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// The thing-kind record a stored thing names: the 32-bit difference (modulo 2^32) from the
// table's address at the save, / 34. Both are low halves of one run's addresses, and a
// 64-bit difference breaks where those low halves wrap.
inline uint32_t StoredThingKindRecord(const Thing& thing, const ThingTypeRecord* tableAtSave) {
  return (Low32(thing.dword_0xA0_160x) - Low32(tableAtSave)) / sizeof(ThingTypeRecord);
}
