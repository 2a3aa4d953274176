#pragma once
// A network clock the test moves by hand; installed for its lifetime, so every time rule
// of the network layer (budgets, 5 s silences) can be checked to the millisecond.
#include <atomic>

#include "engine/net/net_clock.h"

class ManualClock final : public NetClock {
 public:
  explicit ManualClock(NetMillis start = 0) : now_(start) { InstallNetClock(this); }
  ~ManualClock() override { InstallNetClock(nullptr); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  NetMillis Now() const override { return now_.load(); }
  void Set(NetMillis now) { now_.store(now); }
  void Advance(NetMillis ms) { now_.fetch_add(ms); }

 private:
  std::atomic<NetMillis> now_;
};
