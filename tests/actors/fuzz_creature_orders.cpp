// Creatures under level orders from fuzz bytes, or with fuzz bytes over their members (a
// damaged save): the level orders and some entries' kinds from the bytes, the placement and
// 200 turns; or a level of creatures whose members are overwritten, then 50 turns. Always
// finishes, reads nothing outside a table, and stops only through the recorded exit hook.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/shell/shell_services.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/process_hooks.h"
#include "tests/support/thing_world.h"

namespace {

// The creature kinds with behaviour of their own here, and kinds whose procedures are
// still placeholders.
constexpr uint8_t kKinds[] = {0,  1,  2,  3,  4,  9,  12, 13, 14, 15, 16, 17,
                              18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};

void OrdersFromBytes(const uint8_t* data, std::size_t size) {
  LevelRecord& level = D41A0_0.str_2FECE;
  for (int i = 0; i < 40; ++i) {
    LevelThingEntry& entry = level.array_0x30311[i + 1];
    entry.type_0x30311 = 5;
    entry.subtype_0x30311 = kKinds[data[i % size] % std::size(kKinds)];
    entry.axis2d_4.x = static_cast<uint16_t>(20 + i * 3);
    entry.axis2d_4.y = static_cast<uint16_t>(30 + data[(i + 7) % size] % 40);
    // Kind 22's length, any signed byte.
    entry.par1_14 = static_cast<uint16_t>(data[(i + 13) % size] | data[(i + 19) % size] << 8);
  }
  auto* orders = reinterpret_cast<uint8_t*>(level.array_0x3647A);
  for (std::size_t i = 0; i < sizeof level.array_0x3647A; ++i) {
    orders[i] = data[(i + 40) % size];
  }
  for (LevelOrderEntry& order : level.array_0x3647A) {
    // Most subjects and targets name the placed entries; some stay wild.
    if ((order.index_0x3647A_0 & 0x0F) != 0 && order.str_0x3647A_2.word & 0x8000) {
      order.str_0x3647A_2.word %= 41;
      order.str_0x3647C_4.axis.word %= 41;
    }
    order.str_0x3647C_4.raw &= 0xFFFFFFFF;  // the stored record keeps the number form
  }
}

void MembersFromBytes(ThingWorld& world, const uint8_t* data, std::size_t size) {
  for (int i = 0; i < 30; ++i) {
    const uint8_t kind = kKinds[i % std::size(kKinds)];
    Thing* creature = world.Spawn(5, kind, static_cast<uint8_t>(kind * 8 + 1),
                                  {static_cast<uint16_t>(0x4000 + i * 0x300), 0x5000, 0});
    creature->dword_0xA0_160x = ThingTypeRecordAt(12);
    creature->dword_0x4 = creature->dword_0x8 = 1000;
    // Every member from dword_0x4 up to the type record pointer, from the bytes.
    auto* bytes = reinterpret_cast<uint8_t*>(creature);
    const std::size_t first = offsetof(Thing, word_0x14_20);
    const std::size_t last = offsetof(Thing, array_0x4C_76);
    for (std::size_t b = first; b < last; ++b) {
      bytes[b] = data[(b + 31 * i) % size];
    }
    for (std::size_t b = offsetof(Thing, str_0x5E_94); b < offsetof(Thing, dword_0xA0_160x); ++b) {
      bytes[b] = data[(b + 17 * i) % size];
    }
    creature->type_0x3F_63 = 5;
    creature->word_0x16_22 = creature->word_0x18_24_next_entity = 0;  // the cell links stay
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) {
    return 0;
  }
  ThingWorld world(static_cast<LevelKind>(data[0] % 3));
  world.FillTerrain(4, 1);
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  const bool damagedSave = data[1] & 1;
  data += 2;
  size -= 2;
  try {
    if (damagedSave) {
      MembersFromBytes(world, data, size);
      for (int turn = 0; turn < 50; ++turn) {
        UpdateAllThings();
      }
    } else {
      OrdersFromBytes(data, size);
      LevelOrder();
      PlaceLevelThings(0, true);
      for (int turn = 0; turn < 200; ++turn) {
        UpdateAllThings();
      }
    }
  } catch (const FatalStop&) {
    // An id without a procedure, through the recorded exit hook.
  }
  return 0;
}
