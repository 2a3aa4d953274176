#pragma once
// The demo installation's pictures of things: the world's tmaps (trees, rocks, creatures,
// houses, fire, shadows, crystals) and the 2D sprite sets (pointer images, buildings, HUD
// icons, web overlays), in the demo palettes' colours with dark outlines.
#include <cstdint>

#include "tests/support/demo_canvas.h"
#include "tests/support/tmap_set_writer.h"

inline constexpr int kDemoTmapCount = 504;

// The 504 tmaps, each its own group, RNC-packed. The day, night and cave sets hold the same
// images: each level type's palette gives them its own light.
TmapSetWriter DemoTmapSet();

// Pointer images: the flight cross (sprite 0, the pointer in flight), arrows, a busy sign.
SpriteSetWriter DemoPointerSprites();
// Buildings seen from above and in front, 40 of them.
SpriteSetWriter DemoBuildingSprites();
// `count` framed HUD icons of `size` pixels, each numbered; those the HUD lays out (top bar,
// spell icons, map sprites, panels) at their own sizes scaled by size / 32; `seed` varies
// the colours.
SpriteSetWriter DemoIconSprites(int count, int size, uint32_t seed);
// Web overlay sprites: 26 pieces of one web that tile the 640 x 480 screen in `columns` x
// `rows` from piece 1, each pixel `unitsPerPixel` screen units (2 for a 320 x 200 set).
SpriteSetWriter DemoWebSprites(int columns, int rows, int unitsPerPixel);
