// Linked into every test program that links the whole engine: its tests start, as the game
// does, with every floor's services installed (tests replace single ones for a scope).
#include "tests/main/engine_set_up.h"

#include "engine/shell/shell_services.h"

namespace {
const bool registered = [] {
  EngineSetUp = &InstallFloorServices;
  return true;
}();
}  // namespace
