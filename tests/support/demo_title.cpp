/*
 * Paints the demo's title picture. PaintLandscape fills every pixel first, then PaintText draws
 * the game name and a loading line centred over it, writing only the pixels the glyphs and their
 * shadows cover. `secondHalf` picks the magic sky instead of the normal sky, the "PART TWO"
 * caption and the night palette instead of the day one.
 */
#include "tests/support/demo_title.h"

#include <algorithm>
#include <cstring>

#include "tests/support/demo_canvas.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_palette.h"
#include "tests/support/demo_textures.h"

namespace {

// The row where the sky is brightest; the hill ranges and the ground band are placed relative to
// it.
constexpr int kHorizon = 128;

// Pixels are stored row by row, kTitleWidth to a row, with no bounds check.
uint8_t& At(TitlePictureFiles& files, int x, int y) {
  return files.picture[static_cast<std::size_t>(y) * kTitleWidth + x];
}

// Sky from dark at the top to bright at the horizon; two ranges of hills before it, the near
// one darker; a band of ground below.
void PaintLandscape(TitlePictureFiles& files, bool secondHalf) {
  const DemoRamp sky = secondHalf ? DemoRamp::Magic : DemoRamp::Sky;
  for (int x = 0; x < kTitleWidth; ++x) {
    const int far = kHorizon - 14 - DemoSmoothNoise(x, 0, 40, 320, 11u) / 8;
    const int near = kHorizon + 6 - DemoSmoothNoise(x, 0, 24, 320, 29u) / 10;
    for (int y = 0; y < kTitleHeight; ++y) {
      // Sky shade rises with depth: y = 0 gives shade 2, y = 127 gives 2 + 1524/128 = 13.
      uint8_t colour = DemoColour(sky, 2 + y * 12 / kHorizon);
      if (y >= near) {
        colour = DemoColour(DemoRamp::Forest, 3 + DemoNoise(x, y, 5u) / 128);
      } else if (y >= far) {
        colour = DemoColour(DemoRamp::Rock, 5 + (y - far) / 8);
      }
      // Checked after the hills so the ground band, from row 158 down, overrides them.
      if (y >= kHorizon + 30) {
        colour = DemoColour(DemoRamp::Earth, 3 + DemoSmoothNoise(x, y, 8, 64, 3u) / 64);
      }
      At(files, x, y) = colour;
    }
  }
}

// `text` at `scale`, centred on line `top`, with a one-pixel shadow.
void PaintText(TitlePictureFiles& files, const char* text, int top, int scale, uint8_t colour) {
  const int width = static_cast<int>(std::strlen(text)) * (kDemoGlyphWidth + 1) * scale;
  // The width is capped at 255 to fit the image's byte-sized dimensions.
  SpriteImage words(static_cast<uint8_t>(std::min(width, 255)),
                    static_cast<uint8_t>(kDemoGlyphHeight * scale));
  DrawDemoText(words, 0, 0, text, scale, colour);
  const int left = (kTitleWidth - words.width) / 2;
  // The shadow pass runs first, one pixel down and right, so the text pass covers it.
  for (int y = 0; y < words.height; ++y) {
    for (int x = 0; x < words.width; ++x) {
      if (words.at(x, y) != 0) {
        At(files, left + x + 1, top + y + 1) = DemoColour(DemoRamp::Grey, 1);
      }
    }
  }
  for (int y = 0; y < words.height; ++y) {
    for (int x = 0; x < words.width; ++x) {
      if (words.at(x, y) != 0) {
        At(files, left + x, top + y) = words.at(x, y);
      }
    }
  }
}

}  // namespace

TitlePictureFiles DemoTitlePicture(bool secondHalf) {
  TitlePictureFiles files;
  PaintLandscape(files, secondHalf);
  PaintText(files, "VELKOR", 36, 6, DemoColour(DemoRamp::Gold, 12));
  PaintText(files, secondHalf ? "LOADING - PART TWO" : "LOADING", 168, 2,
            DemoColour(DemoRamp::Snow, 13));
  files.palette = DemoPalette(secondHalf ? DemoLight::Night : DemoLight::Day);
  return files;
}
