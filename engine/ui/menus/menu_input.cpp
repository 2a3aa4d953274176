// The front end's menu input, sampled once per frame.
#include "engine/platform/platform.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/menus/menus.h"

uint8_t MenuButtons = 0;
int16_t MenuPointerX = 0;
int16_t MenuPointerY = 0;
MenuKeyPress MenuKey;

FrontEndHooks MenuHooks;
namespace {

constexpr MenuKeyPress kCloseAsEscape{1, 27};

void WarnOfUnknownPeripheral() {
  if (CommandLineOptions.show_debug_show_perifery != 0) {
    UnknownPeripheralWarning();
  }
}

void ClearPointerLatches() {
  PointerButtons.leftLatch = PointerButtons.rightLatch = 0;
  PointerButtons.leftHeld = PointerButtons.rightHeld = 0;
}

}  // namespace

void ReadMenuInput() {
  if (MenuHooks.readMenuInput.IsSet()) {
    return MenuHooks.readMenuInput();
  }
  MenuButtons = static_cast<uint8_t>((PointerButtons.leftLatch != 0 ? 1 : 0) |
                                     (PointerButtons.rightLatch != 0 ? 2 : 0));
  MenuPointerX = PointerState2D.x;
  MenuPointerY = PointerState2D.y;
  WarnOfUnknownPeripheral();
  MenuKey = {};
  if (KeyPressedFlag != 0) {
    KeyPressedFlag = 0;
    const uint16_t key = ScancodeToDosKey(PlatformState.lastSdlScancode);
    MenuKey = {static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key & 0xFF)};
  }
  // mend: the window's close box went unanswered in the menus. It now reads as Escape on
  // every frame, which backs out of each screen to the main menu, and that quits on it.
  if (WindowCloseRequested != 0) {
    MenuKey = {kCloseAsEscape.scanCode, kCloseAsEscape.character};
  }
  ClearPointerLatches();
}

void ClearMenuInput() {
  if (MenuHooks.clearMenuInput.IsSet()) {
    return MenuHooks.clearMenuInput();
  }
  MenuButtons = 0;
  ClearPointerLatches();
  WarnOfUnknownPeripheral();
}
