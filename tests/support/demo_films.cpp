#include "tests/support/demo_films.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ui/menus/intro_screens.h"
#include "tests/support/demo_canvas.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_palette.h"
#include "tests/support/flic_writer.h"
#include "tests/support/menu_screen_file_writer.h"
#include "tests/support/sprite_set_writer.h"

namespace {

constexpr uint16_t kWidth = 320;
constexpr uint16_t kHeight = 200;

class FilmPicture {
 public:
  FilmPicture() : picture_{kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight, 0)} {}
  const FlicPicture& flic() const { return picture_; }

  void Fill(int x, int y, int w, int h, uint8_t colour) {
    for (int row = std::max(y, 0); row < std::min(y + h, int{kHeight}); ++row) {
      for (int col = std::max(x, 0); col < std::min(x + w, int{kWidth}); ++col) {
        picture_.pixels[static_cast<std::size_t>(row) * kWidth + col] = colour;
      }
    }
  }
  void Disc(int cx, int cy, int r, uint8_t colour) {
    for (int y = -r; y <= r; ++y) {
      const int half = static_cast<int>(std::sqrt(double(r * r - y * y)));
      Fill(cx - half, cy + y, 2 * half + 1, 1, colour);
    }
  }
  // Rows from `top` to `bottom` through the ramp's shades, lightest at the top.
  void Gradient(int top, int bottom, DemoRamp ramp) {
    for (int row = top; row < bottom; ++row) {
      Fill(0, row, kWidth, 1, DemoColour(ramp, 14 - (row - top) * 12 / (bottom - top)));
    }
  }
  // Text in the demo font, each dot `scale` pixels, centred on the picture.
  void Title(int y, const char* text, int scale, uint8_t colour) {
    const int width = static_cast<int>(std::strlen(text)) * (kDemoGlyphWidth + 1) * scale;
    for (int x = (kWidth - width) / 2; *text != 0; ++text, x += (kDemoGlyphWidth + 1) * scale) {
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

 private:
  FlicPicture picture_;
};

// Hills along the bottom of a picture.
void Hills(FilmPicture& picture, int shift) {
  for (int x = 0; x < kWidth; ++x) {
    const int top = 150 + static_cast<int>(12 * std::sin((x + shift) / 23.0));
    picture.Fill(x, top, 1, kHeight - top, DemoColour(DemoRamp::Grass, 5 + (x / 40) % 3));
  }
}

// The first intro film: a sun climbs over the hills under the title.
FilmPicture IntroFrame(int frame) {
  FilmPicture picture;
  picture.Gradient(0, kHeight, DemoRamp::Sky);
  picture.Disc(60 + frame * 2, 140 - frame, 18, DemoColour(DemoRamp::Fire, 14));
  Hills(picture, 0);
  picture.Title(40, "A LAND OF ISLANDS", 3, DemoColour(DemoRamp::Gold, 15));
  return picture;
}

// The second: a tower rises from the sea while the title shrinks away.
FilmPicture SecondIntroFrame(int frame) {
  FilmPicture picture;
  picture.Gradient(0, 120, DemoRamp::Magic);
  picture.Gradient(120, kHeight, DemoRamp::Water);
  const int height = std::min(frame * 3, 90);
  picture.Fill(140, 120 - height, 40, height, DemoColour(DemoRamp::Rock, 8));
  picture.Fill(132, 120 - height, 56, 8, DemoColour(DemoRamp::Rock, 11));
  picture.Title(20, "THE WIZARDS WAKE", frame < 20 ? 3 : 2, DemoColour(DemoRamp::Snow, 15));
  return picture;
}

// The cut scene: three orbs circle over a castle.
FilmPicture CutSceneFrame(int frame) {
  FilmPicture picture;
  picture.Gradient(0, kHeight, DemoRamp::Sky);
  Hills(picture, 0);
  picture.Fill(130, 100, 60, 60, DemoColour(DemoRamp::Rock, 9));
  picture.Fill(120, 90, 20, 30, DemoColour(DemoRamp::Rock, 11));
  picture.Fill(180, 90, 20, 30, DemoColour(DemoRamp::Rock, 11));
  for (int orb = 0; orb < 3; ++orb) {
    const double angle = frame / 10.0 + orb * 2.1;
    picture.Disc(160 + static_cast<int>(70 * std::cos(angle)),
                 70 + static_cast<int>(25 * std::sin(angle)), 7, DemoColour(DemoRamp::Magic, 13));
  }
  return picture;
}

std::vector<uint8_t> DayPalette() { return DemoPalette(DemoLight::Day); }

// The palette with the ramp's colours at `percent` of their brightness.
std::vector<uint8_t> DimmedRamp(DemoRamp ramp, int percent) {
  const std::vector<uint8_t> day = DayPalette();
  const auto first = static_cast<std::size_t>(DemoColour(ramp, 0)) * 3;
  std::vector<uint8_t> rgb(day.begin() + first, day.begin() + first + 16 * 3);
  for (uint8_t& value : rgb) {
    value = static_cast<uint8_t>(value * percent / 100);
  }
  return rgb;
}

// A film of `frames` pictures: the first coded whole (`first` chunk) after the palette, the
// rest as deltas (byte and word deltas in turn), and a last frame that is not shown.
std::vector<uint8_t> Film(int frames, FilmPicture (*draw)(int),
                          FlicChunk (*first)(const FlicPicture&), int dimFrame) {
  FlicWriter film(kWidth, kHeight);
  FilmPicture previous = draw(0);
  film.Frame({FlicFullPaletteChunk(DayPalette()), first(previous.flic())});
  for (int frame = 1; frame < frames; ++frame) {
    FilmPicture next = draw(frame);
    std::vector<FlicChunk> chunks;
    chunks.push_back(frame % 2 != 0 ? FlicByteDeltaChunk(previous.flic(), next.flic())
                                    : FlicWordDeltaChunk(previous.flic(), next.flic()));
    if (frame == dimFrame) {
      chunks.push_back(
          FlicPaletteChunk({{DemoColour(DemoRamp::Sky, 0), DimmedRamp(DemoRamp::Sky, 70)}}));
    }
    film.Frame(chunks);
    previous = std::move(next);
  }
  film.Frame({});
  return film.Bytes();
}

FlicChunk CodedWhole(const FlicPicture& picture) { return FlicByteRunChunk(picture); }
FlicChunk CopiedWhole(const FlicPicture& picture) { return FlicCopyChunk(picture); }

// The logo: a framed gradient with a lettered band.
std::vector<uint8_t> LogoPicture() {
  FilmPicture picture;
  picture.Gradient(0, kHeight, DemoRamp::Magic);
  picture.Fill(20, 70, 280, 60, DemoColour(DemoRamp::Wood, 4));
  picture.Fill(24, 74, 272, 52, DemoColour(DemoRamp::Wood, 2));
  picture.Title(88, "DEMO WORKS", 4, DemoColour(DemoRamp::Gold, 15));
  return picture.flic().pixels;
}

// The subtitle font: the glyph of character c is entry c, up to 'Z' (the TAB holds 91
// entries); characters the subtitles do not use share one blank glyph.
SpriteSetWriter SubtitleFont() {
  SpriteSetWriter font;
  const uint8_t width = kDemoGlyphWidth + 1, height = kDemoGlyphHeight + 1;
  const uint32_t blank = font.datSize();
  font.AppendDat(std::vector<uint8_t>(height, 0));
  for (int c = 0; c <= 'Z'; ++c) {
    const bool drawn =
        (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(".,!?'-", c) != nullptr;
    if (c != 0 && drawn) {
      SpriteImage glyph(width, height);
      const char text[2] = {static_cast<char>(c), 0};
      DrawDemoText(glyph, 0, 0, text, 1, DemoColour(DemoRamp::Snow, 15));
      font.AddBitmap(ToBitmap(glyph));
    } else {
      font.AddEntry(blank, width, height);
    }
  }
  return font;
}

}  // namespace

std::vector<DemoFilm> DemoFilms() {
  return {
      {kIntroFilm, Film(80, IntroFrame, CodedWhole, 60)},
      {kSecondIntroFilm, Film(80, SecondIntroFrame, CodedWhole, -1)},
      {std::string(kCutSceneFilmPrefix) + "1.DAT", Film(170, CutSceneFrame, CopiedWhole, 100)},
  };
}

void PlaceDemoIntroPieces(MenuScreenFileWriter& file) {
  namespace P = IntroPieces;
  file.Fit(P::kLogoPicture.offset, P::kLogoPicture.length, LogoPicture());
  file.Place(P::kLogoPalette.offset, DemoPalette(DemoLight::Day));
  const SpriteSetWriter font = SubtitleFont();
  file.Fit(P::kSubtitleFontDat.offset, P::kSubtitleFontDat.length, font.dat());
  file.Fit(P::kSubtitleFontTab.offset, P::kSubtitleFontTab.length, font.tab());
}
