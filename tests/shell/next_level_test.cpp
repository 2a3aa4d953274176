// A demo level won by play, then the front end's own level map on the demo tree's menu
// screens, steered only by the menu input and clock a player would give it: the map shows the
// won level finished, a click on the next level's icon (found from the map's level table)
// chooses it, and that level starts. Two runs see the same frames and states. The campaign
// has its first level (the run command's errand) won already; the won level is the second, its
// mana errand and its flight.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/shell/mana_errand.h"
#include "tests/support/demo_levels.h"
#include "tests/support/lifecycle_script.h"
#include "tests/support/state_digest.h"

namespace {

constexpr int16_t kWonLevel = 1;
constexpr int16_t kNextLevel = 2;
constexpr int kMostTurns = 3000;     // the won level ends long before
constexpr int kNextLevelTurns = 50;  // then the player quits in the next level
constexpr int kTurnsPerDigest = 50;
constexpr int kMostMapFrames = 1000;
constexpr uint32_t kHundredthsPerFrame = 5;
constexpr uint8_t kLeftClick = 0x01;
constexpr std::size_t kMenuScreenBytes = std::size_t{640} * 480;
constexpr int32_t kPinnedPlaySeconds = 3725;

// What the player saw of the map and of the level after it.
struct Visit {
  int wonLevelTurns = 0;            // turns of the won level
  uint8_t wonLevelFlags = 0;        // its level-state flags at its last turn
  int32_t wonLevelSeconds = -1;     // its play time in its results
  int mapFrames = 0;                // frames the map ran
  int wonPanelFrames = 0;           // of them with the won level's result panel
  uint8_t wonLevelState = 0;        // the won level's record on the first map frame
  int16_t wonLevelIcon = 0;         // its icon sprite then
  int currentLevel = -1;            // the campaign's next level then
  LevelResultRecord wonResults{};   // the won level's results the panel shows
  int clickFrame = 0;               // the frame the player clicked the next level's icon
  int16_t nextLevel = -1;           // CurrentLevelNumber in the next level's first turn
  uint16_t nextLevelId = 0;         // its level record's identifier
  uint16_t nextLevelPlayers = 0;    // its players
  uint8_t nextLevelObjectives = 0;  // its objectives
  std::vector<uint64_t> frameDigests;
  std::vector<uint64_t> stateDigests;
};

// The player at the map: any click closes the won level's result panel; once the map is
// interactive, a left click on the next level's icon, where the level table puts it under the
// window's scroll position. The clock moves by a frame's time each frame.
class MapPlayer {
 public:
  explicit MapPlayer(Visit& seen) : seen_(seen) {}

  uint32_t Clock() const { return clock_; }

  void Frame() {
    clock_ += kHundredthsPerFrame;
    ++seen_.mapFrames;
    seen_.frameDigests.push_back(DigestBytes(ScreenBuffer, kMenuScreenBytes));
    const LevelMapVariables& map = x_DWORD_17DB70str;
    if (seen_.mapFrames == 1) {
      seen_.wonLevelState = LevelMapRecords[kWonLevel].state;
      seen_.wonLevelIcon = LevelMapRecords[kWonLevel].iconSprite;
      seen_.currentLevel = CurrentMapLevel();
      seen_.wonResults = LevelResultTable[kWonLevel];
    }
    MenuPointerX = 320;  // where the map put the pointer
    MenuPointerY = 240;
    MenuButtons = 0;
    MenuKey = {};
    if (map.x_BYTE_17DB8F == kMapWonPanel) {
      ++seen_.wonPanelFrames;
      MenuButtons = kLeftClick;
    } else if (map.x_BYTE_17DB8F == kMapInteractive && seen_.clickFrame == 0) {
      const LevelMapRecord& next = LevelMapRecords[kNextLevel];
      MenuPointerX = static_cast<int16_t>(next.iconX - map.unk_17DB76_posx + next.w / 2);
      MenuPointerY = static_cast<int16_t>(next.iconY - map.unk_17DB78_posy + next.h / 2);
      MenuButtons = kLeftClick;
      seen_.clickFrame = seen_.mapFrames;
    }
    if (seen_.mapFrames >= kMostMapFrames) {
      // The map never let the player through: the game ends, as the test fails.
      LocalPlayerRecord().byte_0x004_2BE0_11234 = 1;
      FrontEndDone = 1;
    }
  }

 private:
  Visit& seen_;
  uint32_t clock_ = 0;
};

// A campaign in this process with its first `won` levels finished and the others open, no
// results, the map's animations and marker at their start.
void StartCampaign(int32_t won) {
  ResetLevelMapTables();
  MarkFinishedLevels(won);
  ResetMapMarker();
  ResetLevelChoiceState();
  LevelMapState = LevelMapExtras{};
  std::fill(std::begin(LevelResultTable), std::end(LevelResultTable), LevelResultRecord{});
  CurrentLevelNumber = 0;
}

Visit WinThenChooseTheNextLevel() {
  Visit seen;
  StartCampaign(kWonLevel);
  MapPlayer player(seen);
  ScopedHook<void()> input(MenuHooks.readMenuInput, [&] { player.Frame(); });
  ScopedHook<uint32_t()> clock(MenuHooks.menuTime, [&] { return player.Clock(); });
  // The front end itself, not a script of it. The won level's play time is wall time: it is
  // pinned before the map's result panel shows it, so that two runs draw the same frames.
  ScopedLifecycleCalls frontEnd({.menusAndIntros = [&](bool skipMenus) {
    if (!skipMenus) {
      seen.wonLevelSeconds = LevelResultTable[kWonLevel].seconds;
      LevelResultTable[kWonLevel].seconds = kPinnedPlaySeconds;
    }
    MenusAndIntros(skipMenus);
  }});
  int nextLevelTurns = 0;
  ManaErrandPlayer errand(DemoLevels()[kWonLevel]);
  DemoLevelsTest::RunLevel(kWonLevel, kMostTurns, [&](int turn) {
    if (turn % kTurnsPerDigest == 0) {
      seen.stateDigests.push_back(LevelStateDigest());
    }
    if (CurrentLevelNumber == kWonLevel && seen.mapFrames == 0) {
      seen.wonLevelTurns = turn;
      seen.wonLevelFlags = LevelStateFlags(LocalPlayerRecord());
      PressControls(errand.Turn(turn));
      return;
    }
    if (++nextLevelTurns == 1) {
      seen.nextLevel = CurrentLevelNumber;
      seen.nextLevelId = D41A0_0.str_2FECE.levelID_2FED0;
      seen.nextLevelPlayers = D41A0_0.str_2FECE.word_0x2FED7;
      seen.nextLevelObjectives = D41A0_0.stageIndex_0x36E01;
      seen.stateDigests.push_back(LevelStateDigest());
    }
    if (nextLevelTurns == kNextLevelTurns) {
      D41A0_0.playerInputs_0x6E3E[D41A0_0.LevelIndex_0xc].PlayerAction_byte0 = kQuitCommand;
    }
  });
  StartCampaign(0);
  return seen;
}

TEST_F(DemoLevelsTest, AWonLevelShowsFinishedOnTheMapWhoseNextLevelIconStartsTheNextLevel) {
  const Visit first = WinThenChooseTheNextLevel();
  EXPECT_GT(first.wonLevelTurns, 0);
  EXPECT_EQ(first.wonLevelFlags & (kLevelWon | kLevelOver), kLevelWon | kLevelOver)
      << "the level was won by play";
  EXPECT_GT(first.wonPanelFrames, 0) << "the map opened on the won level's result panel";
  EXPECT_EQ(first.wonLevelState, kLevelFinished) << "the won level shows finished";
  EXPECT_EQ(first.wonLevelIcon, kIconFinished);
  EXPECT_EQ(first.currentLevel, kNextLevel) << "the campaign goes on at the next level";
  EXPECT_EQ(first.wonResults.spellsCollected, 100) << "its results: the spell lying there taken";
  EXPECT_LT(first.wonResults.hitAccuracy, 100) << "the claim spell's casts counted as shots";
  EXPECT_GE(first.wonLevelSeconds, 0);
  EXPECT_EQ(first.wonResults.seconds, kPinnedPlaySeconds);
  EXPECT_GT(first.clickFrame, first.wonPanelFrames) << "the player clicked once it was shown";
  EXPECT_GT(first.mapFrames, first.clickFrame) << "the marker walked there";
  EXPECT_LT(first.mapFrames, kMostMapFrames) << "and the map handed the level over";
  EXPECT_EQ(first.nextLevel, kNextLevel);
  EXPECT_EQ(first.nextLevelId, kNextLevel) << "the next level's record was loaded";
  EXPECT_EQ(first.nextLevelPlayers, 2) << "the local wizard's and one more start";
  EXPECT_EQ(first.nextLevelObjectives, 1);

  const Visit second = WinThenChooseTheNextLevel();
  EXPECT_EQ(second.wonLevelTurns, first.wonLevelTurns);
  EXPECT_EQ(second.clickFrame, first.clickFrame);
  EXPECT_EQ(second.frameDigests, first.frameDigests) << "the map drew the same frames";
  EXPECT_EQ(second.stateDigests, first.stateDigests) << "the levels the same states";
}

}  // namespace
