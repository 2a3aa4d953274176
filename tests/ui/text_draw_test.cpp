// Strings in the resource and menu fonts, and the word-wrapped, framed text box.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "tests/ui/text_fixture.h"

namespace {

constexpr uint8_t kInk = 9;

// Where a glyph of the resource font should land.
struct Glyph {
  unsigned char c;
  int x, y;
};
int W(unsigned char c) { return FontWriter::GlyphWidth(c); }
constexpr int kSpace = 5;   // GlyphWidth(' ')
constexpr int kHeight = 8;  // the test font's line height

// `count` glyphs `c` in a row from x.
std::vector<Glyph> Row(unsigned char c, int count, int x, int y) {
  std::vector<Glyph> glyphs;
  for (int i = 0; i < count; ++i) {
    glyphs.push_back({c, x + i * W(c), y});
  }
  return glyphs;
}
std::vector<Glyph> operator+(std::vector<Glyph> a, const std::vector<Glyph>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TextDraw : public UiTest {
 protected:
  TextDraw() {
    PutResourceFont(font_, kHeight);
    CurrentFont = font_.data();
    FontSetKind = 1;
    PutMenuFont(menuFont_, 8, 10);
    MenuFont = menuFont_.data();
  }

  // What the string should look like: its glyphs blitted one by one.
  std::vector<uint8_t> Expected(int width, int height, const std::vector<Glyph>& glyphs,
                                uint8_t glyphScale) {
    InstalledScreen reference(width, height);
    for (const Glyph& g : glyphs) {
      BlitGlyphSolid(font_[g.c + 1], kInk, int16_t(g.x), int16_t(g.y), glyphScale);
    }
    return reference.target.Snapshot();
  }

  ScopedTextState state_;
  SpriteBook font_;
  SpriteBook menuFont_{kMenuSpriteCapacity};
};

TEST_F(TextDraw, StringsAdvanceStopAndScaleByTheirRules) {
  struct Screen {
    uint16_t mode;
    int width, height;
  };
  const Screen high{8, 640, 480}, low{1, 320, 200}, neither{2, 640, 480};
  const Screen small{8, 320, 200}, large{8, 800, 600};
  struct Case {
    const char* name;
    Screen screen;
    std::string text;
    int x;
    uint8_t scale;
    std::vector<Glyph> glyphs;
    uint8_t glyphScale;
  };
  const int y = 20, next = y + kHeight;
  const int w1 = W(1), w8 = W(8), w11 = W(11);
  const std::string tenAs = std::string(10, 'A') + "\nA";
  const std::vector<Glyph> tabbed = {
      {'A', 10, y}, {'B', 13 + kSpace, y}, {'C', 13 + kSpace + 4 + kSpace, y}};
  const std::vector<Glyph> newLine = {{'A', 10, y}, {'B', 10, next}, {'C', 14, next}};
  const std::vector<Glyph> controls = {
      {1, 10, y}, {8, 10 + w1, y}, {11, 10 + w1 + w8, y}, {12, 10 + w1 + w8 + w11, y}};
  const Case cases[] = {
      {"two glyphs", high, "AB", 10, 1, {{'A', 10, y}, {'B', 13, y}}, 1},
      {"tab and space advance by the space", high, "A\tB C", 10, 1, tabbed, 1},
      {"new line and 13", high, "A\nB\rC", 10, 1, newLine, 1},
      {"characters 1-8, 11, 12 are glyphs", high, "\x01\x08\x0b\x0c", 10, 1, controls, 1},
      {"scale 2 with bit 3", high, "A\nB", 10, 2, {{'A', 10, y}, {'B', 10, y + 2 * kHeight}}, 2},
      {"scale 1 in the 320 x 200 mode", low, "AB", 10, 2, {{'A', 10, y}, {'B', 16, y}}, 1},
      {"neither mode bit: nothing", neither, "AB", 10, 1, {}, 1},
      // The right limit: 640 at both standard sizes and in mode 1, else the screen width.
      {"640 x 480: stops at 640 before the new line", high, "AAAA\nA", 630, 1, Row('A', 4, 630, y),
       1},
      {"640 x 480: a new line before the limit goes on", high, "AA\nA", 630, 1,
       Row('A', 2, 630, y) + Row('A', 1, 630, next), 1},
      {"320 x 200 screen: the limit is 640", small, tenAs, 300, 1,
       Row('A', 10, 300, y) + Row('A', 1, 300, next), 1},
      {"mode 1: the limit is 640", low, tenAs, 300, 1,
       Row('A', 10, 300, y) + Row('A', 1, 300, next), 1},
      {"800 x 600: the limit is 800", large, std::string(20, 'A') + "\nA", 630, 1,
       Row('A', 20, 630, y) + Row('A', 1, 630, next), 1},
      {"800 x 600: stops at 800", large, std::string(70, 'A') + "\nA", 630, 1, Row('A', 57, 630, y),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenMode = c.screen.mode;
    const std::vector<uint8_t> expected =
        Expected(c.screen.width, c.screen.height, c.glyphs, c.glyphScale);
    InstalledScreen screen(c.screen.width, c.screen.height);
    SpriteDrawFlags = 0x1234;
    DrawStringToBuffer(c.text.c_str(), int16_t(c.x), int16_t(y), kInk, c.scale);
    EXPECT_EQ(SpriteDrawFlags, 0);
    EXPECT_TRUE(screen.target.Snapshot() == expected);
    EXPECT_TRUE(screen.target.GuardsIntact());
  }
  SpriteDrawFlags = 0x40;
  DrawStringToBuffer("", 0, 0, kInk, 1);
  EXPECT_EQ(SpriteDrawFlags, 0);
}

TEST_F(TextDraw, TheLargeFontServesAtFontSetKindEight) {
  SpriteBook large;
  PutResourceFont(large, 16);
  *FontTable[2].descriptors = large.data();
  FontSetKind = 8;
  EXPECT_EQ(ResourceFontInUse(), large.data());
  InstalledScreen screen(640, 480);
  DrawString("A\nA", 10, 20, kInk, 1);
  EXPECT_EQ(BoxOf(screen.target, kInk), (std::array<int, 4>{10, 20, 12, 20 + 16 + 15}));
}

TEST_F(TextDraw, OnlyDrawStringRepeatsForTheSecondEye) {
  InstalledScreen screen(640, 480);
  GuardedTarget second(640, 480);
  StereoMode() = 1;
  // Without a second eye nothing is repeated.
  DrawString("AB", 10, 20, kInk, 1);
  const std::vector<uint8_t> once = screen.target.Snapshot();
  EXPECT_NE(BoxOf(screen.target, kInk), kNothing);
  SecondEyeBuffer = second.pixels();
  SecondEyeBufferBytes = second.size();
  DrawStringToBuffer("AB", 10, 20, kInk, 1);
  EXPECT_EQ(BoxOf(second, kInk), kNothing);
  DrawString("AB", 10, 20, kInk, 1);
  EXPECT_TRUE(second.Snapshot() == once);
  StereoMode() = 0;
  second.Fill(0);
  DrawString("AB", 10, 20, kInk, 1);
  EXPECT_EQ(BoxOf(second, kInk), kNothing);
  EXPECT_TRUE(second.GuardsIntact());
}

TEST_F(TextDraw, CentredStringsByLength) {
  InstalledScreen screen(640, 480);
  // Resource font: space width 5 per character, centre 150.
  EXPECT_EQ(DrawStringCentred("", 100, 200, 50, kInk), 150);
  EXPECT_EQ(BoxOf(screen.target, kInk), kNothing);
  EXPECT_EQ(DrawStringCentred("", 0, -3, 50, kInk), -1);  // halved toward zero
  EXPECT_EQ(DrawStringCentred("A", 100, 200, 50, kInk), 148 + 5);
  EXPECT_EQ(BoxOf(screen.target, kInk)[0], 148);
  screen.target.Fill(0);
  EXPECT_EQ(DrawStringCentred("AB", 100, 200, 50, kInk), 145 + 10);
  EXPECT_EQ(BoxOf(screen.target, kInk), (std::array<int, 4>{145, 50, 145 + 3 + 4 - 1, 57}));
  // Menu font: 8 per cell; one character is not drawn.
  screen.target.Fill(0);
  EXPECT_EQ(DrawMenuStringCentred("A", 100, 200, 50, 0), 158);
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('A')), kNothing);
  EXPECT_EQ(DrawMenuStringCentred("AB", 100, 200, 50, 0), 158);
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('A')),
            (std::array<int, 4>{142, 50, 149, 59}));
  EXPECT_EQ(DrawMenuStringCentred("", 100, 200, 50, 0), 150);
}

TEST_F(TextDraw, MenuStringsInTheirOwnColoursOrInGlyphMode) {
  auto colour = [](unsigned char c) { return SpriteSetWriter::IndexColour(c); };
  InstalledScreen screen(640, 480);
  DrawMenuString("A B\tC\rD\nE\x01\x0b\x0c", 10, 20, 0);
  EXPECT_EQ(BoxOf(screen.target, colour('A')), (std::array<int, 4>{10, 20, 17, 29}));
  EXPECT_EQ(BoxOf(screen.target, colour('B'))[0], 26);
  EXPECT_EQ(BoxOf(screen.target, colour('C'))[0], 42);
  EXPECT_EQ(BoxOf(screen.target, colour('D'))[0], 50);  // 13 does not advance
  EXPECT_EQ(BoxOf(screen.target, colour('E')), (std::array<int, 4>{10, 30, 17, 39}));
  EXPECT_EQ(BoxOf(screen.target, colour(1))[0], 18);
  EXPECT_EQ(BoxOf(screen.target, colour(11))[0], 26);
  EXPECT_EQ(BoxOf(screen.target, colour(12))[0], 34);
  // Up to x 640: the text ends at the first character that starts beyond it.
  screen.target.Fill(0);
  DrawMenuString("AAA\nA", 630, 20, 0);
  EXPECT_EQ(BoxOf(screen.target, colour('A')), (std::array<int, 4>{630, 20, 639, 29}));
  // A colour draws glyphs in it, with bit 3 or in the 320 x 200 mode only.
  struct Case {
    uint16_t mode;
    uint8_t ink;
    std::array<int, 4> inkBox;
    bool ownColours;
  };
  const Case cases[] = {{8, kInk, {10, 20, 25, 29}, false},
                        {1, kInk, {5, 10, 16, 14}, false},
                        {2, kInk, kNothing, false},
                        {2, 0, kNothing, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 1000 + c.ink);
    ScreenMode = c.mode;
    screen.target.Fill(0);
    SpriteDrawFlags = 0x1234;
    DrawMenuString("AB", 10, 20, c.ink);
    EXPECT_EQ(SpriteDrawFlags, 0);
    EXPECT_EQ(BoxOf(screen.target, kInk), c.inkBox);
    EXPECT_EQ(BoxOf(screen.target, colour('A')) != kNothing, c.ownColours);
  }
}

class TextBoxDraw : public TextDraw {
 protected:
  static constexpr uint8_t kBlack = 200;
  static constexpr int kTile = 83;  // 16 x 12; its side piece 82 is 6 x 14
  TextBoxDraw() {
    menuSprites_.Solid(kTile, 16, 12);
    menuSprites_.Solid(kTile - 1, 6, 14);
    menuSprites_.Solid(275, 16, 12);
    menuSprites_.Solid(274, 6, 14);
    MenuSprites = menuSprites_.data();
    palette_.fill(63);
    palette_[3 * kBlack] = palette_[3 * kBlack + 1] = palette_[3 * kBlack + 2] = 0;
    MenuPalette = palette_.data();
    for (int p = 0; p < 256; ++p) {
      shade_[15 * 256 + p] = uint8_t(p + 100);
    }
    MenuShadeTable = shade_.data();
  }
  static uint8_t Colour(int sprite) { return SpriteSetWriter::IndexColour(sprite); }

  SpriteBook menuSprites_{kMenuSpriteCapacity};
  std::array<uint8_t, 768> palette_{};
  std::array<uint8_t, 16 * 256> shade_{};
};

TEST_F(TextBoxDraw, WordsWrapAgainstTheRightEdgeLessThreeCharacters) {
  // Width 100 from 0, 8 per character: a line holds words while 8 x (characters since the
  // break it started at) stays at most 76.
  struct Case {
    const char* text;
    std::array<int, 3> rows;  // the top row of the a, b and c words
  };
  const Case cases[] = {{"aaaa bbbb cccc", {50, 50, 60}},
                        {"aaaa bbbbb ccc", {50, 60, 70}},
                        {"aaaaaaaaaaa bb", {50, 60, -1}}};
  InstalledScreen screen(640, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    screen.target.Fill(0);
    DrawTextBox(c.text, 0, 100, 50, kPlainMenuBox, kInk, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('a' + i))[1], c.rows[i]) << i;
    }
  }
  // One word: one line centred on 50, its trailing blank counted.
  screen.target.Fill(0);
  DrawTextBox("ab ", 0, 100, 50, kPlainMenuBox, kInk, 0);
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('a'))[0], 50 - 12);
  // One character in a menu-font box draws nothing.
  screen.target.Fill(0);
  DrawTextBox("a", 0, 100, 50, kPlainMenuBox, kInk, 0);
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('a')), kNothing);
}

TEST_F(TextBoxDraw, TypeZeroAlsoBreaksAfterAComma) {
  InstalledScreen screen(640, 480);
  DrawTextBox("aaaa,bbbb", 100, 180, 50, kFramedMenuBox, 0, kTile);
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('a'))[1], 62);
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('b'))[1], 72);
  screen.target.Fill(0);
  DrawTextBox("aaaa,bbbb", 100, 180, 50, kPlainMenuBox, 0, kTile);
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('a'))[1], 50);
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('b'))[1], 50);
}

TEST_F(TextBoxDraw, BlackBandedFrameInOrderAndWidenedToWholeTiles) {
  InstalledScreen screen(640, 480);
  // 85 wide becomes six tiles (96); the right side piece then ends at 196.
  DrawTextBox("aaaa bbbbbbbb", 100, 185, 50, kFramedMenuBox, kInk, kTile);
  // Tiles at 50 and, under four bands of 14 from 62, at 118.
  EXPECT_EQ(BoxOf(screen.target, Colour(kTile)), (std::array<int, 4>{100, 50, 195, 129}));
  EXPECT_EQ(screen.target.at(110, 61), Colour(kTile));
  EXPECT_EQ(screen.target.at(110, 118), Colour(kTile));
  EXPECT_EQ(BoxOf(screen.target, Colour(kTile - 1)), (std::array<int, 4>{100, 62, 195, 117}));
  EXPECT_EQ(screen.target.at(190, 62), Colour(kTile - 1));
  EXPECT_EQ(BoxOf(screen.target, kBlack), (std::array<int, 4>{106, 62, 189, 117}));
  // The lines, in their own colours, centred on 145 from 62, one cell apart.
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('a')),
            (std::array<int, 4>{125, 62, 156, 71}));
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('b')),
            (std::array<int, 4>{113, 72, 176, 81}));
  EXPECT_EQ(BoxOf(screen.target, kInk), kNothing);
  EXPECT_EQ(screen.target.at(157, 62), kBlack);  // the blank is not drawn
}

TEST_F(TextBoxDraw, DarkenedFrameAndItsLastLineRightOfTheFirstTile) {
  InstalledScreen screen(640, 480);
  DrawTextBox("abc", 100, 185, 50, kShadedMenuBox, kInk, 1);
  EXPECT_EQ(BoxOf(screen.target, Colour(275)), (std::array<int, 4>{100, 50, 195, 115}));
  EXPECT_EQ(screen.target.at(110, 104), Colour(275));
  // Side pieces at 100 and 184; the bands between are darkened, the last line's band
  // falling on the first closing band.
  EXPECT_EQ(BoxOf(screen.target, Colour(274)), (std::array<int, 4>{100, 62, 189, 103}));
  EXPECT_EQ(screen.target.at(184, 62), Colour(274));
  EXPECT_EQ(screen.target.at(190, 62), 0);
  EXPECT_EQ(screen.target.at(106, 62), 100);
  EXPECT_EQ(screen.target.at(106, 76), 200);
  EXPECT_EQ(screen.target.at(106, 90), 100);
  // The one line is the last: centred between 116 and 190, from y + 14.
  EXPECT_EQ(BoxOf(screen.target, SpriteSetWriter::IndexColour('a')),
            (std::array<int, 4>{141, 64, 148, 73}));
  // Without frame sprite: the given colour in glyph mode, no frame.
  screen.target.Fill(0);
  DrawTextBox("abc", 100, 185, 50, kShadedMenuBox, kInk, 0);
  EXPECT_EQ(BoxOf(screen.target, kInk), (std::array<int, 4>{130, 50, 153, 59}));
}

// What a box covers, measured without drawing, is the rectangle its drawing fills: frame
// tiles, bands and side pieces (a side piece past a box of whole tiles too) and its lines.
TEST_F(TextBoxDraw, ItsAreaIsWhatItsDrawingCovers) {
  const struct {
    const char* text;
    int x1, x2;
    uint8_t type;
    int32_t frame;
  } cases[] = {
      {"aaaa bbbbbbbb", 100, 185, kFramedMenuBox, kTile},  // widened to six tiles
      {"aaaa bbbbbbbb", 100, 196, kFramedMenuBox, kTile},  // six whole tiles: the side beyond
      {"abc def ghijk lmn", 100, 185, kShadedMenuBox, 1},
      {"abc def ghijk lmn", 100, 185, kShadedMenuBox, 0},
      {"aaaa bbbb cccc", 0, 100, kPlainMenuBox, 0},
      {"a", 0, 100, kPlainMenuBox, 0},  // draws nothing
  };
  std::vector<std::string> hooked;
  ScopedHook<void(const char*)> texts(TextDrawHooks.drawn,
                                      [&](const char* text) { hooked.emplace_back(text); });
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.x2) + " " + std::to_string(c.type));
    InstalledScreen screen(640, 480);
    hooked.clear();
    const ScreenArea area = TextBoxArea(c.text, c.x1, c.x2, 50, c.type, c.frame);
    EXPECT_EQ(BoxWhere(screen.target, [](uint8_t p) { return p != 0; }), kNothing)
        << "measuring draws nothing";
    EXPECT_TRUE(hooked.empty());
    DrawTextBox(c.text, c.x1, c.x2, 50, c.type, kInk, c.frame);
    const std::array<int, 4> drawn = BoxWhere(screen.target, [](uint8_t p) { return p != 0; });
    if (drawn == kNothing) {
      EXPECT_TRUE(area.Empty());
      continue;
    }
    EXPECT_EQ((std::array<int, 4>{area.left, area.top, area.right - 1, area.bottom - 1}), drawn);
  }
}

TEST(ScreenAreaTest, AreasMeetWhenTheyShareAPixel) {
  const ScreenArea box{10, 10, 20, 20};
  const struct {
    ScreenArea other;
    bool meets;
  } cases[] = {
      {{19, 19, 30, 30}, true},  {{20, 10, 30, 20}, false}, {{10, 20, 20, 30}, false},
      {{0, 0, 11, 11}, true},    {{12, 12, 14, 14}, true},  {{0, 0, 40, 40}, true},
      {{15, 15, 15, 30}, false},  // empty
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other.left * 1000 + c.other.top);
    EXPECT_EQ(box.Meets(c.other), c.meets);
    EXPECT_EQ(c.other.Meets(box), c.meets);
  }
  EXPECT_FALSE(ScreenArea{}.Meets(ScreenArea{}));
}

TEST_F(TextBoxDraw, ResourceFontBoxesUseFontOneOrElseFontZero) {
  SpriteBook font0, font1;
  PutResourceFont(font0, kHeight);
  PutResourceFont(font1, 12);
  font1.Solid(0, 1, 1);
  *FontTable[0].descriptors = font0.data();
  *FontTable[1].descriptors = font1.data();
  InstalledScreen screen(640, 480);
  // Space width 5: a line holds words while 5 x (characters since its break) is at most
  // 85; lines are the font's height + 2 apart.
  DrawTextBox("aaaaaaaaa bbbbbbbbb ccc", 0, 100, 50, 1, kInk, 0);
  EXPECT_EQ(CurrentFont, font1.data());
  EXPECT_EQ(BoxOf(screen.target, kInk)[1], 50);
  EXPECT_EQ(BoxOf(screen.target, kInk)[3], 50 + 14 + 11);
  font1.Clear(0);
  screen.target.Fill(0);
  DrawTextBox("aaaaaaaaa bbbbbbbbb ccc", 0, 100, 50, 1, kInk, 0);
  EXPECT_EQ(CurrentFont, font0.data());
  EXPECT_EQ(BoxOf(screen.target, kInk)[3], 50 + 10 + 7);
}

TEST_F(TextBoxDraw, LongWordsAndSizelessFramesEndWithoutAReport) {
  InstalledScreen screen(640, 480);
  const std::string word(300, 'w');
  const std::string words = word + " " + word + " a b";
  for (const uint8_t type : {uint8_t{0}, uint8_t{1}, uint8_t{4}, uint8_t{5}}) {
    for (const int32_t frame : {0, 1, kTile}) {
      DrawTextBox(words.c_str(), 0, 630, 10, type, kInk, frame);
      DrawTextBox(words.c_str(), 600, 20, 400, type, kInk, frame);
    }
  }
  EXPECT_TRUE(screen.target.GuardsIntact());
  // A tile or a side piece without width or height: the box is laid out without a frame.
  InstalledScreen plain(640, 480);
  DrawTextBox("aaaa bbbb cccc", 100, 185, 50, kPlainMenuBox, 0, 0);
  const std::vector<uint8_t> expected = plain.target.Snapshot();
  for (const int sprite : {kTile, kTile - 1}) {
    for (const bool width : {true, false}) {
      SCOPED_TRACE(sprite * 2 + width);
      menuSprites_.Solid(sprite, width ? 0 : 16, width ? 12 : 0);
      InstalledScreen framed(640, 480);
      DrawTextBox("aaaa bbbb cccc", 100, 185, 50, kFramedMenuBox, 0, kTile);
      EXPECT_TRUE(framed.target.Snapshot() == expected);
      menuSprites_.Solid(sprite, sprite == kTile ? 16 : 6, sprite == kTile ? 12 : 14);
    }
  }
}

}  // namespace
