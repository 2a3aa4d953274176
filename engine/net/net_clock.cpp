/*
 * NetNow returns the installed NetClock's time, or else the program clock's milliseconds.
 */
#include "engine/net/net_clock.h"

#include <atomic>

#include "engine/shell/core/program_clock.h"

namespace {
std::atomic<const NetClock*> InstalledClock{nullptr};
}

NetMillis NetNow() {
  // Acquire pairs with InstallNetClock's release store, so a clock installed from another thread
  // is seen fully built.
  if (const NetClock* clock = InstalledClock.load(std::memory_order_acquire)) {
    return clock->Now();
  }
  return static_cast<NetMillis>(ProgramMillis());
}

void InstallNetClock(const NetClock* clock) {
  InstalledClock.store(clock, std::memory_order_release);
}
