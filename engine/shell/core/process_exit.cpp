/*
 * Routes process exit and sleeping through optional hooks, so tests can intercept both.
 */
#include "engine/shell/core/process_exit.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/shell/core/logging.h"

namespace {
ExitHook gExitHook = nullptr;
SleepHook gSleepHook = nullptr;
}  // namespace

void SetExitHook(ExitHook hook) { gExitHook = hook; }

void ExitProcess(int code) {
  // The exit hook runs first; a hook that returns falls through to the flush and std::exit.
  if (gExitHook) {
    gExitHook(code);
  }
  if (MainLogger) {
    MainLogger->flush();
  }
  std::exit(code);
}

void SetSleepHook(SleepHook hook) { gSleepHook = hook; }

void SleepMs(unsigned ms) {
  // A set sleep hook replaces the real wait entirely.
  if (gSleepHook) {
    gSleepHook(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
