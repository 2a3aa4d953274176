// Four computer wizards whose records and thing members come from fuzz bytes (a damaged save),
// with castles, mana orbs and missiles whose members come from the bytes too, for 200 turns.
// Always finishes, reads nothing outside a record or table, writes nothing into the record of
// no player, and stops only through the recorded exit hook.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/shell_services.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/support/computer_wizards.h"
#include "tests/support/level_fakes.h"
#include "tests/support/process_hooks.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/thing_world.h"

namespace {

class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t operator()() { return data_[at_++ % size_]; }
  void Fill(void* to, std::size_t count) {
    auto* bytes = static_cast<uint8_t*>(to);
    for (std::size_t i = 0; i < count; ++i) {
      bytes[i] = (*this)();
    }
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The thing's members between its links and its position and from its hit block up to its
// record pointers, from the bytes; the class stays.
void MembersFromBytes(Thing* thing, FuzzBytes& bytes) {
  const uint8_t thingClass = thing->type_0x3F_63;
  auto* raw = reinterpret_cast<uint8_t*>(thing);
  bytes.Fill(raw + offsetof(Thing, word_0x1A_26),
             offsetof(Thing, array_0x4C_76) - offsetof(Thing, word_0x1A_26));
  bytes.Fill(raw + offsetof(Thing, str_0x5E_94),
             offsetof(Thing, dword_0xA0_160x) - offsetof(Thing, str_0x5E_94));
  thing->type_0x3F_63 = thingClass;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 8) {
    return 0;
  }
  FuzzBytes bytes(data, size);
  ThingWorld world;
  world.FillTerrain(4, 1);
  for (int cell = 0; cell < 64; ++cell) {
    world.SetTile(0x78 + cell % 16, 0x78 + bytes() % 16, 8);
  }
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  ScopedAiRandom random(1);
  std::vector<Thing*> things;
  for (int slot = 1; slot <= 4; ++slot) {
    ComputerWizardSetup setup{.slot = slot,
                              .at = {static_cast<uint16_t>(0x7000 + slot * 0x400), 0x8000, 0x300},
                              .castle = slot <= 2,
                              .spells = {}};
    for (int kind = 0; kind < 23; ++kind) {
      setup.spells.emplace_back(kind, kind % 3);
    }
    Thing* wizard = SpawnComputerWizard(world, setup);
    things.push_back(wizard);
    if (Thing* castle = WizardCastle(*wizard->dword_0xA4_164x)) {
      things.push_back(castle);
    }
  }
  for (int i = 0; i < 16; ++i) {
    const Axis3D at{static_cast<uint16_t>(0x7000 + i * 0x180), 0x8800, 0x300};
    things.push_back(world.Spawn(i < 10 ? 10 : 9, i < 10 ? 39 : 3, 0, at));
  }
  for (Thing* thing : things) {
    MembersFromBytes(thing, bytes);
  }
  for (int slot = 1; slot <= 4; ++slot) {
    bytes.Fill(&D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228, sizeof(WizardRecord));
  }
  try {
    for (int turn = 0; turn < 200; ++turn) {
      UpdateAllThings();
    }
  } catch (const FatalStop&) {
    // An id without a procedure, through the recorded exit hook.
  }
  const WizardRecord empty{};
  if (std::memcmp(&UnownedPlayerRecord, &empty, sizeof empty) != 0) {
    __builtin_trap();
  }
  return 0;
}
