/*
 * Keeps one InGameHooks set for the whole process, created on first use. A ScopedInGameHooks swaps
 * hooks into it for its lifetime. The constructor copies the current set aside, then moves each
 * non-empty hook of its argument over the matching entry. The destructor puts the copy back, so
 * scopes that are nested unwind in reverse order.
 */
#include "engine/ui/ingame/in_game_hooks.h"

#include <utility>

namespace {

InGameHooks& Hooks() {
  static InGameHooks hooks;
  return hooks;
}

template <typename Function>
void TakeIfSet(Function& entry, Function& replacement) {
  // An empty replacement leaves the entry alone, so a hook set by an outer scope stays in force
  // inside an inner scope that does not set it.
  if (replacement) {
    entry = std::move(replacement);
  }
}

}  // namespace

const InGameHooks& InGameHooksInUse() { return Hooks(); }

ScopedInGameHooks::ScopedInGameHooks(InGameHooks hooks) : saved_(Hooks()) {
  InGameHooks& in = Hooks();
  TakeIfSet(in.setPlayerMenuState, hooks.setPlayerMenuState);
  TakeIfSet(in.closeGamePanel, hooks.closeGamePanel);
  TakeIfSet(in.placePointerOnSpell, hooks.placePointerOnSpell);
  TakeIfSet(in.setPointerPosition, hooks.setPointerPosition);
  TakeIfSet(in.drawnFrameCount, hooks.drawnFrameCount);
  TakeIfSet(in.handleInGameInput, hooks.handleInGameInput);
  TakeIfSet(in.suspendStereoForPause, hooks.suspendStereoForPause);
  TakeIfSet(in.setupPlanarOutput, hooks.setupPlanarOutput);
  TakeIfSet(in.placeVolumeSliderPointer, hooks.placeVolumeSliderPointer);
  TakeIfSet(in.placePointerOnConfirm, hooks.placePointerOnConfirm);
  TakeIfSet(in.initExternalControl, hooks.initExternalControl);
  TakeIfSet(in.pollExternalControl, hooks.pollExternalControl);
  TakeIfSet(in.resetGamePanels, hooks.resetGamePanels);
  TakeIfSet(in.updateHelpAndPanels, hooks.updateHelpAndPanels);
}

ScopedInGameHooks::~ScopedInGameHooks() { Hooks() = std::move(saved_); }
