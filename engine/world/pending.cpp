// Placeholder bodies of the world simulation's services until it is built.
#include "engine/shell/core/pending.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/world.h"

VELKOR_WORLD_THING_PROCEDURES(VELKOR_THING_PROCEDURE_PLACEHOLDER)
