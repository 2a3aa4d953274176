#pragma once
// The demo installation's palettes and colour tables. A palette is 16 ramps of 16 shades
// (dark to bright) of one hue each, plus a haze colour at 254 and white at 255; the players'
// colours take the entries the game's player colour table names, which the ramps step over.
// The colour tables hold 64 shade rows and 256 blend rows computed from a palette.
#include <array>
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

// The players' colours, as the lobby names its choices 0-7.
enum class DemoLobbyColour : uint8_t { Red, Blue, Green, Yellow, Purple, Cyan, Orange, White };
inline constexpr int kDemoLobbyColours = 8;

// An entry every palette keeps for a lobby colour: the game's player colour table names it as
// the bright or the middle colour of that colour's row under a map type (the name labels, the
// map's dots, the HUD's mana), and the players' things are painted in it. `percent` is its
// brightness against the lobby's colour.
struct DemoPlayerEntry {
  uint8_t entry;
  DemoLobbyColour colour;
  uint8_t percent;
};
inline constexpr DemoPlayerEntry kDemoPlayerEntries[] = {
    {96, DemoLobbyColour::Red, 100},     {164, DemoLobbyColour::Red, 92},
    {224, DemoLobbyColour::Red, 86},     {100, DemoLobbyColour::Red, 78},
    {123, DemoLobbyColour::Green, 100},  {119, DemoLobbyColour::Green, 82},
    {125, DemoLobbyColour::Green, 66},   {28, DemoLobbyColour::Blue, 100},
    {192, DemoLobbyColour::Blue, 92},    {24, DemoLobbyColour::Blue, 78},
    {198, DemoLobbyColour::Blue, 70},    {91, DemoLobbyColour::Orange, 100},
    {88, DemoLobbyColour::Orange, 92},   {87, DemoLobbyColour::Orange, 78},
    {93, DemoLobbyColour::Orange, 70},   {154, DemoLobbyColour::Yellow, 100},
    {151, DemoLobbyColour::Yellow, 82},  {157, DemoLobbyColour::Yellow, 66},
    {219, DemoLobbyColour::Purple, 100}, {215, DemoLobbyColour::Purple, 92},
    {216, DemoLobbyColour::Purple, 78},  {221, DemoLobbyColour::Purple, 70},
    {118, DemoLobbyColour::Cyan, 100},   {105, DemoLobbyColour::Cyan, 92},
    {160, DemoLobbyColour::Cyan, 78},    {98, DemoLobbyColour::Cyan, 70},
    {61, DemoLobbyColour::White, 100},   {201, DemoLobbyColour::White, 92},
    {58, DemoLobbyColour::White, 78},    {207, DemoLobbyColour::White, 70},
};
// Red's middle entry under night and cave light, which is also the box of the day's name
// labels: the night, frost and cave palettes make it red, the day a dark slate. No picture is
// painted in it. (The cave's red middle is 88, orange's bright entry under night and cave
// light: it stays orange.)
inline constexpr uint8_t kDemoNightRedMiddle = 170;

// Whether a palette entry is kept for the players' colours: no ramp colour and no colour
// table result outside the players' own colours is one of them.
inline constexpr std::array<bool, 256> kDemoPlayerColourEntry = [] {
  std::array<bool, 256> kept{};
  for (const DemoPlayerEntry& e : kDemoPlayerEntries) {
    kept[e.entry] = true;
  }
  kept[kDemoNightRedMiddle] = true;
  return kept;
}();

// The colour `shade` of `ramp`: ramp x 16 + shade, or the ramp's nearest entry the players'
// colours leave free (the brighter one first).
constexpr uint8_t DemoColour(DemoRamp ramp, int shade) {
  const int base = static_cast<int>(ramp) * 16;
  const int s = shade < 0 ? 0 : shade > 15 ? 15 : shade;
  for (int step = 0; step < 16; ++step) {
    const int candidates[2] = {s + step, s - step};
    for (const int candidate : candidates) {
      if (candidate >= 0 && candidate <= 15 && !kDemoPlayerColourEntry[base + candidate]) {
        return static_cast<uint8_t>(base + candidate);
      }
    }
  }
  return static_cast<uint8_t>(base + s);
}

// The entries painted in a lobby colour, brightest first.
std::vector<uint8_t> DemoLobbyColourEntries(DemoLobbyColour colour);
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
