#pragma once
// The one clock behind every time rule of the network layer (command budgets, the 5 s
// silence rules, classification deadlines). It reads the program clock unless a test
// installs its own, so that 5,000 ms rules can be checked to the millisecond.
#include <cstdint>
#include <limits>

// Milliseconds since program start, 64 bits wide so no rule ever sees a wrap.
using NetMillis = int64_t;

// "Never happened": earlier than every real time point by far more than any rule spans.
inline constexpr NetMillis kNeverMs = std::numeric_limits<NetMillis>::min() / 4;

class NetClock {
 public:
  virtual ~NetClock() = default;
  virtual NetMillis Now() const = 0;
};

// The current time of the network layer.
NetMillis NetNow();

// Makes clock the source of NetNow (nullptr: back to the program clock). The clock must
// outlive its installation; install it before NetThread starts.
void InstallNetClock(const NetClock* clock);
