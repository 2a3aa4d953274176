#pragma once
// What the panels opened from the front end's buttons share: their width, their colours and
// the palette those are chosen from.
#include <cstdint>

inline constexpr int16_t kMenuPanelWidth = 180;
// The menu screen's palette, or the game's before any menu screen was loaded.
const uint8_t* MenuPaletteOrGame();
// The colour of a panel's caption and edited text.
uint8_t MenuPanelTextColour();
// A text cursor blinks at this pace (centiseconds).
inline constexpr uint32_t kCursorBlinkCentiseconds = 12;
