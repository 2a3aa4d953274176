#pragma once
// The demo installation's terrain block textures and skies, in palette indices of the demo
// palettes (tests/support/demo_palette.h).
#include <cstdint>
#include <vector>

// A deterministic hash of a texel position: 0..255.
uint8_t DemoNoise(int x, int y, uint32_t seed);
// Smooth noise with period `period` in both directions (a power of two): 0..255.
uint8_t DemoSmoothNoise(int x, int y, int cell, int period, uint32_t seed);

// The materials of the terrain kinds (bits 0-2 of a map cell): 0 water, 1 rock, 2 forest
// floor, 3 earth, 4 sand, 5 grass, 6 snow; kind 7 and tiles that are no pattern show rock.
enum class DemoBlockStyle : uint8_t { Day, Night, Frost, Cave };

// The block sheet of one style: 256 blocks of `blockSize` (16 or 32) texels, 256 texels
// wide, block j x c + k (c = 256 / blockSize per row) at texel (blockSize x k, blockSize x j).
// Block t is tile type t, drawn for the terrain kinds at its four corners.
std::vector<uint8_t> DemoBlockSheet(int blockSize, DemoBlockStyle style);

// 256 x 256 sky images that wrap in both directions: a cloudy day sky, a starry night sky.
std::vector<uint8_t> DemoDaySky();
std::vector<uint8_t> DemoNightSky();
