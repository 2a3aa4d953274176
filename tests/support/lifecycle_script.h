#pragma once
// Scripted stand-ins for the parts around the main loop that are not built yet: the front
// end (MenusAndIntros) and the in-game controls (HandleInGameInput), which write the local
// player's packet that the real turn input carries out. The front end takes one choice per
// match; the turns act at given turn numbers, counted over the whole test from 1.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/shell/lifecycle_calls.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ui.h"

struct FrontEndChoice {
  int16_t level = -1;       // CurrentLevelNumber for the match; -1 keeps it
  bool quit = false;        // the player quits in the menus
  uint8_t choiceFlags = 0;  // LevelChoiceFlags |= this
};

using FrontEndScript = std::vector<FrontEndChoice>;

class ScriptedFrontEnd {
 public:
  // After the script's last choice the player quits.
  explicit ScriptedFrontEnd(std::vector<FrontEndChoice> script);
  // The skip-menus argument of every call.
  const std::vector<bool>& SkipMenus() const { return skipMenus_; }

 private:
  std::vector<FrontEndChoice> script_;
  std::vector<bool> skipMenus_;
  ScopedLifecycleCalls frontEnd_;
};

// Local commands that end a level: won, restart, leave (lost), quit the game.
inline constexpr uint8_t kWinCommand = 27;
inline constexpr uint8_t kRestartCommand = 28;
inline constexpr uint8_t kLeaveCommand = 29;
inline constexpr uint8_t kQuitCommand = 2;

struct TurnAction {
  uint8_t command = 0;  // the local player's command of the turn
  // LevelStateFlags |= this after the turn, as the wizard's level-end flight does (0x10: the
  // level sequence goes on).
  uint8_t levelEndFlags = 0;
};

using TurnScript = std::map<int, TurnAction>;

class ScriptedTurns {
 public:
  // `actions` by turn number; `everyTurn` runs at the end of each turn (after the things
  // moved, where the frame draws).
  explicit ScriptedTurns(std::map<int, TurnAction> actions,
                         std::function<void(int turn)> everyTurn = {});
  int Turns() const { return turn_; }
  // CurrentLevelNumber at each turn.
  const std::vector<int16_t>& Levels() const { return levels_; }

 private:
  std::map<int, TurnAction> actions_;
  std::function<void(int)> everyTurn_;
  int turn_ = 0;
  std::vector<int16_t> levels_;
  ScopedInGameHooks controls_;
  ScopedLifecycleCalls endOfTurn_;
};
