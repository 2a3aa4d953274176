/*
 * A helper thread waits, up to the limit, for the destructor to set finished_ under the mutex. If
 * the limit passes first, it prints the scope's name and ends the process at once with status 124,
 * running no destructors.
 */
#include "tests/support/watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

Watchdog::Watchdog(std::chrono::seconds limit, std::string what) {
  thread_ = std::thread([this, limit, what = std::move(what)] {
    std::unique_lock lock(mutex_);
    // The predicate also catches a finish that was set before the wait began.
    if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
      std::fprintf(stderr, "watchdog: %s did not end within %lld s\n", what.c_str(),
                   static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::_Exit(124);
    }
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  thread_.join();
}
