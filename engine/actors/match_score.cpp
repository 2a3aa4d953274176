// The match score of a network level, which the wizards, the turn input and the main loop
// share.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/actors/actors.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/thing_table.h"

// Keeps the score of a network match: which players were put down and in what order, how many
// put-downs each player is credited with, and which players took part. MatchScorePutDown records
// only a slot's first put-down and credits the colour slot of whoever hit it, CastleTakeDown
// strips a leaving player's castle level by level, and MatchRankingText turns the involved players
// into ranked text. ClearMatchScore resets everything. Slots outside 0-7, or a game without bit
// 0x10 of GameModeFlags[0], leave the score untouched.
PlayerScoreRecord PlayerScore;

namespace {

constexpr int kPlayers = 8;
constexpr int kMostTakeDowns = 16;

bool NetworkMatch(int slot) {
  return (GameModeFlags[0] & 0x10) != 0 && slot >= 0 && slot < kPlayers;
}

// Writes nothing unless the network_debug option is set; snprintf cuts longer lines to 127
// characters.
void LogDebug(const char* format, int a, int b, int c = 0) {
  if (CommandLineOptions.network_debug == 0) {
    return;
  }
  char line[128];
  std::snprintf(line, sizeof line, format, a, b, c);
  NetServices.networkLog(line);
}

// The player who gets the credit for a put-down: the wizard that hit it last, or the
// wizard owning the thing that did.
WizardRecord* HitterRecord(const Thing* wizard) {
  // Read as signed, so a stored value of 0 or one with the top bit set means no hitter.
  if (wizard == nullptr || static_cast<int16_t>(wizard->word_0x26_38) < 1) {
    return nullptr;
  }
  Thing& hitter = ThingAtIndex(wizard->word_0x26_38);
  // An index that resolves to thing 0 counts as no hitter.
  if (&hitter == &ThingAt(0)) {
    return nullptr;
  }
  WizardRecord* record = WizardRecordOf(&hitter);
  // A hitter that is not a wizard credits the wizard named by its word_0x1A_26.
  return record ? record : WizardRecordOf(WizardAt(hitter.word_0x1A_26));
}

bool Standing(const Thing* castle) {
  return castle != nullptr && !(castle->struct_byte_0xc_12_15 & kThingDead);
}

// Players never put down rank first; among the others the one put down last.
uint32_t RankingKey(int player) {
  const uint32_t order = PlayerScore.putDownOrder[player];
  // 0 means never put down; mapping it to 0x7FFFFFFF makes such players rank first under the
  // descending sort.
  return order != 0 ? order : 0x7FFFFFFF;
}

}  // namespace

void ClearMatchScore() { PlayerScore = {}; }

void MatchScorePutDown(int slot, Thing* wizard) {
  // A repeated put-down of the same slot is ignored, so its first place in the order stands.
  if (!NetworkMatch(slot) || PlayerScore.putDownOrder[slot] != 0) {
    return;
  }
  PlayerScore.putDownCount += 1;
  PlayerScore.involved[slot] = 1;
  // Order numbers start at 1: the third put-down in a match gets 3.
  PlayerScore.putDownOrder[slot] = PlayerScore.putDownCount;
  const WizardRecord* hitter = HitterRecord(wizard);
  if (hitter == nullptr) {
    return;
  }
  const int player = hitter->playerColorIndex_0x38_56;
  // Putting yourself down, or a colour index of 8 or more, credits nobody.
  if (player >= kPlayers || player == slot) {
    return;
  }
  PlayerScore.kills[player] += 1;
  PlayerScore.involved[player] = 1;
  LogDebug("SCORE: player %d put down player %d (now %d)\n", player + 1, slot + 1,
           static_cast<int>(PlayerScore.kills[player]));
}

void CastleTakeDown(int slot) {
  if (!NetworkMatch(slot)) {
    return;
  }
  const WizardRecord* record =
      WizardRecordOf(WizardAt(D41A0_0.array_0x2BDE[slot].playerIndex_0x00a_2BE4_11240));
  Thing* castle = record ? WizardCastle(*record) : nullptr;
  if (castle == nullptr) {
    return;
  }
  LogDebug("CASTLE: player %d left, taking down its castle (%d level(s))\n", slot + 1,
           static_cast<int>(castle->dword_0x10_16));
  // At most 16 levels are taken. A castle with 3 levels loses 3 here, then one more call follows
  // while it still stands.
  for (int step = 0; step < kMostTakeDowns && Standing(castle); ++step) {
    if (static_cast<int32_t>(castle->dword_0x10_16) <= 0) {
      break;
    }
    CastleLoseLevel(castle);
  }
  if (Standing(castle)) {
    CastleLoseLevel(castle);
  }
}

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
      // Keys sort high to low. Player 0 never put down (0x7FFFFFFF), player 1 put down first (1)
      // and player 2 second (2) give 0, 2, 1.
      if (RankingKey(list[i]) < RankingKey(list[j])) {
        std::swap(list[i], list[j]);
      }
    }
  }
  std::string text;
  for (int i = 0; i < count; ++i) {
    char line[64];
    // Player numbers are shown from 1.
    std::snprintf(line, sizeof line, "Player %d (killed %u)\n", list[i] + 1,
                  PlayerScore.kills[list[i]]);
    text += line;
  }
  return text;
}
