#pragma once
// What the game shell uses of the 3D world renderer.
#include <cstdint>

// The renderer switch byte the start-up sets to 5.
extern uint8_t RendererSwitch;

// Opens the texture files, completes the sprite size table from them, closes them.
void InitTmapSpriteSizes();
