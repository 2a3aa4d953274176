#pragma once
// The in-game dialogs and what the menu states use of them: the pause menu, the options
// list, the volume sliders, the confirm dialog and the message panel; the stereo output's
// suspension and its planar set-up.
#include <cstdint>

// Each drawn over the frame at `scale`; the pause menu only while the game is paused.
void DrawPauseMenu(uint8_t scale);
void DrawOptionsMenu(uint8_t scale);
void DrawVolumeSlider(uint8_t scale);
// The confirm dialog with its question at (x, y).
void DrawConfirmDialog(int16_t x, int16_t y, uint8_t scale);
void DrawMessagePanel();

// The panels' colours for the map type (day, night, cave; another type as day), as palette
// indexes from the level's colour table.
struct PanelColourSet {
  uint8_t fill;
  uint8_t secondFill;
  uint8_t light;
  uint8_t dark;
  uint8_t spare;
};
PanelColourSet PanelColours();
// A raised (light top and left, dark bottom and right) or sunk box filled with `fill`, its
// edges `edge` thick, in the panels' colours.
void DrawPanelBox(int x, int y, int width, int height, int edge, bool raised, uint8_t fill);

// Switches the second eye's output off while a menu or the pause is shown (nested calls
// count up PauseStereoCount).
void SuspendStereoForPause();
// The output set-up of stereo mode 1.
void SetupPlanarOutput();

// The options list's open flag (1 while it is the local player's menu state; the help waits
// meanwhile) and the width it was opened with (its option words and width come from
// in_game_options.h).
extern uint8_t OptionsMenuOpen;
extern uint16_t MenuWidth;
// The pointer put on the slider of `menuState` (10 or 12), and on the confirm dialog.
void PlaceVolumeSliderPointer(uint8_t menuState);
void PlacePointerOnConfirm();
