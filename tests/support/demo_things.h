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

// Pointer images: arrows, a hand-free crosshair, a busy sign.
SpriteSetWriter DemoPointerSprites();
// Buildings seen from above and in front, 40 of them.
SpriteSetWriter DemoBuildingSprites();
// `count` framed HUD icons of `size` pixels, each numbered; `seed` varies the colours.
SpriteSetWriter DemoIconSprites(int count, int size, uint32_t seed);
// Web overlay sprites: 16 thread patterns of `size` pixels.
SpriteSetWriter DemoWebSprites(int size);
