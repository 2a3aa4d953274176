// Placeholder bodies of the platform layer's services until the layer is built.
#include "engine/shell/core/pending.h"
#include "engine/platform/platform.h"

VELKOR_PENDING bool LevelMusicAvailable() {
  VELKOR_PENDING_BODY(LevelMusicAvailable);
  return false;
}
VELKOR_PENDING void EndLevelSound() { VELKOR_PENDING_BODY(EndLevelSound); }
