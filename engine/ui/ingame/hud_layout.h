#pragma once
// The in-level 2D layout: positions are in the 640 x 480 reference space; at the two standard
// screen sizes and in the 320 x 200 mode the HUD keeps that layout, at other game resolutions
// it is scaled by the interface scale and placed by the screen's size.
#include <cstdint>

#include "engine/ui/draw/sprite_sets.h"

// The reference layout: the screen is 320 x 200 or 640 x 480, or ScreenMode is 1.
bool ReferenceLayout();
// The 320 x 200 mode (ScreenMode bit 0): the primitives halve every position.
bool LowResolutionMode();

// The centre the pointer goes to: (320, 240) in the 320 x 200 mode, else the screen's.
struct PointerPosition {
  int16_t x;
  int16_t y;
};
PointerPosition ScreenCentre();

// Sprite `index` of the map type's sprite set (the HUD's sprites) and of the pointer sprite
// set; an empty descriptor while the set is not loaded.
const SpriteDescriptor& HudSprite(int index);
const SpriteDescriptor& PointerSprite(int index);

// Where the spell panel stands, for its placement and its hit tests: scale s, left offset
// xo and base height (its bottom). s and xo move it only on screens wider than 640.
struct SpellPanelGeometry {
  int scale;
  int xOffset;
  int baseHeight;
};
SpellPanelGeometry SpellPanelLayout();
