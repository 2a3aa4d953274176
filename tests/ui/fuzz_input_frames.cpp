// Bytes -> 200 frames of the in-game input over a damaged save: byte 0 the control mode,
// byte 1 the spell panel's pick state, then the local player's record (its menu state and
// spell book among it) and the tracker's calibration; then per frame one event byte (a key
// pressed or released with its scan code, a pointer event with its flags and position, or the
// devices' report) before the poll and HandleInGameInput, the menu changes the packet asks
// for carried out. No index may leave its table, no division be by zero.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/platform/platform_state.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/external_control.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/ui/ui.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/fuzz_input.h"

namespace {

struct Sprites {
  SpriteBook hud{kSpriteSetCapacity};
  SpriteBook pointers{kMenuSpriteCapacity};
  Sprites() {
    hud.Solid(88, 20, 40);
    hud.Solid(89, 30, 40);
    hud.Solid(163, 40, 12);
    hud.Solid(178, 100, 20);
    pointers.Solid(0, 16, 16);
  }
};

void ReadEvent(FuzzReader& in) {
  const uint8_t kind = in.Byte();
  switch (kind % 4) {
    case 0: {
      const uint8_t scan = in.Byte();
      PlatformState.keyState[scan & 127] = (kind & 4) != 0 ? 1 : 0;
      LastKeyScan = scan;
      break;
    }
    case 1:
      HandlePointerEvent(in.Byte(), int16_t(in.Word()), int16_t(in.Word()));
      break;
    case 2: {
      ExternalDeviceReportsRecord& device = ExternalDeviceReports;
      device.reportKind = in.Byte();
      device.reportX = int8_t(in.Byte());
      device.reportY = int8_t(in.Byte());
      device.reportButtons = in.Byte();
      device.trackerX = int16_t(in.Word()) * 1000;
      device.trackerY = int16_t(in.Word()) * 1000;
      device.trackerButtons = in.Byte();
      break;
    }
    default:
      break;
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
  std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
  *SpriteSetTable[kMapTypeSpriteSet].descriptors = sprites.hud.data();
  *SpriteSetTable[kMenuSpriteList].descriptors = sprites.pointers.data();
  ExternalDeviceReports = {};
  PointerSmoothing = {};
  ConfirmKind = kConfirmNone;
  VolumeSliderKind = kSliderNone;
  PauseMenuHidden = 0;
  ExternalControlState = {};
  InitExternalControl(7);
  ExternalControlMode = in.Byte();
  const uint8_t pickState = in.Byte();
  PlayerRecord& local = LocalPlayerRecord();
  Fill(in, &local, sizeof local);
  local.word_0x007_2BE4_11237 = 0;
  local.dword_0x3E6_2BE4_12228.str_611.byte_0x457_1111 = pickState;
  Fill(in, &TrackerState, sizeof TrackerState);
  Thing& wizard = ThingAtIndex(local.playerIndex_0x00a_2BE4_11240);
  wizard.dword_0xA4_164x = &local.dword_0x3E6_2BE4_12228;
  AllocMenuBuffers();
  for (int frame = 0; frame < 200; ++frame) {
    ReadEvent(in);
    PollExternalControl();
    HandleInGameInput(uint16_t(frame));
    PlayerInput& packet = D41A0_0.playerInputs_0x6E3E[0];
    if (packet.PlayerAction_byte0 == 20) {
      SetPlayerMenuState(local, packet.str_0x6E3E_byte1, false, UiScale());
    }
    packet = {};
  }
  ConfirmKind = kConfirmNone;
  VolumeSliderKind = kSliderNone;
  return 0;
}
