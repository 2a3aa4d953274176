/*
 * Defines the harness globals, all zero or off at start, and HarnessExit, which throws under the
 * harness and exits otherwise.
 */
#include <cstdlib>

#include "regression/harness.h"

uint8_t CheckpointEnabled = 0;
uint8_t ThingCompareMask[1000] = {};

int* HarnessExitStatus = nullptr;
bool ProgressBarEnabled = false;
int ExpectedFrames = 0;
int CompareFromFrame = 0;
bool ResaveRun = false;
bool PackedDataRequested = false;
CheckpointCountersRecord CheckpointCounters;

void HarnessExit(int status) {
  if (UnderHarness) {
    // The status is written only when a target has been set.
    if (HarnessExitStatus != nullptr) {
      *HarnessExitStatus = status;
    }
    throw thread_exit_exception();
  }
  std::exit(status);
}
