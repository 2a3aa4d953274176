/*
 * Swaps the engine's exit, sleep and return-wait hooks for recorders whose state lives at file
 * scope. That state is shared by all instances and cleared by each constructor.
 */
#include "tests/support/process_hooks.h"

#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/process_exit.h"

namespace {
std::vector<int> exitCodes;
std::vector<unsigned> sleeps;
int returnWaits = 0;
WindowReturnPoll replacedReturnPoll = nullptr;

[[noreturn]] void RecordingExit(int code) {
  exitCodes.push_back(code);
  // Throwing keeps the noreturn promise and unwinds the test to a catch of FatalStop instead of
  // ending the process.
  throw FatalStop{code};
}
void RecordingSleep(unsigned ms) { sleeps.push_back(ms); }
bool AnswerAtOnce() {
  ++returnWaits;
  return true;
}
}  // namespace

ScopedProcessHooks::ScopedProcessHooks() {
  exitCodes.clear();
  sleeps.clear();
  returnWaits = 0;
  SetExitHook(RecordingExit);
  SetSleepHook(RecordingSleep);
  replacedReturnPoll = SetWindowReturnPoll(AnswerAtOnce);
}

ScopedProcessHooks::~ScopedProcessHooks() {
  SetExitHook(nullptr);
  SetSleepHook(nullptr);
  // The poll gets back what it replaced, while the exit and sleep hooks are only cleared.
  SetWindowReturnPoll(replacedReturnPoll);
}

const std::vector<int>& ScopedProcessHooks::ExitCodes() const { return exitCodes; }
const std::vector<unsigned>& ScopedProcessHooks::Sleeps() const { return sleeps; }
int ScopedProcessHooks::ReturnWaits() const { return returnWaits; }
