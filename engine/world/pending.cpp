// Placeholder bodies of the world simulation's services until it is built.
#include "engine/shell/core/pending.h"
#include "engine/world/world.h"
