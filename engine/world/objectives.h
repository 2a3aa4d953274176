#pragma once
// The level's objectives and the random event near a player. The routines the level
// lifecycle and the game frame call are declared in engine/world/world.h, the event in
// engine/world/thing_procedures.h; these are the values they keep in the game state.
#include <cstdint>

inline constexpr int kObjectiveSlots = 8;
inline constexpr uint8_t kNoObjective = 255;

// Bits of an objective's flag byte `str_3654D_byte1`.
inline constexpr uint8_t kObjectiveBound = 0x1;         // the ref names the thing made for it
inline constexpr uint8_t kObjectiveOutsideEvent = 0x2;  // met by a trigger, not by its test

// A player's stage of an objective.
inline constexpr uint8_t kObjectiveUnused = 0;
inline constexpr uint8_t kObjectivePending = 1;
inline constexpr uint8_t kObjectiveMet = 2;

// Texts of the game's text table that another player reads when a player met an objective
// or all of them.
// mend: entries 28 and 29 were shown, which fall among the level titles (23-47): a match
// announced a met objective with a level's name. 430 and 431 are the language file's
// objective messages.
inline constexpr int kObjectiveReachedText = 430;
inline constexpr int kAllObjectivesMetText = 431;

struct Thing;

// The building types of an upgrade chain: the first and each one's next, at most eight.
struct UpgradeChain {
  static constexpr int kMaxTypes = 8;
  uint32_t types[kMaxTypes];
  int count;
  // A footprint object (class 10, model 45) of one of the chain's types.
  bool Holds(const Thing& building) const;
};
UpgradeChain UpgradeChainFrom(uint32_t firstType);

// An upgraded building: every pending, bound building objective (kind 2) of the players
// still playing that names `from` names `to`.
void MoveBuildingObjectives(const Thing* from, Thing* to);
