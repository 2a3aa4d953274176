#pragma once
// The key screen's parts: which keys a control may take and their names, and the screen's
// two buttons. KeyRedefinitionScreen (menus.h) runs it.
#include <cstdint>
#include <string>

// The ten redefinable controls, in the order of GameOptionKeys.
inline constexpr int kKeyRows = 10;
// The keys the controls start with and the defaults button restores.
inline constexpr uint8_t kDefaultKeyBindings[kKeyRows] = {72, 80, 75, 77, 28, 29, 56, 54, 54, 56};

// Sets `name` to the shown name of the key of DOS scan code `scanCode`: 1 when a control may
// take that key, else 0 (and `name` empty).
int KeyName(std::string& name, uint8_t scanCode);

// The button results.
inline constexpr int kKeyScreenDefaults = 1;
inline constexpr int kKeyScreenDone = 2;
// One frame of the two buttons: draws the one under the pointer; the result of the one
// clicked (with its click sound), else 0.
int KeyScreenButtons();
