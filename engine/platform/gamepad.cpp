/*
 * Turns one SDL joystick into the game's pointer, key and mouse-button input. Each frame
 * SampleGamepad reads the configured axes, hats and held buttons into a GamepadSample.
 * ApplyGamepad then moves PadPointer, sets the DOS key states and returns the mouse flags to
 * forward. InitJoystick opens the device and subscribes OnNavScene and OnNavResolution, which set
 * the pointer's range and whether the stick places or steps the pointer; SetPointerRest moves the
 * pointer and its rest. The joystick and haptic handles stay open from InitJoystick until
 * CloseJoystick.
 */
#include "engine/platform/gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/platform/input_events.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"

// Shared by ApplyGamepad (through SampleGamepad), the scene and resolution callbacks and both
// SetPointerRest overloads.
PadPointerState PadPointer;

namespace {

// Null while no device is open; SampleGamepad then does nothing.
SDL_Joystick* gJoystick = nullptr;
SDL_Haptic* gHaptic = nullptr;
// -1 while no effect exists; CloseJoystick destroys the effect only when it is 0 or above.
int gHapticEffect = -1;
bool gEventsOn = false;

// The axis functions in the order of GamepadConfigRecord::axisFlags.
enum AxisFunction { kYaw, kPitch, kLong, kTrans, kNavNs, kNavEw, kFireR, kFireL };

// Bit 0 of a configuration flag byte marks an axis or hat as used; bit 1 inverts it.
bool Used(uint8_t flags) { return (flags & 1) != 0; }
bool Inverted(uint8_t flags) { return (flags & 2) != 0; }

// Outside (-deadZone, deadZone); an axis the configuration does not use is centred.
bool Outside(bool used, int v, int deadZone) { return used && !(-deadZone < v && v < deadZone); }

// The sensitivity zones on one pointer axis.
int ApplyZones(int v, const std::vector<SensitivityZone>& zones) {
  // The first zone with start <= magnitude < end gives the factor, else 1.0. Example: -20000 in a
  // zone with factor 1.5 gives -30000; with factor 2 it would be 40000, over 32767, so the
  // unscaled -20000 is kept.
  const int magnitude = v < 0 ? -v : v;
  double factor = 1.0;
  for (const SensitivityZone& zone : zones) {
    if (zone.start <= magnitude && magnitude < zone.end) {
      factor = zone.factor;
      break;
    }
  }
  const double scaled = magnitude * factor;
  const int result = scaled >= 0.0 && scaled <= 32767.0 ? static_cast<int>(scaled) : magnitude;
  return v < 0 ? -result : result;
}

// A pointer axis around its rest: the low side scales by rest, the high side by max - rest.
int AxisToPointer(int v, int rest, int maximum) {
  // Example with rest 320 and max 640: -32768 gives 320 - 320 = 0, -1 gives 319 because the shift
  // rounds down, and 32767 gives 320 + 319 = 639.
  if (v <= 0) {
    return rest + static_cast<int>((int64_t{v} * rest) >> 15);
  }
  return rest + static_cast<int>((int64_t{maximum - rest} * v) >> 15);
}

// Button numbers 1..63 select bits of the mask. Button 0 is treated as unconfigured, and numbers
// from 64 up never match.
bool InMask(uint64_t mask, uint16_t button) {
  return button > 0 && button < 64 && ((mask >> button) & 1) != 0;
}

// A key pressed while a button is pressed and released with it.
void FollowButton(const GamepadSample& sample, uint16_t button, uint16_t key) {
  if (InMask(sample.pressed, button)) {
    PressKey(key);
  }
  if (InMask(sample.released, button)) {
    ReleaseKey(key);
  }
}

uint16_t BoundKey(int binding) { return static_cast<uint16_t>(ConfigGlobals.keyBindings[binding]); }
enum Binding { kForwardKey, kBackwardsKey, kLeftKey, kRightKey, kMapKey, kSpellMenuKey };

// The opposite key is released before the new one is pressed, so when both bindings name the same
// key it ends up pressed.
void PressInstead(int released, int pressed) {
  ReleaseKey(BoundKey(released));
  PressKey(BoundKey(pressed));
}

// The scene-1 pointer: rest at the middle of the scaled 640 x 480, that as the maximum.
void SetFlyingPointer() {
  // Example with scale 2: rest 640,480 and maximum 1280,960. The warp goes to the screen centre
  // only when the screen is larger than 640 x 480 on both sides.
  const float sx = UsableMouseScale(ConfigGlobals.mouseScaleX);
  const float sy = UsableMouseScale(ConfigGlobals.mouseScaleY);
  PadPointer.restX = SaturatedInt(sx * 640 * 0.5);
  PadPointer.restY = SaturatedInt(sy * 480 * 0.5);
  PadPointer.maxX = SaturatedInt(sx * 640.0f);
  PadPointer.maxY = SaturatedInt(sy * 480.0f);
  if (Screen2DSize.width > 640 && Screen2DSize.height > 480) {
    WarpPointer(static_cast<int>(Screen2DSize.width / 2),
                static_cast<int>(Screen2DSize.height / 2));
  } else {
    WarpPointer(320, 200);
  }
}

void SetHaptics(const GamepadConfigRecord& config) {
  // Each failure logs and returns. Once the device is open, gHaptic stays open even if a later
  // step fails, and CloseJoystick releases it.
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0 || SDL_JoystickIsHaptic(gJoystick) != 1) {
    Log().info("haptic not supported. SDL Error: {}", SDL_GetError());
    return;
  }
  gHaptic = SDL_HapticOpenFromJoystick(gJoystick);
  if (gHaptic == nullptr) {
    Log().info("unable to init force feedback. SDL Error: {}", SDL_GetError());
    return;
  }
  const unsigned caps = SDL_HapticQuery(gHaptic);
  const bool rumble = SDL_HapticRumbleSupported(gHaptic) == SDL_TRUE;
  int effects = 0;
  if ((caps & SDL_HAPTIC_SINE) != 0) {
    effects = SDL_HapticNumEffects(gHaptic);
    if (effects < 0) {
      Log().info("SDL_HapticNumEffects() error {}", SDL_GetError());
    }
    SDL_HapticEffect effect{};
    effect.type = SDL_HAPTIC_SINE;
    effect.periodic.direction.type = SDL_HAPTIC_POLAR;
    effect.periodic.direction.dir[0] = 18000;
    effect.periodic.length = 3000;
    effect.periodic.period = 1000;
    effect.periodic.magnitude = 10000;
    effect.periodic.attack_length = 1000;
    effect.periodic.fade_length = 1000;
    gHapticEffect = SDL_HapticNewEffect(gHaptic, &effect);  // made, never played
  } else {
    Log().info("haptic sine not supported");
  }
  // The result of the rumble start-up is only logged; nothing here plays a rumble.
  const bool rumbleReady = rumble && SDL_HapticRumbleInit(gHaptic) == 0;
  if ((caps & SDL_HAPTIC_GAIN) != 0) {
    SDL_HapticSetGain(gHaptic, config.hapticMaxGain);
  }
  Log().trace("found haptic support (cap {}), effect cnt {}, rumble {}, rumble_trig {}", caps,
              effects, rumble, rumbleReady);
}

}  // namespace

// A scancode that maps to itself and is not listed has no DOS key and is ignored. The DOS code's
// high byte is the scan value; it is both recorded as the last key and stored as the key's pressed
// state, indexed 0..127.
void PressKey(uint16_t scancode) {
  if (scancode == 0) {
    return;
  }
  const uint16_t code = ScancodeToDosKey(scancode);
  if (code == scancode && !ScancodeListed(scancode)) {
    return;  // no DOS key for it
  }
  LastKeyScan = static_cast<uint8_t>(code >> 8);
  PlatformState.keyState[(code >> 8) & 127] = static_cast<uint8_t>(code >> 8);
}

void ReleaseKey(uint16_t scancode) {
  if (scancode == 0) {
    return;
  }
  const uint16_t code = ScancodeToDosKey(scancode);
  if (code == scancode && !ScancodeListed(scancode)) {
    return;
  }
  PlatformState.keyState[(code >> 8) & 127] = 0;
}

// Direct mode needs nav mode off, no spell button held and no Ctrl. Both the direct place and the
// stepped place are computed on every call, and either one can set `moved`; only the one for the
// current mode is stored.
PadPointerEvent ApplyGamepad(const GamepadSample& sample, const GamepadConfigRecord& config,
                             const PadHeldInputs& held, PadPointerState& state) {
  const uint8_t* flags = config.axisFlags;
  const bool direct = !state.navMode && !held.spellButton && !held.ctrl;
  bool moved = false;

  // Direct: the stick is the pointer's place around its rest.
  const int yaw = ApplyZones(sample.yaw, config.yawZones);
  const int pitch = ApplyZones(sample.pitch, config.pitchZones);
  int x = state.restX;
  int y = state.restY;
  if (Outside(Used(flags[kYaw]), yaw, config.axisYawDeadZone)) {
    x = AxisToPointer(yaw, state.restX, state.maxX);
    moved = true;
  }
  if (Outside(Used(flags[kPitch]), pitch, config.axisPitchDeadZone)) {
    y = AxisToPointer(pitch, state.restY, state.maxY);
    moved = true;
  }

  // Stepping: the hat or the two nav axes move the pointer from where it is.
  int px = state.x;
  int py = state.y;
  if (Used(config.hatNavFlags)) {
    const int step = Inverted(config.hatNavFlags) ? -8 : 8;  // kept: only y is inverted
    const uint8_t hat = sample.hatNav;
    py += (hat & SDL_HAT_UP) ? step : 0;
    py -= (hat & SDL_HAT_DOWN) ? step : 0;
    px += (hat & SDL_HAT_RIGHT) ? 8 : 0;
    px -= (hat & SDL_HAT_LEFT) ? 8 : 0;
    moved = moved || hat != 0;
  } else if (Used(flags[kNavNs]) && Used(flags[kNavEw])) {
    if (Outside(true, sample.navNs, config.axisLongNavDeadZone)) {
      // Shifting by 13 turns -32768..32767 into -4..3, so a step is -16..12. Example: 20000 gives
      // 2, so 8; -20000 gives -3 (rounded down), so -12.
      py += (sample.navNs >> 13) * 4;
      moved = true;
    }
    if (Outside(true, sample.navEw, config.axisTransNavDeadZone)) {
      px += (sample.navEw >> 13) * 4;
      moved = true;
    }
  }
  // The max(0, ...) keeps the upper bound at or above the lower one, as std::clamp requires, even
  // when the range is negative.
  state.x = std::clamp(direct ? x : px, 0, std::max(0, state.maxX));
  state.y = std::clamp(direct ? y : py, 0, std::max(0, state.maxY));

  // Movement keys from the hat.
  if (Used(config.hatMovFlags)) {
    const uint8_t hat = sample.hatMov;
    if (hat & SDL_HAT_UP) {
      PressInstead(kBackwardsKey, kForwardKey);
    }
    if (hat & SDL_HAT_DOWN) {
      PressInstead(kForwardKey, kBackwardsKey);
    }
    if (hat & SDL_HAT_RIGHT) {
      PressInstead(kLeftKey, kRightKey);
    }
    if (hat & SDL_HAT_LEFT) {
      PressInstead(kRightKey, kLeftKey);
    }
    // When the hat is centred, all four movement keys are released on up to four calls in a row,
    // and after that they are left alone. The long/trans block below shares this counter.
    if (hat != 0) {
      state.releaseCounter = 0;
    } else if (state.releaseCounter < 4) {
      for (int key : {kForwardKey, kBackwardsKey, kLeftKey, kRightKey}) {
        ReleaseKey(BoundKey(key));
      }
      ++state.releaseCounter;
    }
  }

  // Movement keys from the long and trans axes (not in the spell panel).
  if ((Used(flags[kLong]) || Used(flags[kTrans])) && state.navScene != 3) {
    // Only the long axis honours the invert flag. A value of 0 or below presses backwards; above 0
    // presses forward.
    const int v = Inverted(flags[kLong]) ? -sample.lng : sample.lng;
    const bool longOut = Outside(Used(flags[kLong]), v, config.axisLongDeadZone);
    const bool transOut = Outside(Used(flags[kTrans]), sample.trans, config.axisTransDeadZone);
    if (!longOut) {
      if (state.releaseCounter < 4) {
        ReleaseKey(BoundKey(kForwardKey));
        ReleaseKey(BoundKey(kBackwardsKey));
      }
    } else if (v <= 0) {
      PressInstead(kForwardKey, kBackwardsKey);
    } else {
      PressInstead(kBackwardsKey, kForwardKey);
    }
    if (!transOut) {
      if (state.releaseCounter < 4) {
        ReleaseKey(BoundKey(kRightKey));
        ReleaseKey(BoundKey(kLeftKey));
      }
    } else if (sample.trans <= 0) {
      PressInstead(kRightKey, kLeftKey);
    } else {
      PressInstead(kLeftKey, kRightKey);
    }
    // Any axis outside its dead zone restarts the four release calls for the next idle stretch.
    if (longOut || transOut) {
      state.releaseCounter = 0;
    } else if (state.releaseCounter < 4) {
      ++state.releaseCounter;
    }
  }

  // Triggers act as mouse buttons on their edges.
  uint8_t f = 0;
  if (Used(flags[kFireR])) {
    // A trigger counts as pressed above triggerDeadZone - 32767; example: a dead zone of 8000
    // means above -24767. Flags are set only on changes of state, so holding a trigger reports a
    // single press.
    const bool pressed = sample.fireR > config.triggerDeadZone - 32767;
    if (pressed != state.fireRHeld) {
      state.fireRHeld = pressed;
      f = pressed ? kRightPressed : kRightReleased;
    }
  }
  if (Used(flags[kFireL])) {
    const bool pressed = sample.fireL > config.triggerDeadZone - 32767;
    if (pressed != state.fireLHeld) {
      state.fireLHeld = pressed;
      f |= pressed ? kLeftPressed : kLeftReleased;
    }
  }

  // Buttons.
  const uint64_t pressedMask = sample.pressed;
  const uint64_t releasedMask = sample.released;
  // Buttons are ORed on top of the trigger flags, so a button and a trigger can report the same
  // edge in one call.
  f |= InMask(pressedMask, config.buttonFireR) ? kRightPressed : 0;
  f |= InMask(releasedMask, config.buttonFireR) ? kRightReleased : 0;
  f |= InMask(pressedMask, config.buttonFireL) ? kLeftPressed : 0;
  f |= InMask(releasedMask, config.buttonFireL) ? kLeftReleased : 0;
  // Menu select acts as the left button everywhere except in scene 1, and the spell button follows
  // its key everywhere except in scene 2.
  if (state.navScene != 1) {
    f |= InMask(pressedMask, config.buttonMenuSelect) ? kLeftPressed : 0;
    f |= InMask(releasedMask, config.buttonMenuSelect) ? kLeftReleased : 0;
  }
  if (state.navScene != 2) {
    FollowButton(sample, config.buttonSpell, BoundKey(kSpellMenuKey));
  }
  FollowButton(sample, config.buttonMiniMap, BoundKey(kMapKey));
  FollowButton(sample, config.buttonPauseMenu, SDL_SCANCODE_P);
  FollowButton(sample, config.buttonForward, BoundKey(kForwardKey));  // kept: never configured
  FollowButton(sample, config.buttonBackwards, BoundKey(kBackwardsKey));
  FollowButton(sample, config.buttonEsc, SDL_SCANCODE_ESCAPE);
  // In scene 4 a press or release of any button at all also presses or releases Space.
  if (state.navScene == 4) {
    if (pressedMask != 0) {
      PressKey(SDL_SCANCODE_SPACE);
    }
    if (releasedMask != 0) {
      ReleaseKey(SDL_SCANCODE_SPACE);
    }
  }
  if (pressedMask != 0 || releasedMask != 0) {
    Log().trace("joy pressed {}  released {}  mouse {}", pressedMask, releasedMask, f);
  }

  // An idle pad forwards the pointer once, then stays quiet until something moves.
  if (f == 0) {
    if (!moved) {
      if (state.idle) {
        return {};
      }
      state.idle = true;
    } else {
      state.idle = false;
    }
  }
  return {true, static_cast<uint8_t>(f & 0x7F), state.x, state.y};
}

// Axes and hats the configuration does not use read as 0. The pressed and released masks come from
// the caller.
void SampleGamepad(uint64_t pressed, uint64_t released) {
  if (gJoystick == nullptr) {
    return;
  }
  const GamepadConfigRecord& c = ConfigGlobals.GamepadConfig;
  auto axis = [](int function, uint16_t index) -> int16_t {
    return Used(ConfigGlobals.GamepadConfig.axisFlags[function])
               ? SDL_JoystickGetAxis(gJoystick, index)
               : 0;
  };
  GamepadSample sample;
  sample.yaw = axis(kYaw, c.axisYaw);
  sample.pitch = axis(kPitch, c.axisPitch);
  sample.lng = axis(kLong, c.axisLong);
  sample.trans = axis(kTrans, c.axisTrans);
  sample.navNs = axis(kNavNs, c.axisNavNs);
  sample.navEw = axis(kNavEw, c.axisNavEw);
  sample.fireR = axis(kFireR, c.axisFireR);
  sample.fireL = axis(kFireL, c.axisFireL);
  sample.hatNav = Used(c.hatNavFlags) ? SDL_JoystickGetHat(gJoystick, c.hatNav) : 0;
  sample.hatMov = Used(c.hatMovFlags) ? SDL_JoystickGetHat(gJoystick, c.hatMov) : 0;
  sample.pressed = pressed;
  sample.released = released;
  PadHeldInputs held;
  // mend: with no spell button configured the 1995 port asked SDL for button -1
  held.spellButton = c.buttonSpell != 0 && SDL_JoystickGetButton(gJoystick, c.buttonSpell - 1) != 0;
  held.ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
  const PadPointerEvent event = ApplyGamepad(sample, c, held, PadPointer);
  if (event.forward) {
    ForwardMouseEvent(event.flags, event.x, event.y);
  }
}

// Opens the device whose instance id matches the configured controller, otherwise device 0. The
// scene and resolution callbacks are subscribed only when joystick events can be switched on.
void InitJoystick() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    Log().error("SDL joystick could not be initialized! SDL_Error: {}", SDL_GetError());
    return;
  }
  const GamepadConfigRecord& config = ConfigGlobals.GamepadConfig;
  int device = 0;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == config.controllerId) {
      device = i;
      break;
    }
  }
  // With no joysticks at all gJoystick stays null and the function logs and returns.
  gJoystick = SDL_NumJoysticks() > 0 ? SDL_JoystickOpen(device) : nullptr;
  if (gJoystick == nullptr) {
    Log().debug("joystick/gamepad not detected. SDL Error: {}", SDL_GetError());
    return;
  }
  Log().info("Found '{}' joystick", SDL_JoystickName(gJoystick) ? SDL_JoystickName(gJoystick) : "");
  if (SDL_JoystickEventState(SDL_ENABLE) == SDL_ENABLE) {
    gEventsOn = true;
    const PlatformBusLink& link = CurrentPlatformBusLink();
    if (link.subscribeScene) {
      link.subscribeScene(OnNavScene);
    }
    if (link.subscribeResolution) {
      link.subscribeResolution(OnNavResolution);
    }
  } else {
    Log().error("unable to initialize joystick/gamepad events. SDL Error: {}", SDL_GetError());
  }
  if (config.hapticEnabled) {
    SetHaptics(config);
  }
}

// Every handle and flag goes back to its start value, so SampleGamepad does nothing afterwards and
// InitJoystick can open the device again.
void CloseJoystick() {
  if (gHaptic != nullptr) {
    if (gHapticEffect >= 0) {
      SDL_HapticDestroyEffect(gHaptic, gHapticEffect);
    }
    SDL_HapticClose(gHaptic);
  }
  if (gJoystick != nullptr) {
    SDL_JoystickClose(gJoystick);
  }
  gHaptic = nullptr;
  gHapticEffect = -1;
  gJoystick = nullptr;
  gEventsOn = false;
}

bool PadEventsOn() { return gEventsOn; }

int32_t PadInstanceId() { return gJoystick != nullptr ? SDL_JoystickInstanceID(gJoystick) : -1; }

// Scene 0 uses a fixed 640 x 480 range in nav mode; scene 1 places the pointer directly around the
// middle of the scaled 640 x 480; scenes 2, 3 and 5 use the screen size in nav mode. Any other
// scene takes the screen size and leaves nav mode as it was.
void OnNavScene(int scene) {
  PadPointer.navScene = scene;
  switch (scene) {
    case 0:
      PadPointer.maxX = 640;
      PadPointer.maxY = 480;
      PadPointer.navMode = true;
      break;
    case 1:
      SetFlyingPointer();
      PadPointer.navMode = false;
      break;
    case 2:
    case 3:
    case 5:
      PadPointer.maxX = static_cast<int>(Screen2DSize.width);
      PadPointer.maxY = static_cast<int>(Screen2DSize.height);
      PadPointer.navMode = true;
      break;
    default:
      PadPointer.maxX = static_cast<int>(Screen2DSize.width);
      PadPointer.maxY = static_cast<int>(Screen2DSize.height);
      break;
  }
  Log().trace("set scene {}, nav_mode {}", scene, PadPointer.navMode);
}

// Only the scene-1 pointer depends on the resolution, so other scenes ignore the change.
void OnNavResolution(unsigned, unsigned) {
  if (PadPointer.navScene == 1) {
    SetFlyingPointer();
  }
}

// The pointer always moves. In scene 1 the rest stays where SetFlyingPointer put it.
void SetPointerRest(int x, int y) {
  Log().trace("pointer rest at {},{} scene {}, window size {},{}", x, y, PadPointer.navScene,
              PadPointer.maxX, PadPointer.maxY);
  PadPointer.x = x;
  PadPointer.y = y;
  if (PadPointer.navScene != 1) {
    PadPointer.restX = x;
    PadPointer.restY = y;
  }
}

// The range is set first, so the log line in the other overload shows the new range.
void SetPointerRest(int gameWidth, int gameHeight, int restX, int restY) {
  PadPointer.maxX = gameWidth;
  PadPointer.maxY = gameHeight;
  SetPointerRest(restX, restY);
}
