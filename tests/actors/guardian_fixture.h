#pragma once
// What the guardian's tests share: the globals outside the game-state block that the
// guardian's turn writes (the palette effect of its push, its rise, the shared position its
// push and the builders fill) and the turn counters it reads, put back at the end of a scope.
#include <cstdint>

#include "engine/actors/creatures/guardian.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/world.h"

class ScopedGuardianGlobals {
 public:
  ScopedGuardianGlobals() = default;
  ScopedGuardianGlobals(const ScopedGuardianGlobals&) = delete;
  ScopedGuardianGlobals& operator=(const ScopedGuardianGlobals&) = delete;
  ~ScopedGuardianGlobals() {
    PaletteEffect = palette_;
    GuardianRiseValue = rise_;
    GameTurnCounter = turn_;
    TurnTick = tick_;
    SpawnPosition = spawn_;
  }

 private:
  uint8_t palette_ = PaletteEffect;
  uint16_t rise_ = GuardianRiseValue;
  uint32_t turn_ = GameTurnCounter;
  uint8_t tick_ = TurnTick;
  Axis3D spawn_ = SpawnPosition;
};
