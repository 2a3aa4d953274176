#pragma once
// The demo installation's films and the screen-file pieces they use: the two intro films and
// the first cut scene as FLIC files of generated 320 x 200 pictures (a sky gradient, shapes
// that move, a title in the demo font), the logo picture with its palette, and the
// subtitle font, all drawn in code.
#include <cstdint>
#include <string>
#include <vector>

class MenuScreenFileWriter;

struct DemoFilm {
  std::string path;  // relative to the CD folder
  std::vector<uint8_t> bytes;
};
std::vector<DemoFilm> DemoFilms();

// Puts the logo picture (RNC-packed), its palette and the subtitle font into the screen file.
void PlaceDemoIntroPieces(MenuScreenFileWriter& file);
