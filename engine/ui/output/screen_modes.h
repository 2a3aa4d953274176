#pragma once
// The two switches of the internal screen, 320 x 200 and 640 x 480, and the screen words
// they set.
#include <cstdint>

// The 1995 video mode number; 19 (0x13) once either switch ran.
extern uint16_t VideoModeNumber;

// Switch the internal screen to 320 x 200 or 640 x 480: DisplaySize and Screen2DSize,
// ScreenWidth and ScreenHeight, the drawing window (0, 0 to the size) and `palette` (768
// bytes) on screen. Both yield 0.
int SetLowResMode(const uint8_t* palette);
int SetHighResMode(const uint8_t* palette);
// The same at the configured game resolution `width` x `height`.
int SetScreenSizeMode(uint16_t width, uint16_t height, const uint8_t* palette);
