#pragma once
// The textures the terrain cell passes and the sky read: the block sheet's tile pointers and
// u/v corners (engine/shell/data/terrain_block_sheet.h), the sky image, and the per-tile
// shadow and reflection tables.
#include <array>
#include <cstdint>

#include "engine/shell/data/terrain_block_sheet.h"

// The level's sky image, rows of 256 texels (1,024 when BlockSize is 128). Null: the sky
// buffer of the process's work buffers, which the level loading fills.
extern const uint8_t* SkyImage;

// 1 for tiles that take no thing shadows, 1 for tiles that reflect (water in the reflection
// variant). Indexed by any tile byte: the planes come from saves and sequences too.
extern const std::array<uint8_t, 256> TileNoShadow;
extern const std::array<uint8_t, 256> TileReflects;
