// The players' things on damaged state: level settings and starts from fuzz bytes make four
// wizards (a human and three computers with starting castles); then the members of the
// wizards, castles, balloons and orbs and the players' records come from the bytes too (a
// damaged save), with rebirths, put-downs and take-downs between 50 turns. Always finishes,
// reads nothing outside a record or table, writes nothing into the record of no player, and
// stops only through the recorded exit hook.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/shell_services.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/support/level_fakes.h"
#include "tests/support/process_hooks.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/thing_world.h"
#include "tests/world/footprint_fixture.h"
#include "tests/world/fuzz_bytes.h"

namespace {

constexpr int kPlayers = 4;

// The thing's members from its owner on and from its hit block up to its record pointers;
// the class stays.
void MembersFromBytes(Thing* thing, FuzzBytes& bytes) {
  const uint8_t thingClass = thing->type_0x3F_63;
  auto* raw = reinterpret_cast<uint8_t*>(thing);
  bytes.Fill(raw + offsetof(Thing, word_0x1A_26),
             offsetof(Thing, array_0x4C_76) - offsetof(Thing, word_0x1A_26));
  bytes.Fill(raw + offsetof(Thing, str_0x5E_94),
             offsetof(Thing, dword_0xA0_160x) - offsetof(Thing, str_0x5E_94));
  thing->type_0x3F_63 = thingClass;
}

void SettingsFromBytes(FuzzBytes& bytes) {
  LevelRecord& level = D41A0_0.str_2FECE;
  level.MapType = bytes.Next() % 3;
  CaveLevel = level.MapType == 2 ? 1 : 0;
  level.byte_0x2FED2 = bytes.Next();
  D41A0_0.NumberOfPlayers_0xe = static_cast<int16_t>(bytes.Word() % 12);
  for (int slot = 0; slot < kPlayers; ++slot) {
    bytes.Fill(&level.WizardMapSettings_0x360D2[slot], sizeof(WizardMapSettings));
    level.array_0x2FED9[slot] = bytes.Next();
    D41A0_0.array_0x2362[slot] = {bytes.Word(), bytes.Word(), 0};
    PlayerRecord& player = D41A0_0.array_0x2BDE[slot];
    player.IsAiPlayer_0x009_2BE4_11239 = slot == 0 ? 0 : 1;
    SpellBook& book = player.dword_0x3E6_2BE4_12228.str_611;
    for (int kind = 0; kind < 26; ++kind) {
      book.array_0x333_819x.SpellEnabled[kind] = bytes.Next() & 1;
    }
  }
}

std::vector<Thing*> PlayerThings() {
  std::vector<Thing*> things;
  for (uint32_t i = 1; i < kThingCount; ++i) {
    Thing& thing = ThingAt(i);
    const bool player = thing.type_0x3F_63 == 3;
    const bool orb = thing.type_0x3F_63 == 10 && thing.subtype_0x40_64 == 39;
    if (player || orb) {
      things.push_back(&thing);
    }
  }
  return things;
}

void Commands(FuzzBytes& bytes) {
  const int slot = static_cast<int8_t>(bytes.Next()) % 10;
  Thing& named = ThingAtIndex(bytes.Word());
  switch (bytes.Next() % 4) {
    case 0:
      if (slot >= 0 && slot < kPlayers) {
        WizardRespawn(D41A0_0.array_0x2BDE[slot], &named);
      }
      break;
    case 1:
      MatchScorePutDown(slot, &named);
      break;
    case 2:
      CastleTakeDown(slot);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 16) {
    return 0;
  }
  FuzzBytes bytes(data, size);
  ThingWorld world(LevelKind::Day, 180);
  world.FillTerrain(4, 1);
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  std::map<int, footprint_fixture::Grid> grids;
  for (int k = 0; k <= 8; ++k) {
    const auto side = static_cast<uint8_t>(2 * k + 3);
    grids[k] = footprint_fixture::Uniform(side, side, bytes.Next() & 7, 0xFF);
  }
  ScopedFootprintShapes shapes(footprint_fixture::ShapeBook(grids));
  BuildingParamsWriter designs;
  ScopedBuildingParams params(designs.Bytes());
  const uint8_t modes = GameModeFlags[0];
  const uint8_t debug = CommandLineOptions.network_debug;
  const PlayerScoreRecord score = PlayerScore;
  GameModeFlags[0] = bytes.Next() & 0x10;
  CommandLineOptions.network_debug = 0;
  SettingsFromBytes(bytes);
  try {
    for (int slot = 0; slot < kPlayers; ++slot) {
      WizardRespawn(D41A0_0.array_0x2BDE[slot], nullptr);
    }
    for (int i = 0; i < 12; ++i) {
      Axis3D at{bytes.Word(), bytes.Word(), 0};
      if (Thing* orb = CreateFromCreationRow(10, 39, at)) {
        orb->dword_0x90_144 = bytes.Dword();
      }
    }
    for (int turn = 0; turn < 50; ++turn) {
      if (turn % 10 == 0) {
        for (Thing* thing : PlayerThings()) {
          if (bytes.Next() < 64) {
            MembersFromBytes(thing, bytes);
          }
        }
        for (int slot = 0; slot < kPlayers; ++slot) {
          if (bytes.Next() < 32) {
            bytes.Fill(&D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228, sizeof(WizardRecord));
          }
        }
      }
      Commands(bytes);
      UpdateAllThings();
    }
  } catch (const FatalStop&) {
    // An id without a procedure, through the recorded exit hook.
  }
  GameModeFlags[0] = modes;
  CommandLineOptions.network_debug = debug;
  PlayerScore = score;
  const WizardRecord empty{};
  if (std::memcmp(&UnownedPlayerRecord, &empty, sizeof empty) != 0) {
    __builtin_trap();
  }
  return 0;
}
