#pragma once
// The game's screen as every floor sees it: the 8-bit frame buffer, its size and the palette.
#include <cstdint>

// The 8-bit frame buffer at game resolution; points into the process's screen block.
extern uint8_t* ScreenBuffer;
// The game screen size in pixels (ScreenBuffer holds ScreenWidth x ScreenHeight bytes).
extern uint32_t ScreenWidth;
extern uint32_t ScreenHeight;
// The second eye's frame buffer, laid out as ScreenBuffer, or null.
extern uint8_t* SecondEyeBuffer;
// 256 entries of 6-bit red, green, blue.
extern uint8_t GamePalette[768];
