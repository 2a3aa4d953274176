// Rectangle fills, the nearest palette colour, player colour rows, the pointer and the
// clipped line fills.
#include <gtest/gtest.h>

#include "tests/ui/draw_fixture.h"

namespace {

class Fills : public UiTest {};

// Offsets of the bytes of `screen` equal to `colour`, as (offset) list.
std::vector<int> Painted(const GuardedTarget& screen, uint8_t colour) {
  std::vector<int> at;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    if (screen.pixels()[i] == colour) {
      at.push_back(int(i));
    }
  }
  return at;
}

std::vector<int> Rect(int pitch, int x, int y, int w, int h) {
  std::vector<int> at;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      at.push_back((y + r) * pitch + x + c);
    }
  }
  return at;
}

TEST_F(Fills, FillRectPitchesByModeAndScreen) {
  struct Case {
    uint16_t mode;
    int width, height;
    int16_t x, y, w, h;
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {8, 640, 480, 10, 20, 5, 3, Rect(640, 10, 20, 5, 3)},
      {8, 320, 200, 10, 20, 5, 3, Rect(640, 10, 20, 5, 3)},  // kept: 640 also at 320 x 200
      {8, 800, 600, 10, 20, 5, 3, Rect(800, 10, 20, 5, 3)},
      {1, 320, 200, 11, 21, 5, 3, Rect(320, 5, 10, 2, 1)},  // odd values halve down
      {1, 320, 200, 10, 20, 1, 9, {}},                      // no column after halving
      {8, 640, 480, 10, 20, 0, 9, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.width << "x" << c.height);
    ScreenMode = c.mode;
    InstalledScreen screen(c.width, c.height);
    FillRect(c.x, c.y, c.w, c.h, 33);
    EXPECT_EQ(Painted(screen.target, 33), c.expected);
    EXPECT_TRUE(screen.target.GuardsIntact());
  }
}

TEST_F(Fills, FillRectClippedTo640x480) {
  InstalledScreen screen(640, 480);
  FillRectClipped(-10, -10, 30, 30, 5);
  EXPECT_EQ(Painted(screen.target, 5), Rect(640, 0, 0, 20, 20));
  FillRectClipped(630, 470, 30, 30, 6);
  EXPECT_EQ(Painted(screen.target, 6), Rect(640, 630, 470, 10, 10));
  FillRectClipped(640, 0, 30, 30, 7);
  FillRectClipped(0, 480, 30, 30, 7);
  FillRectClipped(-40, 0, 30, 30, 7);
  FillRectClipped(0, 0, 0, 30, 7);
  EXPECT_TRUE(Painted(screen.target, 7).empty());
  // Out-of-screen fills by callers of FillRect stay inside the buffer.
  FillRect(-5000, -5000, 30000, 30000, 8);
  EXPECT_TRUE(screen.target.GuardsIntact());
}

TEST_F(Fills, NearestPaletteColour) {
  uint8_t palette[768] = {};
  palette[3 * 5] = palette[3 * 5 + 1] = palette[3 * 5 + 2] = 63;
  palette[3 * 9] = palette[3 * 9 + 1] = palette[3 * 9 + 2] = 63;
  palette[3 * 20] = 63;  // pure red, beyond the first 16
  palette[3 * 3] = 40;   // a darker red within them
  EXPECT_EQ(NearestPaletteColour(palette, 63, 63, 63), 5);
  EXPECT_EQ(NearestPaletteColour(palette, 63, 0, 0), 20);
  ScreenMode = 2;  // the 16-colour case
  EXPECT_EQ(NearestPaletteColour(palette, 63, 0, 0), 3);
  ScreenMode = 8;
  // Nothing within 9,999: black palette, white asked (distance 11,907) gives 0.
  const uint8_t black[768] = {};
  EXPECT_EQ(NearestPaletteColour(black, 63, 63, 63), 0);
}

TEST_F(Fills, PlayerColourRows) {
  static constexpr uint8_t kRows[8] = {0, 2, 1, 4, 5, 6, 3, 7};
  for (const bool multi : {false, true}) {
    GameModeFlags[0] = multi ? 0x10 : 0;
    for (uint8_t colour = 0; colour <= 8; ++colour) {
      for (auto& record : D41A0_0.array_0x2BDE) {
        record.dword_0x3E6_2BE4_12228.byte_0x1C0_448 = colour;
      }
      for (const uint8_t slot : {uint8_t{0}, uint8_t{7}, uint8_t{8}, uint8_t{255}}) {
        uint8_t expected = slot;
        if (multi) {
          expected = slot > 7 ? 0 : (colour < 8 ? kRows[colour] : slot);
        }
        EXPECT_EQ(PlayerColourRow(slot), expected)
            << multi << " " << int(colour) << " " << int(slot);
      }
    }
  }
  for (auto& record : D41A0_0.array_0x2BDE) {
    record.dword_0x3E6_2BE4_12228.byte_0x1C0_448 = 0;
  }
}

// ---- The pointer ----

class Pointer : public UiTest {
 protected:
  // A pointer image of w x h: colour 100 + column, a transparent column 1.
  static void SetImage(uint16_t w, uint16_t h) {
    auto& p = PointerState2D;
    for (int y = 0; y < kPointerImageSide; ++y) {
      for (int x = 0; x < kPointerImageSide; ++x) {
        p.image[y * kPointerImageSide + x] = x == 1 ? kPointerTransparent : uint8_t(100 + x);
      }
    }
    p.width = w;
    p.height = h;
  }
};

TEST_F(Pointer, MagnificationBySizeAndMode) {
  struct Case {
    uint16_t mode;
    int width, height, uiScale, expectedM;
  };
  for (const Case c : {Case{8, 640, 480, 3, 1}, Case{8, 320, 200, 3, 1}, Case{1, 800, 600, 3, 1},
                       Case{8, 800, 600, 3, 3}, Case{8, 800, 600, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.width << " " << c.uiScale);
    ScreenMode = c.mode;
    ConfigGlobals.gameUiScale = c.uiScale;
    InstalledScreen screen(c.width, c.height, 3);
    SetImage(4, 4);
    PointerState2D.x = 20;
    PointerState2D.y = 10;
    DrawPointer();
    const int x = c.mode & 1 ? 10 : 20, y = c.mode & 1 ? 5 : 10;
    // Pixel 2 of the first source row covers columns x + 2m .. x + 3m - 1; column 1 stays.
    EXPECT_EQ(screen.target.at(x + 2 * c.expectedM, y), 102);
    EXPECT_EQ(screen.target.at(x + 3 * c.expectedM - 1, y), 102);
    EXPECT_EQ(screen.target.at(x + c.expectedM, y), 3);  // transparent
    // kept: only h = 4 frame-buffer rows, each source row m times.
    EXPECT_EQ(screen.target.at(x, y + 3), 100);
    EXPECT_EQ(screen.target.at(x, y + 4), 3);
    EXPECT_EQ(PointerState2D.drawnX, x);
    EXPECT_EQ(PointerState2D.drawnWidth, 4);
    EXPECT_EQ(PointerState2D.drawnHeight, 4);
    EXPECT_EQ(PointerState2D.saveUnder[0][0], 3);
    EXPECT_EQ(PointerState2D.saveUnder[1][3], 3);
  }
}

TEST_F(Pointer, EdgesNegativePositionsAndOversizedImages) {
  ScreenMode = 8;
  ConfigGlobals.gameUiScale = 3;
  InstalledScreen screen(800, 600, 3);
  SetImage(64, 64);
  const int16_t places[][2] = {{790, 10},    {799, 599}, {-30, 10}, {10, -30},
                               {-100, -100}, {900, 700}, {780, 590}};
  for (const auto& p : places) {
    PointerState2D.x = p[0];
    PointerState2D.y = p[1];
    DrawPointer();
    ASSERT_TRUE(screen.target.GuardsIntact()) << p[0] << "," << p[1];
  }
  // Right edge at m = 3: the magnified row is cut at the edge, never carried to the next row.
  screen.target.Fill(3);
  PointerState2D.x = 790;
  PointerState2D.y = 10;
  DrawPointer();
  EXPECT_EQ(screen.target.at(799, 10), 103);
  EXPECT_EQ(screen.target.at(0, 11), 3);
  // Negative x: the part on the screen is drawn.
  screen.target.Fill(3);
  PointerState2D.x = -6;
  DrawPointer();
  EXPECT_EQ(screen.target.at(0, 10), 102);  // source pixel 2 covers -6 + 6 .. -6 + 8
  EXPECT_EQ(screen.target.at(799, 9), 3);
  // A sprite of 100 x 100 is cut to the 64 x 64 image.
  SetImage(100, 100);
  PointerState2D.x = 0;
  PointerState2D.y = 0;
  DrawPointer();
  EXPECT_EQ(PointerState2D.drawnWidth, 64);
  EXPECT_EQ(PointerState2D.drawnHeight, 64);
  EXPECT_TRUE(screen.target.GuardsIntact());
}

// ---- Line fills ----

class LineFills : public UiTest {};

TEST_F(LineFills, VerticalAndHorizontalRunsFromTheClipTop) {
  InstalledScreen screen(640, 480);
  SetDrawWindow(10, 20, 600, 400, 600, 400);
  FillClippedLine(50, 50, 100, 9);  // vertical: rows 20 .. 99, pitch ClipRight
  std::vector<int> expected;
  for (int r = 20; r < 100; ++r) {
    expected.push_back(r * 600 + 50);
  }
  EXPECT_EQ(Painted(screen.target, 9), expected);
  FillClippedLine(50, 50, 10, 8);  // ends above the clip top: nothing
  EXPECT_TRUE(Painted(screen.target, 8).empty());
  FillClippedLine(70, 70, 470, 7);  // ends below ClipBottom: stops at row 399
  EXPECT_EQ(Painted(screen.target, 7).back(), 399 * 600 + 70);
  EXPECT_EQ(Painted(screen.target, 7).size(), 380u);
  FillClippedLine(5, 30, 300, 6);  // horizontal: on the clip top row, from ClipLeft
  EXPECT_EQ(Painted(screen.target, 6), Rect(600, 10, 20, 20, 1));
  FillClippedLine(30, 5, 300, 5);     // reversed: nothing
  FillClippedLine(620, 630, 300, 5);  // right of the window: nothing
  EXPECT_TRUE(Painted(screen.target, 5).empty());
  EXPECT_TRUE(screen.target.GuardsIntact());
}

TEST_F(LineFills, LowResolutionHalvesWithDoubledClips) {
  InstalledScreen screen(320, 200);
  SetDrawWindow(0, 5, 320, 200, 320, 200);
  FillClippedLineLowRes(101, 101, 31, 9);  // top 10: (31 - 10) / 2 = 10 rows from row 5
  std::vector<int> expected;
  for (int r = 0; r < 10; ++r) {
    expected.push_back((5 + r) * 320 + 50);
  }
  EXPECT_EQ(Painted(screen.target, 9), expected);
  FillClippedLineLowRes(11, 20, 31, 8);  // (20 - 11) / 2 = 4 bytes at 5
  EXPECT_EQ(Painted(screen.target, 8), Rect(320, 5, 5, 4, 1));
  FillClippedLineLowRes(40, 20, 31, 7);
  FillClippedLineLowRes(40, 40, 9, 7);
  EXPECT_TRUE(Painted(screen.target, 7).empty());
  EXPECT_TRUE(screen.target.GuardsIntact());
}

}  // namespace
