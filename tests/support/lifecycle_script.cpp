#include "tests/support/lifecycle_script.h"

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"

namespace {

PlayerRecord& Local() {
  // A LevelIndex_0xc that is out of range falls back to slot 0 instead of indexing past the array.
  const uint16_t slot = D41A0_0.LevelIndex_0xc;
  return D41A0_0.array_0x2BDE[slot < kPlayerSlots ? slot : 0];
}

}  // namespace

ScriptedFrontEnd::ScriptedFrontEnd(std::vector<FrontEndChoice> script)
    : script_(std::move(script)), frontEnd_({.menusAndIntros = [this](bool skipMenus) {
        // The call number is the count of earlier calls, so the first call uses script_[0].
        const std::size_t call = skipMenus_.size();
        skipMenus_.push_back(skipMenus);
        if (call >= script_.size() || script_[call].quit) {
          // A quit, or running out of script, sets only this byte to 1; the level number and
          // choice flags stay as they were.
          Local().byte_0x004_2BE0_11234 = 1;
          return;
        }
        if (script_[call].level >= 0) {
          CurrentLevelNumber = script_[call].level;
        }
        LevelChoiceFlags |= script_[call].choiceFlags;
      }}) {}

ScriptedTurns::ScriptedTurns(std::map<int, TurnAction> actions,
                             std::function<void(int turn)> everyTurn)
    : actions_(std::move(actions)),
      everyTurn_(std::move(everyTurn)),
      controls_({.handleInGameInput =
                     [this](uint16_t) {
                       // Turns count from 1, because turn_ is incremented before the lookup.
                       ++turn_;
                       levels_.push_back(CurrentLevelNumber);
                       if (const auto found = actions_.find(turn_); found != actions_.end()) {
                         D41A0_0.playerInputs_0x6E3E[D41A0_0.LevelIndex_0xc].PlayerAction_byte0 =
                             found->second.command;
                       }
                     }}),
      endOfTurn_({.drawGameFrame = [this] {
        // This runs after the same turn's input, so it looks up the same turn_ and applies that
        // turn's flags.
        if (const auto found = actions_.find(turn_); found != actions_.end()) {
          Local().dw_w_b_0_2BDE_11230.byte[2] |= found->second.levelEndFlags;
        }
        if (everyTurn_) {
          everyTurn_(turn_);
        }
      }}) {}
