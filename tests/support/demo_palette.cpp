#include "tests/support/demo_palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

struct Rgb {
  int r, g, b;  // 0..255
};

struct RampEnds {
  Rgb dark, bright;
};

// Indexed by DemoRamp.
constexpr std::array<RampEnds, 16> kRamps = {{
    {{0, 0, 0}, {235, 235, 235}},       // Grey
    {{4, 16, 48}, {120, 180, 235}},     // Water
    {{10, 40, 8}, {160, 215, 95}},      // Grass
    {{4, 24, 8}, {80, 150, 65}},        // Forest
    {{70, 55, 25}, {250, 230, 165}},    // Sand
    {{40, 24, 10}, {195, 145, 95}},     // Earth
    {{34, 32, 40}, {190, 185, 180}},    // Rock
    {{95, 105, 125}, {242, 248, 255}},  // Snow
    {{40, 70, 140}, {205, 228, 255}},   // Sky
    {{45, 0, 0}, {255, 95, 80}},        // Red
    {{70, 20, 0}, {255, 235, 90}},      // Fire
    {{30, 0, 50}, {225, 145, 255}},     // Magic
    {{60, 35, 20}, {255, 215, 175}},    // Skin
    {{30, 15, 5}, {175, 115, 65}},      // Wood
    {{0, 30, 30}, {105, 235, 215}},     // Teal
    {{60, 45, 0}, {255, 242, 125}},     // Gold
}};

// The lobby's colours, by DemoLobbyColour.
constexpr std::array<Rgb, kDemoLobbyColours> kLobbyColours = {{
    {226, 34, 30},    // Red
    {44, 84, 242},    // Blue
    {44, 192, 48},    // Green
    {244, 226, 36},   // Yellow
    {168, 62, 228},   // Purple
    {40, 212, 218},   // Cyan
    {250, 122, 12},   // Orange
    {240, 240, 240},  // White
}};
// The box of the day's name labels, under which every player's name reads.
constexpr Rgb kDayLabelBox = {40, 46, 62};

int Clamp255(int v) { return std::clamp(v, 0, 255); }

Rgb Lit(Rgb c, DemoLight light) {
  switch (light) {
    case DemoLight::Day:
      return c;
    case DemoLight::Night:
      return {c.r * 35 / 100, c.g * 38 / 100, Clamp255(c.b * 45 / 100 + 20)};
    case DemoLight::Frost:
      return {Clamp255(c.r * 40 / 100 + 10), Clamp255(c.g * 45 / 100 + 16),
              Clamp255(c.b * 55 / 100 + 36)};
    case DemoLight::Cave:
      return {Clamp255(c.r * 62 / 100 + 18), Clamp255(c.g * 55 / 100 + 8), c.b * 45 / 100};
  }
  return c;
}

// A player's colour keeps its hue in every light and loses less of its brightness than the
// land does, so that the eight stay told apart at a glance by night and in the cave too; by
// night no brighter than the HUD's text over it (the night's white) reads.
Rgb PlayerRgb(DemoLobbyColour colour, int percent, DemoLight light) {
  const int lit = light == DemoLight::Day ? 100 : light == DemoLight::Cave ? 86 : 62;
  const Rgb c = kLobbyColours[static_cast<std::size_t>(colour)];
  const auto scale = [&](int v) { return v * percent * lit / 10000; };
  return {scale(c.r), scale(c.g), scale(c.b)};
}

// The colour of a palette entry the players' colours keep.
Rgb PlayerEntryRgb(int index, DemoLight light) {
  for (const DemoPlayerEntry& e : kDemoPlayerEntries) {
    if (e.entry == index) {
      return PlayerRgb(e.colour, e.percent, light);
    }
  }
  return light == DemoLight::Day ? kDayLabelBox : PlayerRgb(DemoLobbyColour::Red, 70, light);
}

Rgb PaletteRgb(int index, DemoLight light) {
  if (kDemoPlayerColourEntry[index]) {
    return PlayerEntryRgb(index, light);
  }
  if (index == kDemoWhite) {
    return Lit({255, 255, 255}, light);
  }
  if (index == kDemoHazeColour) {
    return Lit({190, 208, 228}, light);
  }
  const RampEnds& ramp = kRamps[index / 16];
  const int k = index % 16;
  // Every ramp spans at least 120 steps in one channel, so its 16 shades stay apart in 6 bits.
  auto mix = [k](int a, int b) { return a + (b - a) * k / 15; };
  return Lit({mix(ramp.dark.r, ramp.bright.r), mix(ramp.dark.g, ramp.bright.g),
              mix(ramp.dark.b, ramp.bright.b)},
             light);
}

Rgb FogOf(DemoLight light) {
  return light == DemoLight::Day ? PaletteRgb(kDemoHazeColour, light) : Rgb{0, 0, 0};
}

// Nearest-colour search in the palette's own 6-bit values, remembered per 6-bit colour; the
// entries the players' colours keep are found only when `players` is set.
class NearestColour {
 public:
  NearestColour(const std::vector<uint8_t>& palette, bool players)
      : palette_(palette), players_(players) {
    memo_.fill(-1);
  }

  uint8_t operator()(Rgb c) {
    const int r = std::clamp(c.r, 0, 63), g = std::clamp(c.g, 0, 63), b = std::clamp(c.b, 0, 63);
    int16_t& slot = memo_[(r << 12) | (g << 6) | b];
    if (slot < 0) {
      slot = Search(r, g, b);
    }
    return static_cast<uint8_t>(slot);
  }

 private:
  int16_t Search(int r, int g, int b) const {
    int best = 1;
    int bestDistance = 1 << 30;
    for (int i = 1; i < 256; ++i) {
      if (kDemoPlayerColourEntry[i] && !players_) {
        continue;
      }
      const int dr = palette_[3 * i] - r, dg = palette_[3 * i + 1] - g,
                db = palette_[3 * i + 2] - b;
      const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    return static_cast<int16_t>(best);
  }

  const std::vector<uint8_t>& palette_;
  bool players_;
  std::array<int16_t, 64 * 64 * 64> memo_;
};

Rgb Entry6(const std::vector<uint8_t>& palette, int i) {
  return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
}

}  // namespace

std::vector<uint8_t> DemoPalette(DemoLight light) {
  std::vector<uint8_t> palette(kPaletteBytes);
  for (int i = 0; i < 256; ++i) {
    const Rgb c = PaletteRgb(i, light);
    palette[3 * i] = static_cast<uint8_t>(c.r >> 2);
    palette[3 * i + 1] = static_cast<uint8_t>(c.g >> 2);
    palette[3 * i + 2] = static_cast<uint8_t>(c.b >> 2);
  }
  return palette;
}

std::vector<uint8_t> DemoColourTable(DemoLight light) {
  const std::vector<uint8_t> palette = DemoPalette(light);
  // A player's colour shades and blends into any colour; the rest never into a player's.
  auto others = std::make_unique<NearestColour>(palette, false);
  auto players = std::make_unique<NearestColour>(palette, true);
  std::vector<uint8_t> table(kColourTableBytes);
  const Rgb fog = FogOf(light);
  const Rgb fog6{fog.r >> 2, fog.g >> 2, fog.b >> 2};
  for (int s = 0; s < 64; ++s) {
    const int brightness = s * 256 / 40;            // 256 = the colour itself
    const int clear = std::min(s * 256 / 24, 256);  // 0 = all fog
    for (int p = 0; p < 256; ++p) {
      if (p == 0) {
        continue;
      }
      const Rgb c = Entry6(palette, p);
      auto channel = [&](int value, int fogValue) {
        const int lit = value * brightness / 256;
        return fogValue + (lit - fogValue) * clear / 256;
      };
      NearestColour& nearest = kDemoPlayerColourEntry[p] ? *players : *others;
      table[s * 256 + p] =
          nearest({channel(c.r, fog6.r), channel(c.g, fog6.g), channel(c.b, fog6.b)});
    }
  }
  for (int a = 0; a < 256; ++a) {
    for (int b = a; b < 256; ++b) {
      const Rgb ca = Entry6(palette, a), cb = Entry6(palette, b);
      NearestColour& nearest =
          kDemoPlayerColourEntry[a] || kDemoPlayerColourEntry[b] ? *players : *others;
      const uint8_t mean = (a == 0 && b == 0)
                               ? 0
                               : nearest({(ca.r + cb.r) / 2, (ca.g + cb.g) / 2, (ca.b + cb.b) / 2});
      table[(64 + a) * 256 + b] = mean;
      table[(64 + b) * 256 + a] = mean;
    }
  }
  static constexpr DemoRamp kTileRamps[8] = {DemoRamp::Water,  DemoRamp::Sand,  DemoRamp::Grass,
                                             DemoRamp::Forest, DemoRamp::Earth, DemoRamp::Rock,
                                             DemoRamp::Snow,   DemoRamp::Grass};
  for (int t = 0; t < 256; ++t) {
    table[kTileColourOffset + t] = DemoColour(kTileRamps[t % 8], 7 + t / 8 % 4);
  }
  for (int h = 0; h < 256; ++h) {
    const double half = std::sqrt(1.0 - (h / 256.0) * (h / 256.0));
    table[kCircleProfileOffset + h] = static_cast<uint8_t>(std::min(255.0, 256.0 * half));
  }
  return table;
}

std::vector<uint8_t> DemoColourMap(DemoLight light) {
  const std::vector<uint8_t> palette = DemoPalette(light);
  auto nearest = std::make_unique<NearestColour>(palette, false);
  std::vector<uint8_t> map(kColourMapEntries);
  for (int e = 0; e < static_cast<int>(kColourMapEntries); ++e) {
    const auto six = [](int nibble) { return nibble * 63 / 15; };
    map[e] = e == 0 ? 0 : (*nearest)({six(e >> 8), six((e >> 4) & 15), six(e & 15)});
  }
  map[kDemoHudTextEntry] = DemoColour(DemoRamp::Gold, 15);
  return map;
}

std::vector<uint8_t> DemoLobbyColourEntries(DemoLobbyColour colour) {
  std::vector<DemoPlayerEntry> entries;
  for (const DemoPlayerEntry& e : kDemoPlayerEntries) {
    if (e.colour == colour) {
      entries.push_back(e);
    }
  }
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const DemoPlayerEntry& a, const DemoPlayerEntry& b) { return a.percent > b.percent; });
  std::vector<uint8_t> indexes;
  for (const DemoPlayerEntry& e : entries) {
    indexes.push_back(e.entry);
  }
  return indexes;
}
