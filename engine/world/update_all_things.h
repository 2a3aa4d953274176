#pragma once
// One turn of the world: the game seed steps, the dead are freed, the per-turn thing lists
// are rebuilt, and (unless the game is paused) the level orders, the per-turn checks of the
// actors and every live thing's state procedure run once, in thing index order.
#include "engine/shell/core/command_line_options.h"

// Flag bits of GameModeFlags that the turn reads.
inline constexpr int kMultiplayerFlagByte = 0;
inline constexpr unsigned kMultiplayerFlag = 0x10;
inline constexpr int kPauseFlagByte = 2;
inline constexpr unsigned kPauseFlag = 0x01;
inline bool MultiplayerGame() {
  return (GameModeFlags[kMultiplayerFlagByte] & kMultiplayerFlag) != 0;
}
inline bool GamePaused() { return (GameModeFlags[kPauseFlagByte] & kPauseFlag) != 0; }

// Flag bits of a level order (LevelOrderTable entry).
inline constexpr uint8_t kSubjectIsKind = 0x01;
inline constexpr uint8_t kTargetIsKind = 0x02;
inline constexpr uint8_t kTargetGone = 0x04;
inline constexpr uint8_t kPulseLate = 0x08;  // the trigger fired: the bit that clears last
inline constexpr uint8_t kPulseEarly = 0x10;
inline constexpr uint8_t kShareA = 0x20;  // share selection: all but every fourth
inline constexpr uint8_t kShareB = 0x40;  // every second; both: one in four
void UpdateAllThings();

// Steps 2 and 3 of the turn on their own: frees every dead thing, then rebuilds
// CreatureKindLists and TurnThingLists from the live things in index order.
void FreeDeadThings();
void RebuildPerTurnThingLists();
