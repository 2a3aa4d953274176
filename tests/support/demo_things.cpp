#include "tests/support/demo_things.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

void DrawConifer(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Rect(static_cast<int>(w / 2 - w / 12), static_cast<int>(h * 0.75),
         static_cast<int>(w / 2 + w / 12 + 1), c.height - 1, DemoColour(DemoRamp::Wood, 6));
  for (int tier = 0; tier < 3; ++tier) {
    const double top = h * (0.05 + 0.2 * tier), bottom = h * (0.45 + 0.17 * tier);
    c.Fill(
        [&](double x, double y) {
          return y >= top && y <= bottom &&
                 std::abs(x - w / 2) <= (y - top) / (bottom - top) * w * 0.45;
        },
        [&](int x, int y) {
          return DemoColour(DemoRamp::Forest,
                            7 + (x < w / 2 ? 2 : 0) + (DemoNoise(x, y, seed) > 200 ? 2 : 0) - tier);
        });
  }
}

void DrawRoundTree(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Rect(static_cast<int>(w / 2 - w / 10), static_cast<int>(h * 0.55),
         static_cast<int>(w / 2 + w / 10 + 1), c.height - 1, DemoColour(DemoRamp::Wood, 7));
  c.Ellipse(w / 2, h * 0.35, w * 0.42, h * 0.32, DemoRamp::Grass, 7, seed);
}

void DrawRock(Canvas& c, uint32_t seed) {
  c.Ellipse(c.width / 2.0, c.height * 0.6, c.width * 0.45, c.height * 0.38, DemoRamp::Rock, 8,
            seed);
}

void DrawCreature(Canvas& c, uint32_t seed, int variant) {
  const double w = c.width, h = c.height;
  static const DemoRamp kBodies[] = {DemoRamp::Red, DemoRamp::Magic, DemoRamp::Skin,
                                     DemoRamp::Teal};
  const DemoRamp body = kBodies[variant % 4];
  for (int leg = 0; leg < 2; ++leg) {
    const int x = static_cast<int>(w * (0.35 + 0.3 * leg));
    c.Rect(x - 1, static_cast<int>(h * 0.7), x + 2, c.height - 1, DemoColour(body, 4));
  }
  c.Ellipse(w / 2, h * 0.5, w * 0.36, h * 0.3, body, 8, seed);
  c.Ellipse(w / 2, h * 0.2, w * 0.22, h * 0.17, body, 9, seed + 1);
  for (int eye = 0; eye < 2; ++eye) {
    const int x = static_cast<int>(w * (0.42 + 0.16 * eye));
    c.Set(x, static_cast<int>(h * 0.18), kDemoWhite);
    c.Set(x, static_cast<int>(h * 0.18) + 1, DemoColour(DemoRamp::Grey, 1));
  }
}

void DrawHouse(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill([&](double x, double y) { return y >= h * 0.45 && x >= w * 0.12 && x <= w * 0.88; },
         [&](int x, int y) {
           return DemoColour(DemoRamp::Wood,
                             8 + ((y % 4) == 0 ? -2 : 0) + (DemoNoise(x, y, seed) > 230));
         });
  c.Fill([&](double x,
             double y) { return y < h * 0.47 && std::abs(x - w / 2) <= y / (h * 0.47) * w * 0.5; },
         [&](int x, int) { return DemoColour(DemoRamp::Red, x < w / 2 ? 9 : 7); });
  c.Rect(static_cast<int>(w * 0.42), static_cast<int>(h * 0.68), static_cast<int>(w * 0.58) + 1,
         c.height, DemoColour(DemoRamp::Wood, 3));
}

void DrawFire(Canvas& c, uint32_t seed) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        const double r = std::hypot((x - w / 2) / (w * 0.45), (y - h * 0.6) / (h * 0.4));
        return r <= 1 || (y < h * 0.6 && std::abs(x - w / 2) < (y / (h * 0.6)) * w * 0.3);
      },
      [&](int x, int y) {
        const double r = std::hypot((x - w / 2) / (w * 0.45), (y - h * 0.6) / (h * 0.4));
        return DemoColour(DemoRamp::Fire,
                          15 - static_cast<int>(r * 9) - (DemoNoise(x, y, seed) > 220 ? 2 : 0));
      });
}

void DrawShadow(Canvas& c) {
  c.Fill(
      [&](double x, double y) {
        const double dx = (x - c.width / 2.0) / (c.width * 0.48),
                     dy = (y - c.height / 2.0) / (c.height * 0.45);
        return dx * dx + dy * dy <= 1;
      },
      [](int, int) { return DemoColour(DemoRamp::Grey, 2); });
}

void DrawCrystal(Canvas& c, uint32_t seed, bool gold) {
  const double w = c.width, h = c.height;
  c.Fill(
      [&](double x, double y) {
        return std::abs(x - w / 2) / (w * 0.4) + std::abs(y - h / 2) / (h * 0.47) <= 1;
      },
      [&](int x, int y) {
        return DemoColour(
            gold ? DemoRamp::Gold : DemoRamp::Teal,
            (x < w / 2 ? 12 : 8) + (y < h / 2 ? 2 : 0) + (DemoNoise(x, y, seed) > 240 ? 1 : 0));
      });
}

// Tmap i's picture: a category by index, a size that varies with it.
Canvas DemoTmapPicture(int index) {
  const int category = index % 8;
  const int width = 16 + (index * 7) % 33;
  const int height = category == 6 ? std::max(8, width / 2) : 20 + (index * 11) % 41;
  Canvas c(width, height);
  const uint32_t seed = static_cast<uint32_t>(index) * 31u;
  switch (category) {
    case 0:
      DrawConifer(c, seed);
      break;
    case 1:
      DrawRoundTree(c, seed);
      break;
    case 2:
      DrawRock(c, seed);
      break;
    case 3:
      DrawCreature(c, seed, index / 8);
      break;
    case 4:
      DrawHouse(c, seed);
      break;
    case 5:
      DrawFire(c, seed);
      break;
    case 6:
      DrawShadow(c);
      break;
    default:
      DrawCrystal(c, seed, (index / 8) % 2 == 0);
      break;
  }
  if (category != 6) {
    c.Outline(kOutline);
  }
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

void AddSway(TmapImage& image, const Canvas& c) {
  const std::vector<std::vector<uint8_t>> frames = {c.pixels, Swayed(c, 1), c.pixels,
                                                    Swayed(c, -1)};
  image.flags = 0x01;
  image.frameCount = static_cast<uint8_t>(frames.size());
  image.chain = AnimationChain(frames, image.width, image.height);
}

}  // namespace

TmapSetWriter DemoTmapSet() {
  TmapSetWriter writer;
  for (int i = 0; i < kDemoTmapCount; ++i) {
    const Canvas c = DemoTmapPicture(i);
    TmapImage image;
    image.width = static_cast<uint16_t>(c.width);
    image.height = static_cast<uint16_t>(c.height);
    image.pixels = c.pixels;
    if (i == kSwayingTmap) {
      AddSway(image, c);
    }
    writer.Add(image, static_cast<uint16_t>(i));
  }
  return writer;
}

SpriteSetWriter DemoPointerSprites() {
  SpriteSetWriter set;
  Canvas cross(21, 21);
  cross.Rect(10, 0, 11, 8, kDemoWhite);
  cross.Rect(10, 13, 11, 21, kDemoWhite);
  cross.Rect(0, 10, 8, 11, kDemoWhite);
  cross.Rect(13, 10, 21, 11, kDemoWhite);
  cross.Outline(kOutline);
  set.AddBitmap(ToBitmap(ToSprite(cross)));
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
  for (int i = 8; i < 40; ++i) {
    Canvas c(24 + (i * 5) % 40, 24 + (i * 9) % 40);
    DrawHouse(c, static_cast<uint32_t>(i));
    c.Outline(kOutline);
    set.AddBitmap(ToBitmap(ToSprite(c)));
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
    {74, 75, 12, 12},                        // the hands' marks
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

}  // namespace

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
    if (i >= kSpellPictureFirst && i <= kSpellPictureLast) {
      DrawSpellEmblem(icon, i - kSpellPictureFirst);
    } else if (hud == nullptr && width >= 16 && height >= 16) {
      char number[16];
      std::snprintf(number, sizeof number, "%d", i);
      const int scale = size >= 32 ? 2 : 1;
      DrawDemoText(icon, 2, 2, number, scale, kDemoWhite);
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
