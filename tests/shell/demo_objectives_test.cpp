// The demo levels' objectives: each level starts with a task that the objective box names in a
// line, each design's flight to its place is met by flying there, after which the wizard flies
// out and the level ends won, and the meadows' share of the mana, gathered first, makes the
// flight the task.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ui.h"
#include "engine/world/objectives.h"
#include "engine/world/thing_table.h"
#include "tests/shell/demo_flight.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/shell/mana_errand.h"
#include "tests/support/demo_levels.h"

namespace {

// What the first frame shows of the local player's objectives.
struct FirstFrame {
  int objectives = 0;
  bool allMet = false;
  int text = 0;
  std::string line;
};

FirstFrame SeenAtTheStart(int level) {
  FirstFrame seen;
  DemoLevelsTest::RunLevel(level, 1, [&](int turn) {
    if (turn != 1) {
      return;
    }
    seen.objectives = D41A0_0.stageIndex_0x36E01;
    seen.allMet = D41A0_0.struct_0x3659C[LocalPlayerSlot()].substr_3659C.IsLevelEnd_0 != 0;
    seen.text = ObjectiveBoxTextNumber();
    const char* line = GameText(seen.text);
    seen.line = line != nullptr ? line : "";
  });
  return seen;
}

TEST_F(DemoLevelsTest, EveryLevelStartsWithATaskThatTheObjectiveBoxNames) {
  struct Case {
    int level;
    int objectives;
    int text;  // the level's first task text
    const char* line;
  };
  const Case cases[] = {
      {0, 2, 48, "Fly to the orb ahead"},
      {1, 2, 54, "Gather a share of the meadows' mana in a castle of your own"},
      {2, 1, 60, "Fly north-east through the frost to the stone circle"},
      {3, 1, 66, "Fly to the far side of the cave's room"},
      {4, 1, 69, "Fly south-east over the delta to the stone circle"},
      {5, 1, 72, "Fly north-east into the highlands to the stone circle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const FirstFrame seen = SeenAtTheStart(c.level);
    EXPECT_EQ(seen.objectives, c.objectives);
    EXPECT_FALSE(seen.allMet) << "no task is done before the player does it";
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.line, c.line);
  }
}

// The flight of each design but the run command's errand (played to its end elsewhere): from
// the start to the design's place, steered there, until the level ends.
struct Flight {
  int objectiveMet = 0;  // the turn the objective was met
  int lastTurn = 0;
  uint8_t levelStateFlags = 0;
};

Flight FlyToThePlace(int level, int mostTurns) {
  Flight seen;
  const DemoCell goal = DemoLevels()[level % DemoLevels().size()].flight.goal;
  DemoLevelsTest::RunLevel(level, mostTurns, [&](int turn) {
    seen.lastTurn = turn;
    seen.levelStateFlags = LevelStateFlags(LocalPlayerRecord());
    const auto& status = D41A0_0.struct_0x3659C[LocalPlayerSlot()].substr_3659C;
    if (seen.objectiveMet == 0 && status.stage_0x3659F[0] == kObjectiveMet) {
      seen.objectiveMet = turn;
    }
    PressControls(FlyTowards(goal));
  });
  return seen;
}

TEST_F(DemoLevelsTest, FlyingToEachDesignsPlaceMeetsItsTaskAndTheLevelEndsWon) {
  constexpr int kMostTurns = 1500;
  // Level 4's win goes on to its bonus level; level 9 is the same design without one. Level 5
  // flies the highlands of the run command's level 0. The meadows' flight comes after their
  // mana errand, played below.
  for (const int level : {2, 3, 5, 9}) {
    SCOPED_TRACE(level);
    const Flight seen = FlyToThePlace(level, kMostTurns);
    EXPECT_GT(seen.objectiveMet, 1) << "met by flying there";
    EXPECT_GT(seen.lastTurn, seen.objectiveMet) << "then the wizard flew out";
    EXPECT_LT(seen.lastTurn, kMostTurns) << "and the level ended by itself";
    EXPECT_EQ(seen.levelStateFlags & (kLevelWon | kLevelOver), kLevelWon | kLevelOver);
  }
}

// The meadows' mana errand played (ManaErrandPlayer), turn by turn as the player saw it.
struct ManaErrand {
  int markAtStart = -1;       // the share the HUD marks in the first turn (word_0x2FED5)
  int castleFounded = 0;      // the turn the castle spell's castle stood
  int met = 0;                // the turn the mana objective was met
  int64_t shareBefore = -1;   // the castle's share of the level's mana the turn before, in %
  int64_t shareWhenMet = -1;  // and in that turn
  int currentWhenMet = -1;    // the current objective then
  bool announced = false;     // the objective box's countdown started again then
  std::string boxLine;        // the task the objective box names then
  int markWhenMet = -1;       // the HUD's mark then
  int flightMet = 0;          // the turn the flight was met
  int lastTurn = 0;
  uint8_t levelStateFlags = 0;  // at the last turn
};

// The share of the level's mana that counts for the local player: its castle's and its
// buildings', in whole per cent of the total of this turn's tally.
int64_t CastleShare() {
  const WizardRecord& record = LocalPlayerRecord().dword_0x3E6_2BE4_12228;
  if (record.CastleEntityIndex_0x3A_58 == 0 || LevelManaTotal() <= 0) {
    return 0;
  }
  const Thing& castle = ThingAtIndex(record.CastleEntityIndex_0x3A_58);
  return (int64_t{castle.dword_0x90_144} + record.dword_0x13C_316) * 100 / LevelManaTotal();
}

ManaErrand PlayTheManaErrand(int level, int mostTurns) {
  ManaErrand seen;
  ManaErrandPlayer player(DemoLevels()[level % DemoLevels().size()]);
  int64_t share = 0;
  uint8_t countdown = 0;
  DemoLevelsTest::RunLevel(level, mostTurns, [&](int turn) {
    const auto& status = D41A0_0.struct_0x3659C[LocalPlayerSlot()].substr_3659C;
    const uint8_t nowCountdown = D41A0_0.byte_counter_current_objective_box_0x36E04;
    const int mark = D41A0_0.str_2FECE.word_0x2FED5;
    seen.lastTurn = turn;
    seen.levelStateFlags = LevelStateFlags(LocalPlayerRecord());
    if (turn == 1) {
      seen.markAtStart = mark;
    }
    if (seen.castleFounded == 0 &&
        LocalPlayerRecord().dword_0x3E6_2BE4_12228.CastleEntityIndex_0x3A_58 != 0) {
      seen.castleFounded = turn;
    }
    if (seen.met == 0 && status.stage_0x3659F[0] == kObjectiveMet) {
      seen.met = turn;
      seen.shareBefore = share;
      seen.shareWhenMet = CastleShare();
      seen.currentWhenMet = status.ObjectiveText_1;
      seen.announced = nowCountdown > countdown;
      const char* line = GameText(ObjectiveBoxTextNumber());
      seen.boxLine = line != nullptr ? line : "";
      seen.markWhenMet = mark;
    }
    if (seen.flightMet == 0 && status.stage_0x3659F[1] == kObjectiveMet) {
      seen.flightMet = turn;
    }
    share = CastleShare();
    countdown = nowCountdown;
    PressControls(player.Turn(turn));
  });
  return seen;
}

TEST_F(DemoLevelsTest, TheMeadowsShareOfManaGatheredInACastleIsMetAndTheFlightComesNext) {
  constexpr int kMostTurns = 1500;
  const DemoLevel& meadows = DemoLevels()[kFeatureLevel];
  const ManaErrand seen = PlayTheManaErrand(static_cast<int>(kFeatureLevel), kMostTurns);
  EXPECT_EQ(seen.markAtStart, meadows.mana.share) << "the HUD marks the share to gather";
  EXPECT_GT(seen.castleFounded, 0) << "a castle of the wizard's own stood";
  ASSERT_GT(seen.met, seen.castleFounded) << "the claimed orbs fetched home met the objective";
  EXPECT_LT(seen.shareBefore, meadows.mana.share) << "not before the castle held the share";
  EXPECT_GE(seen.shareWhenMet, meadows.mana.share) << "but as soon as it did";
  EXPECT_EQ(seen.currentWhenMet, 1) << "the flight became the current objective";
  EXPECT_TRUE(seen.announced) << "and the objective box announced it";
  EXPECT_EQ(seen.boxLine, meadows.flight.task);
  EXPECT_EQ(seen.markWhenMet, 0) << "the HUD's mark is gone";
  EXPECT_GT(seen.flightMet, seen.met) << "the flight was met by flying there";
  EXPECT_GT(seen.lastTurn, seen.flightMet) << "then the wizard flew out";
  EXPECT_LT(seen.lastTurn, kMostTurns) << "and the level ended by itself";
  EXPECT_EQ(seen.levelStateFlags & (kLevelWon | kLevelOver), kLevelWon | kLevelOver);
}

}  // namespace
