#include "engine/shell/core/screen_state.h"

uint8_t* ScreenBuffer = nullptr;
uint32_t ScreenWidth = 0;
uint32_t ScreenHeight = 0;
uint8_t* SecondEyeBuffer = nullptr;
uint8_t GamePalette[768] = {};
