#pragma once
// The steps the intro and cut-scene screens share around their films.
#include <cstdint>
#include <vector>

// Clears the screen's bytes of the mode in force (64,000 in 320 x 200, else 307,200).
void ClearFilmScreen();
// Copies a 320 x 200 picture into the screen.
void CopyToFilmScreen(const std::vector<uint8_t>& picture);
// Reads the menu input until no key press is pending.
void DrainMenuKeys();
// After a film: fade to black, samples and music stopped, fade again, the palette and the
// screen cleared and presented.
void CloseFilmScreen();
