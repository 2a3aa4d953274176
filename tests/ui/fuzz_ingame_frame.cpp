// Bytes -> a damaged save over what the in-game screens read: byte 0 the local slot, byte 1
// the control mode, byte 2 bit 0 paused, bit 1 the fly assistant, bit 2 help on; byte 3 the
// debug overlay's thing; byte 4 the spell panel's pick state (0-3); then the local player's
// record, the game settings, the objectives, the help's open page and the wizard's life and
// state from the bytes that follow (zeros past the end). Then, at 640 x 480 and at
// 1920 x 1080 with scale 2, every menu state is entered and drawn: the transition, the idle
// check, the spell placement, the frame, the help's step and the overlay. No write may leave
// the guarded screen and no index its table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/render/game_render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/debug_overlay.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"
#include "tests/support/guarded_target.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/fuzz_input.h"

namespace {

// A renderer that paints the view's corners, so the view port it is given must be inside the
// screen.
class CornerRenderer : public GameRenderInterface {
 public:
  void DrawWorld(uint16_t, uint16_t, uint16_t, uint16_t, int16_t, uint16_t, int16_t) override {
    if (ViewPort.ViewWidth == 0 || ViewPort.ViewHeight == 0) {
      return;
    }
    ViewPort.Row(0)[0] = 1;
    ViewPort.Row(ViewPort.ViewHeight - 1)[ViewPort.ViewWidth - 1] = 1;
  }
};

// The sprite sets, the font and the colours the frame reads, made once.
struct Sprites {
  SpriteBook hud{kSpriteSetCapacity};
  SpriteBook pointers{kMenuSpriteCapacity};
  SpriteBook webs{kMenuSpriteCapacity};
  SpriteBook font{kSpriteSetCapacity};
  uint8_t colours[0x1000] = {};
  Sprites() {
    hud.Solid(88, 20, 40);
    hud.Solid(89, 30, 40);
    hud.Solid(163, 40, 12);
    pointers.Solid(0, 16, 16);
    for (int i = 1; i <= 26; ++i) {
      webs.Solid(i, 110, 120);
    }
    font.Solid(34, 8, 12);
    for (int c = 33; c < 127; ++c) {
      font.Solid(c + 1, 8, 12);
    }
  }
};

void DrawEveryState(PlayerRecord& local, uint8_t pickState, int width, int height, uint8_t scale) {
  GuardedTarget screen(width, height);
  ScopedDrawTarget target(screen.pixels(), screen.size(), uint32_t(width), uint32_t(height));
  ConfigGlobals.gameUiScale = scale;
  for (int state = 0; state <= 16; ++state) {
    const uint16_t value = state == 16 ? 255 : uint16_t(state);
    SetPlayerMenuState(local, value, true, UiScale());
    // The spell panels start at pick state 0; the pop-up's states come from the bytes.
    local.dword_0x3E6_2BE4_12228.str_611.byte_0x457_1111 = pickState;
    CheckPointerIdle();
    PlacePointerOnSpell(local);
    DrawGameFrame();
    UpdateHelpAndPanels();
    DrawDebugScreen();
    CheckGuards(screen, "the in-game frame");
  }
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
  *SpriteSetTable[kMenuSpriteList].descriptors = sprites.pointers.data();
  WebSprites = sprites.webs.data();
  CurrentFont = sprites.font.data();
  FontSetKind = 1;
  ColourData = sprites.colours;
  ActiveGameRender = std::make_unique<CornerRenderer>();
  D41A0_0.LevelIndex_0xc = in.Byte();
  ExternalControlMode = in.Byte();
  const uint8_t switches = in.Byte();
  GameModeFlags[kPauseFlagByte] = (switches & 1) ? kPauseFlag : 0;
  GameOptions.help = (switches >> 2) & 1;
  DebugSelectedThing = in.Byte();
  const uint8_t pickState = in.Byte() % 4;
  PlayerRecord& local = LocalPlayerRecord();
  Fill(in, &local, sizeof local);
  local.word_0x007_2BE4_11237 = D41A0_0.LevelIndex_0xc;
  D41A0_0.byte_0x36DEA_fly_asistant = (switches >> 1) & 1;
  Fill(in, &D41A0_0.m_GameSettings, sizeof D41A0_0.m_GameSettings);
  Fill(in, &D41A0_0.struct_0x3654C, sizeof D41A0_0.struct_0x3654C);
  Fill(in, &D41A0_0.struct_0x3659C, sizeof D41A0_0.struct_0x3659C);
  ResetGamePanels();
  HelpState.HelpCurrentEntry = static_cast<int16_t>(in.Word());
  // The wizard's thing: its record is the local player's (pointers never come from saves).
  Thing& wizard = ThingAtIndex(local.playerIndex_0x00a_2BE4_11240);
  wizard.dword_0xA4_164x = &local.dword_0x3E6_2BE4_12228;
  Fill(in, &wizard.dword_0x8, sizeof wizard.dword_0x8);
  Fill(in, &wizard.byte_0x45_69, sizeof wizard.byte_0x45_69);
  DrawEveryState(local, pickState, 640, 480, 1);
  DrawEveryState(local, pickState, 1920, 1080, 2);
  ActiveGameRender.reset();
  return 0;
}
