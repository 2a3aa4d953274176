// Placeholder bodies of the actors' services until the subsystem is built.
#include "engine/actors/actors.h"
#include "engine/shell/core/pending.h"

VELKOR_PENDING void ResetSpellFlags() { VELKOR_PENDING_BODY(ResetSpellFlags); }
