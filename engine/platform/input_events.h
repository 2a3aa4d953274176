#pragma once
// Keyboard, mouse and window events: the SDL event queue turned into the 1995 key table, the
// last key and pointer events in the game's pointer space.
#include <SDL.h>

#include <cstdint>

// Pointer-event flags of the 1995 mouse driver.
inline constexpr uint8_t kPointerMoved = 1;
inline constexpr uint8_t kLeftPressed = 2;
inline constexpr uint8_t kLeftReleased = 4;
inline constexpr uint8_t kRightPressed = 8;
inline constexpr uint8_t kRightReleased = 16;

// Drains the SDL event queue; 0 when it met a quit request (the events behind it stay
// queued), else 1. Then samples the pad when its events are on.
int PumpEvents();
// True when the fixed table lists `scancode` (an unlisted one maps to itself).
bool ScancodeListed(uint16_t scancode);
// Rescales a window position into pointer space and hands it to the pointer handler, unless
// a replay supplies the input.
void ForwardMouseEvent(uint8_t flags, int x, int y);
// The pointer-event flags of a mouse button event in the current scene; in the flying scenes
// the configured buttons may also press keys.
uint8_t MouseButtonFlags(const SDL_MouseButtonEvent& event);

// The mouse scale of one axis as used for pointer scaling: 1.0 when not a positive finite
// number.
float UsableMouseScale(float scale);
// The float-to-int conversion of the scaling: truncation, saturating at the int limits.
int SaturatedInt(double value);
// Window to pointer space (ForwardMouseEvent) and back (WarpPointer) along one axis:
// `size` is the display width or height, `reference` 640 or 480.
int WindowToPointer(int v, int size, int reference, float scale);
int PointerToWindow(int v, int size, int reference, float scale);
