#include "tests/support/demo_things.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/demo_font.h"
#include "tests/support/demo_palette.h"
#include "tests/support/demo_textures.h"
#include "tests/support/tmap_frame_chain.h"

namespace {

// A canvas with helpers; its pixels become a tmap or a sprite.
struct Canvas {
  int width, height;
  std::vector<uint8_t> pixels;

  Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
  void Set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) {
      pixels[static_cast<std::size_t>(y) * width + x] = c;
    }
  }
  uint8_t Get(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height
               ? pixels[static_cast<std::size_t>(y) * width + x]
               : 0;
  }
  // Fills where `inside`(x, y) holds; `colour`(x, y) gives the colour.
  void Fill(const std::function<bool(double, double)>& inside,
            const std::function<uint8_t(int, int)>& colour) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (inside(x + 0.5, y + 0.5)) {
          Set(x, y, colour(x, y));
        }
      }
    }
  }
  void Ellipse(double cx, double cy, double rx, double ry, DemoRamp ramp, int shade,
               uint32_t seed) {
    Fill(
        [&](double x, double y) {
          return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1;
        },
        [&](int x, int y) {
          // Lit from the top left.
          const double lx = (x - cx) / rx, ly = (y - cy) / ry;
          const int light = static_cast<int>(std::lround(-(lx + ly) * 2.5));
          return DemoColour(ramp, shade + light + (DemoNoise(x, y, seed) > 230 ? 1 : 0));
        });
  }
  void Rect(int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        Set(x, y, colour);
      }
    }
  }
  // A one-pixel dark edge around everything drawn, so the silhouette reads on any ground.
  void Outline(uint8_t colour) {
    std::vector<uint8_t> edge = pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (Get(x, y)) {
          continue;
        }
        if (Get(x - 1, y) || Get(x + 1, y) || Get(x, y - 1) || Get(x, y + 1)) {
          edge[static_cast<std::size_t>(y) * width + x] = colour;
        }
      }
    }
    pixels = std::move(edge);
  }
};

const uint8_t kOutline = DemoColour(DemoRamp::Grey, 1);

// --- Painting helpers ---------------------------------------------------------------------

// A filled disc of one colour.
void Disc(Canvas& c, double cx, double cy, double r, uint8_t colour) {
  c.Fill([&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
         [&](int, int) { return colour; });
}

// A stroke `width` wide from (x0, y0) to (x1, y1).
void Stroke(Canvas& c, double x0, double y0, double x1, double y1, double width, uint8_t colour) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = std::max(dx * dx + dy * dy, 1e-9);
  c.Fill(
      [&](double x, double y) {
        const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0);
        const double px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py <= width * width / 4;
      },
      [&](int, int) { return colour; });
}

// A filled triangle.
void Triangle(Canvas& c, double ax, double ay, double bx, double by, double cx, double cy,
              const std::function<uint8_t(int, int)>& colour) {
  c.Fill(
      [&](double x, double y) {
        const double d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
        const double d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
        const double d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
        const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
        const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
        return !(negative && positive);
      },
      colour);
}

// A shade (0-15, as on a ramp) of player colour `colour`, in the palette entries its lobby
// colour keeps: the brightest from shade 12 up, the darkest from 7 down.
uint8_t PlayerShade(int colour, int shade) {
  static const std::array<std::vector<uint8_t>, 8> kEntries = [] {
    std::array<std::vector<uint8_t>, 8> entries;
    for (int c = 0; c < 8; ++c) {
      entries[static_cast<std::size_t>(c)] = DemoLobbyColourEntries(DemoLobbyColourOf(c));
    }
    return entries;
  }();
  const std::vector<uint8_t>& entries = kEntries[static_cast<std::size_t>(colour & 7)];
  const int last = static_cast<int>(entries.size()) - 1;
  const int index = std::clamp((13 - shade) * (last + 1) / 8, 0, last);
  return entries[static_cast<std::size_t>(index)];
}

// --- Scenery ------------------------------------------------------------------------------

void DrawConifer(Canvas& c, uint32_t seed, bool burnt) {
  const double w = c.width, h = c.height;
  c.Rect(static_cast<int>(w / 2 - w / 12), static_cast<int>(h * 0.75),
         static_cast<int>(w / 2 + w / 12 + 1), c.height - 1,
         DemoColour(burnt ? DemoRamp::Grey : DemoRamp::Wood, burnt ? 3 : 6));
  for (int tier = 0; tier < 3; ++tier) {
    const double top = h * (0.05 + 0.2 * tier), bottom = h * (0.45 + 0.17 * tier);
    c.Fill(
        [&](double x, double y) {
          const double half = (y - top) / (bottom - top) * w * 0.45;
          // A burnt tree keeps only the charred spikes of its branches.
          const bool spike = !burnt || static_cast<int>(y) % 4 < 2 || std::abs(x - w / 2) < 2;
          return y >= top && y <= bottom && std::abs(x - w / 2) <= half && spike;
        },
        [&](int x, int y) {
          if (burnt) {
            return DemoColour(DemoRamp::Grey, 2 + (DemoNoise(x, y, seed) > 200 ? 2 : 0));
          }
          return DemoColour(DemoRamp::Forest,
                            7 + (x < w / 2 ? 2 : 0) + (DemoNoise(x, y, seed) > 200 ? 2 : 0) - tier);
        });
  }
}

void DrawBroadTree(Canvas& c, uint32_t seed, bool burnt) {
  const double w = c.width, h = c.height;
  const uint8_t bark = DemoColour(burnt ? DemoRamp::Grey : DemoRamp::Wood, burnt ? 3 : 7);
  c.Rect(static_cast<int>(w / 2 - w / 10), static_cast<int>(h * 0.5),
         static_cast<int>(w / 2 + w / 10 + 1), c.height - 1, bark);
  if (burnt) {
    // Bare branches.
    for (int branch = 0; branch < 5; ++branch) {
      const double angle = -2.6 + 0.55 * branch;
      Stroke(c, w / 2, h * 0.55, w / 2 + std::cos(angle) * w * 0.42,
             h * 0.55 + std::sin(angle) * h * 0.45, 2.2, bark);
    }
    return;
  }
  c.Ellipse(w / 2, h * 0.35, w * 0.42, h * 0.32, DemoRamp::Grass, 7, seed);
  for (int leaf = 0; leaf < 5; ++leaf) {
    c.Ellipse(w * (0.3 + 0.1 * leaf), h * (0.25 + 0.05 * (leaf % 3)), w * 0.14, h * 0.1,
              DemoRamp::Grass, 9, seed + leaf);
  }
}

void DrawStandingStone(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double top = h * 0.08 + std::abs(x - w / 2) * 0.6;
        return y >= top && std::abs(x - w / 2) <= w * (0.38 + 0.06 * y / h);
      },
      [&](int x, int y) {
        return DemoColour(DemoRamp::Rock, (x < w / 2 ? 10 : 7) + (DemoNoise(x, y, seed) > 220));
      });
}

// A ring of standing stones seen across it: the far ones small, the near ones large.
void DrawStoneCircle(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double dx = (x - w / 2) / (w * 0.48), dy = (y - h * 0.8) / (h * 0.14);
        return dx * dx + dy * dy <= 1;
      },
      [&](int x, int y) { return DemoColour(DemoRamp::Grass, 5 + (DemoNoise(x, y, seed) > 200)); });
  constexpr int kStones = 8;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kStones; ++i) {
      const double angle = i * 6.2832 / kStones + 0.2;
      const double depth = std::sin(angle);  // -1 far, 1 near
      if ((depth > 0) != (pass == 1)) {
        continue;
      }
      const double x = w / 2 + std::cos(angle) * w * 0.38;
      const double base = h * 0.8 + depth * h * 0.1;
      const double stoneHeight = h * (0.42 + 0.2 * depth), half = w * (0.05 + 0.015 * depth);
      c.Rect(static_cast<int>(x - half), static_cast<int>(base - stoneHeight),
             static_cast<int>(x + half + 1), static_cast<int>(base),
             DemoColour(DemoRamp::Rock, 8 + static_cast<int>(3 * depth)));
      c.Rect(static_cast<int>(x - half), static_cast<int>(base - stoneHeight),
             static_cast<int>(x + 1), static_cast<int>(base),
             DemoColour(DemoRamp::Rock, 11 + static_cast<int>(2 * depth)));
    }
  }
}

void DrawObelisk(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double half = y < h * 0.15 ? (y / (h * 0.15)) * w * 0.3 : w * (0.3 + 0.1 * y / h);
        return std::abs(x - w / 2) <= half;
      },
      [&](int x, int y) {
        const bool rune = y > h * 0.3 && y < h * 0.8 && static_cast<int>(y) % 7 < 2 &&
                          std::abs(x - w / 2) < w * 0.15;
        return rune ? DemoColour(DemoRamp::Magic, 13)
                    : DemoColour(DemoRamp::Sand,
                                 (x < w / 2 ? 9 : 6) + (DemoNoise(x, y, seed) > 230));
      });
}

void DrawBarrel(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double bulge = 0.36 + 0.1 * std::sin(3.14159 * y / h);
        return y >= 1 && std::abs(x - w / 2) <= w * bulge;
      },
      [&](int x, int y) {
        const bool hoop = std::abs(y - h * 0.25) < 1.5 || std::abs(y - h * 0.75) < 1.5;
        if (hoop) {
          return DemoColour(DemoRamp::Rock, 5);
        }
        const bool seam = static_cast<int>(x) % 5 == 0;
        return DemoColour(DemoRamp::Wood,
                          (x < w / 2 ? 10 : 7) - (seam ? 2 : 0) + (DemoNoise(x, y, seed) > 230));
      });
}

void DrawVase(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double t = y / h;
        const double half = t < 0.2   ? 0.2 + (0.2 - t) * 0.6
                            : t < 0.3 ? 0.14
                                      : 0.14 + 0.3 * std::sin(3.14159 * (t - 0.3) / 0.7);
        return std::abs(x - w / 2) <= w * half;
      },
      [&](int x, int y) {
        const bool band = std::abs(y - h * 0.55) < 1.5;
        return band ? DemoColour(DemoRamp::Gold, 12)
                    : DemoColour(DemoRamp::Earth,
                                 (x < w / 2 ? 11 : 8) + (DemoNoise(x, y, seed) > 230));
      });
}

// A rock of the cave floor rising to a point, or the rubble it breaks into.
void DrawCaveRock(Canvas& c, uint32_t seed, bool broken) {
  const double w = c.width, h = c.height;
  if (broken) {
    for (int piece = 0; piece < 5; ++piece) {
      c.Ellipse(w * (0.2 + 0.15 * piece), h * (0.7 + 0.05 * (piece % 2)), w * 0.16, h * 0.22,
                DemoRamp::Earth, 7 + piece % 3, seed + piece);
    }
    return;
  }
  c.Fill([&](double x, double y) { return std::abs(x - w / 2) <= (y / h) * w * 0.48 + 0.5; },
         [&](int x, int y) {
           return DemoColour(DemoRamp::Earth, (x < w / 2 ? 10 : 6) + (y % 6 == 0 ? -2 : 0) +
                                                  (DemoNoise(x, y, seed) > 220));
         });
}

void DrawReeds(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  for (int reed = 0; reed < 7; ++reed) {
    const double x = w * (0.1 + 0.13 * reed);
    const double top = h * (0.05 + 0.2 * (DemoNoise(reed, 0, seed) % 3) / 3);
    Stroke(c, x, h - 1, x + (reed - 3) * 0.6, top, 2.5, DemoColour(DemoRamp::Forest, 8 + reed % 3));
    c.Ellipse(x + (reed - 3) * 0.6, top + h * 0.08, 2, h * 0.08, DemoRamp::Wood, 6, seed);
  }
}

// A marker stone for a tmap no thing of the game draws.
void DrawMarkerStone(Canvas& c, uint32_t seed) {
  c.Ellipse(c.width / 2.0, c.height * 0.6, c.width * 0.45, c.height * 0.38, DemoRamp::Rock, 8,
            seed);
}

// --- The players' things --------------------------------------------------------------------

// A wizard in a robe and pointed hat of its player's colour, a staff in its hand, seen from
// the front.
void DrawWizard(Canvas& c, uint32_t seed, int colour) {
  const double w = c.width, h = c.height;
  const auto robe = [colour](int shade) { return PlayerShade(colour, shade); };
  Stroke(c, w * 0.84, h * 0.12, w * 0.84, h * 0.98, 2, DemoColour(DemoRamp::Wood, 7));
  Disc(c, w * 0.84, h * 0.1, w * 0.07, kDemoStaffOrbColour);
  Triangle(c, w * 0.5, h * 0.32, w * 0.12, h * 0.98, w * 0.78, h * 0.98, [&](int x, int y) {
    return robe((x < w * 0.45 ? 11 : 8) + (DemoNoise(x, y, seed) > 230));
  });
  c.Ellipse(w * 0.46, h * 0.3, w * 0.14, h * 0.08, DemoRamp::Skin, 10, seed);
  c.Rect(static_cast<int>(w * 0.4), static_cast<int>(h * 0.34), static_cast<int>(w * 0.53),
         static_cast<int>(h * 0.46), DemoColour(DemoRamp::Snow, 13));  // the beard
  Triangle(c, w * 0.46, h * 0.0, w * 0.22, h * 0.25, w * 0.7, h * 0.25,
           [&](int x, int) { return robe(x < w * 0.45 ? 12 : 9); });
  c.Rect(static_cast<int>(w * 0.2), static_cast<int>(h * 0.23), static_cast<int>(w * 0.72),
         static_cast<int>(h * 0.27), robe(5));  // the brim
  c.Set(static_cast<int>(w * 0.42), static_cast<int>(h * 0.29), kDemoWhite);
  c.Set(static_cast<int>(w * 0.5), static_cast<int>(h * 0.29), kDemoWhite);
}

// A keep with two towers, battlements and a flag of its player's colour.
void DrawCastle(Canvas& c, uint32_t seed, int colour) {
  const double w = c.width, h = c.height;
  auto stone = [&](int x, int y) {
    const bool joint = y % 5 == 0 || (x + (y / 5) * 3) % 7 == 0;
    return DemoColour(DemoRamp::Rock, (joint ? 6 : 10) + (DemoNoise(x, y, seed) > 230));
  };
  auto block = [&](double x0, double y0, double x1, double y1) {
    c.Fill([&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, stone);
    for (double x = x0; x < x1; x += 4) {  // battlements
      c.Rect(static_cast<int>(x), static_cast<int>(y0 - 3), static_cast<int>(x + 2),
             static_cast<int>(y0), DemoColour(DemoRamp::Rock, 9));
    }
  };
  block(w * 0.25, h * 0.38, w * 0.75, h);
  block(w * 0.04, h * 0.22, w * 0.28, h);
  block(w * 0.72, h * 0.22, w * 0.96, h);
  c.Fill(
      [&](double x, double y) {
        return y > h * 0.7 && std::abs(x - w / 2) < w * 0.09 &&
               (y > h * 0.78 || std::hypot(x - w / 2, y - h * 0.78) < w * 0.09);
      },
      [](int, int) { return DemoColour(DemoRamp::Wood, 3); });  // the gate
  Stroke(c, w * 0.5, h * 0.02, w * 0.5, h * 0.36, 1.5, DemoColour(DemoRamp::Wood, 5));
  c.Rect(static_cast<int>(w * 0.51), static_cast<int>(h * 0.03), static_cast<int>(w * 0.72),
         static_cast<int>(h * 0.15), PlayerShade(colour, 12));
}

// A hot-air balloon of its player's colour with a basket.
void DrawBalloon(Canvas& c, uint32_t seed, int colour) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double dx = (x - w / 2) / (w * 0.46), dy = (y - h * 0.36) / (h * 0.35);
        return dx * dx + dy * dy <= 1 ||
               (y > h * 0.36 && y < h * 0.74 &&
                std::abs(x - w / 2) < (h * 0.74 - y) / (h * 0.38) * w * 0.4);
      },
      [&](int x, int y) {
        const bool stripe = static_cast<int>((x - w / 2) / (w * 0.12) + 20) % 2 == 0;
        const int shade = (x < w / 2 ? 12 : 9) + (DemoNoise(x, y, seed) > 230);
        return stripe ? PlayerShade(colour, shade) : DemoColour(DemoRamp::Snow, shade);
      });
  Stroke(c, w * 0.4, h * 0.74, w * 0.42, h * 0.86, 1, DemoColour(DemoRamp::Wood, 4));
  Stroke(c, w * 0.6, h * 0.74, w * 0.58, h * 0.86, 1, DemoColour(DemoRamp::Wood, 4));
  c.Rect(static_cast<int>(w * 0.38), static_cast<int>(h * 0.86), static_cast<int>(w * 0.62),
         c.height, DemoColour(DemoRamp::Wood, 8));
}

// A glowing mana orb: gold when nobody owns it, else its owner's colour.
void DrawOrb(Canvas& c, int colour) {
  const double w = c.width, h = c.height;
  c.Fill([&](double x, double y) { return std::hypot(x - w / 2, y - h / 2) <= w * 0.48; },
         [&](int x, int y) {
           const double r = std::hypot(x + 0.5 - w * 0.4, y + 0.5 - h * 0.38) / (w * 0.6);
           const int shade = 15 - static_cast<int>(r * 9);
           return colour == kDemoUnownedOrb ? DemoColour(DemoRamp::Gold, shade)
                                            : PlayerShade(colour, shade);
         });
  c.Set(static_cast<int>(w * 0.35), static_cast<int>(h * 0.32), kDemoWhite);
}

// A spell lying on the ground: a glowing rune stone.
void DrawLyingSpell(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        return std::abs(x - w / 2) / (w * 0.45) + std::abs(y - h * 0.5) / (h * 0.48) <= 1;
      },
      [&](int x, int y) {
        return DemoColour(DemoRamp::Magic, (x < w / 2 ? 13 : 9) + (y < h / 2 ? 2 : 0) +
                                               (DemoNoise(x, y, seed) > 240));
      });
  Stroke(c, w * 0.5, h * 0.25, w * 0.5, h * 0.75, 1.5, kDemoWhite);
  Stroke(c, w * 0.32, h * 0.45, w * 0.68, h * 0.45, 1.5, kDemoWhite);
}

// --- Creatures ------------------------------------------------------------------------------

// How a creature kind is built: its body's plan and two ramps.
enum class Build : uint8_t {
  Serpent,   // a flying serpent's scaled segment with an eye
  Beast,     // four legs, seen from the side
  Insect,    // a striped body with wings
  Worm,      // a ringed segment with a mouth
  Walker,    // a person: a head, a tunic, two legs
  Skeleton,  // bones
  Giant,     // a huge stone figure
  Bat,       // wings spread
  Spider,    // eight legs
  Blob,      // a jelly with eyes
  Leaper,    // a frog-like jumper
  Bird,      // a great bird
  Crab,      // claws and a shell
  Imp,       // a winged little devil
  Fish,      // fins and a tail
  Hydra,     // several heads on one body
  Treant,    // a walking tree
};
struct CreatureLook {
  Build build;
  DemoRamp body, detail;
  int width, height;
};
// Kinds 5-8 and 11 have no creation routine and kind 22 (a carrier) no picture of its own;
// they keep a look so that every kind's table row is there.
constexpr CreatureLook kCreatureLooks[29] = {
    {Build::Serpent, DemoRamp::Red, DemoRamp::Gold, 32, 32},    // 0
    {Build::Beast, DemoRamp::Snow, DemoRamp::Grey, 36, 28},     // 1, timid
    {Build::Insect, DemoRamp::Gold, DemoRamp::Grey, 32, 26},    // 2, bee
    {Build::Worm, DemoRamp::Skin, DemoRamp::Red, 30, 30},       // 3, worm
    {Build::Walker, DemoRamp::Forest, DemoRamp::Wood, 22, 44},  // 4, archer
    {Build::Beast, DemoRamp::Rock, DemoRamp::Grey, 36, 28},     // 5
    {Build::Beast, DemoRamp::Earth, DemoRamp::Grey, 36, 28},    // 6
    {Build::Beast, DemoRamp::Sand, DemoRamp::Grey, 36, 28},     // 7
    {Build::Beast, DemoRamp::Wood, DemoRamp::Grey, 36, 28},     // 8
    {Build::Skeleton, DemoRamp::Snow, DemoRamp::Grey, 22, 44},  // 9, skeleton
    {Build::Giant, DemoRamp::Rock, DemoRamp::Fire, 48, 60},     // 10, guardian
    {Build::Blob, DemoRamp::Grey, DemoRamp::Grey, 30, 26},      // 11
    {Build::Walker, DemoRamp::Earth, DemoRamp::Rock, 22, 44},   // 12, builder
    {Build::Walker, DemoRamp::Sky, DemoRamp::Skin, 22, 44},     // 13, townie
    {Build::Walker, DemoRamp::Sand, DemoRamp::Wood, 22, 44},    // 14, villager
    {Build::Walker, DemoRamp::Teal, DemoRamp::Rock, 22, 44},    // 15
    {Build::Bat, DemoRamp::Magic, DemoRamp::Red, 44, 26},       // 16
    {Build::Spider, DemoRamp::Grey, DemoRamp::Red, 40, 28},     // 17
    {Build::Blob, DemoRamp::Teal, DemoRamp::Grass, 32, 28},     // 18
    {Build::Insect, DemoRamp::Grass, DemoRamp::Teal, 32, 26},   // 19, fly
    {Build::Beast, DemoRamp::Grey, DemoRamp::Red, 40, 30},      // 20
    {Build::Leaper, DemoRamp::Grass, DemoRamp::Gold, 34, 28},   // 21
    {Build::Blob, DemoRamp::Water, DemoRamp::Grey, 30, 26},     // 22
    {Build::Bird, DemoRamp::Sky, DemoRamp::Gold, 48, 30},       // 23
    {Build::Crab, DemoRamp::Earth, DemoRamp::Red, 40, 28},      // 24
    {Build::Imp, DemoRamp::Red, DemoRamp::Grey, 30, 34},        // 25
    {Build::Fish, DemoRamp::Water, DemoRamp::Teal, 40, 24},     // 26
    {Build::Hydra, DemoRamp::Forest, DemoRamp::Red, 44, 40},    // 27
    {Build::Treant, DemoRamp::Wood, DemoRamp::Forest, 32, 52},  // 28
};

struct Painter {
  Canvas& c;
  CreatureLook look;
  uint32_t seed;
  int pose;  // which of a kind's pictures: a step of its gait or another outfit
  double w() const { return c.width; }
  double h() const { return c.height; }
  uint8_t Body(int shade) const { return DemoColour(look.body, shade); }
  uint8_t Detail(int shade) const { return DemoColour(look.detail, shade); }
  void Blob(double cx, double cy, double rx, double ry, int shade) const {
    c.Ellipse(cx, cy, rx, ry, look.body, shade, seed);
  }
  void Eye(double x, double y) const {
    c.Set(static_cast<int>(x), static_cast<int>(y), kDemoWhite);
    c.Set(static_cast<int>(x) + 1, static_cast<int>(y), DemoColour(DemoRamp::Grey, 1));
  }
  void Leg(double x0, double y0, double x1, double y1, double width = 2) const {
    Stroke(c, x0, y0, x1, y1, width, Detail(5));
  }
};

void PaintSerpent(const Painter& p) {
  p.Blob(p.w() / 2, p.h() / 2, p.w() * 0.46, p.h() * 0.44, 8);
  for (int scale = 0; scale < 6; ++scale) {
    Disc(p.c, p.w() * (0.25 + 0.1 * scale), p.h() * (0.62 + 0.06 * (scale % 2)), 2.2, p.Detail(12));
  }
  Disc(p.c, p.w() * 0.66, p.h() * 0.35, p.w() * 0.1, kDemoWhite);
  Disc(p.c, p.w() * 0.68, p.h() * 0.35, p.w() * 0.05, DemoColour(DemoRamp::Grey, 1));
  if (p.pose == 1) {  // the head's open jaw
    Triangle(p.c, p.w() * 0.98, p.h() * 0.4, p.w() * 0.6, p.h() * 0.55, p.w() * 0.98, p.h() * 0.7,
             [&](int, int) { return p.Detail(14); });
  }
}

void PaintBeast(const Painter& p) {
  const double w = p.w(), h = p.h();
  const double stride = (p.pose % 2) * 3;
  for (int leg = 0; leg < 4; ++leg) {
    const double x = w * (0.22 + 0.17 * leg);
    p.Leg(x, h * 0.6, x + ((leg % 2) != 0 ? stride : -stride), h - 1, 3);
  }
  p.Blob(w * 0.47, h * 0.5, w * 0.34, h * 0.24, 9);
  p.Blob(w * 0.83, h * 0.32, w * 0.15, h * 0.17, 10);
  Stroke(p.c, w * 0.14, h * 0.45, w * 0.02, h * 0.3, 2, p.Detail(8));  // the tail
  Triangle(p.c, w * 0.78, h * 0.2, w * 0.84, h * 0.02, w * 0.88, h * 0.2,
           [&](int, int) { return p.Detail(7); });  // an ear or a horn
  p.Eye(w * 0.88, h * 0.3);
}

void PaintInsect(const Painter& p) {
  const double w = p.w(), h = p.h();
  for (int wing = 0; wing < 2; ++wing) {
    p.c.Ellipse(w * (0.4 + 0.2 * wing), h * 0.25, w * 0.16, h * 0.22, DemoRamp::Snow, 13,
                p.seed + wing);
  }
  p.c.Fill(
      [&](double x, double y) {
        const double dx = (x - w * 0.45) / (w * 0.36), dy = (y - h * 0.62) / (h * 0.26);
        return dx * dx + dy * dy <= 1;
      },
      [&](int x, int) { return (static_cast<int>(x) / 4) % 2 == 0 ? p.Body(12) : p.Detail(2); });
  p.Blob(w * 0.86, h * 0.58, w * 0.12, h * 0.16, 8);
  p.Eye(w * 0.9, h * 0.54);
  for (int leg = 0; leg < 3; ++leg) {
    p.Leg(w * (0.35 + 0.15 * leg), h * 0.8, w * (0.3 + 0.15 * leg), h - 1, 1.5);
  }
}

void PaintWorm(const Painter& p) {
  const double w = p.w(), h = p.h();
  p.Blob(w / 2, h / 2, w * 0.46, h * 0.46, 9);
  for (int ring = 1; ring < 4; ++ring) {
    p.c.Fill(
        [&](double x, double y) {
          return std::abs(std::hypot(x - w / 2, y - h / 2) - w * 0.12 * ring) < 1.0;
        },
        [&](int, int) { return p.Body(5); });
  }
  if (p.pose == 1) {  // the head: a round maw
    Disc(p.c, w / 2, h / 2, w * 0.2, p.Detail(3));
    for (int tooth = 0; tooth < 6; ++tooth) {
      const double a = tooth * 1.047;
      p.c.Set(static_cast<int>(w / 2 + std::cos(a) * w * 0.16),
              static_cast<int>(h / 2 + std::sin(a) * h * 0.16), kDemoWhite);
    }
  }
}

// A person: kinds 4 and 12-15 differ by their clothes and what they hold.
void PaintWalker(const Painter& p, int kind) {
  const double w = p.w(), h = p.h();
  // The townies wear four outfits.
  static constexpr DemoRamp kOutfits[6] = {DemoRamp::Sky,  DemoRamp::Red,  DemoRamp::Grass,
                                           DemoRamp::Gold, DemoRamp::Teal, DemoRamp::Magic};
  const DemoRamp cloth = kind == 13 ? kOutfits[p.pose % 6] : p.look.body;
  const double stride = (p.pose % 2) * 2.5;
  p.Leg(w * 0.4, h * 0.62, w * 0.4 - stride, h - 1, 3);
  p.Leg(w * 0.6, h * 0.62, w * 0.6 + stride, h - 1, 3);
  Triangle(p.c, w * 0.5, h * 0.2, w * 0.18, h * 0.68, w * 0.82, h * 0.68,
           [&](int x, int y) { return DemoColour(cloth, (x < w / 2 ? 11 : 8) + (y % 9 == 0)); });
  p.c.Ellipse(w * 0.5, h * 0.15, w * 0.2, h * 0.1, DemoRamp::Skin, 10, p.seed);
  p.Eye(w * 0.42, h * 0.14);
  p.Eye(w * 0.56, h * 0.14);
  switch (kind) {
    case 4:  // a bow
      p.c.Fill(
          [&](double x, double y) {
            return std::abs(std::hypot(x - w * 0.62, y - h * 0.42) - h * 0.22) < 0.8 &&
                   x > w * 0.78;
          },
          [&](int, int) { return p.Detail(8); });
      Stroke(p.c, w * 0.8, h * 0.22, w * 0.8, h * 0.62, 0.8, kDemoWhite);
      Triangle(p.c, w * 0.5, h * 0.0, w * 0.28, h * 0.12, w * 0.72, h * 0.12,
               [&](int, int) { return DemoColour(DemoRamp::Forest, 5); });  // the hood
      break;
    case 12:  // a hammer
      Stroke(p.c, w * 0.85, h * 0.2, w * 0.85, h * 0.6, 1.6, DemoColour(DemoRamp::Wood, 7));
      p.c.Rect(static_cast<int>(w * 0.72), static_cast<int>(h * 0.16), static_cast<int>(w),
               static_cast<int>(h * 0.24), p.Detail(9));
      break;
    case 14:  // a broad hat
      p.c.Rect(static_cast<int>(w * 0.1), static_cast<int>(h * 0.06), static_cast<int>(w * 0.9),
               static_cast<int>(h * 0.09), DemoColour(DemoRamp::Sand, 12));
      break;
    case 15:  // a crossbow held across
      Stroke(p.c, w * 0.1, h * 0.4, w * 0.95, h * 0.4, 1.6, p.Detail(9));
      break;
    default:
      break;
  }
}

void PaintSkeleton(const Painter& p) {
  const double w = p.w(), h = p.h();
  // Rising, it stands half out of a mound of earth.
  const double sunk = p.pose == 1 ? h * 0.4 : 0;
  const uint8_t bone = p.Body(14);
  Disc(p.c, w * 0.5, h * 0.12 + sunk, w * 0.22, bone);
  p.c.Set(static_cast<int>(w * 0.42), static_cast<int>(h * 0.12 + sunk),
          DemoColour(DemoRamp::Grey, 1));
  p.c.Set(static_cast<int>(w * 0.58), static_cast<int>(h * 0.12 + sunk),
          DemoColour(DemoRamp::Grey, 1));
  Stroke(p.c, w * 0.5, h * 0.22 + sunk, w * 0.5, h * 0.6, 2, bone);
  for (int rib = 0; rib < 3; ++rib) {
    Stroke(p.c, w * 0.3, h * (0.3 + 0.07 * rib) + sunk, w * 0.7, h * (0.3 + 0.07 * rib) + sunk, 1.2,
           bone);
  }
  Stroke(p.c, w * 0.3, h * 0.3 + sunk, w * 0.08, h * 0.5 + sunk - p.pose * 8, 1.5, bone);
  Stroke(p.c, w * 0.7, h * 0.3 + sunk, w * 0.92, h * 0.5 + sunk - p.pose * 8, 1.5, bone);
  Stroke(p.c, w * 0.5, h * 0.6, w * 0.32, h - 1, 1.8, bone);
  Stroke(p.c, w * 0.5, h * 0.6, w * 0.68, h - 1, 1.8, bone);
  if (p.pose == 1) {
    p.c.Ellipse(w * 0.5, h * 0.86, w * 0.5, h * 0.14, DemoRamp::Earth, 6, p.seed);
  }
}

void PaintGiant(const Painter& p) {
  const double w = p.w(), h = p.h();
  const double lift = (p.pose % 3) * h * 0.08;
  p.Leg(w * 0.35, h * 0.65, w * 0.3, h - 1, 7);
  p.Leg(w * 0.65, h * 0.65, w * 0.7, h - 1, 7);
  p.Blob(w * 0.5, h * 0.5, w * 0.32, h * 0.22, 9);
  Stroke(p.c, w * 0.2, h * 0.38, w * 0.06, h * 0.62 - lift, 6, p.Body(7));
  Stroke(p.c, w * 0.8, h * 0.38, w * 0.94, h * 0.62 - lift, 6, p.Body(7));
  p.Blob(w * 0.5, h * 0.2, w * 0.16, h * 0.12, 10);
  Disc(p.c, w * 0.44, h * 0.19, 1.8, p.Detail(15));
  Disc(p.c, w * 0.56, h * 0.19, 1.8, p.Detail(15));
  Triangle(p.c, w * 0.36, h * 0.1, w * 0.5, h * 0.0, w * 0.64, h * 0.1,
           [&](int, int) { return DemoColour(DemoRamp::Gold, 13); });  // a crown
}

void PaintBat(const Painter& p) {
  const double w = p.w(), h = p.h();
  const double flap = p.pose % 2 == 0 ? 0 : h * 0.25;
  for (int side = -1; side <= 1; side += 2) {
    Triangle(p.c, w / 2, h * 0.45, w / 2 + side * w * 0.5, h * 0.1 + flap, w / 2 + side * w * 0.3,
             h * 0.75, [&](int x, int y) { return p.Body(6 + (x + y) % 3); });
  }
  p.Blob(w / 2, h * 0.5, w * 0.12, h * 0.3, 9);
  p.Eye(w * 0.46, h * 0.4);
  p.c.Set(static_cast<int>(w * 0.54), static_cast<int>(h * 0.4), p.Detail(13));
}

void PaintSpider(const Painter& p) {
  const double w = p.w(), h = p.h();
  for (int leg = 0; leg < 4; ++leg) {
    for (int side = -1; side <= 1; side += 2) {
      const double kneeX = w / 2 + side * w * (0.25 + 0.05 * leg);
      p.Leg(w / 2, h * 0.55, kneeX, h * (0.2 + 0.1 * leg), 1.6);
      p.Leg(kneeX, h * (0.2 + 0.1 * leg), w / 2 + side * w * (0.35 + 0.04 * leg), h - 1, 1.6);
    }
  }
  p.Blob(w / 2, h * 0.58, w * 0.2, h * 0.26, 6);
  Disc(p.c, w / 2, h * 0.66, w * 0.06, p.Detail(12));  // a red mark
  for (int eye = 0; eye < 4; ++eye) {
    p.c.Set(static_cast<int>(w * (0.44 + 0.04 * eye)), static_cast<int>(h * 0.42), p.Detail(15));
  }
}

void PaintBlob(const Painter& p) {
  const double w = p.w(), h = p.h();
  p.c.Fill(
      [&](double x, double y) {
        const double dx = (x - w / 2) / (w * 0.46);
        return y >= h * 0.2 + h * 0.5 * (1 - std::sqrt(std::max(0.0, 1 - dx * dx))) -
                        0.5 * std::sin(x) &&
               std::abs(dx) <= 1;
      },
      [&](int x, int y) {
        return DemoColour(p.look.body,
                          (x < w / 2 ? 11 : 8) + (DemoNoise(x, y, p.seed) > 220 ? 3 : 0));
      });
  Disc(p.c, w * 0.38, h * 0.5, w * 0.08, kDemoWhite);
  Disc(p.c, w * 0.62, h * 0.5, w * 0.08, kDemoWhite);
  Disc(p.c, w * 0.38, h * 0.52, w * 0.04, DemoColour(DemoRamp::Grey, 1));
  Disc(p.c, w * 0.62, h * 0.52, w * 0.04, DemoColour(DemoRamp::Grey, 1));
}

void PaintLeaper(const Painter& p) {
  const double w = p.w(), h = p.h();
  // Its pictures run from crouched to stretched out in the leap.
  const double stretch = (p.pose % 4) / 3.0;
  p.Leg(w * 0.3, h * 0.6, w * (0.1 - 0.08 * stretch), h * (0.95 - 0.15 * stretch), 3);
  p.Leg(w * 0.7, h * 0.6, w * (0.9 + 0.08 * stretch), h * (0.95 - 0.15 * stretch), 3);
  p.Blob(w / 2, h * (0.55 - 0.1 * stretch), w * 0.34, h * 0.26, 9);
  Disc(p.c, w * 0.36, h * (0.3 - 0.1 * stretch), w * 0.09, p.Detail(13));
  Disc(p.c, w * 0.64, h * (0.3 - 0.1 * stretch), w * 0.09, p.Detail(13));
  p.c.Set(static_cast<int>(w * 0.36), static_cast<int>(h * (0.3 - 0.1 * stretch)), 1);
  p.c.Set(static_cast<int>(w * 0.64), static_cast<int>(h * (0.3 - 0.1 * stretch)), 1);
}

void PaintBird(const Painter& p) {
  const double w = p.w(), h = p.h();
  for (int side = -1; side <= 1; side += 2) {
    Triangle(p.c, w / 2, h * 0.4, w / 2 + side * w * 0.5, h * 0.25, w / 2 + side * w * 0.12,
             h * 0.7, [&](int x, int) { return p.Body(9 + (x % 4 == 0 ? -2 : 0)); });
  }
  p.Blob(w / 2, h * 0.55, w * 0.12, h * 0.3, 11);
  p.Blob(w / 2, h * 0.22, w * 0.08, h * 0.14, 13);
  Triangle(p.c, w * 0.46, h * 0.3, w * 0.5, h * 0.44, w * 0.54, h * 0.3,
           [&](int, int) { return p.Detail(13); });  // the beak
  Triangle(p.c, w * 0.42, h * 0.8, w * 0.5, h, w * 0.58, h * 0.8,
           [&](int, int) { return p.Body(7); });  // the tail
}

void PaintCrab(const Painter& p) {
  const double w = p.w(), h = p.h();
  for (int leg = 0; leg < 3; ++leg) {
    for (int side = -1; side <= 1; side += 2) {
      p.Leg(w / 2 + side * w * 0.15, h * 0.7, w / 2 + side * w * (0.3 + 0.06 * leg), h - 1, 1.6);
    }
  }
  p.Blob(w / 2, h * 0.62, w * 0.3, h * 0.22, 9);
  for (int side = -1; side <= 1; side += 2) {
    p.Leg(w / 2 + side * w * 0.2, h * 0.55, w / 2 + side * w * 0.38, h * 0.3, 2);
    p.c.Ellipse(w / 2 + side * w * 0.4, h * 0.22, w * 0.1, h * 0.14, p.look.detail, 10, p.seed);
  }
  p.Eye(w * 0.44, h * 0.44);
  p.Eye(w * 0.54, h * 0.44);
}

void PaintImp(const Painter& p) {
  const double w = p.w(), h = p.h();
  for (int side = -1; side <= 1; side += 2) {
    Triangle(p.c, w / 2, h * 0.35, w / 2 + side * w * 0.5, h * 0.1, w / 2 + side * w * 0.35,
             h * 0.55, [&](int, int) { return p.Detail(4); });
  }
  p.Leg(w * 0.42, h * 0.65, w * 0.36, h - 1, 2.5);
  p.Leg(w * 0.58, h * 0.65, w * 0.64, h - 1, 2.5);
  p.Blob(w / 2, h * 0.5, w * 0.18, h * 0.2, 9);
  p.Blob(w / 2, h * 0.22, w * 0.14, h * 0.12, 10);
  Triangle(p.c, w * 0.36, h * 0.16, w * 0.3, h * 0.02, w * 0.42, h * 0.12,
           [&](int, int) { return DemoColour(DemoRamp::Grey, 13); });
  Triangle(p.c, w * 0.64, h * 0.16, w * 0.7, h * 0.02, w * 0.58, h * 0.12,
           [&](int, int) { return DemoColour(DemoRamp::Grey, 13); });
  p.c.Set(static_cast<int>(w * 0.45), static_cast<int>(h * 0.21), DemoColour(DemoRamp::Gold, 15));
  p.c.Set(static_cast<int>(w * 0.55), static_cast<int>(h * 0.21), DemoColour(DemoRamp::Gold, 15));
}

void PaintFish(const Painter& p) {
  const double w = p.w(), h = p.h();
  Triangle(p.c, w * 0.22, h * 0.5, w * 0.02, h * 0.1, w * 0.02, h * 0.9,
           [&](int, int) { return p.Detail(9); });  // the tail
  p.c.Fill(
      [&](double x, double y) {
        const double dx = (x - w * 0.55) / (w * 0.4), dy = (y - h * 0.5) / (h * 0.36);
        return dx * dx + dy * dy <= 1;
      },
      [&](int x, int y) {
        return DemoColour(p.look.body, (y < h / 2 ? 12 : 8) + ((x + y) % 5 == 0 ? 2 : 0));
      });
  Triangle(p.c, w * 0.45, h * 0.2, w * 0.6, h * 0.0, w * 0.7, h * 0.2,
           [&](int, int) { return p.Detail(10); });  // the fin
  p.Eye(w * 0.8, h * 0.42);
}

void PaintHydra(const Painter& p) {
  const double w = p.w(), h = p.h();
  p.Leg(w * 0.35, h * 0.75, w * 0.32, h - 1, 4);
  p.Leg(w * 0.65, h * 0.75, w * 0.68, h - 1, 4);
  p.Blob(w / 2, h * 0.7, w * 0.3, h * 0.18, 8);
  const int heads = 3 + p.pose % 2;
  for (int head = 0; head < heads; ++head) {
    const double x = w * (0.15 + 0.7 * head / (heads - 1));
    Stroke(p.c, w / 2, h * 0.65, x, h * 0.2, 3, p.Body(9));
    p.Blob(x, h * 0.16, w * 0.08, h * 0.08, 11);
    p.c.Set(static_cast<int>(x), static_cast<int>(h * 0.14), p.Detail(14));
  }
}

void PaintTreant(const Painter& p) {
  const double w = p.w(), h = p.h();
  p.Leg(w * 0.4, h * 0.65, w * 0.3, h - 1, 4);
  p.Leg(w * 0.6, h * 0.65, w * 0.7, h - 1, 4);
  p.c.Rect(static_cast<int>(w * 0.32), static_cast<int>(h * 0.3), static_cast<int>(w * 0.68),
           static_cast<int>(h * 0.7), p.Body(7));
  Stroke(p.c, w * 0.32, h * 0.4, w * 0.05, h * 0.2, 2.5, p.Body(6));
  Stroke(p.c, w * 0.68, h * 0.4, w * 0.95, h * 0.2, 2.5, p.Body(6));
  p.c.Ellipse(w / 2, h * 0.16, w * 0.45, h * 0.16, p.look.detail, 8, p.seed);
  Disc(p.c, w * 0.42, h * 0.42, 1.5, DemoColour(DemoRamp::Gold, 14));
  Disc(p.c, w * 0.58, h * 0.42, 1.5, DemoColour(DemoRamp::Gold, 14));
}

void DrawCreature(Canvas& c, uint32_t seed, int kind, int pose) {
  const Painter p{c, kCreatureLooks[kind], seed, pose};
  switch (p.look.build) {
    case Build::Serpent:
      return PaintSerpent(p);
    case Build::Beast:
      return PaintBeast(p);
    case Build::Insect:
      return PaintInsect(p);
    case Build::Worm:
      return PaintWorm(p);
    case Build::Walker:
      return PaintWalker(p, kind);
    case Build::Skeleton:
      return PaintSkeleton(p);
    case Build::Giant:
      return PaintGiant(p);
    case Build::Bat:
      return PaintBat(p);
    case Build::Spider:
      return PaintSpider(p);
    case Build::Blob:
      return PaintBlob(p);
    case Build::Leaper:
      return PaintLeaper(p);
    case Build::Bird:
      return PaintBird(p);
    case Build::Crab:
      return PaintCrab(p);
    case Build::Imp:
      return PaintImp(p);
    case Build::Fish:
      return PaintFish(p);
    case Build::Hydra:
      return PaintHydra(p);
    case Build::Treant:
      return PaintTreant(p);
  }
}

// --- Missiles and effects -------------------------------------------------------------------

constexpr int kMissileLooks = 19;

// A missile: a glowing head with a tail, in the colours of its look.
void DrawMissile(Canvas& c, uint32_t seed, int look) {
  const double w = c.width, h = c.height;
  static constexpr DemoRamp kHeads[kMissileLooks] = {
      DemoRamp::Fire,  DemoRamp::Magic, DemoRamp::Teal,  DemoRamp::Fire,  DemoRamp::Sky,
      DemoRamp::Grass, DemoRamp::Red,   DemoRamp::Gold,  DemoRamp::Water, DemoRamp::Snow,
      DemoRamp::Earth, DemoRamp::Magic, DemoRamp::Teal,  DemoRamp::Wood,  DemoRamp::Red,
      DemoRamp::Gold,  DemoRamp::Sky,   DemoRamp::Grass, DemoRamp::Fire};
  const DemoRamp ramp = kHeads[look % kMissileLooks];
  if (look == 9) {  // lightning: a jagged bolt
    for (int step = 0; step < 5; ++step) {
      Stroke(c, w * (step % 2 == 0 ? 0.3 : 0.7), h * step / 5.0, w * (step % 2 == 0 ? 0.7 : 0.3),
             h * (step + 1) / 5.0, 3.5, DemoColour(ramp, 15 - step % 2 * 2));
    }
    return;
  }
  if (look == 13) {  // an arrow
    Stroke(c, w * 0.1, h * 0.5, w * 0.85, h * 0.5, 2, DemoColour(DemoRamp::Wood, 9));
    Triangle(c, w, h * 0.5, w * 0.75, h * 0.2, w * 0.75, h * 0.8,
             [](int, int) { return DemoColour(DemoRamp::Rock, 12); });
    Triangle(c, w * 0.2, h * 0.5, 0, h * 0.15, 0, h * 0.85,
             [](int, int) { return DemoColour(DemoRamp::Snow, 13); });
    return;
  }
  c.Fill(
      [&](double x, double y) {
        const double r = std::hypot(x - w / 2, y - h * 0.4);
        return r <= w * 0.42 ||
               (y > h * 0.4 && std::abs(x - w / 2) < (h - y) / (h * 0.6) * w * 0.3);
      },
      [&](int x, int y) {
        const double r = std::hypot(x + 0.5 - w / 2, y + 0.5 - h * 0.4) / (w * 0.5);
        return DemoColour(ramp,
                          15 - static_cast<int>(r * 6) - (DemoNoise(x, y, seed) > 210 ? 2 : 0));
      });
  Disc(c, w / 2, h * 0.38, w * 0.14, kDemoWhite);
}

void DrawExplosion(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double a = std::atan2(y - h / 2, x - w / 2);
        const double reach = 0.32 + 0.16 * std::abs(std::sin(a * 4));
        return std::hypot((x - w / 2) / w, (y - h / 2) / h) <= reach;
      },
      [&](int x, int y) {
        const double r = std::hypot((x - w / 2) / w, (y - h / 2) / h) / 0.48;
        return DemoColour(DemoRamp::Fire,
                          15 - static_cast<int>(r * 10) - (DemoNoise(x, y, seed) > 220));
      });
}

void DrawFlash(Canvas& c) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double dx = std::abs(x - w / 2) / w, dy = std::abs(y - h / 2) / h;
        return dx + dy <= 0.5 && (dx < 0.08 || dy < 0.08 || dx + dy < 0.24);
      },
      [&](int x, int y) {
        return std::hypot(x - w / 2, y - h / 2) < w * 0.12 ? kDemoWhite
                                                           : DemoColour(DemoRamp::Gold, 14);
      });
}

void DrawSmoke(Canvas& c, uint32_t seed) {
  for (int puff = 0; puff < 4; ++puff) {
    c.Ellipse(c.width * (0.3 + 0.14 * puff), c.height * (0.65 - 0.12 * puff), c.width * 0.26,
              c.height * 0.24, DemoRamp::Grey, 9 + puff % 2, seed + puff);
  }
}

void DrawFlames(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  for (int tongue = 0; tongue < 3; ++tongue) {
    const double x = w * (0.25 + 0.25 * tongue);
    c.Fill(
        [&](double px, double py) {
          const double top = h * (0.05 + 0.15 * (tongue % 2));
          return py >= top && std::abs(px - x) <= (py - top) / (h - top) * w * 0.22 + 0.5;
        },
        [&](int px, int py) {
          return DemoColour(DemoRamp::Fire, 8 + static_cast<int>(7 * py / h) -
                                                (DemoNoise(px, py, seed) > 220 ? 2 : 0));
        });
  }
}

// A burst where something strikes the ground: spray thrown up from a ring.
void DrawGroundBurst(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  for (int spray = 0; spray < 7; ++spray) {
    const double x = w * (0.1 + 0.13 * spray);
    Stroke(c, w / 2, h - 2, x, h * (0.15 + 0.1 * (spray % 3)), 3,
           DemoColour(DemoRamp::Earth, 9 + spray % 3));
  }
  c.Ellipse(w / 2, h * 0.88, w * 0.48, h * 0.12, DemoRamp::Earth, 6, seed);
}

void DrawWhirlwind(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        return std::abs(x - w / 2 - std::sin(y * 0.3) * w * 0.05) <= w * (0.1 + 0.38 * (1 - y / h));
      },
      [&](int x, int y) {
        return DemoColour(DemoRamp::Rock,
                          8 + ((y + x / 3) % 6 < 2 ? 4 : 0) + (DemoNoise(x, y, seed) > 220));
      });
}

// A banner on a pole, the kind a wizard claims by flying over it.
void DrawBanner(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  Stroke(c, w * 0.2, h * 0.04, w * 0.2, h, 2, DemoColour(DemoRamp::Wood, 7));
  c.Fill(
      [&](double x, double y) {
        const double wave = std::sin(x * 0.5) * 1.5;
        return x > w * 0.22 && x < w * 0.95 && y > h * 0.06 + wave && y < h * 0.45 + wave;
      },
      [&](int x, int y) {
        return DemoColour((x / 4 + y / 4) % 2 == 0 ? DemoRamp::Snow : DemoRamp::Sky,
                          12 + (DemoNoise(x, y, seed) > 230));
      });
}

void DrawGateway(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double dx = (x - w / 2) / (w * 0.46), dy = (y - h * 0.55) / (h * 0.44);
        return dx * dx + dy * dy <= 1;
      },
      [&](int x, int y) {
        const double r = std::hypot((x - w / 2) / w, (y - h * 0.55) / h);
        return DemoColour(DemoRamp::Magic,
                          6 + (static_cast<int>(r * 40) % 3) * 3 + (DemoNoise(x, y, seed) > 230));
      });
}

// --- The catalogue --------------------------------------------------------------------------

// A tmap's picture and, for a creature, which of its kind's pictures it is.
struct TmapEntry {
  DemoTmapPicture picture;
  int pose = 0;
};

// The tmaps the game's sprite records name for each thing, by the records that use them.
const std::array<TmapEntry, kDemoTmapCount>& Catalogue() {
  static const std::array<TmapEntry, kDemoTmapCount> table = [] {
    std::array<TmapEntry, kDemoTmapCount> t{};
    const auto set = [&](int tmap, DemoPicture picture, int variant = 0, int pose = 0) {
      t[tmap] = {{picture, variant}, pose};
    };
    // The players' things, one tmap per player colour: the wizard (record 44 for colour 0,
    // 273-279 for the others), castles (177-184), balloons (169-176), mana balls owned
    // (105-168, eight sizes to a colour) and unowned (52-59).
    static constexpr int kWizardTmaps[8] = {0, 211, 243, 203, 251, 235, 227, 219};
    for (int colour = 0; colour < 8; ++colour) {
      set(kWizardTmaps[colour], DemoPicture::Wizard, colour);
      set(96 + colour, DemoPicture::Castle, colour);
      set(88 + colour, DemoPicture::Balloon, colour);
      set(67 + colour, DemoPicture::Orb, colour);
    }
    set(58, DemoPicture::Orb, kDemoUnownedOrb);
    // Scenery: trees (83, 84), burnt (226, 227), standing stone (79), stone circle (39),
    // obelisk (270), barrel (322), vase (323), the cave's rock (324-327) and its rubble
    // (328-331), reeds (332-334); a spell lying on the ground (77).
    set(75, DemoPicture::Conifer);
    set(87, DemoPicture::BroadTree);
    set(178, DemoPicture::BurntConifer);
    set(179, DemoPicture::BurntBroadTree);
    set(78, DemoPicture::StandingStone);
    set(79, DemoPicture::StoneCircle);
    set(198, DemoPicture::Obelisk);
    set(422, DemoPicture::Barrel);
    set(423, DemoPicture::Vase);
    set(424, DemoPicture::CaveRock);
    set(425, DemoPicture::CaveRubble);
    set(426, DemoPicture::Reeds);
    set(59, DemoPicture::LyingSpell);
    // Creatures: every tmap of the records a kind shows (the level start's list of the kind,
    // its creation and its states). The archer's three (kind 4) are kind 15's as well: both
    // shoot arrows, and the game's sprite records give them the same pictures.
    struct KindTmaps {
      int kind;
      std::initializer_list<int> tmaps;
    };
    const KindTmaps kinds[] = {
        {0, {56, 22}},
        {1, {152}},
        {2, {14}},
        {3, {66, 30}},
        {4, {8, 11, 121}},
        {9, {110, 113, 116, 169, 197}},
        {10, {464, 472, 480, 488, 496}},
        {12, {141}},
        {13, {132, 135, 183, 199, 180, 155}},
        {14, {138}},
        {16, {124}},
        {17, {263}},
        {18, {271}},
        {19, {279}},
        {20, {287}},
        {21, {328, 336, 344, 352, 360, 368, 376, 384}},
        {23, {295}},
        {24, {437, 445}},
        {25, {303, 392, 393}},
        {26, {411}},
        {27, {394, 402, 410, 453}},
        {28, {319, 311}},
    };
    for (const KindTmaps& k : kinds) {
      int pose = 0;
      for (const int tmap : k.tmaps) {
        set(tmap, DemoPicture::Creature, k.kind, pose++);
      }
    }
    // Missiles, by their looks: the cast fireball (42), the basic missile (340), the spells'
    // missiles (209-216, 18, 76, 196, 195, 281, 319-321) and record 66's.
    const int missiles[kMissileLooks] = {55, 463, 144, 145, 146, 147, 148, 149, 150, 151,
                                         61, 64,  60,  105, 260, 419, 420, 421, 80};
    for (int look = 0; look < kMissileLooks; ++look) {
      set(missiles[look], DemoPicture::Missile, look);
    }
    // Effects: an explosion (7), a flash (41, 223-225, 272), a burst on the ground (244),
    // smoke (67-74), flames (228-235), the whirlwind (293-304), a gateway (280) and a banner.
    set(38, DemoPicture::Explosion);
    set(54, DemoPicture::Flash);
    set(168, DemoPicture::Flash);
    set(202, DemoPicture::Flash);
    set(186, DemoPicture::GroundBurst);
    set(158, DemoPicture::GroundBurst);  // 220: the ring of bursts, a skeleton rising
    set(57, DemoPicture::Smoke);
    set(63, DemoPicture::Smoke);   // the puffs of dust (9-16)
    set(81, DemoPicture::Banner);  // 65
    set(77, DemoPicture::Flames);
    set(327, DemoPicture::Whirlwind);
    set(259, DemoPicture::Gateway);
    return t;
  }();
  return table;
}

// The size of a picture's canvas (the renderer keeps its aspect; its height in the world
// comes from the sprite record).
std::pair<int, int> PictureSize(const TmapEntry& entry) {
  switch (entry.picture.picture) {
    case DemoPicture::Conifer:
    case DemoPicture::BurntConifer:
      return {32, 64};
    case DemoPicture::BroadTree:
    case DemoPicture::BurntBroadTree:
      return {40, 56};
    case DemoPicture::StandingStone:
      return {16, 40};
    case DemoPicture::StoneCircle:
      return {64, 40};
    case DemoPicture::Obelisk:
      return {16, 56};
    case DemoPicture::Barrel:
      return {20, 26};
    case DemoPicture::Vase:
      return {18, 28};
    case DemoPicture::CaveRock:
      return {24, 44};
    case DemoPicture::CaveRubble:
      return {32, 20};
    case DemoPicture::Reeds:
      return {24, 28};
    case DemoPicture::Wizard:
      return {28, 48};
    case DemoPicture::Castle:
      return {64, 56};
    case DemoPicture::Balloon:
      return {40, 56};
    case DemoPicture::Orb:
      return {20, 20};
    case DemoPicture::LyingSpell:
      return {20, 24};
    case DemoPicture::Creature: {
      const CreatureLook& look = kCreatureLooks[entry.picture.variant];
      return {look.width, look.height};
    }
    case DemoPicture::Missile:
      return {24, 20};  // broad, so that it shows as it flies off
    case DemoPicture::Explosion:
    case DemoPicture::Flash:
      return {32, 32};
    case DemoPicture::Smoke:
      return {32, 28};
    case DemoPicture::Flames:
      return {24, 40};
    case DemoPicture::GroundBurst:
      return {32, 24};
    case DemoPicture::Whirlwind:
      return {32, 48};
    case DemoPicture::Gateway:
      return {32, 48};
    case DemoPicture::Banner:
      return {24, 40};
    case DemoPicture::None:
      break;
  }
  return {16, 12};
}

Canvas DemoTmapCanvas(int index) {
  const TmapEntry& entry = Catalogue()[index];
  const auto [width, height] = PictureSize(entry);
  Canvas c(width, height);
  const int variant = entry.picture.variant;
  // The players' things of a kind are one picture in eight colours: their noise does not
  // follow the tmap's number.
  const bool playersThing = entry.picture.picture == DemoPicture::Wizard ||
                            entry.picture.picture == DemoPicture::Castle ||
                            entry.picture.picture == DemoPicture::Balloon;
  const uint32_t seed =
      static_cast<uint32_t>(playersThing ? static_cast<int>(entry.picture.picture) : index) * 31u;
  switch (entry.picture.picture) {
    case DemoPicture::None:
      DrawMarkerStone(c, seed);
      break;
    case DemoPicture::Conifer:
    case DemoPicture::BurntConifer:
      DrawConifer(c, seed, entry.picture.picture == DemoPicture::BurntConifer);
      break;
    case DemoPicture::BroadTree:
    case DemoPicture::BurntBroadTree:
      DrawBroadTree(c, seed, entry.picture.picture == DemoPicture::BurntBroadTree);
      break;
    case DemoPicture::StandingStone:
      DrawStandingStone(c, seed);
      break;
    case DemoPicture::StoneCircle:
      DrawStoneCircle(c, seed);
      break;
    case DemoPicture::Obelisk:
      DrawObelisk(c, seed);
      break;
    case DemoPicture::Barrel:
      DrawBarrel(c, seed);
      break;
    case DemoPicture::Vase:
      DrawVase(c, seed);
      break;
    case DemoPicture::CaveRock:
    case DemoPicture::CaveRubble:
      DrawCaveRock(c, seed, entry.picture.picture == DemoPicture::CaveRubble);
      break;
    case DemoPicture::Reeds:
      DrawReeds(c, seed);
      break;
    case DemoPicture::Wizard:
      DrawWizard(c, seed, variant);
      break;
    case DemoPicture::Castle:
      DrawCastle(c, seed, variant);
      break;
    case DemoPicture::Balloon:
      DrawBalloon(c, seed, variant);
      break;
    case DemoPicture::Orb:
      DrawOrb(c, variant);
      break;
    case DemoPicture::LyingSpell:
      DrawLyingSpell(c, seed);
      break;
    case DemoPicture::Creature:
      DrawCreature(c, seed, variant, entry.pose);
      break;
    case DemoPicture::Missile:
      DrawMissile(c, seed, variant);
      break;
    case DemoPicture::Explosion:
      DrawExplosion(c, seed);
      break;
    case DemoPicture::Flash:
      DrawFlash(c);
      break;
    case DemoPicture::Smoke:
      DrawSmoke(c, seed);
      break;
    case DemoPicture::Flames:
      DrawFlames(c, seed);
      break;
    case DemoPicture::GroundBurst:
      DrawGroundBurst(c, seed);
      break;
    case DemoPicture::Whirlwind:
      DrawWhirlwind(c, seed);
      break;
    case DemoPicture::Gateway:
      DrawGateway(c, seed);
      break;
    case DemoPicture::Banner:
      DrawBanner(c, seed);
      break;
  }
  c.Outline(kOutline);
  return c;
}

SpriteImage ToSprite(const Canvas& c) {
  SpriteImage sprite(static_cast<uint8_t>(c.width), static_cast<uint8_t>(c.height));
  sprite.pixels = c.pixels;
  return sprite;
}

void DrawArrow(Canvas& c, uint8_t fill) {
  // The classic pointer: a tip at the top left, a tail to the lower right.
  c.Fill([&](double x, double y) { return x <= y * 0.62 + 1 && y <= c.height * 0.78 && x >= 0.5; },
         [&](int, int) { return fill; });
  c.Fill(
      [&](double x, double y) {
        return y > c.height * 0.5 &&
               std::abs((x - c.width * 0.3) - (y - c.height * 0.5) * 0.45) < 1.6;
      },
      [&](int, int) { return fill; });
  c.Outline(kOutline);
}

// The picture with its upper half moved `shift` pixels sideways (a tree in the wind).
std::vector<uint8_t> Swayed(const Canvas& c, int shift) {
  std::vector<uint8_t> pixels(c.pixels.size(), 0);
  for (int y = 0; y < c.height; ++y) {
    const int dx = y < c.height / 2 ? shift : 0;
    for (int x = 0; x < c.width; ++x) {
      const int from = x - dx;
      if (from >= 0 && from < c.width) {
        pixels[y * c.width + x] = c.pixels[y * c.width + from];
      }
    }
  }
  return pixels;
}

// One of the trees the levels scatter sways: still, right, still, left.
constexpr int kSwayingTmap = 75;

// The picture moved `rows` pixels down, its foot cut off (a creature rising out of the water).
std::vector<uint8_t> Sunk(const Canvas& c, int rows) {
  std::vector<uint8_t> pixels(c.pixels.size(), 0);
  for (int y = rows; y < c.height; ++y) {
    std::copy_n(c.pixels.begin() + (y - rows) * c.width, c.width, pixels.begin() + y * c.width);
  }
  return pixels;
}

// The lurker's lunge (kind 28's second picture): it rises out of the water, bites and sinks
// back. Its lunge lasts as many turns as this picture has frames.
constexpr int kLungeTmap = 311;

void Animate(TmapImage& image, const std::vector<std::vector<uint8_t>>& frames) {
  image.flags = 0x01;
  image.frameCount = static_cast<uint8_t>(frames.size());
  image.chain = AnimationChain(frames, image.width, image.height);
}

void AddSway(TmapImage& image, const Canvas& c) {
  Animate(image, {c.pixels, Swayed(c, 1), c.pixels, Swayed(c, -1)});
}

void AddLunge(TmapImage& image, const Canvas& c) {
  const int step = std::max(1, c.height / 6);
  Animate(image, {Sunk(c, 3 * step), Sunk(c, 2 * step), Sunk(c, step), c.pixels, c.pixels,
                  Sunk(c, step), Sunk(c, 2 * step), Sunk(c, 3 * step)});
}

}  // namespace

DemoLobbyColour DemoLobbyColourOf(int colour) {
  using L = DemoLobbyColour;
  static constexpr L kByColour[8] = {L::Red,  L::Green,  L::Yellow, L::Orange,
                                     L::Blue, L::Purple, L::White,  L::Cyan};
  return kByColour[colour & 7];
}

DemoTmapPicture DemoTmapPictureOf(int tmap) {
  return tmap >= 0 && tmap < kDemoTmapCount ? Catalogue()[tmap].picture : DemoTmapPicture{};
}

TmapSetWriter DemoTmapSet() {
  TmapSetWriter writer;
  for (int i = 0; i < kDemoTmapCount; ++i) {
    const Canvas c = DemoTmapCanvas(i);
    TmapImage image;
    image.width = static_cast<uint16_t>(c.width);
    image.height = static_cast<uint16_t>(c.height);
    image.pixels = c.pixels;
    if (i == kSwayingTmap) {
      AddSway(image, c);
    } else if (i == kLungeTmap) {
      AddLunge(image, c);
    }
    writer.Add(image, static_cast<uint16_t>(i));
  }
  return writer;
}

SpriteImage DemoFlightPointer() {
  // The frame puts the image's top-left pixel on the pointer and takes every click and every
  // steering offset there, so the dart's point is that pixel: a head narrowing to it and a
  // shaft trailing off to the lower right.
  Canvas dart(17, 17);
  Triangle(dart, 0, 0, 13, 5, 5, 13, [](int, int) { return kDemoWhite; });
  Stroke(dart, 6, 6, 16, 16, 3, kDemoWhite);
  dart.Outline(kOutline);
  return ToSprite(dart);
}

SpriteSetWriter DemoPointerSprites() {
  SpriteSetWriter set;
  set.AddBitmap(ToBitmap(DemoFlightPointer()));
  const uint8_t fills[] = {kDemoWhite, DemoColour(DemoRamp::Gold, 14),
                           DemoColour(DemoRamp::Red, 12), DemoColour(DemoRamp::Teal, 13)};
  for (uint8_t fill : fills) {
    Canvas c(16, 24);
    DrawArrow(c, fill);
    set.AddBitmap(ToBitmap(ToSprite(c)));
  }
  Canvas busy(16, 22);
  busy.Fill(
      [&](double x, double y) {
        return std::abs(x - 8) <= std::abs(y - 11) * 0.7 + 0.5 && y > 1 && y < 21;
      },
      [](int, int y) { return DemoColour(DemoRamp::Sand, y < 11 ? 8 : 13); });
  busy.Rect(1, 0, 15, 2, DemoColour(DemoRamp::Wood, 8));
  busy.Rect(1, 20, 15, 22, DemoColour(DemoRamp::Wood, 8));
  busy.Outline(kOutline);
  set.AddBitmap(ToBitmap(ToSprite(busy)));
  return set;
}

// A castle's footprint by level: a flat grid around the site, wide enough for the level's
// parts (their cells lie from 3 to side - 4, or at the centre for level 1), walled by a ring
// of wall tiles that computer wizards follow, with a gap in the middle of its south side.
constexpr int kCastleSides[8] = {5, 9, 21, 25, 35, 39, 49, 53};
constexpr uint8_t kKeepTile = 0xFF, kWallTile = 8, kSiteHeight = 0;
// The houses' shapes, after the castles' up to the last design of the building parameters.
constexpr int kFirstHouseShape = 8, kHouseShapesEnd = 76;

bool CastleWallCell(int side, int column, int row) {
  const bool ring = column == 0 || row == 0 || column == side - 1 || row == side - 1;
  const bool gap = row == side - 1 && std::abs(column - side / 2) <= 1;
  return ring && !gap;
}

SpriteSetWriter DemoBuildingSprites() {
  SpriteSetWriter set;
  for (const int side : kCastleSides) {
    std::vector<uint8_t> grid;
    for (int cell = 0; cell < side * side; ++cell) {
      grid.push_back(CastleWallCell(side, cell % side, cell / side) ? kWallTile : kKeepTile);
      grid.push_back(kSiteHeight);
    }
    set.AddCoded(static_cast<uint8_t>(side), static_cast<uint8_t>(side), grid);
  }
  // The game reads every shape of the set as a grid of cells, so the houses are grids too
  // (pictures read as grids stood 24 to 63 cells wide on bytes of colour), one for every
  // design the village creatures may put up: small and flat, the land's tiles kept.
  for (int shape = kFirstHouseShape; shape < kHouseShapesEnd; ++shape) {
    const int side = 3 + shape % 4;
    std::vector<uint8_t> grid;
    for (int cell = 0; cell < side * side; ++cell) {
      grid.push_back(kKeepTile);
      grid.push_back(kSiteHeight);
    }
    set.AddCoded(static_cast<uint8_t>(side), static_cast<uint8_t>(side), grid);
  }
  return set;
}

namespace {

// The 640 x 480 size of the HUD's sprites that the top bar, the icons, the maps and the
// panels lay out; 0 x 0 for the others (square icons).
struct HudSize {
  int first, last, width, height;
};
constexpr HudSize kHudSizes[] = {
    {1, 2, 60, 44},                          // spell icon backgrounds
    {40, 40, 4, 44},                         // the bar frame
    {41, 41, 124, 44},                       // a box
    {42, 42, 18, 36},                        // a box's frame
    {43, 53, 34, 36},                        // the wizard, castle levels, balloons
    {54, 55, 124, 44},                       // the empty and the flashing box
    {58, 73, 8, 8},                          // castles and balloons on the map
    {74, 81, 12, 12},                        // the players' badges, 74 and 75 the hands' marks
    {83, 84, 8, 8},                          // the objective markers on the map
    {85, 85, 100, 40},                       // a score name cell
    {86, 86, 40, 40},                        // a score cell
    {87, 87, 12, 40},    {88, 88, 12, 40},   // the spell panel's row start
    {89, 90, 40, 40},                        // a spell slot, the selection marker
    {123, 148, 48, 32},                      // the spell pictures
    {171, 171, 8, 8},                        // a text box's corner,
    {172, 172, 8, 14},                       // its side piece a line high,
    {173, 173, 16, 8},                       // its top and bottom piece
    {168, 168, 6, 18},   {170, 170, 6, 18},  // the options list's caps
    {169, 169, 10, 18},                      // its middle piece
    {174, 175, 100, 20},                     // the pause menu's save and load rows
    {176, 177, 50, 20},                      // its sound and music halves
    {178, 178, 100, 20},                     // its options row
    {257, 258, 50, 32},                      // the confirm dialog's yes and no
    {151, 154, 64, 24},                      // the message panel's recipient modes' pictures,
    {155, 155, 14, 18},                      // its chosen stored message's button,
    {158, 158, 14, 18},                      // the others',
    {156, 156, 68, 28},                      // its chosen recipient mode's button,
    {159, 159, 68, 28},                      // the others',
    {157, 157, 32, 22},                      // a chosen player's button,
    {160, 160, 32, 22},                      // another player's,
    {259, 261, 56, 18},                      // send, cancel and clear
};

constexpr int kBoxFrameFirst = 171, kBoxFrameLast = 173;
constexpr int kSpellPictureFirst = 123, kSpellPictureLast = 148;

// The HUD's pieces; the set's other icons carry their number, which tells them apart on screen.
const HudSize* HudSizeOf(int i) {
  for (const HudSize& hud : kHudSizes) {
    if (i >= hud.first && i <= hud.last) {
      return &hud;
    }
  }
  return nullptr;
}

// The label of a HUD button that holds one: the pause menu's save, load, sound, music and
// options rows, the confirm dialog's yes and no; a shorter word where the button is narrow.
const char* ButtonLabel(int sprite, int width) {
  switch (sprite) {
    case 174:
      return "SAVE";
    case 175:
      return "LOAD";
    case 176:
      return width >= 32 ? "SOUND" : "SND";
    case 177:
      return width >= 32 ? "MUSIC" : "MUS";
    case 178:
      return "OPTIONS";
    case 257:
      return "YES";
    case 258:
      return "NO";
    default:
      return nullptr;
  }
}

// A spell's picture: a diamond whose size and count of dots tell the spells apart.
void DrawSpellEmblem(SpriteImage& icon, int spell) {
  const int width = icon.width, height = icon.height;
  const int radius = std::min(width, height) * (3 + spell % 3) / 12;
  const int cx = width / 2, cy = height / 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (std::abs(x - cx) + std::abs(y - cy) <= radius) {
        icon.at(x, y) = DemoColour(DemoRamp::Magic, 12);
      }
    }
  }
  for (int dot = 0; dot <= spell / 3 % 9; ++dot) {
    icon.at(2 + dot * 2 % std::max(width - 4, 1), height - 3) = kDemoWhite;
  }
}

// --- The message panel's buttons: pictures that show what each does, no words ---------------

constexpr int kFirstPlayerBadge = 74, kLastPlayerBadge = 81;    // 74 + player
constexpr int kFirstModePicture = 151, kLastModePicture = 154;  // 154 - mode
constexpr int kChosenSlotButton = 155, kSlotButton = 158;
constexpr int kChosenModeButton = 156, kModeButton = 159;
constexpr int kChosenPlayerButton = 157, kPlayerButton = 160;
constexpr int kSendButton = 259, kCancelButton = 260, kClearButton = 261;

const uint8_t kSenderColour = kDemoWhite;
const uint8_t kReachedColour = DemoColour(DemoRamp::Teal, 13);
const uint8_t kPassedColour = DemoColour(DemoRamp::Grey, 7);
const uint8_t kTickColour = DemoColour(DemoRamp::Grass, 14);

// A picture drawn in the panel's 640 x 480 units, `unit` pixels each (a 320 x 200 set draws
// half as many).
struct PanelPen {
  Canvas& c;
  double unit;

  void Line(double x0, double y0, double x1, double y1, double width, uint8_t colour) const {
    Stroke(c, x0 * unit, y0 * unit, x1 * unit, y1 * unit, std::max(width * unit, 1.0), colour);
  }
  void Tri(double ax, double ay, double bx, double by, double cx, double cy, uint8_t colour) const {
    Triangle(c, ax * unit, ay * unit, bx * unit, by * unit, cx * unit, cy * unit,
             [=](int, int) { return colour; });
  }
  void Box(double x0, double y0, double x1, double y1, uint8_t colour) const {
    c.Rect(static_cast<int>(std::lround(x0 * unit)), static_cast<int>(std::lround(y0 * unit)),
           static_cast<int>(std::lround(x1 * unit)), static_cast<int>(std::lround(y1 * unit)),
           colour);
  }
  // A wizard in its pointed hat, its feet at (x, foot).
  void Figure(double x, double foot, double height, uint8_t colour) const {
    Tri(x, foot - height, x - height * 0.3, foot - height * 0.5, x + height * 0.3,
        foot - height * 0.5, colour);
    Tri(x, foot - height * 0.6, x - height * 0.32, foot, x + height * 0.32, foot, colour);
  }
  // A tick whose corner stands at (x, y).
  void Tick(double x, double y, double size) const {
    Line(x - size * 0.4, y - size * 0.4, x, y, size * 0.3, kTickColour);
    Line(x, y, x + size * 0.6, y - size, size * 0.3, kTickColour);
  }
  // An arrow pointing right, its point at (x, y).
  void Arrow(double x0, double x, double y, double size, uint8_t colour) const {
    Line(x0, y, x - size * 0.6, y, size * 0.35, colour);
    Tri(x, y, x - size * 0.7, y - size * 0.5, x - size * 0.7, y + size * 0.5, colour);
  }
};

// A raised button face: lit along its top and left edges, shaded along the others.
void ButtonFace(Canvas& c, double unit, DemoRamp ramp, int shade) {
  const int edge = std::max(1, static_cast<int>(std::lround(2 * unit)));
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const bool lit = x < edge || y < edge;
      const bool shaded = x >= c.width - edge || y >= c.height - edge;
      c.Set(x, y, DemoColour(ramp, shaded ? shade - 3 : lit ? shade + 3 : shade));
    }
  }
}

// `draw` paints on a clear canvas of the face's size, outlined so that it reads on any face,
// and then laid over the face.
template <typename Draw>
void Overlay(Canvas& face, double unit, Draw draw) {
  Canvas picture(face.width, face.height);
  draw(PanelPen{picture, unit});
  picture.Outline(kOutline);
  for (std::size_t at = 0; at < picture.pixels.size(); ++at) {
    if (picture.pixels[at] != 0) {
      face.pixels[at] = picture.pixels[at];
    }
  }
}

// The recipient mode's picture (64 x 24): who a message in that mode reaches. The sender is
// white, the wizards it reaches teal, those it passes by grey.
void DrawModePicture(const PanelPen& pen, int mode) {
  switch (mode) {
    case 0:  // the wizards in front: every one inside the sender's view
      pen.Figure(9, 22, 20, kSenderColour);
      pen.Line(16, 11, 62, 1, 1.5, DemoColour(DemoRamp::Sky, 13));
      pen.Line(16, 13, 62, 23, 1.5, DemoColour(DemoRamp::Sky, 13));
      pen.Figure(37, 19, 14, kReachedColour);
      pen.Figure(53, 21, 16, kReachedColour);
      return;
    case 1:  // the nearest wizard in front: the first one ahead, not the one beyond it
      pen.Figure(9, 22, 20, kSenderColour);
      pen.Arrow(16, 30, 12, 8, kSenderColour);
      pen.Figure(38, 22, 18, kReachedColour);
      pen.Figure(56, 20, 12, kPassedColour);
      return;
    case 2:  // everyone
      for (const double x : {8.0, 20.0, 44.0, 56.0}) {
        pen.Figure(x, 22, 16, kReachedColour);
      }
      pen.Figure(32, 22, 20, kSenderColour);
      return;
    default:  // the chosen players: ticked
      for (const double x : {10.0, 31.0, 52.0}) {
        const bool chosen = x != 31.0;
        pen.Figure(x, 22, 16, chosen ? kReachedColour : kPassedColour);
        if (chosen) {
          pen.Tick(x + 7, 11, 8);
        }
      }
      return;
  }
}

// A stored message's button (14 x 18), a page the panel numbers: bright while it is the one
// being written.
void DrawMessagePage(Canvas& c, double unit, bool chosen) {
  const DemoRamp ramp = chosen ? DemoRamp::Gold : DemoRamp::Grey;
  const int paper = chosen ? 14 : 11;
  const PanelPen pen{c, unit};
  pen.Box(0, 0, 14, 18, DemoColour(ramp, chosen ? 8 : 5));
  pen.Box(1, 1, 13, 17, DemoColour(ramp, paper));
  pen.Tri(10, 1, 13, 1, 13, 4, DemoColour(ramp, paper - 4));  // the folded corner
  pen.Box(3, 13, 11, 14, DemoColour(ramp, paper - 5));        // a line of writing
  pen.Box(3, 15, 9, 16, DemoColour(ramp, paper - 5));
}

// A player's badge (12 x 12): a plate with the player's number, 1 to 8.
void DrawPlayerBadge(SpriteImage& icon, int player) {
  const int w = icon.width, h = icon.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      icon.at(x, y) = corner ? 0 : DemoColour(DemoRamp::Snow, rim && w > 8 ? 8 : 13);
    }
  }
  const char digit = static_cast<char>('1' + player);
  const bool small = w < kDemoGlyphWidth + 2;
  const int glyphWidth = small ? kDemoSmallGlyphWidth : kDemoGlyphWidth;
  const int glyphHeight = small ? kDemoSmallGlyphHeight : kDemoGlyphHeight;
  const int left = (w - glyphWidth + 1) / 2, top = (h - glyphHeight + 1) / 2;
  for (int row = 0; row < glyphHeight; ++row) {
    for (int column = 0; column < glyphWidth; ++column) {
      if (DemoGlyphDot(small ? DemoGlyphs::Small : DemoGlyphs::Regular,
                       static_cast<unsigned char>(digit), column, row)) {
        icon.at(left + column, top + row) = kOutline;
      }
    }
  }
}

// The map's marks of the players' castles (HUD sprites 58-65) and balloons (66-73), by player
// colour: a keep with battlements and a balloon with its basket, in the player's colour.
constexpr int kMapCastleFirst = 58, kMapBalloonFirst = 66, kMapMarksEnd = 74;

void DrawMapMark(SpriteImage& icon, int sprite) {
  const bool castle = sprite < kMapBalloonFirst;
  const int colour = sprite - (castle ? kMapCastleFirst : kMapBalloonFirst);
  const int width = icon.width, height = icon.height;
  std::fill(icon.pixels.begin(), icon.pixels.end(), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t lit = PlayerShade(colour, x < width / 2 ? 13 : 9);
      if (castle) {
        const bool battlement = y == 0 && x % 2 == 1;
        const bool gate = height >= 8 && y >= height - 3 && std::abs(2 * x + 1 - width) <= 2;
        icon.at(x, y) = battlement ? 0 : gate ? DemoColour(DemoRamp::Wood, 3) : lit;
      } else {
        const double dx = (x + 0.5 - width / 2.0) / (width / 2.0);
        const double dy = (y + 0.5 - height * 0.38) / (height * 0.38);
        const bool basket =
            y >= height - std::max(1, height / 5) && std::abs(2 * x + 1 - width) <= 2;
        icon.at(x, y) = dx * dx + dy * dy <= 1.0 ? lit
                        : basket                 ? DemoColour(DemoRamp::Wood, 6)
                                                 : uint8_t{0};
      }
    }
  }
}

// Paints the message panel's sprite `sprite` at `unit` pixels a layout unit over the whole of
// `icon`, already of its size; false, leaving it alone, for the set's other sprites.
bool DrawMessagePanelSprite(int sprite, double unit, SpriteImage& icon) {
  if (sprite >= kFirstPlayerBadge && sprite <= kLastPlayerBadge) {
    DrawPlayerBadge(icon, sprite - kFirstPlayerBadge);
    return true;
  }
  Canvas c(icon.width, icon.height);
  switch (sprite) {
    case kChosenSlotButton:
    case kSlotButton:
      DrawMessagePage(c, unit, sprite == kChosenSlotButton);
      break;
    case kChosenModeButton:
    case kModeButton:
      ButtonFace(c, unit, sprite == kChosenModeButton ? DemoRamp::Gold : DemoRamp::Water,
                 sprite == kChosenModeButton ? 10 : 5);
      break;
    case kChosenPlayerButton:
    case kPlayerButton: {
      // The player's badge comes on its left; a wizard on its right, ticked when chosen.
      const bool chosen = sprite == kChosenPlayerButton;
      ButtonFace(c, unit, chosen ? DemoRamp::Gold : DemoRamp::Water, chosen ? 10 : 5);
      Overlay(c, unit, [&](const PanelPen& pen) {
        pen.Figure(23, 19, 16, chosen ? kSenderColour : kPassedColour);
        if (chosen) {
          pen.Tick(7, 19, 6);
        }
      });
      break;
    }
    case kSendButton:  // a letter flying off
      ButtonFace(c, unit, DemoRamp::Grass, 7);
      Overlay(c, unit, [](const PanelPen& pen) {
        pen.Box(9, 4, 25, 14, kDemoWhite);
        pen.Line(9, 4, 17, 10, 1, DemoColour(DemoRamp::Grey, 7));
        pen.Line(17, 10, 25, 4, 1, DemoColour(DemoRamp::Grey, 7));
        pen.Arrow(29, 48, 9, 10, kDemoWhite);
      });
      break;
    case kCancelButton:  // a cross: the panel closes, nothing is sent
      ButtonFace(c, unit, DemoRamp::Red, 6);
      Overlay(c, unit, [](const PanelPen& pen) {
        pen.Line(21, 3, 35, 15, 3.5, kDemoWhite);
        pen.Line(35, 3, 21, 15, 3.5, kDemoWhite);
      });
      break;
    case kClearButton:  // an eraser wiping a page's writing
      ButtonFace(c, unit, DemoRamp::Sand, 7);
      Overlay(c, unit, [](const PanelPen& pen) {
        pen.Box(8, 3, 32, 15, kDemoWhite);
        for (const double y : {6.0, 9.0, 12.0}) {
          pen.Box(11, y, 20, y + 1, DemoColour(DemoRamp::Grey, 6));
        }
        pen.Box(30, 6, 46, 14, DemoColour(DemoRamp::Magic, 13));
        pen.Box(30, 6, 34, 14, DemoColour(DemoRamp::Magic, 8));
      });
      break;
    default:
      if (sprite < kFirstModePicture || sprite > kLastModePicture) {
        return false;
      }
      DrawModePicture(PanelPen{c, unit}, kLastModePicture - sprite);
      c.Outline(kOutline);
      break;
  }
  icon.pixels = c.pixels;
  return true;
}

}  // namespace

std::optional<SpriteImage> DemoMessagePanelPicture(int sprite, int size) {
  const HudSize* hud = HudSizeOf(sprite);
  if (hud == nullptr) {
    return std::nullopt;
  }
  SpriteImage picture(static_cast<uint8_t>(hud->width * size / 32),
                      static_cast<uint8_t>(hud->height * size / 32));
  if (!DrawMessagePanelSprite(sprite, size / 32.0, picture)) {
    return std::nullopt;
  }
  return picture;
}

SpriteSetWriter DemoIconSprites(int count, int size, uint32_t seed) {
  SpriteSetWriter set;
  static const DemoRamp kFrames[] = {DemoRamp::Gold, DemoRamp::Teal, DemoRamp::Magic,
                                     DemoRamp::Red,  DemoRamp::Sky,  DemoRamp::Grass};
  for (int i = 0; i < count; ++i) {
    // A text box's frame pieces are all of one colour, so they join into one frame.
    const bool boxFrame = i >= kBoxFrameFirst && i <= kBoxFrameLast;
    const DemoRamp ramp =
        boxFrame ? DemoRamp::Gold : kFrames[(static_cast<uint32_t>(i) + seed) % 6];
    const HudSize* hud = HudSizeOf(i);
    const int width = hud ? hud->width * size / 32 : size;
    const int height = hud ? hud->height * size / 32 : size;
    SpriteImage icon(static_cast<uint8_t>(width), static_cast<uint8_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
        icon.at(x, y) = frame ? DemoColour(ramp, x == 0 || y == 0 ? 14 : 5)
                              : DemoColour(ramp, 3 + (x + y) * 4 / (width + height) * 2);
      }
    }
    if (i >= kMapCastleFirst && i < kMapMarksEnd) {
      DrawMapMark(icon, i);
    } else if (i >= kSpellPictureFirst && i <= kSpellPictureLast) {
      DrawSpellEmblem(icon, i - kSpellPictureFirst);
    } else if (const char* label = ButtonLabel(i, width)) {
      // The pause menu's rows and the confirm dialog's buttons say what they do.
      const int length = static_cast<int>(std::char_traits<char>::length(label));
      const int scale = length * 6 * 2 <= width - 4 && height >= 18 ? 2 : 1;
      DrawDemoText(icon, (width - length * 6 * scale + scale) / 2, (height - 7 * scale) / 2, label,
                   scale, kDemoWhite);
    } else if (hud == nullptr && width >= 16 && height >= 16) {
      char number[16];
      std::snprintf(number, sizeof number, "%d", i);
      const int scale = size >= 32 ? 2 : 1;
      DrawDemoText(icon, 2, 2, number, scale, kDemoWhite);
    }
    if (std::optional<SpriteImage> picture = DemoMessagePanelPicture(i, size)) {
      icon = std::move(*picture);
    }
    set.AddBitmap(ToBitmap(icon));
  }
  return set;
}

SpriteSetWriter DemoWebSprites(int columns, int rows, int unitsPerPixel) {
  // One web over the 640 x 480 screen (threads out of the centre and rings round it), cut
  // into columns x rows pieces: piece 1 is the top left one, the rows follow each other.
  constexpr int kPieces = 26;
  const int pieceWidth = (640 + columns - 1) / columns;
  const int pieceHeight = 480 / rows;
  const auto pixelsWide = static_cast<uint8_t>(pieceWidth / unitsPerPixel);
  const auto pixelsHigh = static_cast<uint8_t>(pieceHeight / unitsPerPixel);
  SpriteSetWriter set;
  for (int i = 0; i < kPieces; ++i) {
    const int cell = (i + columns * rows - 1) % (columns * rows);
    const int left = cell % columns * pieceWidth;
    const int top = cell / columns * pieceHeight;
    SpriteImage web(pixelsWide, pixelsHigh);
    for (int y = 0; y < pixelsHigh; ++y) {
      for (int x = 0; x < pixelsWide; ++x) {
        const double dx = left + (x + 0.5) * unitsPerPixel - 320.0;
        const double dy = top + (y + 0.5) * unitsPerPixel - 240.0;
        const double r = std::hypot(dx, dy);
        const double spoke = std::remainder(std::atan2(dy, dx), 3.14159265 / 6) * r;
        const bool thread = std::abs(spoke) < 0.8 * unitsPerPixel ||
                            std::abs(std::remainder(r, 60.0)) < 0.6 * unitsPerPixel;
        if (thread && r > 20) {
          web.at(x, y) = DemoColour(DemoRamp::Grey, 12 + (x + y) % 4);
        }
      }
    }
    set.AddBitmap(ToBitmap(web), pieceWidth, pieceHeight);
  }
  return set;
}
