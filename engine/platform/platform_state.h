#pragma once
// The platform layer's one state record and the small globals the game reads of it: held
// keys, the last key, the window size and its SDL objects.
#include <SDL.h>

#include <cstdint>

struct PlatformStateRecord {
  // One byte per DOS scan code: the code itself while the key is held, else 0.
  uint8_t keyState[128] = {};
  SDL_Surface* screenSurface = nullptr;  // INDEX8, display size; its palette is the game's
  SDL_Texture* texture = nullptr;        // RGB888 streaming, display size
  SDL_Renderer* renderer = nullptr;
  uint8_t paletteCopy[768] = {};   // the game palette, 6-bit R, G, B
  int presentedWidth = 0;          // screen surface width at the last PresentFrame
  SDL_Color sdlColours[256] = {};  // the palette at 8 bits (value x 4)
  int textBufferWaitCount = 0;     // DebugTextToBuffer calls since the width changed
  SDL_Surface* font16Surface = nullptr;
  SDL_Window* window = nullptr;
  uint8_t font16Pixels[256 * 256] = {};  // 16 x 16 glyphs of 16 x 16 pixels
  int scene = 0;                         // the current Scene
  SDL_Surface* font8Surface = nullptr;
  uint16_t lastSdlScancode = 0;         // last key pressed or released (or a mouse button's key)
  int debugTextCursor = 0;              // next cell of DebugTextToScreen
  uint8_t font8Pixels[128 * 128] = {};  // 16 x 16 glyphs of 8 x 8 pixels
  SDL_Surface* rgbSurface = nullptr;    // RGB888, display size; the blit target
};
extern PlatformStateRecord PlatformState;

// The DOS scan code of the last key pressed (also set by mouse and pad translations); the
// menus read and clear it.
extern uint8_t LastKeyScan;
// Set to 1 by every key press; the menu input reads and clears it.
extern uint8_t KeyPressedFlag;
// The window's size as the presenter scales into it (640 x 480 until the platform starts).
extern uint16_t WindowWidth;
extern uint16_t WindowHeight;
// True while the window holds the mouse.
extern uint8_t WindowGrabbed;
// Set when the player asked to close the window (its close box, the desktop's quit); the game
// ends in order at its next look. Cleared when the platform starts.
extern uint8_t WindowCloseRequested;
