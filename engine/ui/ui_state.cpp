// The screens subsystem's globals: the process start, the pointer's set-up and the external
// controller's state counter.
#include <chrono>

#include "engine/ui/ui.h"

namespace {
int64_t SteadyClock100ns() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

int64_t ProcessStartTime = SteadyClock100ns();

uint8_t PointerReady = 0;
uint32_t ExternalControlStateCounter = 0;
