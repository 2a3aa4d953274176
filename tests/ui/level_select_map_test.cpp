// The level selection map's loop: choosing a level with a click (the marker walks there
// first), levels that cannot be chosen, leaving the map, and the command-line and regression
// choices that skip the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/ui/level_map_fixture.h"

namespace {

constexpr uint8_t kScanEscape = 1;

struct ClickCase {
  const char* name;
  // For example, `finished` 2 marks levels 0 and 1 finished and sets CurrentLevelNumber to 1.
  int finished;   // levels 0 .. finished - 1 are finished, the last of them just played
  int click;      // the level whose icon is clicked once the map is interactive
  int openBonus;  // a bonus record made open (state 2), -1 none
  bool chosen;
  uint8_t flags;
  bool trail;  // the walk leaves dots in the map picture
};

// The next level (2) is chosen after a walk that leaves trail dots. A finished level is chosen at
// once with flag 0x04 and no walk. A level beyond the next one is refused, so the map stays until
// Escape. A level reached from an open bonus record is chosen with flag 0x10.
TEST_F(LevelMapTest, AClickOnAnOpenLevelWalksTheMarkerThereAndChoosesIt) {
  const std::vector<ClickCase> cases = {
      {"the campaign's next level", 2, 2, -1, true, 0x00, true},
      {"a finished level", 2, 1, -1, true, 0x04, false},
      {"a level beyond the next one", 2, 5, -1, false, 0x00, false},
      {"a level an open bonus level branches off", 4, 4, 0, true, 0x10, true},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLevelMapTables();
    std::fill(map_.begin(), map_.end(), 0);
    FinishLevels(c.finished);
    const int16_t before = CurrentLevelNumber;
    if (c.openBonus >= 0) {
      BonusLevelTable[c.openBonus].state = kBonusOpen;
    }
    FrontEndDone = 0;
    LevelChoiceFlags = 0;
    frames_ = 0;
    int clickFrame = -1;
    std::size_t dotsAtClick = 0;
    // Clicks on the first interactive frame and counts the dots before any walk. Escape follows
    // 300 frames later, so a refused click still lets the map return well before the fixture's
    // 2,000-frame fallback.
    input_ = [&](int frame) {
      if (clickFrame < 0 && Mode() == kMapInteractive) {
        PointAtLevel(c.click);
        MenuButtons = 1;
        clickFrame = frame;
        dotsAtClick = TrailDots();
      } else if (clickFrame >= 0 && frame > clickFrame + 300) {
        MenuKey.scanCode = kScanEscape;
      }
    };
    MenuButton button;
    button.result = 7;

    // The screen returns 1 in every case; only FrontEndDone and the button's result tell a choice
    // from a refusal.
    EXPECT_EQ(LevelSelectScreen(&button), 1);

    ASSERT_GE(clickFrame, 0) << "the map never became interactive";
    EXPECT_EQ(FrontEndDone, c.chosen ? 1 : 0);
    EXPECT_EQ(button.result, c.chosen ? 0 : 1);
    EXPECT_EQ(CurrentLevelNumber, c.chosen ? c.click : before);
    EXPECT_EQ(LevelChoiceFlags, c.flags);
    EXPECT_EQ(TrailDots() > dotsAtClick, c.trail);
    if (c.chosen) {
      // The marker stood on the icon's centre when the map returned.
      EXPECT_EQ(LevelMapMarker.x, LevelMapRecords[c.click].iconX + kIconSide / 2);
      EXPECT_EQ(LevelMapMarker.y, LevelMapRecords[c.click].iconY + kIconSide / 2);
      EXPECT_EQ(frames_ > clickFrame + 5, c.trail) << "a walk takes frames; none, a frame";
    }
    EXPECT_EQ(LevelStateFlags(LocalPlayerRecord()), 0);
    // The last picture set loaded is mode 8, screen 6.
    EXPECT_EQ(pictureSets_.back(), std::make_pair(8, 6));
  }
}

TEST_F(LevelMapTest, LeavingTheMapReturnsWithoutALevel) {
  struct Case {
    const char* name;
    bool leaveButton;  // else Escape
  };
  for (const Case& c : {Case{"the leave button", true}, Case{"Escape", false}}) {
    SCOPED_TRACE(c.name);
    ResetLevelMapTables();
    FinishLevels(1);
    FrontEndDone = 0;
    frames_ = 0;
    input_ = [&](int) {
      if (Mode() != kMapInteractive) {
        return;
      }
      if (c.leaveButton) {
        // This point is taken as inside the leave button.
        MenuPointerX = 590;
        MenuPointerY = 440;
        MenuButtons = 1;
      } else {
        MenuKey.scanCode = kScanEscape;
      }
    };
    MenuButton button;

    EXPECT_EQ(LevelSelectScreen(&button), 1);
    EXPECT_EQ(FrontEndDone, 0);
    EXPECT_EQ(button.result, 1);
    // FinishLevels(1) set the current level to 0, and leaving keeps it.
    EXPECT_EQ(CurrentLevelNumber, 0);
    // Staying under 2,000 frames shows that the leave came from this input and not from the
    // fixture's fallback Escape.
    EXPECT_LT(frames_, 2000);
  }
  // Without a calling button the map returns all the same.
  input_ = [](int) { MenuKey.scanCode = kScanEscape; };
  EXPECT_EQ(LevelSelectScreen(nullptr), 1);
}

// A command-line level is taken on every call, the second as well as the first. No frame is read,
// no picture set is loaded and nothing is presented.
TEST_F(LevelMapTest, ACommandLineLevelReturnsAtOnceEveryTime) {
  for (int8_t level : {int8_t{0}, int8_t{7}, int8_t{127}}) {
    SCOPED_TRACE(int{level});
    CommandLineLevel = level;
    FrontEndDone = 0;
    MenuButton button;
    button.result = 2;
    EXPECT_EQ(LevelSelectScreen(&button), 1);
    EXPECT_EQ(LevelSelectScreen(&button), 1);
    EXPECT_EQ(CurrentLevelNumber, level);
    EXPECT_EQ(FrontEndDone, 1);
    EXPECT_EQ(button.result, 0);
  }
  EXPECT_TRUE(pictureSets_.empty());
  EXPECT_EQ(frames_, 0);
  EXPECT_EQ(presents_, 0);
}

// Option 0 takes RegLevelNumber as the level. Its flags are 0x04 when that level was already
// finished (3 of 5) and 0x20 for level 24 with one finished. Option 2 keeps the level just played,
// 5 − 1 = 4, with no flags. Each case reads exactly one frame.
TEST_F(LevelMapTest, TheRegressionOptionEndsTheMapAfterOneFrame) {
  struct Case {
    int32_t option;
    int32_t regLevel;
    int finished;
    int16_t level;  // CurrentLevelNumber afterwards
    uint8_t flags;
  };
  const std::vector<Case> cases = {
      {0, 3, 5, 3, 0x04},  // the "reglevel" level, finished before
      {0, 24, 1, 24, 0x20},
      {2, 3, 5, 4, 0x00},  // any other mode: the level just played stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.option << ", reglevel " << c.regLevel);
    ResetLevelMapTables();
    FinishLevels(c.finished);
    CommandLineOptions.mode_test_regressions = c.option;
    RegLevelNumber = c.regLevel;
    LevelChoiceFlags = 0;
    FrontEndDone = 0;
    frames_ = 0;
    MenuButton button;
    EXPECT_EQ(LevelSelectScreen(&button), 1);
    EXPECT_EQ(frames_, 1);
    EXPECT_EQ(FrontEndDone, 1);
    EXPECT_EQ(button.result, 0);
    EXPECT_EQ(CurrentLevelNumber, c.level);
    EXPECT_EQ(LevelChoiceFlags, c.flags);
  }
}

// The won panel covers frames 1 to 3 and the key on frame 3 closes it. Winning level 24 also runs
// the end credits, which are seen as credits reads.
TEST_F(LevelMapTest, AWonLevelIsMarkedFinishedAndItsPanelShowsUntilAKey) {
  struct Case {
    int16_t won;
    int credits;
  };
  for (const Case& c : {Case{2, 0}, Case{24, 1}}) {
    SCOPED_TRACE(c.won);
    ResetLevelMapTables();
    FinishLevels(c.won);
    CurrentLevelNumber = c.won;
    LevelStateFlags(LocalPlayerRecord()) = kLevelWon;
    creditsReads_ = 0;
    frames_ = 0;
    std::vector<uint8_t> modes;
    input_ = [&](int frame) {
      modes.push_back(Mode());
      if (frame == 3) {
        MenuKey.scanCode = 57;  // any key closes the panel
      } else if (frame > 3 && Mode() == kMapInteractive) {
        MenuKey.scanCode = kScanEscape;
      }
    };
    EXPECT_EQ(LevelSelectScreen(nullptr), 1);
    EXPECT_EQ(creditsReads_ > 0 ? 1 : 0, c.credits);
    EXPECT_EQ(LevelMapRecords[c.won].state, kLevelFinished);
    EXPECT_EQ(LevelMapRecords[c.won].iconSprite, 37);
    ASSERT_GE(modes.size(), 4u);
    EXPECT_EQ(modes[0], kMapWonPanel);
    EXPECT_EQ(modes[2], kMapWonPanel);
    EXPECT_NE(modes[3], kMapWonPanel);
    EXPECT_EQ(LevelStateFlags(LocalPlayerRecord()), 0);
  }
}

TEST_F(LevelMapTest, TestSaveTablesMarkTheFinishedLevels) {
  struct Case {
    int32_t count;
    int32_t last;
  };
  // MarkFinishedLevels returns the last level it marked: −1 for none, and 24 at most, even for
  // 400. CurrentMapLevel gives the count below 25 and −1 from 25 on.
  for (const Case& c : {Case{0, -1}, Case{3, 2}, Case{25, 24}, Case{400, 24}}) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(MarkFinishedLevels(c.count), c.last);
    EXPECT_EQ(CurrentMapLevel(), c.count < 25 ? c.count : -1);
    EXPECT_EQ(LevelMapRecords[kMapLevels].viewX, 0) << "the end record stays";
  }
  uint8_t results[500];
  uint8_t bonus[100];
  for (int i = 0; i < 500; ++i) {
    results[i] = static_cast<uint8_t>(i);
  }
  for (int i = 0; i < 100; ++i) {
    bonus[i] = static_cast<uint8_t>(200 - i);
  }
  std::vector<uint8_t> saved(results, results + 500);
  std::memcpy(saved.data(), LevelResultTable, 500);
  std::vector<uint8_t> savedBonus(100);
  std::memcpy(savedBonus.data(), BonusLevelResults, 100);
  // The tables take the bytes as they stand, with 20-byte records starting with spellsCollected.
  // Record 1's field is bytes 20 to 23, read little-endian as 0x17161514. Bonus record 0 is bytes
  // 200, 199, 198, 197, giving 0xC5C6C7C8.
  RestoreLevelChoiceTables(results, bonus);
  EXPECT_EQ(LevelResultTable[1].spellsCollected, 0x17161514);
  EXPECT_EQ(BonusLevelResults[0].spellsCollected, int32_t(0xC5C6C7C8));
  // Puts the saved tables back so that later tests start from the tables they expect.
  std::memcpy(LevelResultTable, saved.data(), 500);
  std::memcpy(BonusLevelResults, savedBonus.data(), 100);
}

}  // namespace
