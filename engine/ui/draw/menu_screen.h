#pragma once
// What the text primitives read of the current menu screen: its sprites, its fixed-pitch
// font, its palette and its shading table. The menu picture loader sets them per screen.
#include <cstdint>

#include "engine/ui/draw/sprite_sets.h"

// The menu screens' data file, relative to the game data folder.
inline constexpr const char* kMenuScreenFile = "DATA/SCREENS/HSCREEN0.DAT";

// The menu screen's sprites (kMenuSpriteCapacity descriptors).
extern SpriteDescriptor* MenuSprites;
// The menu font: the glyph of character c is entry c; entry 65 gives the cell width and
// height of every character.
extern SpriteDescriptor* MenuFont;
// The second font of the level map (kMenuSpriteCapacity descriptors).
extern SpriteDescriptor* MenuSecondFont;
// 768 bytes of 6-bit R, G, B (the game's palette buffer).
extern uint8_t* MenuPalette;
// Rows of 256 bytes, row 15 darkens a colour; null until a screen brings one.
extern const uint8_t* MenuShadeTable;

// Menu sprite `index`; an empty sprite outside the set.
const SpriteDescriptor& MenuSprite(int64_t index);
