#pragma once
// The rasteriser's guard band: a scenario decoded from arbitrary bytes (screen and view
// size, target buffer, renderer variant, share count, triangles with any vertices, kinds
// 0..30, colours, block sizes) drawn into guarded buffers, with the colour table and the
// textures in blocks of exactly the size the renderer may read. Shared by the guard-band
// test and the rasteriser fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>

// "" when nothing outside the view changed and no canary was hit, else what was found.
// Reads past an exact block show as sanitizer reports. `pixelsChanged`, when given, gets
// the number of view pixels the scenario changed (so a test can tell it drew at all).
std::string RunRasterGuardBand(const uint8_t* data, std::size_t size,
                               std::size_t* pixelsChanged = nullptr);
