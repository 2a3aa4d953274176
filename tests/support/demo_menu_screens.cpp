#include "tests/support/demo_menu_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "engine/ui/menus/menu_picture_sets.h"
#include "tests/support/demo_canvas.h"
#include "tests/support/demo_films.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_palette.h"
#include "tests/support/menu_screen_file_writer.h"
#include "tests/support/sprite_set_writer.h"

namespace {

namespace P = MenuPieces;
using Bytes = std::vector<uint8_t>;

// A picture of palette indices larger than a sprite.
struct Picture {
  int width;
  int height;
  Bytes pixels;
  Picture(int w, int h, uint8_t fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  void Fill(int x, int y, int w, int h, uint8_t colour) {
    for (int row = std::max(y, 0); row < std::min(y + h, height); ++row) {
      for (int col = std::max(x, 0); col < std::min(x + w, width); ++col) {
        pixels[std::size_t(row) * width + col] = colour;
      }
    }
  }
  void Disc(int cx, int cy, int r, uint8_t colour) {
    for (int y = -r; y <= r; ++y) {
      const int half = static_cast<int>(std::sqrt(double(r * r - y * y)));
      Fill(cx - half, cy + y, 2 * half + 1, 1, colour);
    }
  }
  // Text in the demo font, each dot a `scale` x `scale` block.
  void Text(int x, int y, const char* text, int scale, uint8_t colour) {
    for (; *text != 0; ++text, x += (kDemoGlyphWidth + 1) * scale) {
      const uint8_t* rows = DemoGlyphRows(static_cast<unsigned char>(*text));
      for (int row = 0; row < kDemoGlyphHeight; ++row) {
        for (int col = 0; col < kDemoGlyphWidth; ++col) {
          if ((rows[row] >> (kDemoGlyphWidth - 1 - col) & 1) != 0) {
            Fill(x + col * scale, y + row * scale, scale, scale, colour);
          }
        }
      }
    }
  }
};

int TextWidth(const char* text, int scale) {
  return static_cast<int>(std::char_traits<char>::length(text)) * (kDemoGlyphWidth + 1) * scale;
}

// The main menu's nine buttons as its picture shows them: place, size, colour and label.
struct ButtonFace {
  int x, y, w, h;
  DemoRamp ramp;
  const char* label;
};
constexpr ButtonFace kButtonFaces[] = {
    {206, 67, 80, 80, DemoRamp::Grass, "MAP"},  {281, 65, 80, 80, DemoRamp::Skin, "NAME"},
    {362, 72, 80, 80, DemoRamp::Teal, "NET"},   {200, 157, 80, 80, DemoRamp::Wood, "SAVE"},
    {405, 231, 60, 44, DemoRamp::Sand, "KEYS"}, {391, 158, 80, 80, DemoRamp::Water, "LOAD"},
    {294, 25, 52, 44, DemoRamp::Red, "QUIT"},   {289, 155, 60, 44, DemoRamp::Sky, "LANG"},
};

// A dark stone background in bands, a wooden frame, and a gold band low down with its name.
Bytes FramedBackground(const char* title, DemoRamp ground) {
  Picture picture(640, 480, DemoColour(ground, 3));
  for (int band = 0; band < 480; band += 60) {
    picture.Fill(0, band, 640, 30, DemoColour(ground, 4));
  }
  picture.Fill(0, 0, 640, 12, DemoColour(DemoRamp::Wood, 6));
  picture.Fill(0, 468, 640, 12, DemoColour(DemoRamp::Wood, 6));
  picture.Fill(0, 0, 12, 480, DemoColour(DemoRamp::Wood, 6));
  picture.Fill(628, 0, 12, 480, DemoColour(DemoRamp::Wood, 6));
  picture.Fill(12, 12, 616, 4, DemoColour(DemoRamp::Gold, 12));
  picture.Fill(12, 464, 616, 4, DemoColour(DemoRamp::Gold, 12));
  picture.Fill(160, 410, 320, 36, DemoColour(DemoRamp::Gold, 8));
  picture.Fill(164, 414, 312, 28, DemoColour(DemoRamp::Gold, 5));
  picture.Text(320 - TextWidth(title, 3) / 2, 417, title, 3, DemoColour(DemoRamp::Gold, 15));
  return picture.pixels;
}

// The main menu's background with its buttons; the control-mode button is a sprite the menu
// draws over it.
Bytes MainMenuPicture() {
  Picture picture(640, 480, 0);
  picture.pixels = FramedBackground("MAIN MENU", DemoRamp::Rock);
  for (const ButtonFace& face : kButtonFaces) {
    picture.Fill(face.x, face.y, face.w, face.h, DemoColour(face.ramp, 3));
    picture.Fill(face.x + 3, face.y + 3, face.w - 6, face.h - 6, DemoColour(face.ramp, 8));
    picture.Text(face.x + face.w / 2 - TextWidth(face.label, 1), face.y + face.h / 2 - 7,
                 face.label, 2, DemoColour(DemoRamp::Gold, 15));
  }
  return picture.pixels;
}

// The level map: water, a coast of sand, grassland with forests and a rock (open land
// between the levels for the paths the map draws), and a spot of sand where each level's
// icon stands.
constexpr int kIcons[25][2] = {{420, 820}, {666, 805},  {881, 734},  {549, 626}, {450, 652},
                               {610, 666}, {763, 652},  {732, 558},  {644, 554}, {536, 540},
                               {822, 450}, {1009, 412}, {1058, 268}, {901, 304}, {817, 202},
                               {684, 262}, {530, 316},  {427, 206},  {322, 254}, {627, 416},
                               {180, 278}, {609, 218},  {838, 96},   {679, 126}, {605, 120}};

Bytes LevelMap() {
  Picture map(1280, 960, DemoColour(DemoRamp::Water, 5));
  map.Disc(640, 480, 470, DemoColour(DemoRamp::Sand, 9));
  map.Disc(640, 480, 450, DemoColour(DemoRamp::Grass, 6));
  map.Disc(470, 300, 120, DemoColour(DemoRamp::Forest, 5));
  map.Disc(860, 640, 90, DemoColour(DemoRamp::Forest, 5));
  map.Disc(980, 300, 70, DemoColour(DemoRamp::Rock, 7));
  for (const auto& icon : kIcons) {
    map.Disc(icon[0] + 20, icon[1] + 20, 26, DemoColour(DemoRamp::Sand, 11));
  }
  return map.pixels;
}

SpriteImage Box(int w, int h, uint8_t fill, uint8_t edge) {
  SpriteImage image(static_cast<uint8_t>(w), static_cast<uint8_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      image.at(x, y) = border ? edge : fill;
    }
  }
  return image;
}

// A ring of `colour` round a clear middle: a button's glow.
SpriteImage Glow(int w, int h, uint8_t colour) { return Box(w, h, 0, colour); }

// A glowing orb whose size breathes with `phase` (0..7): the menu's animated figures.
SpriteImage Orb(int phase, DemoRamp ramp) {
  SpriteImage image(40, 48);
  const int r = 10 + (phase < 4 ? phase : 8 - phase) * 2;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int dx = x - 20, dy = y - 24;
      const int d2 = dx * dx + dy * dy;
      if (d2 <= r * r) {
        image.at(x, y) = DemoColour(ramp, 15 - d2 * 8 / (r * r));
      }
    }
  }
  return image;
}

// An arrow head pointing along (dx, dy), or a dot for (0, 0).
SpriteImage Arrow(int dx, int dy) {
  SpriteImage image(12, 12);
  const double length = std::hypot(dx, dy);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const double vx = x - 5.5, vy = y - 5.5;
      const double along = length > 0 ? (vx * dx + vy * dy) / length : 0;
      const double across = length > 0 ? std::abs(vx * dy - vy * dx) / length : 0;
      if (along > -5 && along < 6 && across < (6 - along) / 2.2) {
        image.at(x, y) = DemoColour(DemoRamp::Gold, 14);
      }
    }
  }
  return image;
}

SpriteImage Dot() {
  SpriteImage image(4, 4);
  std::fill(image.pixels.begin(), image.pixels.end(), DemoColour(DemoRamp::Gold, 14));
  return image;
}

// The mouse pointer: an arrow toward the top left.
SpriteImage PointerImage() {
  SpriteImage image(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x <= y / 2 + (y < 12 ? y / 2 : 0) && x < 16; ++x) {
      image.at(x, y) = x == 0 || x == y ? DemoColour(DemoRamp::Grey, 1) : kDemoWhite;
    }
  }
  return image;
}

// A sprite set whose every index up to `count` has a sprite: the given designs, and one
// shared small marker for the rest. A design drawn before is listed again rather than stored
// twice, which keeps the set within its piece of the screens file.
class SpriteList {
 public:
  explicit SpriteList(int count)
      : designs_(count),
        marker_(Box(6, 6, DemoColour(DemoRamp::Magic, 10), DemoColour(DemoRamp::Magic, 4))) {}
  void Set(int index, SpriteImage image) { designs_[index] = std::move(image); }
  // The sprite at `index` as the set holds it.
  const SpriteImage& At(int index) const {
    const SpriteImage& design = designs_.at(static_cast<std::size_t>(index));
    return design.width != 0 ? design : marker_;
  }
  SpriteSetWriter Build() const {
    SpriteSetWriter set;
    std::map<std::tuple<uint8_t, uint8_t, Bytes>, uint32_t> stored;
    for (std::size_t index = 0; index < designs_.size(); ++index) {
      const SpriteImage& image = At(static_cast<int>(index));
      const auto key = std::tuple{image.width, image.height, image.pixels};
      if (const auto found = stored.find(key); found != stored.end()) {
        set.AddEntry(found->second, image.width, image.height);
        continue;
      }
      stored.emplace(key, set.datSize());
      set.AddBitmap(ToBitmap(image));
    }
    return set;
  }

 private:
  std::vector<SpriteImage> designs_;
  SpriteImage marker_;
};

// The help lines' dot at `dot` with its eight arrow heads around it.
void SetArrows(SpriteList& list, int dot) {
  list.Set(dot, Dot());
  list.Set(dot - 1, Arrow(0, 1));
  list.Set(dot - 2, Arrow(-1, 1));
  list.Set(dot - 3, Arrow(-1, 0));
  list.Set(dot - 4, Arrow(-1, -1));
  list.Set(dot - 5, Arrow(0, -1));
  list.Set(dot + 4, Arrow(1, -1));
  list.Set(dot + 3, Arrow(1, 0));
  list.Set(dot + 2, Arrow(1, 1));
}

// The wooden frame of a help line's text box: its tile `frame` and its side `frame` - 1.
void SetHelpFrame(SpriteList& list, int frame) {
  list.Set(frame - 1, Box(8, 8, DemoColour(DemoRamp::Wood, 5), DemoColour(DemoRamp::Wood, 9)));
  list.Set(frame, Box(8, 8, DemoColour(DemoRamp::Wood, 7), DemoColour(DemoRamp::Gold, 10)));
}

// A button's face of `w` x `h` in its ramp, lettered; pressed, it sinks to a darker shade in
// a gold rim.
SpriteImage ButtonFace(int w, int h, DemoRamp ramp, const char* label, bool pressed = false) {
  SpriteImage face = pressed ? Box(w, h, DemoColour(ramp, 5), DemoColour(DemoRamp::Gold, 15))
                             : Box(w, h, DemoColour(ramp, 8), DemoColour(ramp, 3));
  DrawDemoText(face, w / 2 - 12, h / 2 - 7, label, 1, DemoColour(DemoRamp::Gold, 15));
  return face;
}

// The main menu's sprites, which the language screen draws from as well (its picture sets
// bring no sprites of their own).
SpriteList MainMenuSprites() {
  SpriteList list(108);
  const DemoRamp ramps[4] = {DemoRamp::Fire, DemoRamp::Magic, DemoRamp::Teal, DemoRamp::Sky};
  const int firsts[4] = {1, 9, 17, 26};
  const int lasts[4] = {8, 16, 25, 34};
  for (int a = 0; a < 4; ++a) {
    for (int frame = firsts[a]; frame <= lasts[a]; ++frame) {
      list.Set(frame, Orb((frame - firsts[a]) % 8, ramps[a]));
    }
  }
  list.Set(39, PointerImage());
  // Button faces 59..66 and their glows 51..58, sized as the buttons.
  const int sizes[8][2] = {{80, 80}, {80, 80}, {80, 80}, {80, 80},
                           {80, 80}, {52, 44}, {60, 44}, {60, 44}};
  const DemoRamp faces[8] = {DemoRamp::Grass, DemoRamp::Skin, DemoRamp::Teal, DemoRamp::Wood,
                             DemoRamp::Sand,  DemoRamp::Red,  DemoRamp::Sky,  DemoRamp::Rock};
  const char* labels[8] = {"MAP", "NAME", "NET", "SAVE", "LOAD", "QUIT", "LANG", "CTRL"};
  for (int b = 0; b < 8; ++b) {
    list.Set(59 + b, ButtonFace(sizes[b][0], sizes[b][1], faces[b], labels[b]));
    list.Set(51 + b, Glow(sizes[b][0], sizes[b][1], DemoColour(DemoRamp::Gold, 15)));
  }
  list.Set(106, Glow(60, 44, DemoColour(DemoRamp::Gold, 15)));
  SetHelpFrame(list, 80);
  SetArrows(list, 89);
  // The language screen: its next-language button (35, pressed 36), its done button (77,
  // pressed 76), its pointer (37), its help lines' frame (83) and dots (100).
  for (const bool pressed : {false, true}) {
    list.Set(pressed ? 36 : 35, ButtonFace(60, 60, DemoRamp::Sky, "NEXT", pressed));
    list.Set(pressed ? 76 : 77, ButtonFace(60, 60, DemoRamp::Grass, "DONE", pressed));
  }
  list.Set(37, PointerImage());
  SetHelpFrame(list, 83);
  SetArrows(list, 100);
  return list;
}

// A round level icon `size` pixels across in a 40 x 40 sprite, ringed by a glow `glow`
// pixels wide, lettered with `label` when it is as large as the icon gets.
SpriteImage LevelIcon(int size, int glow, DemoRamp ramp, const char* label) {
  SpriteImage image(40, 40);
  const double r = size / 2.0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const double d = std::hypot(x + 0.5 - 20, y + 0.5 - 20);
      if (d <= r) {
        image.at(x, y) = DemoColour(ramp, d > r - 2 ? 4 : 13 - static_cast<int>(d * 6 / r));
      } else if (d <= r + glow) {
        image.at(x, y) = DemoColour(DemoRamp::Gold, 15 - static_cast<int>((d - r) * 2));
      }
    }
  }
  if (size >= 34 && label != nullptr) {
    const int width = static_cast<int>(std::char_traits<char>::length(label)) * 6 - 1;
    DrawDemoText(image, 20 - width / 2, 16, label, 1, DemoColour(DemoRamp::Grey, 1));
  }
  return image;
}

// A finished level: a green medallion with a tick, its light moving round in the frames.
SpriteImage FinishedIcon(int frame) {
  SpriteImage image = LevelIcon(34, 0, DemoRamp::Grass, nullptr);
  for (int t = 0; t < 14; ++t) {
    const int x = 10 + t, y = t < 5 ? 20 + t : 24 - (t - 5) * 11 / 9;
    for (int w = 0; w < 3; ++w) {
      image.at(x, std::clamp(y + w - 1, 0, 39)) = kDemoWhite;
    }
  }
  const double a = frame * 0.9;
  image.at(20 + static_cast<int>(std::cos(a) * 14), 20 + static_cast<int>(std::sin(a) * 14)) =
      DemoColour(DemoRamp::Gold, 15);
  return image;
}

// A five-pointed star for a bonus level, `scale` (0..1) of its full size.
SpriteImage StarIcon(double scale, DemoRamp ramp, bool tick) {
  SpriteImage image(40, 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const double dx = x + 0.5 - 20, dy = y + 0.5 - 20;
      const double a = std::atan2(dy, dx) + 1.5708;
      const double reach = 19 * scale * (0.55 + 0.45 * std::abs(std::cos(a * 2.5)));
      if (std::hypot(dx, dy) <= reach) {
        image.at(x, y) = DemoColour(ramp, 14 - static_cast<int>(std::hypot(dx, dy) / 4));
      }
    }
  }
  if (tick) {
    for (int t = 0; t < 10; ++t) {
      image.at(14 + t, t < 4 ? 20 + t : 23 - (t - 4)) = DemoColour(DemoRamp::Grass, 4);
    }
  }
  return image;
}

// The marker that walks the map to the chosen level: an arrow head along (dx, dy), bobbing
// with `frame`.
SpriteImage MarkerArrow(double dx, double dy, int frame) {
  SpriteImage image(24, 24);
  const double length = std::hypot(dx, dy);
  const double ux = dx / length, uy = dy / length;
  const double shift = (frame % 2) * 1.5;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const double vx = x + 0.5 - 12 - ux * shift, vy = y + 0.5 - 12 - uy * shift;
      const double along = vx * ux + vy * uy;
      const double across = std::abs(vx * uy - vy * ux);
      if (along > -9 && along < 10 && across < (10 - along) / 2.4) {
        image.at(x, y) = across > (10 - along) / 2.4 - 1.5 ? DemoColour(DemoRamp::Grey, 1)
                                                           : DemoColour(DemoRamp::Red, 13);
      }
    }
  }
  return image;
}

// A bird of the map's moving scenes, wings up or down.
SpriteImage MapBird(int frame) {
  SpriteImage image(14, 8);
  const int lift = frame % 2 == 0 ? -2 : 2;
  for (int x = 0; x < 14; ++x) {
    const int y = 4 + (std::abs(x - 7) * lift) / 7;
    image.at(x, std::clamp(y, 0, 7)) = DemoColour(DemoRamp::Grey, 2);
  }
  return image;
}

// A puff of smoke or mist of the map's decorations, growing with the frame.
SpriteImage MapPuff(int frame) {
  SpriteImage image(16, 16);
  const int r = 3 + frame % 5;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if ((x - 8) * (x - 8) + (y - 8) * (y - 8) <= r * r) {
        image.at(x, y) = DemoColour(DemoRamp::Snow, 9 + (x + y) % 3);
      }
    }
  }
  return image;
}

SpriteSetWriter LevelMapSprites() {
  SpriteList list(313);
  // The marker's arrow: four frames for each of eight headings, as the map turns it (frame 1
  // south, 5 south-east of north, 9 east, 13 south-east, 17 north, 21 south-west, 25 west,
  // 29 north-west).
  const struct {
    int first;
    double dx, dy;
  } headings[] = {{1, 0, 1},   {5, 0.7, -0.7},  {9, 1, 0},   {13, 0.7, 0.7},
                  {17, 0, -1}, {21, -0.7, 0.7}, {25, -1, 0}, {29, -0.7, -0.7}};
  for (const auto& heading : headings) {
    for (int frame = 0; frame < 4; ++frame) {
      list.Set(heading.first + frame, MarkerArrow(heading.dx, heading.dy, frame));
    }
  }
  // The next level's icon pulses, lettered PLAY; it opens out of nothing first.
  for (int frame = 33; frame <= 36; ++frame) {
    list.Set(frame, LevelIcon(34, frame == 34 || frame == 35 ? 3 : 1, DemoRamp::Gold, "PLAY"));
  }
  for (int frame = 70; frame <= 84; ++frame) {
    list.Set(frame, LevelIcon(4 + (frame - 70) * 30 / 14, 0, DemoRamp::Gold, "PLAY"));
  }
  for (int frame = 37; frame <= 43; ++frame) {
    list.Set(frame, FinishedIcon(frame - 37));
  }
  // Bonus levels: a star that grows and pulses while open, a ticked star once won.
  for (int frame = 270; frame <= 273; ++frame) {
    list.Set(frame, StarIcon(0.85 + 0.05 * (frame - 270), DemoRamp::Gold, false));
  }
  for (int frame = 305; frame <= 312; ++frame) {
    list.Set(frame, StarIcon(0.9, DemoRamp::Teal, true));
  }
  // The moving scenes' birds and the decorations' puffs.
  for (const auto& [first, last] :
       {std::pair{140, 151}, std::pair{206, 211}, std::pair{107, 114}, std::pair{277, 284}}) {
    for (int frame = first; frame <= last; ++frame) {
      list.Set(frame, MapBird(frame));
    }
  }
  for (const auto& [first, last] :
       {std::pair{46, 58}, std::pair{93, 103}, std::pair{115, 138}, std::pair{297, 304}}) {
    for (int frame = first; frame <= last; ++frame) {
      list.Set(frame, MapPuff(frame - first));
    }
  }
  list.Set(139, Dot());
  list.Set(239, PointerImage());
  list.Set(246, Box(58, 52, DemoColour(DemoRamp::Red, 7), DemoColour(DemoRamp::Red, 3)));
  list.Set(247, Box(58, 52, DemoColour(DemoRamp::Red, 11), DemoColour(DemoRamp::Gold, 14)));
  list.Set(248, Box(58, 52, DemoColour(DemoRamp::Grass, 7), DemoColour(DemoRamp::Grass, 3)));
  list.Set(249, Box(58, 52, DemoColour(DemoRamp::Grass, 11), DemoColour(DemoRamp::Gold, 14)));
  list.Set(274, Box(8, 8, DemoColour(DemoRamp::Wood, 5), DemoColour(DemoRamp::Wood, 9)));
  list.Set(275, Box(16, 8, DemoColour(DemoRamp::Wood, 7), DemoColour(DemoRamp::Gold, 10)));
  // The help notes: framed by wooden pieces (tile 238, side 237), their arrows dotted (264).
  SetHelpFrame(list, 238);
  list.Set(264, Dot());
  SetArrows(list, 89);
  return list.Build();
}

// --- The multiplayer lobby -----------------------------------------------------------------
//
// The lobby's palette dims its entries 159-254 (and 148, 149) while a portrait changes and
// sets 134-149 to the other players' colours, so its picture and buttons are drawn in the
// ramps below 134 and in red's upper shades, and the players' colour swatches in 134-149.

constexpr int kFirstSlotColour = 134;  // the light and the dark entry of slot s: 134 + 2s, 135 + 2s
constexpr DemoRamp kLobbyStone = DemoRamp::Rock;
constexpr DemoRamp kLobbyMetal = DemoRamp::Sand;

// A button of the lobby's picture, lettered, `pressed` sunk.
void LobbyButton(Picture& picture, int x, int y, int w, int h, const char* label, bool pressed) {
  picture.Fill(x, y, w, h, DemoColour(kLobbyMetal, pressed ? 4 : 7));
  picture.Fill(x + 2, y + 2, w - 4, h - 4, DemoColour(kLobbyMetal, pressed ? 6 : 10));
  picture.Text(x + w / 2 - TextWidth(label, 1) / 2, y + h / 2 - 3, label, 1,
               DemoColour(DemoRamp::Grey, 1));
}

// An arrow button pointing left (-1) or right (1).
void LobbyArrow(Picture& picture, int x, int y, int size, int direction) {
  picture.Fill(x, y, size, size, DemoColour(kLobbyMetal, 7));
  const int margin = size / 5, middle = y + size / 2;
  for (int py = y + margin; py < y + size - margin; ++py) {
    for (int px = x + margin; px < x + size - margin; ++px) {
      const int fromTip = direction > 0 ? x + size - margin - 1 - px : px - x - margin;
      if (fromTip >= std::abs(py - middle)) {
        picture.Fill(px, py, 1, 1, DemoColour(DemoRamp::Grey, 1));
      }
    }
  }
}

// The lobby: the level strip and its arrows with the session number at the top, the players'
// colours down the left, the portrait's frame between the colour arrows, start and leave at
// the foot.
Bytes LobbyPicture() {
  Picture picture(640, 480, DemoColour(kLobbyStone, 3));
  for (int band = 0; band < 480; band += 60) {
    picture.Fill(0, band, 640, 30, DemoColour(kLobbyStone, 4));
  }
  picture.Fill(0, 0, 640, 6, DemoColour(kLobbyStone, 9));
  picture.Fill(0, 474, 640, 6, DemoColour(kLobbyStone, 9));
  picture.Text(320 - TextWidth("NETWORK GAME", 3) / 2, 50, "NETWORK GAME", 3,
               DemoColour(DemoRamp::Snow, 15));
  // The level strip (the lobby writes the level there) and its arrows, the session number.
  picture.Text(222 - TextWidth("LEVEL", 2) - 8, 13, "LEVEL", 2, DemoColour(DemoRamp::Snow, 14));
  picture.Fill(244, 12, 113, 18, DemoColour(kLobbyStone, 9));
  LobbyArrow(picture, 222, 10, 20, -1);
  LobbyArrow(picture, 359, 10, 20, 1);
  picture.Fill(368, 12, 44, 18, DemoColour(kLobbyStone, 9));
  picture.Text(418, 13, "SESSION", 2, DemoColour(DemoRamp::Snow, 14));
  // The players present and their colours: the lobby lights slot s's swatch in its colour.
  picture.Text(30, 96, "PLAYERS", 2, DemoColour(DemoRamp::Snow, 14));
  for (int slot = 0; slot < 8; ++slot) {
    const int y = 120 + slot * 36;
    char number[2] = {static_cast<char>('1' + slot), 0};
    picture.Text(34, y + 8, number, 2, DemoColour(DemoRamp::Snow, 13));
    picture.Fill(58, y, 100, 28, DemoColour(kLobbyStone, 9));
    picture.Fill(60, y + 2, 96, 12, static_cast<uint8_t>(kFirstSlotColour + 2 * slot));
    picture.Fill(60, y + 14, 96, 12, static_cast<uint8_t>(kFirstSlotColour + 2 * slot + 1));
  }
  // The portrait's frame round the area it is drawn in, and the colour arrows beside it.
  picture.Text(308 - TextWidth("YOUR WIZARD", 2) / 2, 94, "YOUR WIZARD", 2,
               DemoColour(DemoRamp::Snow, 14));
  picture.Fill(204, 108, 208, 4, DemoColour(kLobbyStone, 11));
  picture.Fill(204, 108, 4, 372, DemoColour(kLobbyStone, 11));
  picture.Fill(408, 108, 4, 372, DemoColour(kLobbyStone, 11));
  picture.Fill(208, 112, 200, 362, DemoColour(kLobbyStone, 2));
  LobbyArrow(picture, 160, 280, 40, -1);
  LobbyArrow(picture, 416, 280, 40, 1);
  picture.Text(436 - TextWidth("COLOUR", 1) / 2, 326, "COLOUR", 1, DemoColour(DemoRamp::Snow, 13));
  picture.Text(180 - TextWidth("COLOUR", 1) / 2, 326, "COLOUR", 1, DemoColour(DemoRamp::Snow, 13));
  LobbyButton(picture, 8, 427, 52, 44, "START", false);
  LobbyButton(picture, 581, 427, 52, 44, "LEAVE", false);
  return picture.pixels;
}

// The lobby's palette: the day's, with the players' colour entries dark (an empty slot) until
// the lobby sets them.
Bytes LobbyPalette() {
  Bytes palette = DemoPalette(DemoLight::Day);
  for (int entry = kFirstSlotColour; entry < kFirstSlotColour + 16; ++entry) {
    const uint8_t grey = entry % 2 == 0 ? 10 : 6;
    palette[3 * entry] = palette[3 * entry + 1] = grey;
    palette[3 * entry + 2] = static_cast<uint8_t>(grey + 2);
  }
  return palette;
}

// The lobby's sprites: each button's pressed and hovered face (pressed 1, 3, ..., hovered 2,
// 4, ...), the pointer (15). A face covers its button, so it carries the button's look.
SpriteSetWriter SetupSprites() {
  SpriteList list(24);
  struct Face {
    int w, h;
    const char* label;  // null: an arrow
    int direction;
  };
  const Face faces[6] = {{40, 40, nullptr, -1}, {40, 40, nullptr, 1}, {52, 44, "LEAVE", 0},
                         {20, 20, nullptr, -1}, {20, 20, nullptr, 1}, {52, 44, "START", 0}};
  for (int b = 0; b < 6; ++b) {
    const Face& face = faces[b];
    for (const bool pressed : {true, false}) {
      Picture picture(face.w, face.h, 0);
      if (face.label != nullptr) {
        LobbyButton(picture, 0, 0, face.w, face.h, face.label, pressed);
      } else {
        LobbyArrow(picture, 0, 0, face.w, face.direction);
      }
      SpriteImage image(static_cast<uint8_t>(face.w), static_cast<uint8_t>(face.h));
      image.pixels = picture.pixels;
      // Hovered: a bright rim; pressed: sunk, its rim dark.
      for (int x = 0; x < face.w; ++x) {
        for (int y : {0, 1, face.h - 2, face.h - 1}) {
          image.at(x, y) = pressed ? DemoColour(kLobbyMetal, 2) : DemoColour(DemoRamp::Snow, 15);
        }
      }
      for (int y = 0; y < face.h; ++y) {
        for (int x : {0, 1, face.w - 2, face.w - 1}) {
          image.at(x, y) = pressed ? DemoColour(kLobbyMetal, 2) : DemoColour(DemoRamp::Snow, 15);
        }
      }
      list.Set(1 + 2 * b + (pressed ? 0 : 1), image);
    }
  }
  SpriteImage pointer = PointerImage();
  for (uint8_t& pixel : pointer.pixels) {
    pixel = pixel == kDemoWhite ? DemoColour(DemoRamp::Snow, 15) : pixel;
  }
  list.Set(15, pointer);
  return list.Build();
}

// A wizard's portrait for the lobby in colour `colour`: its robe and hat in the ramp its
// palette gives the wood entries, on a dark ground. Pixels 0 and 255 are holes.
Bytes PortraitPixels() {
  namespace P = MenuPieces;
  constexpr int w = P::kPortraitWidth, h = P::kPortraitHeight;
  Picture picture(w, h, 0);
  const auto robe = [](int shade) { return DemoColour(DemoRamp::Wood, shade); };
  // The shoulders and robe.
  for (int y = 100; y < h; ++y) {
    const int half = std::min(58, 22 + (y - 100) * 2 / 3);
    for (int x = w / 2 - half; x < w / 2 + half; ++x) {
      picture.pixels[static_cast<std::size_t>(y) * w + x] = robe(x < w / 2 ? 11 : 8);
    }
  }
  // The face and the beard.
  for (int y = 58; y < 112; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x - w / 2) / 22.0, dy = (y - 82) / 26.0;
      if (dx * dx + dy * dy <= 1) {
        picture.pixels[static_cast<std::size_t>(y) * w + x] =
            y > 88 ? DemoColour(DemoRamp::Skin, 15)
                   : DemoColour(DemoRamp::Skin, x < w / 2 ? 11 : 9);
      }
    }
  }
  picture.Fill(w / 2 - 10, 74, 5, 4, DemoColour(DemoRamp::Magic, 3));
  picture.Fill(w / 2 + 5, 74, 5, 4, DemoColour(DemoRamp::Magic, 3));
  // The hat, with gold stars.
  for (int y = 0; y < 64; ++y) {
    const int half = y < 56 ? 4 + y * 26 / 56 : 44;
    for (int x = w / 2 - half; x < w / 2 + half; ++x) {
      picture.pixels[static_cast<std::size_t>(y) * w + x] = robe(y < 56 ? 12 - (x > w / 2) * 3 : 6);
    }
  }
  for (const auto& [x, y] :
       {std::pair{w / 2 - 6, 30}, std::pair{w / 2 + 8, 42}, std::pair{w / 2, 14}}) {
    picture.Fill(x - 1, y - 3, 3, 7, DemoColour(DemoRamp::Gold, 15));
    picture.Fill(x - 3, y - 1, 7, 3, DemoColour(DemoRamp::Gold, 15));
  }
  return picture.pixels;
}

// The portrait's palette for lobby colour `colour`: the lobby's, its wood ramp turned into a
// ramp of that colour (red, blue, green, yellow, purple, cyan, orange, white), up to the
// colour the players' things wear.
Bytes PortraitPaletteOf(int colour) {
  Bytes palette = LobbyPalette();
  const Bytes day = DemoPalette(DemoLight::Day);
  const int bright = DemoLobbyColourEntries(static_cast<DemoLobbyColour>(colour)).front();
  const int wood = static_cast<int>(DemoRamp::Wood) * 16;
  for (int shade = 0; shade < 16; ++shade) {
    for (int c = 0; c < 3; ++c) {
      const int value = day[3 * bright + c] * (30 + 80 * shade / 15) / 100;
      palette[3 * (wood + shade) + c] = static_cast<uint8_t>(std::min(value, 63));
    }
  }
  return palette;
}

// The demo font in the menus' layout: the glyph of c at entry c + `shift`; the small letters
// share the capitals' glyphs; the TAB ends after 'z'.
struct MenuFontPieces {
  Bytes dat;
  Bytes tab;
};
MenuFontPieces MenuFontFrom(const DemoFontStyle& style, int shift) {
  const SpriteSetWriter font = DemoFont(style);
  constexpr int kEntry = 6;
  // DemoFont lists the glyph of c at entry c + 1.
  auto entry = [&](int c) {
    const auto begin = font.tab().begin() + (c + 1) * kEntry;
    return Bytes(begin, begin + kEntry);
  };
  MenuFontPieces pieces{font.dat(), {}};
  for (int i = 0; i < shift; ++i) {
    const Bytes blank = entry(0);
    pieces.tab.insert(pieces.tab.end(), blank.begin(), blank.end());
  }
  for (int c = 0; c <= 'z'; ++c) {
    const Bytes e = entry(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    pieces.tab.insert(pieces.tab.end(), e.begin(), e.end());
  }
  return pieces;
}

// Rows of 256: row r darkens every colour toward shade 0 of its ramp (row 15 by half), past
// the entries the players' colours keep.
Bytes ShadeTable() {
  Bytes table(P::kShadeTable.length, 0);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int row = static_cast<int>(i / 256), colour = static_cast<int>(i % 256);
    const int shade = colour % 16;
    const int darker = std::max(0, shade - (row * shade) / 30);
    table[i] = colour < 254 && darker != shade
                   ? DemoColour(static_cast<DemoRamp>(colour / 16), darker)
                   : static_cast<uint8_t>(colour);
  }
  return table;
}

void PutWord(Bytes& out, int16_t word) {
  out.push_back(static_cast<uint8_t>(word & 0xFF));
  out.push_back(static_cast<uint8_t>((word >> 8) & 0xFF));
}

// The top-left quarter of the level map's frame, mirror-coded: a wooden band along the top
// and the left, open in the middle.
Bytes MirrorFrame() {
  Bytes out;
  for (int row = 0; row < 240; ++row) {
    if (row < 16) {
      PutWord(out, 320);
      for (int x = 0; x < 320; ++x) {
        out.push_back(DemoColour(DemoRamp::Wood, row < 3 || row > 12 ? 9 : 5));
      }
    } else {
      PutWord(out, 16);
      for (int x = 0; x < 16; ++x) {
        out.push_back(DemoColour(DemoRamp::Wood, x < 3 || x > 12 ? 9 : 5));
      }
    }
    PutWord(out, 0);
  }
  return out;
}

void PlaceSet(MenuScreenFileWriter& file, MenuScreenPiece dat, MenuScreenPiece tab,
              const SpriteSetWriter& set) {
  file.Fit(dat.offset, dat.length, set.dat());
  file.Fit(tab.offset, tab.length, set.tab());
}

void PlaceFont(MenuScreenFileWriter& file, MenuScreenPiece dat, MenuScreenPiece tab,
               const MenuFontPieces& font) {
  file.Fit(dat.offset, dat.length, font.dat);
  file.Fit(tab.offset, tab.length, font.tab);
}

}  // namespace

SpriteImage DemoMainMenuSprite(int index) { return MainMenuSprites().At(index); }

std::vector<uint8_t> DemoMenuScreenFile() {
  MenuScreenFileWriter file;
  const Bytes day = DemoPalette(DemoLight::Day);
  const Bytes night = DemoPalette(DemoLight::Night);
  for (MenuScreenPiece palette : {P::kMainPalette, P::kPanelPalette, P::kMapPalette}) {
    file.Place(palette.offset, day);
  }
  file.Place(P::kSetupPalette.offset, LobbyPalette());
  // Picture set 15 is the key screen's: the day's light for its gold labels.
  file.Place(P::kCreditsPalette.offset, day);
  file.Fit(P::kMainPicture.offset, P::kMainPicture.length, MainMenuPicture());
  file.Fit(P::kSetupPicture.offset, P::kSetupPicture.length, LobbyPicture());
  // Picture sets 12 and 14 are the language screen's.
  file.Fit(P::kPanelPicture.offset, P::kPanelPicture.length,
           FramedBackground(kDemoLanguageScreenTitle, DemoRamp::Wood));
  file.Fit(P::kCreditsPicture.offset, P::kCreditsPicture.length,
           FramedBackground("YOUR KEYS", DemoRamp::Magic));
  file.Fit(P::kLevelMapPicture.offset, P::kLevelMapPicture.length, LevelMap());
  PlaceSet(file, P::kMainSpriteDat, P::kMainSpriteTab, MainMenuSprites().Build());
  PlaceSet(file, P::kMapSpriteDat, P::kMapSpriteTab, LevelMapSprites());
  PlaceSet(file, P::kSetupSpriteDat, P::kSetupSpriteTab, SetupSprites());
  const DemoFontStyle gold{1, DemoColour(DemoRamp::Gold, 15), DemoColour(DemoRamp::Gold, 15), 0};
  const DemoFontStyle snow{1, DemoColour(DemoRamp::Snow, 15), DemoColour(DemoRamp::Snow, 15), 0};
  PlaceFont(file, P::kMenuFontDat, P::kMenuFontTab, MenuFontFrom(gold, 0));
  PlaceFont(file, P::kMapFontDat, P::kMapFontTab, MenuFontFrom(gold, 1));
  PlaceFont(file, P::kMapSecondFontDat, P::kMapSecondFontTab, MenuFontFrom(snow, 0));
  file.Place(P::kShadeTable.offset, ShadeTable());
  Bytes piece(P::kLevelMapPiece.length);
  for (std::size_t i = 0; i < piece.size(); ++i) {
    piece[i] = DemoColour(DemoRamp::Grass, static_cast<int>(4 + i % 7));
  }
  file.Place(P::kLevelMapPiece.offset, piece);
  file.Fit(P::kMirrorFramePicture.offset, P::kMirrorFramePicture.length, MirrorFrame());
  file.PadTo(P::kMapSecondFontTab.offset + P::kMapSecondFontTab.length);
  PlaceDemoIntroPieces(file);
  // The picture the end credits and the network result write their lines over, and its palette.
  file.Fit(P::kEndScreenPicture.offset, P::kEndScreenPicture.length,
           FramedBackground("WELL PLAYED", DemoRamp::Water));
  file.Place(P::kEndScreenPalette.offset, day);
  const Bytes portrait = PortraitPixels();
  for (int colour = 0; colour < 8; ++colour) {
    file.Place(P::PortraitPicture(colour).offset, portrait);
    file.Place(P::PortraitPalette(colour).offset, PortraitPaletteOf(colour));
  }
  return file.bytes();
}
