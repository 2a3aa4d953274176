/*
 * Measures steady time from one start point fixed during static initialisation; the millisecond
 * reader divides the nanosecond count.
 */
#include "engine/shell/core/program_clock.h"

#include <chrono>

namespace {
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();
}

uint64_t ProgramNanos() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - kProcessStart)
                                   .count());
}

// Integer division truncates, so 1,999,999 ns reads as 1 ms.
uint64_t ProgramMillis() { return ProgramNanos() / 1000000u; }
