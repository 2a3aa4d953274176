// The main of every test program. SDL runs on its dummy drivers unless the environment names
// others (a test that needs a real window or the disk audio driver sets its own), so no test
// opens the developer's display or sound card by accident.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/main/engine_set_up.h"

void (*EngineSetUp)() = nullptr;

namespace {

// GoogleTest's result, except that a run whose tests passed but skipped some ends with the
// code VELKOR_SKIPPED_EXIT_CODE names, where ctest set it to see the skip (REPORT_SKIPS in
// tests/CMakeLists.txt).
int ExitCode(int testsResult) {
  const char* skippedCode = std::getenv("VELKOR_SKIPPED_EXIT_CODE");
  if (testsResult != 0 || skippedCode == nullptr ||
      testing::UnitTest::GetInstance()->skipped_test_count() == 0) {
    return testsResult;
  }
  return std::atoi(skippedCode);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (EngineSetUp != nullptr) {
    EngineSetUp();
  }
  testing::InitGoogleTest(&argc, argv);
  return ExitCode(RUN_ALL_TESTS());
}
