// The ranking text of a network match and the score's clearing at a level start.
#include <gtest/gtest.h>

#include "engine/actors/actors.h"

namespace {

// The fixture copies the global PlayerScore when each test starts and puts it back in the
// destructor, so a test may change the shared score freely without leaking into the next test.
class MatchScore : public testing::Test {
 protected:
  ~MatchScore() override { PlayerScore = saved_; }
  PlayerScoreRecord saved_ = PlayerScore;
};

// Players 1, 3, 6 and 8 take part. 3 and 8 were never put down, so they lead in index order. Then
// the last put down (6, order 2) comes before the first (1, order 1). The 4000000000 kill count
// checks that the text prints a full unsigned value.
TEST_F(MatchScore, TheRankingPutsTheNeverPutDownFirstThenTheLastPutDown) {
  ClearMatchScore();
  PlayerScore.involved[0] = PlayerScore.involved[2] = PlayerScore.involved[5] = 1;
  PlayerScore.involved[7] = 1;
  PlayerScore.putDownOrder[0] = 1;  // first out
  PlayerScore.putDownOrder[5] = 2;  // second out
  PlayerScore.kills[2] = 2;
  PlayerScore.kills[7] = 4000000000u;
  EXPECT_EQ(MatchRankingText(),
            "Player 3 (killed 2)\nPlayer 8 (killed 4000000000)\nPlayer 6 (killed 0)\n"
            "Player 1 (killed 0)\n");
}

TEST_F(MatchScore, NobodyTakingPartGivesAnEmptyTextAndClearingEmptiesTheScore) {
  // Dirty several fields first, so the expectations show ClearMatchScore resetting each one.
  PlayerScore.putDownCount = 3;
  PlayerScore.putDownOrder[4] = 2;
  PlayerScore.kills[1] = 5;
  ClearMatchScore();
  EXPECT_EQ(MatchRankingText(), "");
  EXPECT_EQ(PlayerScore.putDownCount, 0u);
  EXPECT_EQ(PlayerScore.putDownOrder[4], 0u);
  EXPECT_EQ(PlayerScore.kills[1], 0u);
}

}  // namespace
