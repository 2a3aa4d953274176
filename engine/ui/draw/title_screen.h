#pragma once
// The loading picture shown before a level.
#include <cstddef>
#include <cstdint>

// The buffer the title picture (320 x 200, one byte a pixel) is loaded into and its size;
// null: the resource table's "*BScreen" block (BackScreen). The menu screens point it
// elsewhere.
extern uint8_t* TitlePicture;
extern std::size_t TitlePictureBytes;

// Fades to black and back, shows "DATA/SMATITL2.DAT" (`secondHalf` non-zero) or
// "DATA/SMATITLE.DAT" (doubled at 640 x 480), then fades to its palette (.PAL), which
// becomes GamePalette. Leaves dword_0x23a of the game state 1, dword_0x23e and dword_0x242 0.
void ShowTitleScreen(uint8_t secondHalf);
