#pragma once
// What the key screen and the language screen do on their way back to the main menu: fade
// out and blank the screen, then bring back the main menu's picture and palette.

// Fades to black (16 steps), clears ScreenBuffer and the menu picture, presents the frame.
void FadeOutAndClearMenuScreen();
// Reads the main menu's palette and picture from the screen data file (the picture into
// ScreenBuffer, then copied to the menu picture), shows that palette and the main menu's
// pointer. The screen data file stays open (CloseScreenDataFile closes it).
void RestoreMainMenuPicture();
