#pragma once
// The pause of a single-player level with its four-row menu (save, load, the two volume
// sliders, options), and the two-button confirm dialog that save, load and the quit question
// pass through.
#include <cstdint>

// While set the pause menu is neither drawn nor hit-tested; the message lines hide with it.
// Resuming clears both.
extern uint8_t PauseMenuHidden;
extern uint8_t MessageLinesHidden;
// The question of the confirm dialog: 0 none, 1 quit the level, 2 load, 3 save.
inline constexpr uint8_t kConfirmNone = 0;
inline constexpr uint8_t kConfirmQuit = 1;
inline constexpr uint8_t kConfirmLoad = 2;
inline constexpr uint8_t kConfirmSave = 3;
extern uint8_t ConfirmKind;
// Save slot 0 holds a save of the current level (taken at every pause toggle and save).
extern uint8_t SaveSlotValid;

// Flips the pause (P): silences the sound, suspends the second eye's output, refreshes
// SaveSlotValid.
void TogglePause();
// While paused, in flight and over the map: the menu's hover and clicks.
void HandlePauseMenuClick();
// MenuState 13 and 14: the dialog's buttons, Escape and Enter.
void HandleConfirmDialogClick();

// The language check's viewer under the pause menu (GameModeFlags[3] bit 0x10): the text
// of number LanguageCheckText (1..470) in a box over the screen's lower part; the cursor
// keys step and jump through the texts.
extern int16_t LanguageCheckText;
void ShowLanguageCheck();

// Where the pause menu stands at `scale` (pointer space): its top-left corner, the row
// height and the width; rows are 0 save, 1 load, 2 sound | music, 3 options.
struct PauseMenuGeometry {
  int x0;
  int y0;
  int rowHeight;
  int width;
};
PauseMenuGeometry PauseMenuLayout(int scale);
// The confirm dialog's yes button's top-left corner; the no button stands 50 s to its right.
struct DialogOrigin {
  int x;
  int y;
};
DialogOrigin ConfirmDialogOrigin(int scale);
// The scale of the pointer placements made from the screen size alone (1 at 320 x 200 and
// 640 x 480, else the interface scale).
int PlacementScale();
