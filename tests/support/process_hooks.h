#pragma once
// Process exits and waits of the engine, recorded instead of carried out.
#include <vector>

// What the exit hook throws in place of ending the process.
struct FatalStop {
  int code;
};

// For its scope: an exit records its code and throws FatalStop; a wait records its length
// and returns at once; a "Press return" wait is counted and answered at once.
class ScopedProcessHooks {
 public:
  ScopedProcessHooks();
  ~ScopedProcessHooks();
  ScopedProcessHooks(const ScopedProcessHooks&) = delete;
  ScopedProcessHooks& operator=(const ScopedProcessHooks&) = delete;

  const std::vector<int>& ExitCodes() const;
  const std::vector<unsigned>& Sleeps() const;
  int ReturnWaits() const;
};
