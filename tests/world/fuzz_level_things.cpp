// 1,200 level entries from fuzz bytes, then the feature generation, the level-start
// placement and three keys, with feature procedures that end after a few turns: always
// finishes, reads nothing outside a table, and stops only through the recorded exit hook.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/shell/shell_services.h"
#include "engine/world/level_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/process_hooks.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/thing_world.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) {
    return 0;
  }
  ThingWorld world(static_cast<LevelKind>(data[0] % 3));
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  const int turns = data[1] % 6;
  RecordingProcedures procedures([turns](const ProcedureCall&, Thing* thing) {
    if (thing != nullptr && (thing->byte_0x3E_62 >= turns || thing->type_0x3F_63 == 14)) {
      thing->struct_byte_0xc_12_15 |= 0x400;
    }
    return 0;
  });
  data += 2;
  size -= 2;
  auto* entries = reinterpret_cast<uint8_t*>(D41A0_0.str_2FECE.array_0x30311);
  const std::size_t bytes = sizeof D41A0_0.str_2FECE.array_0x30311;
  // The bytes repeat to fill all entries; the low 4 bits of each class make most of them
  // classes that exist.
  for (std::size_t i = 0; i < bytes; ++i) {
    entries[i] = data[i % size];
  }
  for (LevelThingEntry& entry : D41A0_0.str_2FECE.array_0x30311) {
    if (entry.type_0x30311 & 0x100) {
      entry.type_0x30311 &= 0x0F;
    }
  }
  try {
    GenerateFeatures(D41A0_0.str_2FECE);
    PlaceLevelThings(0, true);
    for (int16_t key : {1, 7, -1}) {
      PlaceLevelThings(key, key != 7);
    }
  } catch (const FatalStop&) {
    // The unlisted-id stop (class-11 models 5-11), through the recorded exit hook.
  }
  return 0;
}
