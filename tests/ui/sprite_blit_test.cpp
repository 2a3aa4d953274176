// The sprite blitter against fixed cases and against a slow model that decodes each sprite
// to a bitmap first; translucent and stereo drawing.
#include <gtest/gtest.h>

#include <random>

#include "tests/ui/draw_fixture.h"

namespace {

// The fill colour of every test screen; Drawn reports the pixels that differ from it.
constexpr uint8_t kBack = 0;

class SpriteBlit : public UiTest {};

// The columns and rows of `screen` that differ from the background: {minX, minY, maxX, maxY}
// or all -1 when nothing was drawn.
std::array<int, 4> Drawn(const GuardedTarget& screen, uint8_t back = kBack) {
  // BoxWhere gives the bounding box of the pixels for which the predicate holds.
  return BoxWhere(screen, [back](uint8_t pixel) { return pixel != back; });
}

TEST_F(SpriteBlit, EdgeCasesOfTheWindow) {
  InstalledScreen screen(640, 480);
  const CodedSprite ten(Gradient(10, 10));
  // A negative x is refused, not clipped, so nothing is drawn.
  DrawSprite(-1, 0, ten.descriptor, 1);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{-1, -1, -1, -1}));
  // A negative y is refused as well; in the model y is read as unsigned, so -1 lands past every
  // target height.
  DrawSprite(0, -1, ten.descriptor, 1);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{-1, -1, -1, -1}));
  // Placed 5 lines from the bottom, the ten-row sprite is cut to rows 475 to 479.
  DrawSprite(0, 475, ten.descriptor, 1);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{0, 475, 9, 479}));
  // Screen row 479 is sprite row 4, so the gradient gives 1 + (3 + 7 * 4) % 200 at column 3.
  EXPECT_EQ(screen.target.at(3, 479), 1 + (3 + 7 * 4) % 200);

  screen.target.Fill(kBack);
  const CodedSprite wide(Gradient(200, 2));
  DrawSprite(500, 10, wide.descriptor, 1);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{500, 10, 639, 11}));
  // Crossing the right edge at scale 3 draws at scale 1.
  screen.target.Fill(kBack);
  DrawSprite(500, 10, wide.descriptor, 3);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{500, 10, 639, 11}));
  // A glyph crossing the edge is not drawn at all.
  screen.target.Fill(kBack);
  // A glyph that crosses the right edge is refused whole, unlike a sprite.
  BlitGlyphSolid(wide.descriptor, 9, 500, 10, 1);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{-1, -1, -1, -1}));
  EXPECT_TRUE(screen.target.GuardsIntact());
}

TEST_F(SpriteBlit, LowResolutionHalvesPositionAndSize) {
  ScreenMode = 1;
  InstalledScreen screen(320, 200);
  // The 20 by 10 bitmap is coded with a factor of 2, so the descriptor claims 40 by 20 and low
  // resolution halves it back.
  const CodedSprite sprite(Gradient(20, 10), 2);  // a 40 x 20 descriptor
  DrawSprite(100, 50, sprite.descriptor, 3);      // scale 1 in this mode
  // The position 100, 50 halves to 50, 25, and the box spans the bitmap's 20 by 10 pixels.
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{50, 25, 69, 34}));
  // The bottom-right pixel is column 19, row 9: 1 + (19 + 7 * 9) % 200.
  EXPECT_EQ(screen.target.at(50 + 19, 25 + 9), 1 + (19 + 63) % 200);
}

TEST_F(SpriteBlit, MagnifiedSpriteAndSkips) {
  InstalledScreen screen(640, 480);
  // 3 x 2: row 0 = pixel, skip 1, pixel; row 1 = three pixels.
  const CodedSprite sprite({1, 5, 0xFF, 1, 6, 0, 3, 7, 8, 9, 0}, 3, 2);
  DrawSprite(10, 20, sprite.descriptor, 2);
  // At scale 2 the 3 by 2 sprite covers 6 by 4 pixels: x 10 to 15 and y 20 to 23.
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{10, 20, 15, 23}));
  for (int y = 20; y < 22; ++y) {
    EXPECT_EQ(screen.target.at(10, y), 5);
    EXPECT_EQ(screen.target.at(11, y), 5);
    EXPECT_EQ(screen.target.at(12, y), kBack);
    EXPECT_EQ(screen.target.at(13, y), kBack);
    EXPECT_EQ(screen.target.at(14, y), 6);
  }
  // The last pixel, 9, fills x 14 to 15 on rows 22 and 23.
  EXPECT_EQ(screen.target.at(15, 23), 9);
}

TEST_F(SpriteBlit, EveryEdgeAtEveryScaleStaysInsideTheScreen) {
  InstalledScreen screen(320, 240, kBack);
  SetDrawWindow(0, 0, 320, 240, 320, 240);
  const CodedSprite sprite(Gradient(24, 16));
  // The places lie across every edge and corner, including spots where the 24 by 16 sprite only
  // just fits.
  const int places[][2] = {{-5, 10},  {0, 0},     {300, 10}, {310, 230},
                           {10, 230}, {319, 239}, {10, -3},  {296, 224}};
  for (const bool glyph : {false, true}) {
    for (const uint8_t scale : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{8}}) {
      for (const auto& p : places) {
        SpriteDrawFlags = glyph ? kGlyphDrawFlag : 0;
        screen.target.Fill(kBack);
        DrawSpriteOpaqueScaled(int16_t(p[0]), int16_t(p[1]), sprite.descriptor, scale);
        ASSERT_TRUE(screen.target.GuardsIntact()) << p[0] << "," << p[1] << " scale " << int(scale);
        const auto box = Drawn(screen.target);
        if (box[0] >= 0) {
          EXPECT_GE(box[0], p[0]);
          EXPECT_GE(box[1], p[1]);
        }
        // Scale 0 draws nothing at all.
        if (scale == 0) {
          EXPECT_EQ(box[0], -1);
        }
      }
    }
  }
}

TEST_F(SpriteBlit, BigWindowKeepsItsRightLimitApart) {
  // The level map's picture: 1,280 x 960 window with the pixel limit still at 640.
  InstalledScreen screen(1280, 960);
  // The clip right stays at 640 while the target is 1,280 wide, so the two limits apply
  // separately.
  SetDrawWindow(0, 0, 640, 480, 1280, 960);
  const CodedSprite sprite(Gradient(20, 4));
  DrawSprite(700, 900, sprite.descriptor, 1);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{700, 900, 719, 903}));
  screen.target.Fill(kBack);
  // Crossing the 1,280 target width takes the edge branch, where a start past ClipRight is
  // refused.
  DrawSprite(1270, 10, sprite.descriptor, 1);  // crosses 1,280; past ClipRight: nothing
  EXPECT_EQ(Drawn(screen.target)[0], -1);
  screen.target.Fill(kBack);
  // The sprite ends at 649, inside the 1,280 target, so ClipRight does not cut it.
  DrawSprite(630, 10, sprite.descriptor, 1);  // inside 1,280: whole
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{630, 10, 649, 13}));
}

TEST_F(SpriteBlit, DamagedRowsNeitherWrapNorReadPastTheData) {
  InstalledScreen screen(64, 8);
  // A row whose run is 30 pixels longer than the sprite, near the right edge of the window.
  const CodedSprite past(SpriteSetWriter::RunPastWidth(10, 30, 4), 10, 1);
  // The run claims 40 pixels at x 40 of a 64-wide window; it is cut at 63 and does not wrap onto
  // the next row.
  DrawSprite(40, 2, past.descriptor, 1);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{40, 2, 63, 2}));
  // A row that never ends: the data ends first, the next rows get nothing.
  screen.target.Fill(kBack);
  // A row with no end byte uses up all the data, so rows 1 to 3 draw nothing.
  const CodedSprite endless(SpriteSetWriter::EndlessRow(20, 5), 20, 4);
  DrawSprite(0, 0, endless.descriptor, 1);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{0, 0, 19, 0}));
  // Fewer bytes left than the run claims: only what exists is read.
  screen.target.Fill(kBack);
  SpriteDescriptor cut = endless.descriptor;
  cut.bytesLeft = 6;  // control byte + 5 pixels
  DrawSprite(0, 0, cut, 1);
  EXPECT_EQ(Drawn(screen.target), (std::array<int, 4>{0, 0, 4, 0}));
  EXPECT_TRUE(screen.target.GuardsIntact());
}

TEST_F(SpriteBlit, TranslucentReadsDestinationThenSpriteColour) {
  InstalledScreen screen(64, 32, 10);
  for (int d = 0; d < 256; ++d) {
    for (int p = 0; p < 256; ++p) {
      // Each entry encodes its destination d and sprite colour p as d * 3 + p * 5 + 1, so a result
      // shows which pair was looked up.
      ColourLookupBlock[64 * 256 + d * 256 + p] = uint8_t(d * 3 + p * 5 + 1);
    }
  }
  // Four columns in one row: pixels 20 and 30, a skip of one, then 40.
  const CodedSprite sprite({2, 20, 30, 0xFF, 1, 40, 0}, 4, 1);
  // At scale 2 from x 2, the colour 20 covers x 2 and 3, 30 covers x 4 and 5, the skip covers x 6
  // and 7, and 40 covers x 8 and 9, on rows 3 and 4.
  DrawSpriteTranslucent(2, 3, sprite.descriptor, 2);
  EXPECT_EQ(screen.target.at(2, 3), uint8_t(10 * 3 + 20 * 5 + 1));
  EXPECT_EQ(screen.target.at(3, 4), uint8_t(10 * 3 + 20 * 5 + 1));
  EXPECT_EQ(screen.target.at(4, 3), uint8_t(10 * 3 + 30 * 5 + 1));
  EXPECT_EQ(screen.target.at(6, 3), 10);  // the skip
  EXPECT_EQ(screen.target.at(8, 4), uint8_t(10 * 3 + 40 * 5 + 1));
  // Cut at the left edge inside a magnified pixel: the rest of that pixel still shows.
  screen.target.Fill(10);
  // From x -3, colour 20 falls on -3 and -2, 30 on -1 and 0, the skip on 1 and 2, and 40 on 3 and
  // 4.
  DrawSpriteTranslucent(-3, 0, sprite.descriptor, 2);
  EXPECT_EQ(screen.target.at(0, 0), uint8_t(10 * 3 + 30 * 5 + 1));
  EXPECT_EQ(screen.target.at(2, 0), 10);  // the skip
  EXPECT_EQ(screen.target.at(3, 1), uint8_t(10 * 3 + 40 * 5 + 1));
  EXPECT_EQ(screen.target.at(5, 0), 10);
  screen.target.Fill(10);
  // Off every edge: cut, never outside the screen.
  const CodedSprite big(Gradient(40, 40));
  for (const int16_t x : {int16_t{-30}, int16_t{50}}) {
    for (const int16_t y : {int16_t{-30}, int16_t{20}}) {
      DrawSpriteTranslucent(x, y, big.descriptor, 3);
    }
  }
  EXPECT_TRUE(screen.target.GuardsIntact());
  // In exactly mode 1: halved position and rows, scale 1; heights of 1 draw nothing.
  ScreenMode = 1;
  screen.target.Fill(10);
  const CodedSprite tall({1, 20, 0, 1, 20, 0}, 1, 4);
  // A 1 by 4 sprite at 9, 9 halves to 4, 4 with two rows, giving the box 4, 4 to 4, 5.
  DrawSpriteTranslucent(9, 9, tall.descriptor, 3);
  EXPECT_EQ(Drawn(screen.target, 10), (std::array<int, 4>{4, 4, 4, 5}));
  screen.target.Fill(10);
  const CodedSprite flat({1, 20, 0}, 1, 1);
  // A height of 1 halves to 0 rows, so nothing is drawn.
  DrawSpriteTranslucent(9, 9, flat.descriptor, 1);
  EXPECT_EQ(Drawn(screen.target, 10)[0], -1);
}

TEST_F(SpriteBlit, StereoRepeatsIntoTheSecondEye) {
  InstalledScreen screen(640, 480);
  GuardedTarget second(640, 480);
  SecondEyeBuffer = second.pixels();
  SecondEyeBufferBytes = second.size();
  // With stereo on and a second-eye buffer set, the drawing calls are repeated into that buffer at
  // the same place.
  StereoMode() = 1;
  const CodedSprite sprite(Gradient(8, 8));
  DrawSprite(16, 16, sprite.descriptor, 1);
  FillRect(100, 100, 4, 4, 77);
  DrawSpriteOpaque(200, 16, sprite.descriptor, 1);
  EXPECT_EQ(screen.target.at(16, 16), second.at(16, 16));
  EXPECT_NE(second.at(16, 16), kBack);
  EXPECT_EQ(second.at(101, 101), 77);
  EXPECT_EQ(second.at(200, 16), kBack);  // the opaque form is not repeated
  EXPECT_NE(screen.target.at(200, 16), kBack);
  // No second buffer: the repeat is skipped.
  SecondEyeBuffer = nullptr;
  DrawSprite(300, 16, sprite.descriptor, 1);
  FillRect(300, 100, 4, 4, 77);
  EXPECT_TRUE(screen.target.GuardsIntact());
  EXPECT_TRUE(second.GuardsIntact());
}

// ---- The model: decode to a bitmap, then place pixel by pixel ----

struct Window {
  // left and top place the window in the frame, right is the clip limit for pixels, and the target
  // sizes bound the lines and columns.
  int left, top, right, targetWidth, targetHeight;
};

// The model decodes the sprite to a bitmap and places each non-clear pixel as an s by s block, so
// it mirrors the blitter's refusals and cuts without parsing runs.
void ModelBlit(std::vector<uint8_t>& frame, int frameWidth, int frameHeight, const Window& win,
               const SpriteBitmap& bitmap, const SpriteDescriptor& d, int x, int y, int scale,
               bool glyph, uint8_t colour, bool lowRes) {
  if (d.height == 0 || scale == 0) {
    return;
  }
  // Reading y as uint16_t turns -1 into 65535, which the height check then refuses.
  int64_t w = d.width, h = d.height, top = uint16_t(y), left = x;
  if (lowRes) {
    w /= 2;
    h /= 2;
    top /= 2;
    left /= 2;
  }
  int64_t rows = h;
  // The >= means a sprite ending exactly on the last line is also cut: top 475, height 10 and 480
  // lines give 5 rows.
  if (top + h >= win.targetHeight) {
    if (top >= win.targetHeight) {
      return;
    }
    rows = win.targetHeight - top;
  }
  if (left < 0) {
    return;
  }
  int s = scale;
  int64_t colLimit = win.targetWidth, lineLimit = win.targetHeight;
  // A sprite touching the target width drops to scale 1 and is cut at the clip right instead of
  // the target width.
  if (left + w >= win.targetWidth) {
    if (glyph || left > win.right) {
      return;
    }
    s = 1;
    colLimit = win.right;
  }
  // Columns are also cut at the frame width less the window offset, so that a write never wraps
  // onto the next frame line.
  colLimit = std::min<int64_t>(colLimit, frameWidth - win.left);
  for (int64_t r = 0; r < std::min<int64_t>(rows, bitmap.height); ++r) {
    for (int k = 0; k < s; ++k) {
      const int64_t line = top + r * s + k;
      // Magnified rows can run past the target's last line, so those lines are skipped one by one.
      if (line >= lineLimit || (s == 1 && r >= rows)) {
        continue;
      }
      for (int c = 0; c < bitmap.width; ++c) {
        const int pixel = bitmap.at(c, int(r));
        if (pixel == SpriteBitmap::kClear) {
          continue;
        }
        for (int j = 0; j < s; ++j) {
          const int64_t col = left + int64_t{c} * s + j;
          if (col >= colLimit) {
            continue;
          }
          const int64_t at = (win.top + line) * frameWidth + win.left + col;
          // This bounds check keeps the model's writes inside the frame for any window the test
          // picks.
          if (at >= 0 && at < int64_t(frameWidth) * frameHeight) {
            frame[std::size_t(at)] = glyph ? colour : uint8_t(pixel);
          }
        }
      }
    }
  }
}

TEST_F(SpriteBlit, MatchesTheDecodingModelOnRandomSprites) {
  // The fixed seed makes a failing round repeat with the same values.
  std::mt19937 rng(20241);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 1500; ++round) {
    const bool lowRes = pick(0, 1) == 1;
    ScreenMode = lowRes ? 1 : 8;
    const int fw = pick(16, 200), fh = pick(16, 150);
    InstalledScreen screen(fw, fh, kBack);
    Window win{pick(0, 8), pick(0, 8), 0, 0, 0};
    win.targetWidth = pick(1, fw + 40);
    // The target height is chosen so that the window's lines fit below its top inside the frame.
    win.targetHeight = pick(1, fh - win.top);
    // The clip right may exceed the frame width, which exercises the cut at the frame width.
    win.right = pick(0, fw + 10);
    SetDrawWindow(win.left, win.top, win.right, win.top + win.targetHeight, win.targetWidth,
                  win.targetHeight);
    SpriteBitmap bitmap{pick(1, 70), pick(1, 40), {}};
    for (int i = 0; i < bitmap.width * bitmap.height; ++i) {
      bitmap.pixels.push_back(pick(0, 3) == 0 ? SpriteBitmap::kClear : pick(1, 253));
    }
    // In low resolution the bitmap is coded at double size and placed over doubled coordinates,
    // and the blitter halves both.
    const CodedSprite sprite(bitmap, lowRes ? 2 : 1);
    const int x = pick(-20, fw * (lowRes ? 2 : 1) + 20), y = pick(-10, fh * (lowRes ? 2 : 1) + 10);
    const int scales[] = {0, 1, 2, 3, 8};
    const int scale = scales[pick(0, 4)];
    const bool glyph = pick(0, 3) == 0;
    SpriteDrawFlags = glyph ? kGlyphDrawFlag : 0;
    std::vector<uint8_t> expected(std::size_t(fw * fh), kBack);
    // Low resolution always draws at scale 1, so the model is given 1 there whatever scale the
    // blitter gets.
    ModelBlit(expected, fw, fh, win, bitmap, sprite.descriptor, x, y, lowRes ? 1 : scale, glyph,
              250, lowRes);
    if (glyph) {
      BlitGlyphSolid(sprite.descriptor, 250, int16_t(x), int16_t(y), uint8_t(lowRes ? 1 : scale));
    } else {
      DrawSprite(int16_t(x), int16_t(y), sprite.descriptor, uint8_t(scale));
    }
    ASSERT_EQ(screen.target.Snapshot(), expected)
        << "round " << round << " at " << x << "," << y << " scale " << scale << " glyph " << glyph;
    ASSERT_TRUE(screen.target.GuardsIntact());
  }
}

}  // namespace
