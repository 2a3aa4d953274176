#include "engine/platform/input_events.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/platform/gamepad.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"

namespace {

// The fixed SDL scancode to DOS key table (scan code << 8 | ASCII); 0 = unlisted.
constexpr std::array<uint16_t, SDL_NUM_SCANCODES> MakeDosKeyTable() {
  std::array<uint16_t, SDL_NUM_SCANCODES> t{};
  constexpr std::pair<int, uint16_t> kKeys[] = {
      {4, 0x1E61},
      {5, 0x3062},
      {6, 0x2E63},
      {7, 0x2064},
      {8, 0x1265},
      {9, 0x2166},
      {10, 0x2267},
      {11, 0x2368},
      {12, 0x1769},
      {13, 0x246A},
      {14, 0x256B},
      {15, 0x266C},
      {16, 0x326D},
      {17, 0x316E},
      {18, 0x186F},
      {19, 0x1970},
      {20, 0x1071},
      {21, 0x1372},
      {22, 0x1F73},
      {23, 0x1474},
      {24, 0x1675},
      {25, 0x2F76},
      {26, 0x1177},
      {27, 0x2D78},
      {28, 0x1579},
      {29, 0x2C7A},
      {30, 0x0231},
      {31, 0x0332},
      {32, 0x0433},
      {33, 0x0534},
      {34, 0x0635},
      {35, 0x0736},
      {36, 0x0837},
      {37, 0x0938},
      {38, 0x0A39},
      {39, 0x0B30},
      {40, 0x1C0D},
      {88, 0x1C0D},
      {158, 0x1C0D},
      {41, 0x011B},
      {42, 0x0E08},
      {43, 0x0F09},
      {186, 0x0F09},
      {44, 0x3920},
      {45, 0x0C2D},
      {86, 0x0C2D},
      {46, 0x0D3D},
      {87, 0x0D3D},
      {47, 0x1A5B},
      {48, 0x1B5D},
      {49, 0x2B5C},
      {51, 0x273B},
      {52, 0x2827},
      {53, 0x2960},
      {54, 0x332C},
      {55, 0x342E},
      {56, 0x352F},
      {73, 0x5200},
      {74, 0x4700},
      {75, 0x4900},
      {76, 0x5300},
      {77, 0x4F00},
      {78, 0x5000},  // kept: Page Down gives the Down code, as the
                     // 1995 port's table did
      {79, 0x4D00},
      {80, 0x4B00},
      {81, 0x5000},
      {82, 0x4800},
      {224, 0x1D00},
      {228, 0x1D00},
      {225, 0x2A00},
      {229, 0x3600},
      {226, 0x3800},
      {230, 0x3800},
  };
  for (const auto& [scancode, code] : kKeys) {
    t[scancode] = code;
  }
  for (int f = 0; f < 10; ++f) {
    t[58 + f] = static_cast<uint16_t>(0x3B00 + f * 0x100);  // F1 .. F10
  }
  return t;
}
constexpr std::array<uint16_t, SDL_NUM_SCANCODES> kDosKeys = MakeDosKeyTable();

// The configured keys of the flying scenes, in the order they are tested, with their codes.
struct SceneKey {
  int binding;  // index into ConfigGlobals.keyBindings
  uint16_t code;
};
constexpr SceneKey kSceneKeys[] = {
    {0, 0x4800}, {1, 0x5000}, {2, 0x4B00}, {3, 0x4D00}, {5, 0x1D00}, {4, 0x1C0D}, {6, 0x2A00},
};

bool FlyingKeysApply(int scene) { return scene == 1 || scene == 3 || scene == 4; }

ReplayActiveQuery gReplayActive = nullptr;

void OnKeyDown(const SDL_KeyboardEvent& key) {
  const uint16_t scancode = static_cast<uint16_t>(key.keysym.scancode);
  KeyPressedFlag = 1;
  PlatformState.lastSdlScancode = scancode;
  if (scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0) {
    const bool fullscreen = PlatformState.window != nullptr &&
                            (SDL_GetWindowFlags(PlatformState.window) & SDL_WINDOW_FULLSCREEN) != 0;
    SetWindowMode(!fullscreen);
  } else if (scancode == SDL_SCANCODE_F10 && (SDL_GetModState() & KMOD_CTRL) != 0) {
    WindowGrabbed = !WindowGrabbed;
    if (PlatformState.window != nullptr) {
      SDL_SetWindowGrab(PlatformState.window, WindowGrabbed ? SDL_TRUE : SDL_FALSE);
    }
  } else {
    const uint16_t code = ScancodeToDosKey(scancode);
    // mend: a key the table does not list (F11, F12, keypad digits, media keys) came back
    // as its own scancode and pressed whatever DOS key that number names (F11 pressed F10,
    // media keys Escape); such keys now press nothing.
    if (code != scancode || ScancodeListed(scancode)) {
      const uint8_t s = static_cast<uint8_t>(code >> 8);
      LastKeyScan = s;
      PlatformState.keyState[s & 127] = s;
    }
  }
  Log().trace("Key {} press detected", PlatformState.lastSdlScancode);
}

void OnKeyUp(const SDL_KeyboardEvent& key) {
  const uint16_t scancode = static_cast<uint16_t>(key.keysym.scancode);
  PlatformState.lastSdlScancode = scancode;
  const uint16_t code = ScancodeToDosKey(scancode);
  if (code != scancode || ScancodeListed(scancode)) {
    PlatformState.keyState[(code >> 8) & 127] = 0;
  }
  Log().trace("Key {} release detected", PlatformState.lastSdlScancode);
}

// A pointer event over a window that is not the game's (the state monitor's) is in that
// window's coordinates and not meant for the game. Events that name no window are taken.
bool OverAnotherWindow(uint32_t windowID) {
  return windowID != 0 && PlatformState.window != nullptr &&
         windowID != SDL_GetWindowID(PlatformState.window);
}

void OnWindowEvent(const SDL_WindowEvent& window) {
  // SDL sends no quit for it while a second window (the state monitor) stays open.
  if (window.event == SDL_WINDOWEVENT_CLOSE && PlatformState.window != nullptr &&
      window.windowID == SDL_GetWindowID(PlatformState.window)) {
    WindowCloseRequested = 1;
    return;
  }
  if (window.event != SDL_WINDOWEVENT_EXPOSED && window.event != SDL_WINDOWEVENT_RESIZED) {
    return;
  }
  int w = WindowWidth;
  int h = WindowHeight;
  if (PlatformState.window != nullptr) {
    SDL_GetWindowSize(PlatformState.window, &w, &h);
  }
  WindowWidth = static_cast<uint16_t>(w);
  WindowHeight = static_cast<uint16_t>(h);
  if (const PlatformBusLink& link = CurrentPlatformBusLink(); link.publishWindowSize) {
    link.publishWindowSize(w, h);
  }
}

bool FromPad(SDL_JoystickID which) {
  return PadEventsOn() && which == ConfigGlobals.GamepadConfig.controllerId;
}

// Bit (button index + 1) of a pad button, 0 for buttons a 64-bit mask cannot hold.
uint64_t ButtonBit(uint8_t index) {
  // mend: the 1995 port shifted a 32-bit 1 by up to 256 places; button numbers of 64 and
  // above are ignored.
  return index + 1 < 64 ? uint64_t{1} << (index + 1) : 0;
}

}  // namespace

void SetReplayActiveQuery(ReplayActiveQuery query) { gReplayActive = query; }

bool ScancodeListed(uint16_t scancode) {
  return scancode < kDosKeys.size() && kDosKeys[scancode] != 0;
}

uint16_t ScancodeToDosKey(uint16_t scancode) {
  if (FlyingKeysApply(PlatformState.scene)) {
    for (const SceneKey& key : kSceneKeys) {
      // mend: a binding of 0 ("none") used to match scancode 0
      const int bound = ConfigGlobals.keyBindings[key.binding];
      if (bound != 0 && bound == scancode) {
        return key.code;
      }
    }
  }
  return ScancodeListed(scancode) ? kDosKeys[scancode] : scancode;
}

void ClearKeyState() { std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState); }

float UsableMouseScale(float scale) {
  // mend: a scale of 0, below 0 or not a number divided by zero or flipped the pointer
  return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

int SaturatedInt(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(value);
}

int WindowToPointer(int v, int size, int reference, float scale) {
  const float scaled = UsableMouseScale(scale) * static_cast<float>(reference);
  if (size <= reference || static_cast<float>(size) < scaled) {
    return v;
  }
  const float f = static_cast<float>(size) / scaled;
  return SaturatedInt(static_cast<float>(v) * f);
}

int PointerToWindow(int v, int size, int reference, float scale) {
  const float scaled = UsableMouseScale(scale) * static_cast<float>(reference);
  if (size <= reference || static_cast<float>(size) < scaled) {
    return v;
  }
  return SaturatedInt(static_cast<float>(v) * scaled / static_cast<float>(size));
}

void ForwardMouseEvent(uint8_t flags, int x, int y) {
  x = WindowToPointer(x, DisplaySize.width, 640, ConfigGlobals.mouseScaleX);
  y = WindowToPointer(y, DisplaySize.height, 480, ConfigGlobals.mouseScaleY);
  const bool paused = (GameModeFlags[2] & 0x01) != 0;
  if (gReplayActive != nullptr && gReplayActive() && !paused) {
    return;  // the replay supplies the input
  }
  UiServices.handlePointerEvent(flags, x, y);
}

uint8_t MouseButtonFlags(const SDL_MouseButtonEvent& event) {
  const bool pressed = event.state == SDL_PRESSED;
  const int button = event.button;
  const int scene = PlatformState.scene;
  if (scene != 1 && scene != 3) {
    if (button == SDL_BUTTON_LEFT) {
      return pressed ? kLeftPressed : kLeftReleased;
    }
    if (button == SDL_BUTTON_RIGHT) {
      return pressed ? kRightPressed : kRightReleased;
    }
    return 0;
  }
  const int32_t* buttons = ConfigGlobals.mouseButtons;
  uint8_t flags = 0;
  if (buttons[0] == button) {
    flags += pressed ? kLeftPressed : kLeftReleased;
  }
  if (buttons[1] == button) {
    flags += pressed ? kRightPressed : kRightReleased;
  }
  // map, spellMenu and spellMenuMark hold a key: Enter, Ctrl and Right Shift.
  constexpr struct {
    int button;
    uint8_t scan;
    int binding;
  } kHeldKeys[] = {{2, 0x1C, 4}, {3, 0x1D, 5}, {4, 0x36, 6}};
  for (const auto& held : kHeldKeys) {
    if (buttons[held.button] != button) {
      continue;
    }
    if (pressed) {
      LastKeyScan = held.scan;
      PlatformState.keyState[held.scan] = held.scan;
    } else {
      PlatformState.keyState[held.scan] = 0;
    }
    PlatformState.lastSdlScancode = static_cast<uint16_t>(ConfigGlobals.keyBindings[held.binding]);
  }
  return flags;
}

void WarpPointer(int x, int y) {
  x = PointerToWindow(x, DisplaySize.width, 640, ConfigGlobals.mouseScaleX);
  y = PointerToWindow(y, DisplaySize.height, 480, ConfigGlobals.mouseScaleY);
  if (PlatformState.window != nullptr) {
    SDL_WarpMouseInWindow(PlatformState.window, x, y);
  }
  SetPointerRest(x, y);
}

int PumpEvents() {
  uint64_t pressed = 0;
  uint64_t released = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        // mend: the quit request was dropped (the frame's present ignores the result), so
        // the close box did nothing and only a signal ended the game; it is now kept for the
        // game to end in order.
        WindowCloseRequested = 1;
        return 0;
      case SDL_WINDOWEVENT:
        OnWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
        OnKeyDown(event.key);
        break;
      case SDL_KEYUP:
        OnKeyUp(event.key);
        break;
      case SDL_MOUSEMOTION:
        if (!OverAnotherWindow(event.motion.windowID)) {
          ForwardMouseEvent(kPointerMoved, event.motion.x, event.motion.y);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (!OverAnotherWindow(event.button.windowID)) {
          ForwardMouseEvent(MouseButtonFlags(event.button), event.button.x, event.button.y);
        }
        break;
      case SDL_JOYAXISMOTION:
        if (FromPad(event.jaxis.which)) {
          Log().trace("axis {} event detected", event.jaxis.axis + 1);
        }
        break;
      case SDL_JOYHATMOTION:
        if (FromPad(event.jhat.which)) {
          Log().trace("hat {} event detected", event.jhat.hat + 1);
        }
        break;
      case SDL_JOYBUTTONDOWN:
        if (FromPad(event.jbutton.which)) {
          pressed = ButtonBit(event.jbutton.button);  // kept: the last button of a pump wins
          Log().trace("key {} press detected", event.jbutton.button + 1);
        }
        break;
      case SDL_JOYBUTTONUP:
        if (FromPad(event.jbutton.which)) {
          released = ButtonBit(event.jbutton.button);
          Log().trace("key {} release detected", event.jbutton.button + 1);
        }
        break;
      default:
        break;
    }
  }
  if (PadEventsOn()) {
    SampleGamepad(pressed, released);
  }
  return 1;
}
