#pragma once
// The language screen's buttons. LanguageScreen (menus.h) runs the screen: it steps through
// the language files of the CD folder's LANGUAGE folder, each step loading that language's
// texts and pictures, and writes CONFIG.DAT when it closes.

// The button results.
inline constexpr int kLanguageScreenNext = 1;
inline constexpr int kLanguageScreenDone = 2;
// One frame of the two buttons, drawn: the result of the first one clicked (with its click
// sound), else 0.
int LanguageScreenButtons();
