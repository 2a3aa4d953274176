// The level map's drawing helpers: timed animations and their wrap, the line stepper, the
// dots drawn into the 1,280 x 960 map picture, and the mirror-coded picture's expansion.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/draw_fixture.h"

namespace {

class MenuDrawingHelpers : public UiTest {
 protected:
  MenuDrawingHelpers() {
    for (int i = 0; i < 300; ++i) {
      book_.Solid(i, 2, 2);
    }
    MenuSprites = book_.data();
  }
  ~MenuDrawingHelpers() override {
    MenuSprites = sprites_;
    LevelMapPicture = picture_;
  }

  // The frame the sprite drawn at (1, 1) shows: its colour is IndexColour(frame).
  static int DrawnFrame(const GuardedTarget& screen) {
    const uint8_t colour = screen.at(1, 1);
    return colour == 0 ? -1 : colour - 1;
  }

  uint32_t now_ = 0;
  ScopedHook<uint32_t()> clock_{MenuHooks.menuTime, [this] { return now_; }};
  SpriteBook book_{kMenuSpriteCapacity};

 private:
  SpriteDescriptor* sprites_ = MenuSprites;
  uint8_t* picture_ = LevelMapPicture;
};

TEST_F(MenuDrawingHelpers, MapAnimationRunsOneFramePastLastAndReportsTheWrap) {
  InstalledScreen screen(16, 16);
  MenuAnimationRecord record{0, 1, 1, 3};
  struct Step {
    uint32_t time;
    int frame;
    bool wrapped;
  };
  // Steps need 8 hundredths (the difference with its low three bits cleared).
  const std::vector<Step> steps = {
      {7, 3, false},  {8, 4, false}, {15, 4, false}, {16, 5, false},
      {24, 6, false}, {32, 3, true}, {40, 4, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.time);
    now_ = s.time;
    screen.target.Fill(0);
    EXPECT_EQ(StepMenuAnimation(0, 0, record, 3, 5), s.wrapped);
    EXPECT_EQ(record.frame, s.frame);
    EXPECT_EQ(DrawnFrame(screen.target), s.frame);
  }
}

TEST_F(MenuDrawingHelpers, SpriteLoopCyclesFirstToLastAfterFifteenHundredths) {
  InstalledScreen screen(16, 16);
  MenuSpriteLoop loop{0, 3, 3, 5};
  const std::vector<std::pair<uint32_t, int>> steps = {
      {15, 3}, {16, 4}, {32, 5}, {48, 3}, {64, 4}, {70, 4},
  };
  for (const auto& [time, frame] : steps) {
    SCOPED_TRACE(time);
    now_ = time;
    StepMenuSprite(loop, 1, 1);
    EXPECT_EQ(loop.frame, frame);
    EXPECT_EQ(DrawnFrame(screen.target), frame);
  }
}

TEST_F(MenuDrawingHelpers, LineStepperWalksEveryDirectionOntoItsTarget) {
  struct Case {
    int16_t sx, sy, tx, ty, step;
    bool xMajor;
    int calls;  // StepLine calls that move before it reports arrival
  };
  const std::vector<Case> cases = {
      {0, 0, 10, 4, 1, true, 10},    {10, 4, 0, 0, 1, true, 10}, {0, 0, 3, 9, 1, false, 9},
      {5, 9, 5, 0, 1, false, 9},     {0, 0, 9, 0, 2, true, 5},   {0, 0, -7, -7, 2, false, 4},
      {100, 50, 0, 10, 4, true, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.tx << "," << c.ty);
    LineStepRecord line;
    EXPECT_EQ(InitLineStep(line, c.tx, c.ty, c.sx, c.sy, c.step, c.step), 2);
    EXPECT_EQ(line.ay < line.ax, c.xMajor);
    int16_t x = c.sx, y = c.sy;
    int calls = 0;
    while (StepLine(x, y, line) == 0 && calls < 1000) {
      ++calls;
      // A step never passes the target on either axis.
      EXPECT_TRUE(c.tx >= c.sx ? x <= c.tx : x >= c.tx);
      EXPECT_TRUE(c.ty >= c.sy ? y <= c.ty : y >= c.ty);
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(c.xMajor ? x : y, c.xMajor ? c.tx : c.ty);
    // Once there, it stays there and keeps reporting arrival.
    EXPECT_EQ(StepLine(x, y, line), 1);
  }
}

TEST_F(MenuDrawingHelpers, MapDotGoesIntoTheMapPictureAndTheScreenTargetComesBack) {
  InstalledScreen screen(640, 480);
  book_.Solid(139, 3, 2);
  std::vector<uint8_t> map(kLevelMapBytes, 0);
  LevelMapPicture = map.data();
  SetDrawWindow(10, 20, 600, 400, 620, 470);
  uint8_t* const buffer = ScreenBuffer;

  DrawMapSprite1280(1200, 900);

  const uint8_t dot = SpriteSetWriter::IndexColour(139);
  EXPECT_EQ(map[900 * kLevelMapWidth + 1200], dot);
  EXPECT_EQ(map[901 * kLevelMapWidth + 1202], dot);
  EXPECT_EQ(map[902 * kLevelMapWidth + 1200], 0);
  EXPECT_EQ(BoxWhere(screen.target, [](uint8_t p) { return p != 0; })[0], -1);
  EXPECT_EQ(ScreenBuffer, buffer);
  EXPECT_EQ(ScreenWidth, 640u);
  EXPECT_EQ(ScreenHeight, 480u);
  EXPECT_EQ(ClipLeft, 10);
  EXPECT_EQ(ClipTop, 20);
  EXPECT_EQ(DrawTargetWidth, 620);
  EXPECT_EQ(DrawTargetHeight, 470);

  LevelMapPicture = nullptr;
  DrawMapSprite1280(0, 0);  // no map: nothing to draw into
}

// A coded quarter: one row per entry, each a list of runs (positive: the pixels follow,
// negative: a skip).
std::vector<uint8_t> CodeQuarter(const std::vector<std::vector<std::vector<int>>>& rows) {
  std::vector<uint8_t> out;
  auto word = [&out](int16_t w) {
    out.push_back(uint8_t(w & 0xFF));
    out.push_back(uint8_t((w >> 8) & 0xFF));
  };
  for (const auto& row : rows) {
    for (const auto& run : row) {
      if (run.size() == 1 && run[0] < 0) {
        word(int16_t(run[0]));
        continue;
      }
      word(int16_t(run.size()));
      for (int p : run) {
        out.push_back(uint8_t(p));
      }
    }
    word(0);
  }
  return out;
}

TEST_F(MenuDrawingHelpers, SymmetricPictureFillsFourMirroredQuarters) {
  InstalledScreen screen(640, 480);
  std::vector<std::vector<std::vector<int>>> rows(240);
  rows[0] = {{-2}, {7, 8, 9}};  // columns 2..4 of the top row
  rows[30] = {{5}, {-1}};       // column 0, then a skip: no end pixel past row 19
  rows[239] = {{-319}, {6}};    // the quarter's last column
  const std::vector<uint8_t> coded = CodeQuarter(rows);

  ExpandSymmetricPicture(coded.data(), coded.size());

  const GuardedTarget& t = screen.target;
  struct Pixel {
    int x, y;
    uint8_t value;
  };
  const std::vector<Pixel> expected = {
      // Row 0 and its mirror row 479, left and mirrored (column c goes to 640 - c).
      {2, 0, 7},
      {4, 0, 9},
      {638, 0, 7},
      {636, 0, 9},
      {2, 479, 7},
      {636, 479, 9},
      // The row's last pixel once more after its end, on the left copies (rows below 19).
      {5, 0, 9},
      {5, 479, 9},
      {635, 0, 0},
      // Column 0 mirrors onto the next row's first byte.
      {0, 30, 5},
      {0, 31, 5},
      {0, 449, 5},
      {0, 450, 5},
      {1, 30, 0},
      // The centre rows meet at column 319 and 321.
      {319, 239, 6},
      {321, 239, 6},
      {319, 240, 6},
      {321, 240, 6},
  };
  for (const Pixel& p : expected) {
    EXPECT_EQ(t.at(p.x, p.y), p.value) << p.x << "," << p.y;
  }
}

TEST_F(MenuDrawingHelpers, DamagedSymmetricPicturesStayInsideTheScreen) {
  InstalledScreen screen(640, 480);
  std::vector<std::vector<std::vector<int>>> rows(240);
  rows[0] = {{1}};                              // column 0 of the bottom row mirrors past the end
  rows[1] = {{-300}, std::vector<int>(60, 4)};  // a run past the quarter's width
  std::vector<uint8_t> coded = CodeQuarter(rows);

  ExpandSymmetricPicture(coded.data(), coded.size());
  EXPECT_TRUE(screen.target.GuardsIntact());
  EXPECT_EQ(screen.target.at(319, 1), 4);
  EXPECT_EQ(screen.target.at(320, 1), 0);

  // A source cut in the middle of a run or of a word ends the picture there.
  for (std::size_t cut : {std::size_t{1}, std::size_t{3}, coded.size() / 2}) {
    ExpandSymmetricPicture(coded.data(), cut);
    EXPECT_TRUE(screen.target.GuardsIntact());
  }
  ExpandSymmetricPicture(nullptr, 10);
}

}  // namespace
