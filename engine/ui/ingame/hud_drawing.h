#pragma once
// The HUD's lines and its translucent and darkened rectangles. Coordinates are in the
// 640 x 480 reference space. Main thread only.
#include <cstdint>

// A line from (x1, y1) to (x2, y2), both ends included, relative to the clip window's
// top-left corner and cut to the screen's size; halved in the 320 x 200 mode. Repeated into
// SecondEyeBuffer in stereo mode 1.
void DrawHudLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

// Every pixel p of the rectangle becomes the blend of `colour` over p / shade row `row` of
// p, from the colour lookup block. Halved when ScreenMode is exactly 1.
void BlendRect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour);
void ShadeRect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t row);
