#include "tests/support/process_hooks.h"

#include "engine/shell/core/process_exit.h"

namespace {
std::vector<int> exitCodes;
std::vector<unsigned> sleeps;

[[noreturn]] void RecordingExit(int code) {
  exitCodes.push_back(code);
  throw FatalStop{code};
}
void RecordingSleep(unsigned ms) { sleeps.push_back(ms); }
}  // namespace

ScopedProcessHooks::ScopedProcessHooks() {
  exitCodes.clear();
  sleeps.clear();
  SetExitHook(RecordingExit);
  SetSleepHook(RecordingSleep);
}

ScopedProcessHooks::~ScopedProcessHooks() {
  SetExitHook(nullptr);
  SetSleepHook(nullptr);
}

const std::vector<int>& ScopedProcessHooks::ExitCodes() const { return exitCodes; }
const std::vector<unsigned>& ScopedProcessHooks::Sleeps() const { return sleeps; }
