// The demo levels' objectives: each level starts with a task that the objective box names in a
// line, and each design's flight to its place is met by flying there, after which the wizard
// flies out and the level ends won.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ui.h"
#include "engine/world/objectives.h"
#include "tests/shell/demo_flight.h"
#include "tests/shell/demo_levels_fixture.h"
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
      {1, 1, 54, "Fly north-west over the meadows to the stone circle"},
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
  // flies the highlands of the run command's level 0.
  for (const int level : {1, 2, 3, 5, 9}) {
    SCOPED_TRACE(level);
    const Flight seen = FlyToThePlace(level, kMostTurns);
    EXPECT_GT(seen.objectiveMet, 1) << "met by flying there";
    EXPECT_GT(seen.lastTurn, seen.objectiveMet) << "then the wizard flew out";
    EXPECT_LT(seen.lastTurn, kMostTurns) << "and the level ended by itself";
    EXPECT_EQ(seen.levelStateFlags & (kLevelWon | kLevelOver), kLevelWon | kLevelOver);
  }
}

}  // namespace
