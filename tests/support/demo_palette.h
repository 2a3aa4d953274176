#pragma once
// The demo installation's palettes and colour tables. A palette is 16 ramps of 16 shades
// (dark to bright) of one hue each, plus a haze colour at 254 and white at 255; the colour
// tables hold 64 shade rows and 256 blend rows computed from a palette.
#include <cstdint>
#include <vector>

// The hues of the ramps; colour DemoColour(ramp, shade) is ramp x 16 + shade.
enum class DemoRamp : uint8_t {
  Grey,
  Water,
  Grass,
  Forest,
  Sand,
  Earth,
  Rock,
  Snow,
  Sky,
  Red,
  Fire,
  Magic,
  Skin,
  Wood,
  Teal,
  Gold
};
constexpr uint8_t DemoColour(DemoRamp ramp, int shade) {
  return static_cast<uint8_t>(static_cast<int>(ramp) * 16 + (shade < 0    ? 0
                                                             : shade > 15 ? 15
                                                                          : shade));
}
inline constexpr uint8_t kDemoHazeColour = 254;  // the view's background on day and cave levels
inline constexpr uint8_t kDemoWhite = 255;

// Day, the two night sets (N, and F: frost) and the cave.
enum class DemoLight : uint8_t { Day, Night, Frost, Cave };

inline constexpr std::size_t kPaletteBytes = 768;
// 320 rows of 256: rows 0..63 colour p at shade level s, rows 64..319 colour a over b; then
// the map's colour of each tile type, and 768 bytes after it the circle profile (the
// half-width of a circle at 256 heights from its middle, in 256ths of the radius).
inline constexpr std::size_t kColourTableBytes = 83456;
inline constexpr std::size_t kTileColourOffset = 320 * 256;
inline constexpr std::size_t kCircleProfileOffset = kTileColourOffset + 768;
inline constexpr std::size_t kColourShadeRowBytes = 64 * 256;

// 256 entries of 6-bit red, green, blue.
std::vector<uint8_t> DemoPalette(DemoLight light);

// Shade row s darkens toward the light's fog colour as s falls (distance fades to shade 0)
// and reaches full brightness at shade 40; blend rows hold the nearest colour to the mean
// of two colours. Every entry is the nearest palette colour (colour 0, transparent in the
// sprites, stands only for itself).
std::vector<uint8_t> DemoColourTable(DemoLight light);
// The CLR file: 4,096 entries, entry 0xRGB the palette colour nearest to that 4-bit red,
// green and blue, but for kDemoHudTextEntry.
std::vector<uint8_t> DemoColourMap(DemoLight light);
inline constexpr std::size_t kColourMapEntries = 4096;
// The entry the HUD writes its texts in (the objective box, the message lines, the confirm
// question) over boxes darkened toward black: a bright gold, where the map's own red of 0xF00
// would hardly read.
inline constexpr std::size_t kDemoHudTextEntry = 0xF00;
