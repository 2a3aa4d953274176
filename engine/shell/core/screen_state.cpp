/*
 * Defines the screen globals: the buffer pointers stay null and the sizes, modes and palette stay
 * zero until start-up sets them, and the two size records start at 640 x 480.
 */
#include "engine/shell/core/screen_state.h"

uint8_t* ScreenBuffer = nullptr;
uint32_t ScreenWidth = 0;
uint32_t ScreenHeight = 0;
uint8_t* SecondEyeBuffer = nullptr;
uint8_t GamePalette[768] = {};

uint16_t ScreenMode = 0;
uint8_t InterfaceColourSet = 0;
uint8_t Scale2D = 0;
DisplaySizeRecord DisplaySize;
Screen2DSizeRecord Screen2DSize;
uint8_t LevelPaletteStage = 0;
uint8_t PaletteEffect = 0;
uint8_t PaletteEffectRefresh = 0;
uint16_t PaletteEffectAmount = 0;
