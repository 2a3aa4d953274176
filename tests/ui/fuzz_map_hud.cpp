// Bytes -> a damaged game over what the map and the HUD read: byte 0 the local slot, byte 1
// the game mode flags of byte 0, byte 2 those of byte 1, byte 3 the map type, byte 4 the
// turn tick; then the local player's record, the objectives and their status, the level
// record's head, 64 things from thing 1 on (their owner pointers kept in the table), the
// player count and the notifications of all eight records, and 4 KiB of the map planes.
// Then at 640 x 480 (scale 1, and the low resolution) and at 1920 x 1080 (scale 2) every
// routine draws: the terrain in both shapes, the things, the markers, the top bar, the spell
// icons, the message lines, the score grid and the objective box. No write may leave the
// guarded screen, no index its table, and nothing may loop.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/output/screen_output.h"
#include "engine/world/thing_table.h"
#include "tests/support/guarded_target.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/fuzz_input.h"

namespace {

constexpr int kFuzzedThings = 64;

struct Sprites {
  SpriteBook hud{kSpriteSetCapacity};
  SpriteBook font{kSpriteSetCapacity};
  uint8_t colours[0x1000] = {};
  Sprites() {
    for (int i : {1, 2, 40, 41, 42, 43, 50, 54, 55, 58, 62, 66, 70, 83, 84, 85, 86, 123, 148}) {
      hud.Solid(i, 1 + i % 60, 1 + i % 44);
    }
    for (int c = 0; c < 128; ++c) {
      font.Solid(c + 1, 8, 12);
    }
  }
};

void DrawEverything(int width, int height, uint16_t mode, uint8_t scale) {
  GuardedTarget screen(width, height);
  ScopedDrawTarget target(screen.pixels(), screen.size(), uint32_t(width), uint32_t(height));
  ScreenMode = mode;
  ConfigGlobals.gameUiScale = scale;
  const PlayerRecord& local = LocalPlayerRecord();
  const ViewRecord& view = local.struct_0x1d1_2BDE_11695[1];
  const uint16_t x = view.axis_2BDE_11695.x;
  const uint16_t y = view.axis_2BDE_11695.y;
  const uint16_t heading = view.rotation__2BDE_11701.yaw;
  const auto side = static_cast<uint16_t>(128 * scale);
  const auto fullHeight = static_cast<uint16_t>(height);
  for (uint8_t rectangle : {0, 1}) {
    DrawMapTerrain(0, 0, x, y, side, side, heading, static_cast<uint16_t>(256 / scale), rectangle);
    DrawMapThings(0, 0, x, y, side, side, heading, static_cast<uint16_t>(256 / scale), scale);
    DrawMapMarkers(0, 0, x, y, side, side, heading, static_cast<uint16_t>(256 / scale), scale);
  }
  DrawMapTerrain(0, 0, x, y, static_cast<uint16_t>(383 * scale), fullHeight, heading,
                 static_cast<uint16_t>(204 / scale), 1);
  DrawMapThings(0, 0, x, y, static_cast<uint16_t>(383 * scale), fullHeight, heading,
                static_cast<uint16_t>(204 / scale), scale);
  DrawMapMarkers(0, 0, x, y, static_cast<uint16_t>(383 * scale), fullHeight, heading,
                 static_cast<uint16_t>(204 / scale), scale);
  Thing& wizard = ThingAtIndex(local.playerIndex_0x00a_2BE4_11240);
  DrawTopBar(wizard, scale);
  const SpellBook& book = local.dword_0x3E6_2BE4_12228.str_611;
  for (int kind = 0; kind < 26; kind += 5) {
    DrawSpellIcon(500, 0, ThingAtIndex(book.array_0x333_819x.SpellEnabled[kind]), scale);
  }
  DrawMessageLines(4, 140, scale);
  DrawScoreList(scale);
  DrawObjectiveBox(scale);
  CheckGuards(screen, "the map and the HUD");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log().set_level(spdlog::level::off);
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Sprites sprites;
  FuzzReader in{data, size};
  std::memset(&D41A0_0, 0, sizeof D41A0_0);
  *SpriteSetTable[kMapTypeSpriteSet].descriptors = sprites.hud.data();
  *FontTable[1].descriptors = sprites.font.data();
  CurrentFont = sprites.font.data();
  FontSetKind = 1;
  ColourData = sprites.colours;
  D41A0_0.LevelIndex_0xc = in.Byte();
  GameModeFlags[0] = in.Byte();
  GameModeFlags[1] = in.Byte();
  GameOptions.help = GameModeFlags[1] & 1;
  D41A0_0.str_2FECE.MapType = in.Byte();
  TurnTick = in.Byte();
  CurrentLevelNumber = static_cast<int16_t>(static_cast<int8_t>(in.Byte()));
  Fill(in, LevelTurnState, sizeof LevelTurnState);
  PlayerRecord& local = LocalPlayerRecord();
  Fill(in, &local, sizeof local);
  Fill(in, &D41A0_0.struct_0x3654C, sizeof D41A0_0.struct_0x3654C);
  Fill(in, &D41A0_0.struct_0x3659C, sizeof D41A0_0.struct_0x3659C);
  Fill(in, &D41A0_0.str_2FECE, 16);
  D41A0_0.byte_0x36E0B = in.Byte();
  for (int i = 1; i <= kFuzzedThings; ++i) {
    Thing& t = ThingAt(i);
    Fill(in, &t.dword_0x4, offsetof(Thing, dword_0xA0_160x) - offsetof(Thing, dword_0x4));
    t.next_0 = &ThingAt(in.Byte() % (kFuzzedThings + 1));
    t.dword_0xA4_164x =
        (in.Byte() & 1) ? &D41A0_0.array_0x2BDE[in.Byte() % 8].dword_0x3E6_2BE4_12228 : nullptr;
  }
  CreatureKindLists[in.Byte() % kCreatureKindLists] = &ThingAt(1 + in.Byte() % kFuzzedThings);
  D41A0_0.NumberOfPlayers_0xe = static_cast<int16_t>(in.Word());
  for (PlayerRecord& r : D41A0_0.array_0x2BDE) {
    Fill(in, &r.byte_0x006_2BE4_11236, 1);
    Fill(in, &r.playerIndex_0x00a_2BE4_11240, 2);
    Fill(in, r.CurrentNotificationText_0x01c_2BFA_11258, 53);
    Fill(in, r.WizardName_0x39f_2BFA_12157, 64);
  }
  Fill(in, MapTilePlane, 4096);
  Fill(in, MapShadePlane, 4096);
  Fill(in, MapTerrainPlane, 4096);
  DrawEverything(640, 480, 8, 1);
  DrawEverything(320, 200, 1, 1);
  DrawEverything(1920, 1080, 8, 2);
  for (Thing*& list : CreatureKindLists) {
    list = nullptr;
  }
  return 0;
}
