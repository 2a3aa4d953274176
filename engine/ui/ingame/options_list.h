#pragma once
// The options list (MenuState 9 over the 3D view, 11 over the map: a row per option 1..17
// and an OK button) and the volume slider (MenuState 10 and 12) of the pause menu.
#include <cstdint>

// The slider shown: 0 none, 1 sound, 2 music.
inline constexpr uint8_t kSliderNone = 0;
inline constexpr uint8_t kSliderSound = 1;
inline constexpr uint8_t kSliderMusic = 2;
extern uint8_t VolumeSliderKind;

// MenuState 9 and 11: OK, Enter and D close the list; a click on a row toggles its option
// (right click the other way), Escape asks the quit question.
void HandleOptionsMenuClick();
// MenuState 10 and 12: the volume follows the pointer while a button or V / M is held; all
// released closes the slider.
void DragVolumeSlider(uint16_t ticks);
// Opens the sound (1) or music (2) slider over what is shown (the V and M keys and the pause
// menu's row 2): sound or music on, the options file due, the objective box put away.
void OpenVolumeSlider(uint8_t kind);
