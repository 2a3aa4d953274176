// The main of every test program. SDL runs on its dummy drivers unless the environment names
// others (a test that needs a real window or the disk audio driver sets its own), so no test
// opens the developer's display or sound card by accident.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/main/engine_set_up.h"

void (*EngineSetUp)() = nullptr;

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (EngineSetUp != nullptr) {
    EngineSetUp();
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
