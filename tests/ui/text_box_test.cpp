// The HUD text box chain, tooltips, words and lines; HUD lines and shaded rectangles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/ingame/hud_drawing.h"
#include "engine/ui/ingame/text_box.h"
#include "tests/support/render_tables.h"
#include "tests/ui/text_fixture.h"

namespace {

// Text pixels use colour 9, which is distinct from the 11 and 22 that the tooltip line takes from
// the colour table.
constexpr uint8_t kInk = 9;

// The objective box's settings: 8 per character, 14 per line, limits 40-600 and 80-260.
TextBox GameBox(int16_t wrap) {
  // Only the wrap width varies between tests; the other limits are fixed to the objective box's.
  TextBox box;
  box.WrapWidth = wrap;
  box.CharWidth = 8;
  box.LineHeight = 14;
  box.MinX = 40;
  box.MaxX = 600;
  box.MinY = 80;
  box.MaxY = 260;
  box.TextColour = kInk;
  return box;
}

// A box whose 50 x 28 text stands at (100, 100).
TextBox PlacedText() {
  // The text area is set directly, without measuring, so the frame tests depend on nothing but
  // these numbers.
  TextBox box = GameBox(320);
  box.TextLeft = 100;
  box.TextTop = 100;
  box.TextWidth = 50;
  box.TextHeight = 28;
  return box;
}

class TextBoxTest : public UiTest {
 protected:
  TextBoxTest() {
    // The fixture installs an 8-pixel resource font as the current font at font set kind 1, and
    // puts the HUD book in the map-type set's slot, where the frame code finds its pieces.
    PutResourceFont(font_, 8);
    CurrentFont = font_.data();
    FontSetKind = 1;
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    SetFrameSprites({8, 10}, {16, 14}, {12, 6});
    // The tooltip line test expects colours 11 and 22, and these two table entries are where they
    // come from. Every other entry stays 0.
    colours_[0] = 11;
    colours_[3840] = 22;
    ColourData = colours_.data();
  }
  // Sets the width and height of the corner, side and edge pieces. Tests that change one piece
  // reset all three first, because hud_ persists between loop passes.
  void SetFrameSprites(std::pair<int, int> corner, std::pair<int, int> side,
                       std::pair<int, int> edge) {
    hud_.Solid(kBoxCornerSprite, corner.first, corner.second);
    hud_.Solid(kBoxSideSprite, side.first, side.second);
    hud_.Solid(kBoxEdgeSprite, edge.first, edge.second);
  }

  ScopedTextState state_;
  SpriteBook font_;
  SpriteBook hud_;
  std::vector<uint8_t> colours_ = std::vector<uint8_t>(65536, 0);
};

// 40 characters whose first two words fill 27 characters, the last two 27 as well.
constexpr const char* kFortyCharacters = "aaaaaaaaaaaa bbbbbbbbbbbbbb cccccccccccc";

TEST_F(TextBoxTest, MeasureShrinksTheWidthUntilTheLastLineIsHalfFull) {
  struct Case {
    const char* name;
    std::string text;
    int16_t wrap;
    uint8_t scale;
    int16_t width, height;
  };
  // At 8 per character, "abc de" is 48 wide on one 14-pixel line. 25 characters at 200 exactly
  // fill the wrap width, and scale 2 doubles both width and height.
  const Case cases[] = {
      // 320 > 300: at 220 the rest is 100 < 110; at 212 it is 108 >= 106; 27 per line.
      {"the 212 case", kFortyCharacters, 300, 1, 212, 2 * 14},
      {"fits one line", "abc de", 300, 1, 48, 14},
      {"fits exactly", std::string(25, 'a'), 200, 1, 200, 14},
      {"scale 2", "abc de", 300, 2, 96, 28},
      // 32 > 16: 16 and 8 leave nothing over, 0 ends it: one line, no width.
      {"the width reaches 0", "abcd", 16, 1, 0, 14},
      {"empty text", "", 300, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextBox box = GameBox(c.wrap);
    // Presetting 99 makes a case fail if the measure leaves either field unwritten.
    box.TextWidth = box.TextHeight = 99;
    MeasureTextBox(box, c.text.c_str(), c.scale);
    EXPECT_EQ(box.TextWidth, c.width);
    EXPECT_EQ(box.TextHeight, c.height);
  }
}

TEST_F(TextBoxTest, PlacementKeepsTheTextInsideItsLimits) {
  struct Case {
    int16_t anchorX, anchorY;
    uint8_t scale;
    int16_t left, top;
  };
  // A 100 x 28 text; the corner sprite (8 x 10) keeps it off the minimum.
  const Case cases[] = {
      {320, 170, 1, 270, 156},  // free
      {10, 170, 1, 48, 156},    // left: MinX + 8
      {10, 170, 2, 56, 156},    // at scale 2: MinX + 16
      {590, 170, 1, 500, 156},  // right: MaxX - width
      {550, 170, 1, 500, 156},  // 500 + 100 reaches MaxX
      {549, 170, 1, 499, 156},  // 499 + 100 stays below it
      {320, 20, 1, 270, 90},    // top: MinY + 10
      {320, 300, 1, 270, 232},  // bottom: MaxY - height
  };
  // The 100 x 28 text is centred on the anchor, for example 320, 170 giving 270, 156. It is then
  // clamped to MinX plus the corner width times the scale, MaxX less the width, MinY plus the
  // corner height, and MaxY less the height.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchorX << "," << c.anchorY << " x" << int(c.scale));
    TextBox box = GameBox(320);
    box.TextWidth = 100;
    box.TextHeight = 28;
    box.AnchorX = c.anchorX;
    box.AnchorY = c.anchorY;
    PlaceTextBox(box, c.scale);
    EXPECT_EQ(box.TextLeft, c.left);
    EXPECT_EQ(box.TextTop, c.top);
    // The anchor is rewritten to the centre of the placed text; a left of 48, for example, gives
    // AnchorX 98.
    EXPECT_EQ(box.AnchorX, c.left + 50);
    EXPECT_EQ(box.AnchorY, c.top + 14);
  }
}

// A frame piece where it should be: HUD sprite `sprite` at (x, y).
struct Piece {
  int sprite, x, y;
};

TEST_F(TextBoxTest, FrameSizeAndPiecesAtScalesOneAndTwo) {
  // Corner 8 x 10, side 16 x 14, top and bottom piece 12 x 6; a 50 x 28 text at (100, 100).
  struct Case {
    uint8_t scale;
    int16_t left, top, width, height;
    std::vector<Piece> pieces;
  };
  // At scale 1 the 50-wide text gets a 60-wide frame, five 12-wide edge pieces from 95 to 155.
  // Side and corner pieces sit at 95 - 16 and 95 + 60, and two 14-high side pieces cover the 28
  // text rows.
  const std::vector<Piece> atOne = {
      {171, 79, 90},   {171, 155, 90},  {172, 79, 100},  {172, 155, 100}, {172, 79, 114},
      {172, 155, 114}, {171, 79, 128},  {171, 155, 128}, {173, 95, 90},   {173, 107, 90},
      {173, 119, 90},  {173, 131, 90},  {173, 143, 90},  {173, 95, 132},  {173, 107, 132},
      {173, 119, 132}, {173, 131, 132}, {173, 143, 132}};
  // At scale 2 the pieces are doubled. Three 24-wide edges give width 72 from 89, sides sit at 89
  // - 32 and 89 + 72, and one 28-high side piece covers the text.
  const std::vector<Piece> atTwo = {{171, 57, 80},   {171, 161, 80},  {172, 57, 100},
                                    {172, 161, 100}, {171, 57, 128},  {171, 161, 128},
                                    {173, 89, 80},   {173, 113, 80},  {173, 137, 80},
                                    {173, 89, 136},  {173, 113, 136}, {173, 137, 136}};
  const Case cases[] = {{1, 95, 96, 60, 36, atOne}, {2, 89, 92, 72, 44, atTwo}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.scale));
    TextBox box = PlacedText();
    SizeTextBoxFrame(box, c.scale);
    EXPECT_EQ(box.FrameLeft, c.left);
    EXPECT_EQ(box.FrameTop, c.top);
    EXPECT_EQ(box.FrameWidth, c.width);
    EXPECT_EQ(box.FrameHeight, c.height);

    // The reference is drawn piece by piece first, and a fresh screen then receives
    // DrawTextBoxFrame. The two snapshots must match.
    InstalledScreen expected(640, 480);
    for (const Piece& p : c.pieces) {
      DrawSprite(int16_t(p.x), int16_t(p.y), hud_[p.sprite], c.scale);
    }
    InstalledScreen drawn(640, 480);
    DrawTextBoxFrame(box, c.scale);
    EXPECT_TRUE(drawn.target.Snapshot() == expected.target.Snapshot());
  }
}

TEST_F(TextBoxTest, SpritesWithoutSizeLeaveTheBoxWithoutAFrame) {
  for (const int sprite : {kBoxCornerSprite, kBoxSideSprite, kBoxEdgeSprite}) {
    for (const bool width : {true, false}) {
      SCOPED_TRACE(sprite * 2 + width);
      SetFrameSprites({8, 10}, {16, 14}, {12, 6});
      // A zero width or height in any one of the three pieces must leave the frame equal to the
      // text area, and nothing may be drawn.
      hud_.Solid(sprite, width ? 0 : 8, width ? 10 : 0);
      TextBox box = PlacedText();
      SizeTextBoxFrame(box, 1);
      EXPECT_EQ(box.FrameLeft, 100);
      EXPECT_EQ(box.FrameTop, 100);
      EXPECT_EQ(box.FrameWidth, 50);
      EXPECT_EQ(box.FrameHeight, 28);
      InstalledScreen screen(640, 480);
      DrawTextBoxFrame(box, 1);
      EXPECT_TRUE(screen.target.Snapshot() == std::vector<uint8_t>(640 * 480, 0));
    }
  }
}

TEST_F(TextBoxTest, TextLinesFollowTheDrawnWidthRoundedDown) {
  InstalledScreen screen(640, 480);
  TextBox box = GameBox(300);
  box.AnchorX = 320;
  box.AnchorY = 170;
  MeasureTextBox(box, kFortyCharacters, 1);
  PlaceTextBox(box, 1);
  // The measure counts 27 characters per line, which gives two 14-pixel lines.
  ASSERT_EQ(box.TextHeight, 28);  // measured at 27 per line: two lines
  DrawTextBoxText(box, kFortyCharacters, 1);
  // Drawn at 212 / 8 = 26 per line: three lines, the last under the measured height.
  std::set<int> rows;
  for (int y = 0; y < 480; ++y) {
    if (screen.target.at(box.TextLeft, y) == kInk) {
      rows.insert(y);
    }
  }
  std::set<int> expected;
  // Each drawn line inks 8 rows, the height of the fixture's font, at 14-row steps from TextTop,
  // and three lines are expected.
  for (const int line : {0, 1, 2}) {
    for (int row = 0; row < 8; ++row) {
      expected.insert(box.TextTop + line * 14 + row);
    }
  }
  EXPECT_EQ(rows, expected);
}

TEST_F(TextBoxTest, TooltipAnchorsTurnAtTheLimits) {
  struct Case {
    int16_t pointX, pointY;
    uint8_t scale;
    int16_t anchorX, anchorY;
  };
  // Tooltip limits 30-610 and 30-370.
  const Case cases[] = {
      {300, 200, 1, 325, 106},  // right of and above the point
      {475, 200, 1, 340, 106},  // 475 + 135 reaches 610: left
      {474, 200, 1, 499, 106},  // 474 + 135 stays below it
      {340, 200, 2, 70, 12},    // 340 + 270 reaches 610 at scale 2
      {300, 96, 1, 325, 2},     // 96 - 66 is not above 30
      {300, 95, 1, 325, 161},   // 95 - 66 is: below the point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pointX << "," << c.pointY << " x" << int(c.scale));
    TextBox box = GameBox(220);
    box.MinX = 30;
    box.MaxX = 610;
    box.MinY = 30;
    box.MaxY = 370;
    box.PointX = c.pointX;
    box.PointY = c.pointY;
    // The anchor sits 25 to the right and 94 above the point, or 135 to the left when right + 135
    // reaches MaxX. It goes 66 below when the point less 66 is not above MinY. At scale 2 the
    // offsets double: 340 - 270 = 70 and 200 - 188 = 12.
    PlaceTooltipAnchor(box, c.scale);
    EXPECT_EQ(box.AnchorX, c.anchorX);
    EXPECT_EQ(box.AnchorY, c.anchorY);
  }
}

TEST_F(TextBoxTest, TooltipLineAndItsHighlightBesideIt) {
  TextBox box = GameBox(220);
  box.PointX = 100;
  box.PointY = 50;
  box.LineEndX = 100;
  box.LineEndY = 60;
  box.AnchorX = 100;
  box.AnchorY = 60;
  {
    InstalledScreen screen(640, 480);
    // The line is drawn with colour 11, with a second column in colour 22 one pixel to its right.
    DrawTooltipLine(box);  // the line would end at the anchor: nothing
    EXPECT_TRUE(screen.target.Snapshot() == std::vector<uint8_t>(640 * 480, 0));
    box.AnchorY = 61;
    DrawTooltipLine(box);
    EXPECT_EQ(BoxOf(screen.target, 11), (std::array<int, 4>{100, 50, 100, 60}));
    EXPECT_EQ(BoxOf(screen.target, 22), (std::array<int, 4>{101, 50, 101, 60}));
  }
  // In mode 1 on 320 x 200 every coordinate is halved, so (100, 50)-(100, 60) lands at (50,
  // 25)-(50, 30).
  ScreenMode = 1;
  InstalledScreen low(320, 200);
  DrawTooltipLine(box);
  EXPECT_EQ(BoxOf(low.target, 11), (std::array<int, 4>{50, 25, 50, 30}));
  EXPECT_EQ(BoxOf(low.target, 22), (std::array<int, 4>{51, 25, 51, 30}));
}

TEST(TextBoxWords, SplitAtEveryBlankAndFillLinesOfWholeWords) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* text;
    int maxChars;
    Words words, lines;
  };
  // Every blank ends a word, so a double blank yields an empty word and a leading blank an empty
  // first word, while a trailing blank adds none. A word longer than maxChars, or any word when
  // maxChars is 0, stands on a line of its own. In "a  b" at 2, the empty word joins "a" as "a ".
  const Case cases[] = {
      {"a bb ccc", 4, {"a", "bb", "ccc"}, {"a bb", "ccc"}},
      {"sixsix", 2, {"sixsix"}, {"sixsix"}},
      {"a bb ccc dd", 2, {"a", "bb", "ccc", "dd"}, {"a", "bb", "ccc", "dd"}},
      {"a  b", 10, {"a", "", "b"}, {"a  b"}},
      {"a  b", 2, {"a", "", "b"}, {"a ", "b"}},
      {" a", 10, {"", "a"}, {"a"}},
      {"a ", 10, {"a"}, {"a"}},
      {"", 10, {}, {}},
      {"ab cd", 0, {"ab", "cd"}, {"ab", "cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << c.maxChars);
    EXPECT_EQ(SplitWords(c.text), c.words);
    EXPECT_EQ(FillLines(c.text, c.maxChars), c.lines);
  }
}

// --- HUD lines and rectangles ----------------------------------------------------------------

class HudDrawing : public UiTest {};

// The pixels a line should cover: from its first point one step along the longer axis at a
// time, the other axis at round(k * minor / major), halves rounded up, both ends included.
std::set<std::pair<int, int>> ReferenceLine(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
  const int major = std::max(dx, dy), minor = std::min(dx, dy);
  std::set<std::pair<int, int>> pixels;
  for (int k = 0; k <= major; ++k) {
    // Integer division adds major to round halves up. From (20, 10) to (26, 13), k = 1 gives (6 +
    // 6) / 12 = 1, so (21, 11). Run from the other end, the same line gives (21, 10), so drawing
    // must follow the direction of the given points.
    const int m = major == 0 ? 0 : (2 * k * minor + major) / (2 * major);
    pixels.insert(dx >= dy ? std::pair{x1 + sx * k, y1 + sy * m}
                           : std::pair{x1 + sx * m, y1 + sy * k});
  }
  return pixels;
}

std::set<std::pair<int, int>> PixelsOf(const GuardedTarget& target, uint8_t colour) {
  std::set<std::pair<int, int>> pixels;
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      if (target.at(x, y) == colour) {
        pixels.insert({x, y});
      }
    }
  }
  return pixels;
}

TEST_F(HudDrawing, LinesAreBresenhamLinesWithBothEnds) {
  InstalledScreen screen(64, 48);
  // The list holds each line in both directions, a single point and the full diagonal from corner
  // to corner.
  const std::array<int, 4> lines[] = {
      {5, 5, 5, 30},  {5, 30, 5, 5},   {3, 7, 40, 7},    {40, 7, 3, 7},   {2, 3, 50, 20},
      {50, 20, 2, 3}, {10, 2, 17, 45}, {17, 45, 10, 2},  {60, 1, 1, 40},  {1, 40, 60, 1},
      {9, 9, 9, 9},   {0, 0, 63, 47},  {20, 10, 26, 13}, {26, 13, 20, 10}};
  for (const auto& l : lines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " " << l[2] << "," << l[3]);
    screen.target.Fill(0);
    DrawHudLine(int16_t(l[0]), int16_t(l[1]), int16_t(l[2]), int16_t(l[3]), kInk);
    EXPECT_EQ(PixelsOf(screen.target, kInk), ReferenceLine(l[0], l[1], l[2], l[3]));
  }
}

TEST_F(HudDrawing, LinesAreCutAtTheWindow) {
  InstalledScreen screen(64, 48);
  // The part left of x = 0 is cut, leaving the 11 pixels from 0 to 10.
  DrawHudLine(-10, 5, 10, 5, kInk);  // 11 pixels from x = 0
  EXPECT_EQ(PixelsOf(screen.target, kInk), ReferenceLine(0, 5, 10, 5));
  screen.target.Fill(0);
  for (const std::array<int16_t, 4>& l : std::vector<std::array<int16_t, 4>>{
           {-10, -5, -1, -20}, {70, 3, 90, 40}, {3, 50, 40, 60}, {-5, 60, 80, 50}}) {
    DrawHudLine(l[0], l[1], l[2], l[3], kInk);
  }
  EXPECT_TRUE(PixelsOf(screen.target, kInk).empty());
  // Steep and shallow lines through every edge stay inside and keep their ends inside.
  for (const std::array<int16_t, 4>& l : std::vector<std::array<int16_t, 4>>{
           {-30, -20, 90, 70}, {90, -5, -20, 60}, {32, -100, 33, 200}, {-32000, 20, 32000, 21}}) {
    screen.target.Fill(0);
    DrawHudLine(l[0], l[1], l[2], l[3], kInk);
    EXPECT_FALSE(PixelsOf(screen.target, kInk).empty());
  }
  EXPECT_TRUE(screen.target.GuardsIntact());
  // Relative to the window's corner.
  screen.target.Fill(0);
  SetDrawWindow(4, 2, 64, 48, 64, 48);
  // Coordinates are relative to the window's corner (4, 2), so (0, 0)-(3, 0) lands at (4, 2)-(7,
  // 2).
  DrawHudLine(0, 0, 3, 0, kInk);
  EXPECT_EQ(PixelsOf(screen.target, kInk), ReferenceLine(4, 2, 7, 2));
}

TEST_F(HudDrawing, LowResolutionHalvesTowardZeroAndStereoRepeats) {
  ScreenMode = 1;
  InstalledScreen halved(320, 200);
  // In mode 1, -3 halves to -1, not -2, and the result must match a mode 8 line drawn between the
  // halved points.
  DrawHudLine(-3, 0, 5, 13, kInk);  // (-1, 0) to (2, 6): cut at x = 0
  ScreenMode = 8;
  InstalledScreen direct(320, 200);
  DrawHudLine(-1, 0, 2, 6, kInk);
  EXPECT_EQ(PixelsOf(halved.target, kInk), PixelsOf(direct.target, kInk));
  EXPECT_EQ(PixelsOf(direct.target, kInk).begin()->second, 2);

  InstalledScreen screen(64, 48);
  StereoMode() = 1;
  // With StereoMode set but no second-eye buffer, the line is drawn once. Once the buffer exists,
  // the same pixels must appear in it within its guards.
  DrawHudLine(1, 1, 20, 9, kInk);  // no second eye: drawn once
  GuardedTarget second(64, 48);
  SecondEyeBuffer = second.pixels();
  SecondEyeBufferBytes = second.size();
  DrawHudLine(1, 1, 20, 9, kInk);
  EXPECT_EQ(PixelsOf(second, kInk), ReferenceLine(1, 1, 20, 9));
  EXPECT_TRUE(second.GuardsIntact());
}

TEST_F(HudDrawing, BlendAndShadeReadTheColourBlockHalvedOnlyInModeOne) {
  FillAsymmetricColourTable(ColourLookupBlock);
  struct Case {
    uint16_t mode;
    int scale;  // the rectangle's size on the screen: halved or not
  };
  // Mode 1 halves the rectangles, while modes 8 and 3 do not. For example, BlendRect(10, 6, 8, 4)
  // covers x 10 to 17 and y 6 to 9, or 5 to 8 and 3 to 4 when halved.
  for (const Case& c : {Case{8, 1}, Case{1, 2}, Case{3, 1}}) {
    SCOPED_TRACE(c.mode);
    ScreenMode = c.mode;
    InstalledScreen screen(64, 48, 5);
    BlendRect(10, 6, 8, 4, 30);
    ShadeRect(30, 6, 6, 2, 3);
    const int s = c.scale;
    // The expected colour is the table's result for 30 with the background 5 that the screen was
    // filled with.
    EXPECT_EQ(BoxOf(screen.target, AsymmetricBlend(30, 5)),
              (std::array<int, 4>{10 / s, 6 / s, (10 + 8) / s - 1, (6 + 4) / s - 1}));
    EXPECT_EQ(BoxOf(screen.target, AsymmetricShade(3, 5)),
              (std::array<int, 4>{30 / s, 6 / s, (30 + 6) / s - 1, (6 + 2) / s - 1}));
    // Off the screen's edges: cut, never outside it.
    BlendRect(-20, -20, 200, 200, 1);
    EXPECT_TRUE(screen.target.GuardsIntact());
  }
}

}  // namespace
