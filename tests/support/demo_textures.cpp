/*
 * Paints the demo's terrain block sheets and its two skies as palette indices, all from seeded
 * hash noise, so each call returns the same bytes. DemoBlockSheet has DrawBlock paint each of the
 * 256 tiles. DrawBlock reads a tile's four corner kinds from TilePatternTable, gives each texel to
 * the corner with the largest bilinear weight plus a small jitter, and takes that material's shade
 * from MaterialTexel. DemoSmoothNoise blends hashed lattice values and wraps at its period, so
 * blocks and skies tile without seams. The sky functions hand SkyImage a rule that gives the
 * colour of each texel.
 */
#include "tests/support/demo_textures.h"

#include <algorithm>
#include <cmath>

#include "engine/world/tile_patterns.h"
#include "tests/support/demo_palette.h"

namespace {

constexpr int kSheetWidth = 256;
constexpr int kSkySide = 256;

enum Material { kWater, kRock, kForest, kEarth, kSand, kGrass, kSnow };

// Keeps the result in 0..m-1 for negative v: Mod(-3, 8) = ((-3 % 8) + 8) % 8 = 5, where -3 % 8
// alone gives -3.
int Mod(int v, int m) { return ((v % m) + m) % m; }

// One texel of a material; (x, y) within a block of `size` texels.
uint8_t MaterialTexel(Material material, int x, int y, int size, DemoBlockStyle style,
                      uint32_t seed) {
  // Offsetting the seed by material keeps two materials at the same texel from sharing a pattern.
  const int n = DemoNoise(x, y, seed + static_cast<uint32_t>(material) * 101u);
  // Cell size is a quarter of the block, at least 2 (4 for 16-texel blocks). The period is the
  // block size, so the noise matches across block edges.
  const int smooth = DemoSmoothNoise(x, y, std::max(size / 4, 2), size, seed + 7u * material);
  const bool cave = style == DemoBlockStyle::Cave;
  switch (material) {
    case kWater: {
      // Two wave cycles run across the block, and each row is shifted by an inner sine. Shade is 7
      // ± 2, plus 3 where n > 240.
      const double wave = std::sin((x + 2.0 * std::sin(y * 6.2832 / size)) * 6.2832 * 2 / size);
      const int shade = 7 + static_cast<int>(std::lround(wave * 2)) + (n > 240 ? 3 : 0);
      return DemoColour(cave ? DemoRamp::Teal : DemoRamp::Water, shade - (cave ? 3 : 0));
    }
    case kRock: {
      // Noise sampled on rotated coordinates with cell 3 gives diagonal cracks wherever it falls
      // below 40.
      const bool crack = DemoSmoothNoise(x + y, y - x, 3, size, seed + 55u) < 40;
      return DemoColour(cave ? DemoRamp::Earth : DemoRamp::Rock,
                        crack ? 3 : 6 + smooth / 48 + (n > 200 ? 1 : 0));
    }
    case kForest:
      return n > 225 ? DemoColour(DemoRamp::Earth, 6)
                     : DemoColour(DemoRamp::Forest, 6 + smooth / 40);
    case kEarth:
      return DemoColour(DemoRamp::Earth, 6 + smooth / 50 + (n > 230 ? 2 : 0));
    case kSand: {
      const int ripple = (y + smooth / 32) % 4 == 0 ? -2 : 0;
      return DemoColour(DemoRamp::Sand, 10 + ripple + (n > 235 ? 1 : 0));
    }
    case kGrass: {
      if (style == DemoBlockStyle::Frost && n > 150) {
        return DemoColour(DemoRamp::Snow, 9 + n % 4);
      }
      const int blade = n > 200 ? 3 : n < 30 ? -2 : 0;
      return DemoColour(cave ? DemoRamp::Forest : DemoRamp::Grass, 7 + smooth / 60 + blade);
    }
    case kSnow:
      return DemoColour(DemoRamp::Snow, 11 + smooth / 80 + (n > 245 ? 2 : 0));
  }
  return 0;
}

// Kind 1, kind 7 and any other value fall through to rock.
Material MaterialOfKind(int kind) {
  switch (kind) {
    case 0:
      return kWater;
    case 2:
      return kForest;
    case 3:
      return kEarth;
    case 4:
      return kSand;
    case 5:
      return kGrass;
    case 6:
      return kSnow;
    default:
      return kRock;
  }
}

// Block `tile`: each texel takes the material of the corner it lies nearest to, with a
// ragged border between the corners.
void DrawBlock(uint8_t* sheet, int tile, int size, DemoBlockStyle style) {
  const int perRow = kSheetWidth / size;
  // For size 32, perRow is 8, so tile 10 sits in block row 1, column 2, at offset 32 × 256 + 64.
  uint8_t* origin = sheet + (tile / perRow) * size * kSheetWidth + (tile % perRow) * size;
  int corners[4] = {1, 1, 1, 1};  // top-left, top-right, bottom-right, bottom-left
  // Tiles past the table, or whose first entry is negative, keep all four corners rock.
  if (tile < kTilePatternRows && TilePatternTable[tile][0] >= 0) {
    for (int i = 0; i < 4; ++i) {
      corners[i] = TilePatternTable[tile][i];
    }
  }
  // The seed depends only on the style, and the noise uses block-local x and y. A material
  // therefore looks the same in every block of that style.
  const uint32_t seed = 0x51EDu + static_cast<uint32_t>(style) * 977u;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double fx = (x + 0.5) / size, fy = (y + 0.5) / size;
      const double weight[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), fx * fy, (1 - fx) * fy};
      int best = 0;
      double bestWeight = -1;
      for (int i = 0; i < 4; ++i) {
        // The jitter spans about -0.142 to +0.141, which makes the border between corners ragged.
        // Any weight plus jitter beats the starting -1, so a corner is always chosen.
        const double jitter = (DemoNoise(x + 31 * i, y, seed + 13u) - 128) / 900.0;
        if (weight[i] + jitter > bestWeight) {
          bestWeight = weight[i] + jitter;
          best = i;
        }
      }
      origin[y * kSheetWidth + x] =
          MaterialTexel(MaterialOfKind(corners[best]), x, y, size, style, seed);
    }
  }
}

}  // namespace

uint8_t DemoNoise(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
               seed * 0xCB1AB31Fu;
  // The xor-shifts and the multiply spread the bits; the top byte is the result.
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return static_cast<uint8_t>(h >> 24);
}

uint8_t DemoSmoothNoise(int x, int y, int cell, int period, uint32_t seed) {
  // Lattice indices wrap modulo cells, so the last cell blends back into cell 0.
  const int cells = std::max(period / cell, 1);
  const int cx = Mod(x, period) / cell, cy = Mod(y, period) / cell;
  const double fx = (Mod(x, period) % cell + 0.5) / cell, fy = (Mod(y, period) % cell + 0.5) / cell;
  auto at = [&](int i, int j) {
    return static_cast<double>(DemoNoise(Mod(i, cells), Mod(j, cells), seed));
  };
  // Smoothstep (3f² − 2f³) removes the creases that linear blending leaves at cell edges.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
  const double bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
  return static_cast<uint8_t>(std::clamp(top + (bottom - top) * sy, 0.0, 255.0));
}

std::vector<uint8_t> DemoBlockSheet(int blockSize, DemoBlockStyle style) {
  const int blocks = 256;
  // The sheet stays 256 texels wide. For 16-texel blocks it is 256 tall; for 32-texel blocks it is
  // 1024 tall.
  std::vector<uint8_t> sheet(static_cast<std::size_t>(blocks) * blockSize * blockSize);
  for (int tile = 0; tile < blocks; ++tile) {
    DrawBlock(sheet.data(), tile, blockSize, style);
  }
  return sheet;
}

namespace {

// A sky image from its texel rule.
template <typename Texel>
std::vector<uint8_t> SkyImage(Texel texel) {
  std::vector<uint8_t> sky(kSkySide * kSkySide);
  for (int y = 0; y < kSkySide; ++y) {
    for (int x = 0; x < kSkySide; ++x) {
      sky[y * kSkySide + x] = texel(x, y);
    }
  }
  return sky;
}

}  // namespace

std::vector<uint8_t> DemoDaySky() {
  return SkyImage([](int x, int y) {
    const int broad = DemoSmoothNoise(x, y, 64, kSkySide, 11);
    const int fine = DemoSmoothNoise(x, y, 16, kSkySide, 12);
    // Clouds weight broad noise 3:1 over fine. Above 150 they are snow shades 8 to 15; below, sky
    // shades 9 to 12.
    const int cloud = (broad * 3 + fine) / 4;
    return cloud > 150 ? DemoColour(DemoRamp::Snow, 8 + (cloud - 150) / 14)
                       : DemoColour(DemoRamp::Sky, 9 + broad / 64);
  });
}

std::vector<uint8_t> DemoNightSky() {
  return SkyImage([](int x, int y) {
    const int haze = DemoSmoothNoise(x, y, 64, kSkySide, 21);
    const int star = DemoNoise(x, y, 22);
    // Noise values 253 to 255 are stars: 255 is white, the other two gold. Haze gives shades 1 to
    // 3.
    if (star > 252) {
      return star == 255 ? kDemoWhite : DemoColour(DemoRamp::Gold, 12);
    }
    return DemoColour(DemoRamp::Sky, 1 + haze / 100);
  });
}
