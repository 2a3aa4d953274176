// Placeholder bodies of the actors' services until the subsystem is built.
#include "engine/shell/core/pending.h"
#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"

VELKOR_ACTORS_THING_PROCEDURES(VELKOR_THING_PROCEDURE_PLACEHOLDER)

VELKOR_PENDING int Kind27Part11(Thing* head, int move) {
  VELKOR_PENDING_BODY(Kind27Part11, head, move);
  return 0;
}
VELKOR_PENDING void Kind27Part8(Thing* head) { VELKOR_PENDING_BODY(Kind27Part8, head); }
VELKOR_PENDING void Kind27Part9(Thing* head) { VELKOR_PENDING_BODY(Kind27Part9, head); }
VELKOR_PENDING void Kind27Part10(Thing* head) { VELKOR_PENDING_BODY(Kind27Part10, head); }
