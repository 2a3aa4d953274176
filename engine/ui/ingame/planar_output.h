#pragma once
// What the line-pair stereo output (stereo mode 1) is set up with when it is switched on:
// the planar display memory cleared and the two address tables of its 320 x 400 screen
// filled. SetupPlanarOutput itself is declared with the dialogs that call it
// (in_game_menus.h).
#include <cstdint>

// Per screen column x: the bit of its plane, 1 << (x mod 4).
inline constexpr int kPlanarColumns = 320;
extern uint8_t PlanarPlaneMask[kPlanarColumns];
// Per display line y: its byte offset in a plane, 80 y.
inline constexpr int kPlanarLines = 400;
extern uint16_t PlanarRowOffset[kPlanarLines];
