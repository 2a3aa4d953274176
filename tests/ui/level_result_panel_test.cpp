// The level result panel: its frame over a darkened band, the level's name, the four
// percentages and the time, the fixed labels of language 2, bonus levels' results, and the
// scene it publishes even when it draws nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/level_results.h"
#include "engine/ui/menus/menus.h"
#include "tests/support/loaded_texts.h"
#include "tests/ui/text_fixture.h"

namespace {

// kCell and kLine are the glyph size handed to PutMenuFont, so cell and row offsets below are in
// these units.
constexpr int kCell = 6;
constexpr int kLine = 8;
constexpr uint8_t kDark = 250;

class LevelResultPanel : public UiTest {
 protected:
  LevelResultPanel() {
    PutMenuFont(font_, kCell, kLine);
    sprites_.Solid(275, 8, 8);
    sprites_.Solid(274, 4, 4);
    MenuFont = font_.data();
    MenuSprites = sprites_.data();
    // 26 rows of 256 entries (6,760 bytes). Every row maps a colour to itself except row 18, which
    // maps every colour to kDark, so the darkened band reads as kDark.
    for (int row = 0; row < 26; ++row) {
      for (int i = 0; i < 256; ++i) {
        shade_[std::size_t(row * 256 + i)] = row == 18 ? kDark : uint8_t(i);
      }
    }
    MenuShadeTable = shade_.data();
  }
  // Clears the two result records that the first test fills, so later tests see empty results.
  ~LevelResultPanel() override {
    GameOptions = options_;
    LevelResultTable[3] = LevelResultRecord{};
    BonusLevelResults[1] = LevelResultRecord{};
  }

  // The characters of `count` cells from (x, y): a glyph's colour names its character, the
  // darkened band a blank.
  std::string Cells(int x, int y, int count) const {
    std::string text;
    for (int k = 0; k < count; ++k) {
      // Reads one pixel one step inside each cell; glyph colour c + 1 maps back to character c.
      const uint8_t colour = screen_.target.at(x + k * kCell + 1, y + 1);
      text += colour == kDark ? ' ' : char(colour - 1);
    }
    return text;
  }

  InstalledScreen screen_{640, 480};
  ScopedTextState text_;
  SpriteBook font_{kMenuSpriteCapacity};
  SpriteBook sprites_{kMenuSpriteCapacity};
  std::vector<uint8_t> shade_ = std::vector<uint8_t>(6760);
  std::vector<int> scenes_;
  ScopedHook<void(int)> scene_{ShellServices.publishScene,
                               [this](int scene) { scenes_.push_back(scene); }};
  LoadedTexts texts_{
      {{386, "Spells"}, {385, "Hit accuracy test"}, {384, "Kills"}, {377, "Mana"}, {394, "Time"}}};

 private:
  GameOptionsRecord options_ = GameOptions;
};

// The frame width is the longest text's length times 12, rounded up to 8-pixel tiles, and the
// frame is centred on 320. For example, "Hit accuracy test" has 17 characters: 17 × 12 = 204,
// rounded up to 208, and 320 − 102 = 218. Language 2's "Mana Collected" gives 14 × 12 = 168 and
// 236. Times are seconds: 3,725 is 01:02:05.
TEST_F(LevelResultPanel, ShowsTheNamePercentagesAndTimeInAFrameRoundedToItsTiles) {
  struct Case {
    const char* name;
    uint8_t language;
    int16_t level;
    LevelResultRecord results;
    int left;        // 320 - (the longest text x 12) / 2
    int frameWidth;  // the longest text x 12, up to whole tiles
    std::string title;
    std::array<std::string, 4> labels;
    std::array<std::string, 4> values;
    std::string time;
  };
  const std::vector<Case> cases = {
      {"a campaign level",
       0,
       3,
       {100, 5, 0, 42, 3725},
       218,
       208,
       "4. Arachnium",
       {"Spells", "Hit accuracy test", "Kills", "Mana"},
       {"100%", "  5%", "  0%", " 42%"},
       "01:02:05"},
      {"language 2's own labels",
       2,
       3,
       {1, 2, 3, 4, 0},
       236,
       168,
       "4. Arachnium",
       {"Spells", "Hit Accuracy", "Kills", "Mana Collected"},
       {"  1%", "  2%", "  3%", "  4%"},
       "00:00:00"},
      {"a bonus level's results",
       0,
       31,
       {7, 8, 9, 10, 59},
       218,
       208,
       "Ymbul",
       {"Spells", "Hit accuracy test", "Kills", "Mana"},
       {"  7%", "  8%", "  9%", " 10%"},
       "00:00:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.target.Fill(0);
    GameOptions.wordBeforeVolumes = c.language;
    // Level 3 reads the campaign table and level 31 reads bonus record 1; the campaign title
    // numbers the level from 1 ("4."), and the bonus title has no number.
    LevelResultTable[3] = c.level == 3 ? c.results : LevelResultRecord{};
    BonusLevelResults[1] = c.level == 31 ? c.results : LevelResultRecord{};

    DrawLevelResultPanel(c.level);

    // The frame: tiles along the top and bottom, sides down both edges, a darkened inside.
    const auto tiles = BoxOf(screen_.target, SpriteSetWriter::IndexColour(275));
    const int x0 = tiles[0];
    EXPECT_EQ(tiles[2] - tiles[0] + 1, c.frameWidth);
    EXPECT_EQ(x0, c.left);
    EXPECT_EQ(tiles[1], 50);
    // The bottom tile row is 50 + 8 + 4 lines of 12 + 7 = 113.
    EXPECT_EQ(tiles[3], 50 + 8 + 12 * 4 + 7);
    const auto sides = BoxOf(screen_.target, SpriteSetWriter::IndexColour(274));
    EXPECT_EQ(sides, (std::array<int, 4>{x0, 58, x0 + c.frameWidth - 1, 105}));
    EXPECT_EQ(screen_.target.at(x0 + 5, 104), kDark);
    EXPECT_EQ(screen_.target.at(x0 + c.frameWidth - 5, 104), kDark);

    const int top = 2 * 4 + 50;
    // The title is centred in the frame after its first cell. For example, a 208-wide frame and a
    // 12-character title start at x0 + 6 + 101 − 36 = x0 + 71.
    const int titleLeft = x0 + kCell + (c.frameWidth - kCell) / 2 - int(c.title.size()) * kCell / 2;
    EXPECT_EQ(Cells(titleLeft, top, int(c.title.size())), c.title);
    for (int i = 0; i < 4; ++i) {
      const int y = top + 7 + (i + 1) * kLine;
      EXPECT_EQ(Cells(x0 + 2 * kCell, y, int(c.labels[i].size())), c.labels[i]);
      EXPECT_EQ(Cells(x0 + c.frameWidth - 8 * kCell, y, 4), c.values[i]);
    }
    const int timeY = top + 7 + 6 * kLine;
    EXPECT_EQ(Cells(x0 + 2 * kCell, timeY, 4), "Time");
    EXPECT_EQ(Cells(x0 + c.frameWidth - 14 * kCell, timeY, 8), c.time);
    EXPECT_TRUE(screen_.target.GuardsIntact());
  }
  // Each of the three draws publishes scene 0 once.
  EXPECT_EQ(scenes_, (std::vector<int>{0, 0, 0}));
}

TEST_F(LevelResultPanel, ANegativeLevelOnlyPublishesTheScene) {
  DrawLevelResultPanel(-1);
  EXPECT_EQ(scenes_, std::vector<int>{0});
  // A negative level draws no pixel at all.
  EXPECT_EQ(BoxWhere(screen_.target, [](uint8_t p) { return p != 0; }), kNothing);
}

TEST_F(LevelResultPanel, LevelsWithoutNameOrResultsShowEmptyFields) {
  // 27 has a name and no results; 45 has neither (it lies past the name table).
  for (int16_t level : {int16_t{27}, int16_t{45}}) {
    SCOPED_TRACE(level);
    screen_.target.Fill(0);
    DrawLevelResultPanel(level);
    const auto tiles = BoxOf(screen_.target, SpriteSetWriter::IndexColour(275));
    const int y = 2 * 4 + 50 + 7 + kLine;
    EXPECT_EQ(Cells(tiles[2] + 1 - 8 * kCell, y, 4), "  0%");
    EXPECT_TRUE(screen_.target.GuardsIntact());
  }
}

}  // namespace
