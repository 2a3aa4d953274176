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

// 1 = the internal 320 x 200 mode.
extern uint16_t ScreenMode;
// The colour set of the in-game panels and menus (1 day, 9 night, 10 cave).
extern uint8_t InterfaceColourSet;
// The scale of the in-game 2D drawing: 1 in the 320 x 200 mode, else 3.
extern uint8_t Scale2D;

// The size in which ScreenBuffer is shown: 320 x 200, 640 x 480 or the game resolution.
struct DisplaySizeRecord {
  uint16_t width = 640;
  uint16_t height = 480;
};
extern DisplaySizeRecord DisplaySize;
// The 2D screen size in use, set together with DisplaySize.
struct Screen2DSizeRecord {
  uint32_t width = 640;
  uint32_t height = 480;
};
extern Screen2DSizeRecord Screen2DSize;

// The level palette handler's stage; 0 at every level start, frames are shown from 3 on.
extern uint8_t LevelPaletteStage;
// The tint the running level asks of the palette handler (0 none; 1-10 from stage 3 on):
// creatures, spells, the procedure dispatcher, the level sound cues and the brightness
// option set it. The handler sets PaletteEffectRefresh when a step changed the palette and
// clears it at the start of the next; PaletteEffectAmount is the strength of tint 3.
extern uint8_t PaletteEffect;
extern uint8_t PaletteEffectRefresh;
extern uint16_t PaletteEffectAmount;
