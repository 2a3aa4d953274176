// Placeholder bodies of the actors' services until the subsystem is built.
#include "engine/shell/core/pending.h"
#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"

VELKOR_ACTORS_THING_PROCEDURES(VELKOR_THING_PROCEDURE_PLACEHOLDER)

VELKOR_PENDING uint8_t DestroyMissilesNear(Thing* thing) {
  VELKOR_PENDING_BODY(DestroyMissilesNear, thing);
  return 0;
}

VELKOR_PENDING void Kind22LinkPart(Thing* head, Thing* part, Thing* previous, int16_t offset) {
  VELKOR_PENDING_BODY(Kind22LinkPart, head, part, previous, offset);
}
VELKOR_PENDING void Kind22PlacePartA(Thing* head) { VELKOR_PENDING_BODY(Kind22PlacePartA, head); }
VELKOR_PENDING void Kind22PlacePartB(Thing* head) { VELKOR_PENDING_BODY(Kind22PlacePartB, head); }
VELKOR_PENDING void Kind22Swing(Thing* part) { VELKOR_PENDING_BODY(Kind22Swing, part); }

VELKOR_PENDING int Kind27Part11(Thing* head, int move) {
  VELKOR_PENDING_BODY(Kind27Part11, head, move);
  return 0;
}
VELKOR_PENDING void Kind21Surface(Thing* creature) { VELKOR_PENDING_BODY(Kind21Surface, creature); }
VELKOR_PENDING void Kind27Part8(Thing* head) { VELKOR_PENDING_BODY(Kind27Part8, head); }
VELKOR_PENDING void Kind27Part9(Thing* head) { VELKOR_PENDING_BODY(Kind27Part9, head); }
VELKOR_PENDING void Kind27Part10(Thing* head) { VELKOR_PENDING_BODY(Kind27Part10, head); }
