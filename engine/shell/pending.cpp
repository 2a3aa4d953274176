// Placeholder bodies of the game shell's services that are not built yet.
#include "engine/shell/core/pending.h"
#include "engine/shell/shell_services.h"

VELKOR_PENDING bool CloseDemoMovie() {
  VELKOR_PENDING_BODY(CloseDemoMovie);
  return false;
}
VELKOR_PENDING void MoviePlayback(PlayerInput* packet) {
  VELKOR_PENDING_BODY(MoviePlayback, packet);
}
