#include "engine/shell/core/state_digest.h"

#include <cstring>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"

namespace {

void Mix(uint64_t& hash, const void* data, std::size_t size) {
  hash = DigestBytes(data, size, hash);
}

// Rewrites the 8 bytes at `offset` of the copy: a pointer into the block becomes its offset
// (tagged), any other non-zero value outside the small-number range becomes 1.
void Neutralise(std::vector<uint8_t>& copy, std::size_t offset) {
  uint64_t value = 0;
  std::memcpy(&value, copy.data() + offset, sizeof value);
  const auto base = reinterpret_cast<uint64_t>(&D41A0_0);
  if (value >= base && value < base + sizeof D41A0_0) {
    value = (value - base) | (1ull << 62);
  } else if (value > 0xFFFFFFFFull) {
    value = 1;
  }
  std::memcpy(copy.data() + offset, &value, sizeof value);
}

template <class Member>
std::size_t OffsetOf(const Member* member) {
  return reinterpret_cast<const uint8_t*>(member) - reinterpret_cast<const uint8_t*>(&D41A0_0);
}

// Clears in the copy what only this machine of a network match holds: the local player's
// index and the mark on the local player's wizard (flag byte 0 bit 0).
void LeaveOutMachineState(std::vector<uint8_t>& copy) {
  const GameStateBlock& s = D41A0_0;
  std::memset(copy.data() + OffsetOf(&s.LevelIndex_0xc), 0, sizeof s.LevelIndex_0xc);
  if (s.LevelIndex_0xc >= kPlayerSlots) {
    return;
  }
  const uint16_t wizard = s.array_0x2BDE[s.LevelIndex_0xc].playerIndex_0x00a_2BE4_11240;
  if (wizard == 0 || wizard >= kThingCount) {
    return;
  }
  copy[OffsetOf(&s.struct_0x6E8E[wizard].struct_byte_0xc_12_15)] &= static_cast<uint8_t>(~1u);
}

}  // namespace

uint64_t LevelStateDigest(DigestScope scope) {
  std::vector<uint8_t> copy(sizeof D41A0_0);
  std::memcpy(copy.data(), &D41A0_0, sizeof D41A0_0);
  const GameStateBlock& s = D41A0_0;
  for (std::size_t i = 0; i < kThingCount; ++i) {
    Neutralise(copy, OffsetOf(&s.pointers_0x246[i]));
    Neutralise(copy, OffsetOf(&s.dword_0x11EA[i]));
    const Thing& thing = s.struct_0x6E8E[i];
    Neutralise(copy, OffsetOf(&thing.next_0));
    Neutralise(copy, OffsetOf(&thing.dword_0xA0_160x));
    Neutralise(copy, OffsetOf(&thing.dword_0xA4_164x));
  }
  for (const Objective& objective : s.struct_0x3654C) {
    Neutralise(copy, OffsetOf(&objective.str_36552_un));
  }
  for (const LevelOrderState& order : s.array_0x365F4) {
    Neutralise(copy, OffsetOf(&order.str_0x3647C_4));
  }
  for (const LevelOrderEntry& order : s.str_2FECE.array_0x3647A) {
    Neutralise(copy, OffsetOf(&order.str_0x3647C_4));
  }
  for (const DynamicLight& light : s.str_0x3664C) {
    Neutralise(copy, OffsetOf(&light.dword_A));
  }
  Neutralise(copy, OffsetOf(&s.dword_0x36DF6));
  for (const PlayerRecord& player : s.array_0x2BDE) {
    // The wall clock at the wizard's making (the statistics' play time starts there).
    const WizardRecord& record = player.dword_0x3E6_2BE4_12228;
    std::memset(copy.data() + OffsetOf(&record.time_393), 0, sizeof record.time_393);
  }
  if (scope == DigestScope::Match) {
    LeaveOutMachineState(copy);
  }
  uint64_t hash = kDigestStart;
  Mix(hash, copy.data(), copy.size());
  Mix(hash, MapHeightPlane, sizeof MapHeightPlane);
  Mix(hash, MapTerrainPlane, sizeof MapTerrainPlane);
  Mix(hash, MapTilePlane, sizeof MapTilePlane);
  Mix(hash, MapShadePlane, sizeof MapShadePlane);
  Mix(hash, MapThingIndexPlane, sizeof MapThingIndexPlane);
  return hash;
}

uint64_t DigestBytes(const void* data, std::size_t size, uint64_t hash) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  return hash;
}
