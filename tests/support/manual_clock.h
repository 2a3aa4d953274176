#pragma once
// A network clock the test moves by hand; installed for its lifetime, so every time rule
// of the network layer (budgets, 5 s silences) can be checked to the millisecond.
#include <atomic>
#include <thread>

#include "engine/net/net_clock.h"

class ManualClock final : public NetClock {
 public:
  explicit ManualClock(NetMillis start = 0) : now_(start) { InstallNetClock(this); }
  ~ManualClock() override { InstallNetClock(nullptr); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  NetMillis Now() const override {
    reads_.fetch_add(1);
    return now_.load();
  }
  void Set(NetMillis now) { now_.store(now); }
  void Advance(NetMillis ms) { now_.fetch_add(ms); }
  // How often the clock was read: a test that moves the clock for a waiter on another thread
  // waits for one more read after each move, so the waiter has seen every step.
  uint64_t Reads() const { return reads_.load(); }
  void AwaitReadAfter(uint64_t reads) const {
    while (reads_.load() <= reads) {
      std::this_thread::yield();
    }
  }

 private:
  std::atomic<NetMillis> now_;
  mutable std::atomic<uint64_t> reads_{0};
};
