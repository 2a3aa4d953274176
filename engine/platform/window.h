#pragma once
// The game window: SDL start-up, the 8-bit screen shown through the palette, letterboxing,
// the display choice, the debug fonts and the mouse confinement.
#include <SDL.h>

#include <cstdint>
#include <vector>

// Creates the screen surface, the RGB surface and the texture for a display size; false
// (nothing made) when SDL refuses.
bool CreateScreenSurfaces(int width, int height);
// Converts the screen surface to RGB, uploads, copies it into the window and presents.
void BlitAndPresent();
// Desktop fullscreen, or a bordered resizable window of the configured size.
void SetWindowMode(bool fullscreen);
// The bounds of every connected display, in display order.
std::vector<SDL_Rect> GetDisplayBounds();
// Where the window opens: display `displayIndex` when it exists and holds the window, else
// the first display that holds it, else {0, 0, width, height}.
SDL_Rect ChooseDisplayRect(const std::vector<SDL_Rect>& bounds, int displayIndex, int width,
                           int height);
// Where a display-size frame lands in the window: all of it, or letterboxed.
SDL_Rect PresentRect(int windowWidth, int windowHeight, int displayWidth, int displayHeight,
                     bool keepAspect);
// Reads one debug font image (closing `source`; null gives null): a 24-bit `size` x `size` bitmap
// whose pixels' first bytes fill `atlas` (size x size bytes); null, with SDL's error set, for
// anything else.
SDL_Surface* DecodeFontImage(SDL_RWops* source, int size, uint8_t* atlas);
// Loads the two debug font images into their surfaces and atlases; true when both loaded.
bool LoadDebugFonts();
// The mouse rectangle after a resolution change, and its reset at the end of a level run.
void ConfineMouseToResolution();
void ResetMouseConfinement();
// True between InitPlatform and ShutdownPlatform.
bool PlatformStarted();
