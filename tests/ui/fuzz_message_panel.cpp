// Bytes -> the message panel over records a peer or a save filled: byte 0 the local slot,
// byte 1 the player count, byte 2 the control mode, byte 3 the key, byte 4 bit 0 Shift held,
// bits 1-2 the click bits, bit 3 help on, bit 4 the cursor's blink; two words the pointer;
// then the panel fields and names of all eight records. The panel's input runs, then it is
// drawn at 320 x 200, 640 x 480 and 1920 x 1080: no write may leave the guarded screen and no
// read its record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/platform/platform_state.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "tests/support/guarded_target.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/fuzz_input.h"

namespace {

// The panel's sprites, a font and the colours, made once.
struct Sprites {
  SpriteBook hud{kSpriteSetCapacity};
  SpriteBook font{kSpriteSetCapacity};
  uint8_t colours[0x1000] = {};
  Sprites() {
    for (int i = 74; i <= 81; ++i) {
      hud.Solid(i, 28, 18);
    }
    for (int i = 151; i <= 161; ++i) {
      hud.Solid(i, 64, 22);
    }
    for (int i = 259; i <= 261; ++i) {
      hud.Solid(i, 56, 18);
    }
    for (int c = 0; c < 255; ++c) {
      font.Solid(c + 1, 8, 12);
    }
    for (int i = 0; i < 0x1000; ++i) {
      colours[i] = uint8_t(1 + i % 250);
    }
  }
};

void DrawAt(uint16_t mode, int width, int height) {
  GuardedTarget screen(width, height);
  ScopedDrawTarget target(screen.pixels(), screen.size(), uint32_t(width), uint32_t(height));
  ScreenMode = mode;
  DrawMessagePanel();
  CheckGuards(screen, "the message panel");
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
  CurrentFont = sprites.font.data();
  FontSetKind = 1;
  ColourData = sprites.colours;
  D41A0_0.LevelIndex_0xc = in.Byte();
  D41A0_0.NumberOfPlayers_0xe = static_cast<int16_t>(static_cast<int8_t>(in.Byte()));
  ExternalControlMode = in.Byte();
  LastKeyScan = in.Byte();
  const uint8_t switches = in.Byte();
  std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
  PlatformState.keyState[42] = switches & 1;
  ExternalControlState.InputFlags = (switches >> 1) & 3;
  GameOptions.help = (switches >> 3) & 1;
  LevelTurnState[7] = (switches >> 4) & 1;
  ExternalControlState.pointerX = static_cast<int16_t>(in.Word());
  ExternalControlState.pointerY = static_cast<int16_t>(in.Word());
  for (PlayerRecord& record : D41A0_0.array_0x2BDE) {
    Fill(in, record.names_81, sizeof record.names_81);
    Fill(in, &record.byte_0x3E0_2BE4_12222, 4);
    Fill(in, record.WizardName_0x39f_2BFA_12157, sizeof record.WizardName_0x39f_2BFA_12157);
  }
  HandleMessagePanelInput();
  DrawAt(1, 320, 200);
  DrawAt(8, 640, 480);
  DrawAt(8, 1920, 1080);
  return 0;
}
