// Bytes -> a world of things with any class, model, state, life and order bytes, level
// orders of any kind and count, and the pause, multiplayer and cave switches -> two turns.
// Byte 0: bit 0 paused, bit 1 multiplayer, bit 2 cave; byte 1: the level-order count; then
// ten level orders of 6 bytes (kind, flags, a 32-bit target: a creature kind, or a thing
// index whose pointer is stored, 1000 and up standing for a pointer outside the things);
// then 5 bytes per thing from thing 1 on (class, model, state, life, order byte); class 0
// entries are skipped. A stop on an unknown id ends the run. The thing table's invariants
// must hold afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/shell_services.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/support/process_hooks.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/thing_world.h"

namespace {

constexpr std::size_t kOrderBytes = 6;
constexpr std::size_t kThingBytes = 5;

uint32_t ReadWord(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log().set_level(spdlog::level::off);
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 2 + 10 * kOrderBytes;
  if (size < kHeader) {
    return 0;
  }
  ThingWorld world((data[0] & 4) ? LevelKind::Cave : LevelKind::Day);
  RecordingProcedures procedures;
  std::memset(GameModeFlags, 0, sizeof GameModeFlags);
  if (data[0] & 1) {
    GameModeFlags[kPauseFlagByte] |= kPauseFlag;
  }
  if (data[0] & 2) {
    GameModeFlags[kMultiplayerFlagByte] |= kMultiplayerFlag;
  }
  D41A0_0.countStageVars_0x36E00 = data[1];
  for (int entry = 1; entry <= 10; ++entry) {
    const uint8_t* order = data + 2 + (entry - 1) * kOrderBytes;
    LevelOrderState& state = D41A0_0.array_0x365F4[entry];
    state.str_0x3647A_byte_0 = order[0];
    state.str_0x3647A_byte_1 = order[1];
    const uint32_t target = ReadWord(order + 2);
    if (order[1] & 0x02) {
      state.str_0x3647C_4.dword = target;
    } else {
      state.str_0x3647C_4.thing = target % 1200 < kThingCount
                                      ? &ThingAt(static_cast<int>(target % 1200))
                                      : reinterpret_cast<Thing*>(&D41A0_0);
    }
  }
  for (std::size_t at = kHeader; at + kThingBytes <= size; at += kThingBytes) {
    const uint8_t* bytes = data + at;
    if (bytes[0] == 0) {
      continue;  // class 0 marks a free slot, which the allocator hands out: it stands nowhere
    }
    Thing* thing = world.Spawn(bytes[0], bytes[1], bytes[2],
                               {static_cast<uint16_t>(at * 97), static_cast<uint16_t>(at * 31), 0});
    if (thing == nullptr) {
      break;
    }
    thing->dword_0x8 = static_cast<int8_t>(bytes[3]);
    thing->byte_0x48_72 = bytes[4];
  }
  try {
    UpdateAllThings();
    UpdateAllThings();
  } catch (const FatalStop&) {
    return 0;
  }
  const auto broken = world.CheckInvariants();
  if (!broken.empty()) {
    std::fprintf(stderr, "broken invariant: %s\n", broken.c_str());
    std::abort();
  }
  std::memset(GameModeFlags, 0, sizeof GameModeFlags);
  return 0;
}
