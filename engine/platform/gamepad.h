#pragma once
// The joystick or gamepad as a second pointer and keyboard, and its haptic device.
#include <cstdint>

#include "engine/shell/core/config_globals.h"

// One pump's reading of the pad: raw axes, the two hats (SDL bits: up 1, right 2, down 4,
// left 8) and the pressed and released buttons (bit n = button number n = SDL index + 1).
struct GamepadSample {
  int16_t yaw = 0, pitch = 0, lng = 0, trans = 0, navNs = 0, navEw = 0, fireR = 0, fireL = 0;
  uint8_t hatNav = 0, hatMov = 0;
  uint64_t pressed = 0, released = 0;
};

// The pad's pointer and its state between pumps.
struct PadPointerState {
  int x = 0, y = 0;
  int restX = 0, restY = 0;
  int maxX = 640, maxY = 480;
  int navScene = 0;
  bool navMode = false;
  bool idle = false;
  uint8_t releaseCounter = 0;  // idle frames the movement keys were released for, up to 4
  bool fireRHeld = false, fireLHeld = false;
};
extern PadPointerState PadPointer;

// What the caller reads of SDL for a sample: the `buttonSpell` button and either Ctrl key.
struct PadHeldInputs {
  bool spellButton = false;
  bool ctrl = false;
};

// The pointer event a sample gives, if any.
struct PadPointerEvent {
  bool forward = false;
  uint8_t flags = 0;
  int x = 0, y = 0;
};

// Turns one sample into pointer motion and key presses (written to the key state and
// LastKeyScan); `state` carries the pointer between samples.
PadPointerEvent ApplyGamepad(const GamepadSample& sample, const GamepadConfigRecord& config,
                             const PadHeldInputs& held, PadPointerState& state);

// Opens the pad (the device whose instance id is `controllerId`, else device 0) and its
// haptic device; registers the scene and resolution handlers.
void InitJoystick();
void CloseJoystick();
// True while the pad's events are on; its SDL instance id.
bool PadEventsOn();
int32_t PadInstanceId();
// Reads the configured axes and hats and applies them with this pump's button masks.
void SampleGamepad(uint64_t pressed, uint64_t released);

// The handlers of Event<Scene> and of the game resolution change.
void OnNavScene(int scene);
void OnNavResolution(unsigned width, unsigned height);
// Puts the pointer at (x, y) and, outside the flying scene, makes it the rest position.
void SetPointerRest(int x, int y);

// Sets key k's DOS code in the key state and LastKeyScan, or clears it (k an SDL
// scancode; 0, no key, does nothing).
void PressKey(uint16_t scancode);
void ReleaseKey(uint16_t scancode);
