// Creatures under level orders from fuzz bytes, or with fuzz bytes over their members (a
// damaged save): the level orders and some entries' kinds from the bytes, the placement and
// 200 turns; or a level of creatures whose members are overwritten, then 50 turns; or a
// guardian and a village whose members are overwritten, then 50 turns. Always finishes,
// reads nothing outside a table, and stops only through the recorded exit hook.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/shell/shell_services.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/village_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/process_hooks.h"
#include "tests/support/thing_world.h"
#include "tests/world/footprint_fixture.h"

namespace {

// The creature kinds with behaviour of their own here, and kinds whose procedures are
// still placeholders.
constexpr uint8_t kKinds[] = {0,  1,  2,  3,  4,  9,  12, 13, 14, 15, 16, 17,
                              18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
// Their own type records, which their procedures read (the leon also swaps its own); kinds
// 22-24 and 26-28 get the worm's.
constexpr int kKindRecords[] = {12, 39, 14, 15, 16, 21, 42, 41, 41, 24, 25, 26,
                                27, 29, 30, 37, 12, 12, 12, 33, 12, 12, 12};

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

// Bytes over the members from word_0x14_20 up to the position and from the pending damage up
// to the type record pointer; the cell links stay.
void OverwriteMembers(Thing& thing, const uint8_t* data, std::size_t size, std::size_t salt,
                      std::size_t secondSalt) {
  auto* bytes = reinterpret_cast<uint8_t*>(&thing);
  for (std::size_t b = offsetof(Thing, word_0x14_20); b < offsetof(Thing, array_0x4C_76); ++b) {
    bytes[b] = data[(b + salt) % size];
  }
  for (std::size_t b = offsetof(Thing, str_0x5E_94); b < offsetof(Thing, dword_0xA0_160x); ++b) {
    bytes[b] = data[(b + secondSalt) % size];
  }
  thing.word_0x16_22 = thing.word_0x18_24_next_entity = 0;
}

void MembersFromBytes(ThingWorld& world, const uint8_t* data, std::size_t size) {
  for (int i = 0; i < 30; ++i) {
    const uint8_t kind = kKinds[i % std::size(kKinds)];
    Thing* creature = world.Spawn(5, kind, static_cast<uint8_t>(kind * 8 + 1),
                                  {static_cast<uint16_t>(0x4000 + i * 0x300), 0x5000, 0});
    // Half of them with their kind's own record, the others with the worm's.
    creature->dword_0xA0_160x =
        ThingTypeRecordAt(data[i % size] & 0x80 ? kKindRecords[i % std::size(kKinds)] : 12);
    creature->dword_0x4 = creature->dword_0x8 = 1000;
    OverwriteMembers(*creature, data, size, 31 * static_cast<std::size_t>(i),
                     17 * static_cast<std::size_t>(i));
    creature->type_0x3F_63 = 5;
  }
}

// A guardian, houses and their builders, townies and villagers, a wizard and missiles about,
// the creatures' and the buildings' members from the bytes; the guardian and village kinds
// keep their class, kind and one of their own states.
void GuardianAndVillageFromBytes(ThingWorld& world, const uint8_t* data, std::size_t size) {
  world.FillTerrain(10, 1, 1);
  D41A0_0.str_2FECE.byte_0x2FED2 |= 0x02;
  Thing* wizard = world.Spawn(3, 0, 7, {0x8000, 0x8400, 0x400});
  wizard->dword_0x8 = 1000;
  D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 = static_cast<uint16_t>(
      data[0] & 1 ? ThingIndex(wizard) : data[1 % size] << 8 | data[2 % size]);
  for (int i = 0; i < 6; ++i) {
    Axis3D at{static_cast<uint16_t>(0x6000 + i * 0xA00), 0x7000, 0};
    Thing* building = CreateFromCreationRow(10, 45, at);
    if (building == nullptr) {
      continue;
    }
    PlaceFootprintObject(building, i % 2 ? village_fixture::kBuilt : village_fixture::kLargeHouse);
    building->byte_0x45_69 = 52;
    building->dword_0x8 = 5000;
    if (data[(i + 5) % size] & 1) {
      building->byte_0x46_70 = data[(i + 9) % size];
      building->word_0x84_132 = static_cast<uint16_t>(data[(i + 11) % size] << 8);
      building->dword_0x10_16 = data[(i + 13) % size];
      building->array_0x52_82.pitch = static_cast<uint16_t>(data[(i + 15) % size] << 8);
    }
  }
  D41A0_0.word_0x3654A = data[3 % size];
  for (int i = 0; i < 8; ++i) {
    world.Spawn(9, static_cast<uint8_t>(data[(i + 20) % size] % 32), 5,
                {static_cast<uint16_t>(0x7800 + i * 0x100), 0x7800, 0x300});
  }
  constexpr uint8_t kVillageKinds[] = {10, 12, 13, 14};
  for (int i = 0; i < 12; ++i) {
    const uint8_t kind = kVillageKinds[i % std::size(kVillageKinds)];
    Axis3D at{static_cast<uint16_t>(0x7000 + i * 0x200), 0x7400, 0};
    Thing* creature = CreateFromCreationRow(5, kind, at);
    if (creature == nullptr) {
      continue;
    }
    OverwriteMembers(*creature, data, size, 29 * static_cast<std::size_t>(i),
                     13 * static_cast<std::size_t>(i));
    creature->type_0x3F_63 = 5;
    creature->subtype_0x40_64 = kind;
    creature->byte_0x45_69 = static_cast<uint8_t>(kind * 8 + creature->byte_0x45_69 % 8);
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
  const bool guardianAndVillage = (data[1] & 3) == 3;
  data += 2;
  size -= 2;
  try {
    if (guardianAndVillage) {
      footprint_fixture::ScopedScreenMode screen{0};
      ScopedFootprintShapes shapes{footprint_fixture::ShapeBook(village_fixture::VillageGrids())};
      ScopedBuildingParams params{village_fixture::VillageDesigns().Bytes()};
      GuardianAndVillageFromBytes(world, data, size);
      for (int turn = 0; turn < 50; ++turn) {
        UpdateAllThings();
      }
    } else if (damagedSave) {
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
