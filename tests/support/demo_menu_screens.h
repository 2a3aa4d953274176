#pragma once
// The demo installation's menu screen file, DATA/SCREENS/HSCREEN0.DAT: every piece of every
// menu screen at its fixed offset, drawn in code: framed backgrounds with a title band, the
// 1,280 x 960 level map (land, water, paths' room and a spot for each level's icon), the
// menu sprites (animated figures, button faces and glows, the pointer, help-line dots and
// arrows, level icons), the menu fonts, a shade table and the map's mirror-coded frame.
// Pieces that do not fit their slot are RNC-packed.
#include <cstdint>
#include <vector>

#include "tests/support/demo_canvas.h"

std::vector<uint8_t> DemoMenuScreenFile();

// Sprite `index` of the main menu's set as the file holds it; the language screen draws its
// buttons and pointer from this set too.
SpriteImage DemoMainMenuSprite(int index);
// The language screen's title, lettered in its picture's band.
inline constexpr const char* kDemoLanguageScreenTitle = "LANGUAGE";
