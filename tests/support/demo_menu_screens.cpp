#include "tests/support/demo_menu_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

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
// shared small marker for the rest.
class SpriteList {
 public:
  explicit SpriteList(int count) : designs_(count) {}
  void Set(int index, SpriteImage image) { designs_[index] = std::move(image); }
  SpriteSetWriter Build() const {
    SpriteSetWriter set;
    const SpriteImage marker =
        Box(6, 6, DemoColour(DemoRamp::Magic, 10), DemoColour(DemoRamp::Magic, 4));
    uint32_t markerOffset = 0;
    bool markerWritten = false;
    for (const SpriteImage& design : designs_) {
      if (design.width != 0) {
        set.AddBitmap(ToBitmap(design));
      } else if (markerWritten) {
        set.AddEntry(markerOffset, marker.width, marker.height);
      } else {
        markerOffset = set.datSize();
        markerWritten = true;
        set.AddBitmap(ToBitmap(marker));
      }
    }
    return set;
  }

 private:
  std::vector<SpriteImage> designs_;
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

SpriteSetWriter MainMenuSprites() {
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
    SpriteImage face =
        Box(sizes[b][0], sizes[b][1], DemoColour(faces[b], 8), DemoColour(faces[b], 3));
    DrawDemoText(face, sizes[b][0] / 2 - 12, sizes[b][1] / 2 - 7, labels[b], 1,
                 DemoColour(DemoRamp::Gold, 15));
    list.Set(59 + b, face);
    list.Set(51 + b, Glow(sizes[b][0], sizes[b][1], DemoColour(DemoRamp::Gold, 15)));
  }
  list.Set(106, Glow(60, 44, DemoColour(DemoRamp::Gold, 15)));
  list.Set(79, Box(8, 8, DemoColour(DemoRamp::Wood, 5), DemoColour(DemoRamp::Wood, 9)));
  list.Set(80, Box(8, 8, DemoColour(DemoRamp::Wood, 7), DemoColour(DemoRamp::Gold, 10)));
  SetArrows(list, 89);
  return list.Build();
}

SpriteSetWriter LevelMapSprites() {
  SpriteList list(306);
  list.Set(33, Box(40, 40, DemoColour(DemoRamp::Grey, 8), DemoColour(DemoRamp::Grey, 3)));
  list.Set(37, Box(40, 40, DemoColour(DemoRamp::Gold, 11), DemoColour(DemoRamp::Gold, 5)));
  list.Set(70, Box(40, 40, DemoColour(DemoRamp::Red, 9), DemoColour(DemoRamp::Red, 4)));
  list.Set(270, Box(40, 40, DemoColour(DemoRamp::Magic, 6), DemoColour(DemoRamp::Magic, 2)));
  list.Set(305, Box(40, 40, DemoColour(DemoRamp::Magic, 12), DemoColour(DemoRamp::Gold, 12)));
  list.Set(139, Dot());
  list.Set(239, PointerImage());
  list.Set(246, Box(58, 52, DemoColour(DemoRamp::Red, 7), DemoColour(DemoRamp::Red, 3)));
  list.Set(247, Box(58, 52, DemoColour(DemoRamp::Red, 11), DemoColour(DemoRamp::Gold, 14)));
  list.Set(248, Box(58, 52, DemoColour(DemoRamp::Grass, 7), DemoColour(DemoRamp::Grass, 3)));
  list.Set(249, Box(58, 52, DemoColour(DemoRamp::Grass, 11), DemoColour(DemoRamp::Gold, 14)));
  list.Set(274, Box(8, 8, DemoColour(DemoRamp::Wood, 5), DemoColour(DemoRamp::Wood, 9)));
  list.Set(275, Box(16, 8, DemoColour(DemoRamp::Wood, 7), DemoColour(DemoRamp::Gold, 10)));
  list.Set(79, Box(8, 8, DemoColour(DemoRamp::Wood, 5), DemoColour(DemoRamp::Wood, 9)));
  list.Set(80, Box(8, 8, DemoColour(DemoRamp::Wood, 7), DemoColour(DemoRamp::Gold, 10)));
  SetArrows(list, 89);
  return list.Build();
}

SpriteSetWriter SetupSprites() {
  SpriteList list(24);
  for (int i = 0; i < 24; ++i) {
    list.Set(i, Box(24, 24, DemoColour(DemoRamp::Teal, 4 + i % 8), DemoColour(DemoRamp::Teal, 2)));
  }
  return list.Build();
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

// Rows of 256: row r darkens every colour toward shade 0 of its ramp (row 15 by half).
Bytes ShadeTable() {
  Bytes table(P::kShadeTable.length, 0);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int row = static_cast<int>(i / 256), colour = static_cast<int>(i % 256);
    const int shade = colour % 16;
    const int darker = std::max(0, shade - (row * shade) / 30);
    table[i] = colour < 254 ? static_cast<uint8_t>(colour - shade + darker) : colour;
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

std::vector<uint8_t> DemoMenuScreenFile() {
  MenuScreenFileWriter file;
  const Bytes day = DemoPalette(DemoLight::Day);
  const Bytes night = DemoPalette(DemoLight::Night);
  for (MenuScreenPiece palette :
       {P::kMainPalette, P::kSetupPalette, P::kPanelPalette, P::kMapPalette}) {
    file.Place(palette.offset, day);
  }
  file.Place(P::kCreditsPalette.offset, night);
  file.Fit(P::kMainPicture.offset, P::kMainPicture.length, MainMenuPicture());
  file.Fit(P::kSetupPicture.offset, P::kSetupPicture.length,
           FramedBackground("SETTINGS", DemoRamp::Earth));
  file.Fit(P::kPanelPicture.offset, P::kPanelPicture.length,
           FramedBackground("CAMPAIGN", DemoRamp::Wood));
  file.Fit(P::kCreditsPicture.offset, P::kCreditsPicture.length,
           FramedBackground("THE END", DemoRamp::Magic));
  file.Fit(P::kLevelMapPicture.offset, P::kLevelMapPicture.length, LevelMap());
  PlaceSet(file, P::kMainSpriteDat, P::kMainSpriteTab, MainMenuSprites());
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
  return file.bytes();
}
