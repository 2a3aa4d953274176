// The match score of a network level, which the wizards, the turn input and the main loop
// share.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/actors/actors.h"

PlayerScoreRecord PlayerScore;

namespace {

constexpr int kPlayers = 8;

// Players never put down rank first; among the others the one put down last.
uint32_t RankingKey(int player) {
  const uint32_t order = PlayerScore.putDownOrder[player];
  return order != 0 ? order : 0x7FFFFFFF;
}

}  // namespace

void ClearMatchScore() { PlayerScore = {}; }

std::string MatchRankingText() {
  int list[kPlayers];
  int count = 0;
  for (int player = 0; player < kPlayers; ++player) {
    if (PlayerScore.involved[player] != 0) {
      list[count++] = player;
    }
  }
  // kept: the exchange sort, so equal keys keep the 1995 order.
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (RankingKey(list[i]) < RankingKey(list[j])) {
        std::swap(list[i], list[j]);
      }
    }
  }
  std::string text;
  for (int i = 0; i < count; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Player %d (killed %u)\n", list[i] + 1,
                  PlayerScore.kills[list[i]]);
    text += line;
  }
  return text;
}
