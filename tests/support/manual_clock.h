#pragma once
// A network clock the test moves by hand; installed for its lifetime, so every time rule
// of the network layer (budgets, 5 s silences) can be checked to the millisecond.
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/net/net_clock.h"

class ManualClock final : public NetClock {
 public:
  explicit ManualClock(NetMillis start = 0) : now_(start) { InstallNetClock(this); }
  ~ManualClock() override { InstallNetClock(nullptr); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // A read is counted together with the time it returns: counted first and loaded after, a
  // read could be seen as done and still return a time the test set after it.
  NetMillis Now() const override {
    const std::lock_guard<std::mutex> guard(lock_);
    ++reads_;
    return now_;
  }
  void Set(NetMillis now) {
    const std::lock_guard<std::mutex> guard(lock_);
    now_ = now;
  }
  void Advance(NetMillis ms) {
    const std::lock_guard<std::mutex> guard(lock_);
    now_ += ms;
  }
  // How often the clock was read: a test that moves the clock for a waiter on another thread
  // waits for one more read after each move, so the waiter has seen every step.
  uint64_t Reads() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return reads_;
  }
  void AwaitReadAfter(uint64_t reads) const {
    while (Reads() <= reads) {
      std::this_thread::yield();
    }
  }

 private:
  mutable std::mutex lock_;
  NetMillis now_;
  mutable uint64_t reads_ = 0;
};
