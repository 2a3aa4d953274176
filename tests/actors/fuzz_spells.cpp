// The spells over damaged input: a spell file of fuzz bytes (as it stands, or cut to the
// table's size so that it lands), then the table's kind bits and every level read back; and
// eight wizards holding every spell, their books, spell objects and hit blocks overwritten
// from the bytes (a damaged save or hit), then 50 turns of casts and hits and a restore of
// the books. Always finishes and reads nothing outside a table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/data/spell_table.h"
#include "engine/shell/shell_services.h"
#include "engine/world/update_all_things.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"
#include "tests/world/fuzz_bytes.h"

namespace {

constexpr int kWizards = 8;
constexpr int kTurns = 50;

void LoadTableFromBytes(const uint8_t* data, std::size_t size, bool cutToTable) {
  static const TempDir folder;
  std::vector<uint8_t> file(data, data + size);
  if (cutToTable) {
    file.resize(kSpellTableBytes);
    for (std::size_t i = size; i < file.size(); ++i) {
      file[i] = data[i % size];
    }
  }
  LoadSpellTable(folder.Write("SPELLS.DAT", file));
  ResetSpellFlags();
  // Every level a save or hit block may name, past the record's count too.
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    for (int level = -1; level <= 4; ++level) {
      (void)SpellLevel(kind, level).Strength32();
    }
  }
}

// The member ranges of a spell object that saves and casts write; the cell links, the
// position and the class stay, so the thing table's lists hold.
void SpellObjectFromBytes(Thing& object, FuzzBytes& bytes) {
  const uint32_t kept = object.struct_byte_0xc_12_15 & 0x20004u;  // in a cell, expendable
  bytes.Fill(&object.dword_0x4, offsetof(Thing, word_0x16_22) - offsetof(Thing, dword_0x4));
  object.struct_byte_0xc_12_15 = (object.struct_byte_0xc_12_15 & ~0x20004u) | kept;
  bytes.Fill(&object.word_0x1A_26, offsetof(Thing, type_0x3F_63) - offsetof(Thing, word_0x1A_26));
  const uint8_t kind = object.subtype_0x40_64;
  const uint8_t states[] = {static_cast<uint8_t>(3 * kind), static_cast<uint8_t>(3 * kind + 1),
                            static_cast<uint8_t>(3 * kind + 2), 78};
  object.byte_0x45_69 = states[bytes.Next() % 4];
  bytes.Fill(&object.byte_0x46_70, offsetof(Thing, array_0x4C_76) - offsetof(Thing, byte_0x46_70));
  bytes.Fill(&object.word_0x82_130,
             offsetof(Thing, dword_0xA0_160x) - offsetof(Thing, word_0x82_130));
}

std::vector<Thing*> WizardsFromBytes(ThingWorld& world, FuzzBytes& bytes) {
  std::vector<Thing*> wizards;
  for (int slot = 0; slot < kWizards; ++slot) {
    Thing* wizard =
        SpawnWizard(world, {.slot = slot,
                            .model = static_cast<uint8_t>(slot % 3 == 2),
                            .at = {static_cast<uint16_t>(0x7000 + bytes.Next() * 16),
                                   static_cast<uint16_t>(0x7000 + bytes.Next() * 16), 0},
                            .mana = 100000});
    GiveAllSpells(wizard);
    wizards.push_back(wizard);
  }
  const std::size_t damaged = bytes.Next() % 3;
  for (Thing* wizard : wizards) {
    bytes.Fill(&wizard->str_0x5E_94, sizeof wizard->str_0x5E_94);
    if (damaged >= 1) {
      bytes.Fill(&BookOf(wizard), sizeof(SpellBook));
    }
  }
  if (damaged >= 2) {
    for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
      Thing& thing = ThingAt(index);
      if (thing.type_0x3F_63 == 15 && IsSpellKind(thing.subtype_0x40_64) && bytes.Next() < 64) {
        SpellObjectFromBytes(thing, bytes);
      }
    }
  }
  return wizards;
}

void PlayTurns(const std::vector<Thing*>& wizards, FuzzBytes& bytes) {
  static constexpr uint32_t kHands[] = {0x100, 0x200, 0};
  for (int turn = 0; turn < kTurns; ++turn) {
    for (Thing* wizard : wizards) {
      const uint8_t act = bytes.Next();
      if (act & 1) {
        WizardCollect(wizard);
      }
      if (act & 2) {
        const int kind = bytes.Next() % kSpellKinds;
        WizardHandCast(wizard, HeldSpellObject(BookOf(wizard), kind), kHands[act / 4 % 3]);
      }
      if (act & 0x80) {
        bytes.Fill(&wizard->str_0x5E_94, sizeof wizard->str_0x5E_94);
      }
    }
    UpdateAllThings();
  }
  for (int slot = 0; slot < kWizards; ++slot) {
    RestoreSpellThingsAfterLoad(D41A0_0.array_0x2BDE[slot]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log().set_level(spdlog::level::off);  // every refused spell file logs an error
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  ScopedSpellTable table;
  ScopedGameModes modes;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 1) {
    LoadTableFromBytes(data, size, mode & 2);
    if (!(mode & 4)) {
      return 0;
    }
  }
  ThingWorld world(static_cast<LevelKind>(mode / 8 % 3));
  world.FillTerrain(4, 1);
  ScopedThingSprites sprites;
  FuzzBytes bytes(data, size);
  bytes.Fill(GameModeFlags, sizeof GameModeFlags);
  try {
    const std::vector<Thing*> wizards = WizardsFromBytes(world, bytes);
    PlayTurns(wizards, bytes);
  } catch (const FatalStop&) {
    // A procedure id without a procedure, through the recorded exit hook.
  }
  return 0;
}
