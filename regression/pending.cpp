// Placeholder bodies of the game shell's services the harness calls, until the shell's save
// code builds them.
#include <cstring>

#include "engine/shell/core/pending.h"
#include "regression/harness.h"

VELKOR_PENDING void PackGameState(uint8_t* out) {
  VELKOR_PENDING_BODY(PackGameState, out);
  std::memset(out, 0, 224791);
}

VELKOR_PENDING bool SaveGame(int slot, int level, const std::string& suffix) {
  VELKOR_PENDING_BODY(SaveGame, slot, level, suffix);
  return false;
}
VELKOR_PENDING bool LoadGame(int slot, int16_t level, uint8_t regression) {
  VELKOR_PENDING_BODY(LoadGame, slot, level, regression);
  return false;
}
VELKOR_PENDING void OpenStateMonitor() { VELKOR_PENDING_BODY(OpenStateMonitor); }
VELKOR_PENDING void UpdateStateMonitor() { VELKOR_PENDING_BODY(UpdateStateMonitor); }
