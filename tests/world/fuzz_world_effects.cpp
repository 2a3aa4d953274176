// Level entries of the world's own classes (scenery 2, effects 10, triggers 11, shapers 14)
// from fuzz bytes, placed by the level start and played for 200 turns; then a missile of
// every kind launched, the members the procedures follow (indexes, counters, phases,
// lengths, filters, the missiles' speeds, lives, angles and mana) overwritten from the bytes,
// as a damaged save would hold them, and 50 turns more. Always finishes, reads nothing
// outside a table, keeps the thing table whole, and stops only through the recorded exit
// hook (the unlisted-id stop of class-11 models 5-11).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/shell/core/logging.h"
#include "engine/shell/shell_services.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/process_hooks.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/thing_world.h"
#include "tests/world/fuzz_bytes.h"

namespace {

constexpr uint8_t kClasses[] = {2, 10, 11, 14};
constexpr int kEntries = 120;

void FillEntries(FuzzBytes& bytes) {
  for (int i = 1; i <= kEntries; ++i) {
    LevelThingEntry& entry = D41A0_0.str_2FECE.array_0x30311[i];
    entry.type_0x30311 = kClasses[bytes.Next() % 4];
    entry.subtype_0x30311 = bytes.Next() % 100;
    entry.axis2d_4 = {bytes.Word(), bytes.Word()};
    entry.DisId = bytes.Next() % 4;
    entry.word_10 = bytes.Next() % 8;
    entry.stageTag_12 = bytes.Next() % 4;
    entry.par1_14 = bytes.Word();
    entry.par2_16 = bytes.Word();
    entry.par3_18 = bytes.Word();
  }
}

void LaunchMissiles(FuzzBytes& bytes) {
  for (unsigned kind = 0; kind <= 30; ++kind) {
    Axis3D at{bytes.Word(), bytes.Word(), static_cast<uint16_t>(bytes.Word() % 4096)};
    CreateFromCreationRow(9, kind, at);
  }
}

// What a damaged save may hold in the members the world's procedures follow.
void DamageMembers(FuzzBytes& bytes) {
  for (std::size_t i = 1; i < kThingCount; ++i) {
    Thing& thing = ThingAt(static_cast<int>(i));
    if (thing.type_0x3F_63 == 0 || (bytes.Next() & 3) != 0) {
      continue;
    }
    thing.dword_0x8 = static_cast<int32_t>(bytes.Dword());
    thing.dword_0x10_16 = bytes.Dword();
    thing.word_0x1A_26 = bytes.Word();
    thing.word_0x28_40 = bytes.Word();
    thing.word_0x2C_44 = bytes.Word();
    thing.word_0x32_50 = bytes.Word();
    thing.word_0x34_52 = bytes.Word();
    thing.word_0x36_54 = bytes.Word();
    thing.byte_0x41_65 = bytes.Next();
    thing.byte_0x42_66 = bytes.Next();
    thing.byte_0x43_67 = bytes.Next();
    thing.byte_0x44_68 = bytes.Next();
    thing.byte_0x46_70 = bytes.Next();
    thing.str_0x5E_94.word_0x62_98 = bytes.Word();
    thing.str_0x5E_94.word_0x68_104 = bytes.Word();
    thing.str_0x5E_94.word_0x7A_122 = bytes.Word();
    thing.playerEntityIndex_0x94_148 = bytes.Word();
    thing.word_0x96_150 = bytes.Word();
    if (thing.type_0x3F_63 == 9) {
      thing.dword_0x4 = static_cast<int32_t>(bytes.Dword());
      thing.word_0x1C_28 = bytes.Word();
      thing.word_0x1E_30 = bytes.Word();
      thing.word_0x26_38 = bytes.Word();
      thing.word_0x2A_42 = bytes.Word();
      thing.word_0x82_130 = bytes.Word();
      thing.word_0x84_132 = bytes.Word();
      thing.dword_0x90_144 = bytes.Dword();
      thing.axis_0x9A_154x = {bytes.Word(), bytes.Word(), bytes.Word()};
      thing.struct_byte_0xc_12_15 ^= bytes.Next() & 0x12;
    }
  }
  D41A0_0.NumberOfPlayers_0xe = bytes.Word();
  D41A0_0.stageIndex_0x36E01 = bytes.Next();
  D41A0_0.word_0x36DFC = bytes.Word();
  D41A0_0.word_0x36DFE = bytes.Word();
}

bool Play(int turns) {
  try {
    for (int turn = 0; turn < turns; ++turn) {
      UpdateAllThings();
    }
  } catch (const FatalStop&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log().set_level(spdlog::level::off);
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) {
    return 0;
  }
  FuzzBytes bytes(data, size);
  ThingWorld world(static_cast<LevelKind>(bytes.Next() % 3));
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  RecordingProcedures procedures;
  world.FillTerrain(static_cast<uint8_t>(bytes.Next() % 40), 1, bytes.Next() % 3);
  FillEntries(bytes);
  try {
    PlaceLevelThings(0, true);
  } catch (const FatalStop&) {
    return 0;
  }
  if (Play(200)) {
    LaunchMissiles(bytes);
    DamageMembers(bytes);
    Play(50);
  }
  if (!world.CheckInvariants().empty()) {
    std::abort();
  }
  return 0;
}
