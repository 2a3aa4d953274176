/*
 * Carries connection notices from NetThread to the main thread through one mutex-guarded queue of
 * formatted strings. NotifyConnection formats a notice and appends it under the lock, dropping it
 * once 256 are waiting. DrainConnectionNotices pops one notice at a time under the lock and calls
 * the handler with the lock released. A handler can therefore queue further notices without
 * deadlock, and the same call drains them too.
 */
#include "engine/net/connection_notices.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace {

struct NoticeQueue {
  std::mutex lock;  // NoticeLock
  std::deque<std::string> texts;
};

// A function-local static, so whichever thread calls first builds the queue once.
NoticeQueue& Notices() {
  static NoticeQueue queue;
  return queue;
}

}  // namespace

bool IsSelfAddress(std::string_view address, uint32_t port, int32_t ownDataPort) {
  // Compared in 64 bits, so a negative ownDataPort never matches any port.
  if (static_cast<int64_t>(port) != ownDataPort) {
    return false;
  }
  return address == "127.0.0.1" || address == "::1" || address == "localhost";
}

void NotifyConnection(bool connected, std::string_view address, uint32_t port, bool self) {
  char text[kMaxNoticeLength + 1];
  std::snprintf(text, sizeof text, "%s TO: %.*s:%d%s", connected ? "CONNECTED" : "DISCONNECTED",
                static_cast<int>(address.size()), address.data(), static_cast<int>(port),
                self ? " (self)" : "");
  NoticeQueue& queue = Notices();
  std::lock_guard<std::mutex> guard(queue.lock);
  if (queue.texts.size() < kMaxQueuedNotices) {
    queue.texts.emplace_back(text);
  }
}

void DrainConnectionNotices(const std::function<void(const std::string&)>& handler) {
  NoticeQueue& queue = Notices();
  for (;;) {
    std::string text;
    {
      std::lock_guard<std::mutex> guard(queue.lock);
      if (queue.texts.empty()) {
        return;
      }
      text = std::move(queue.texts.front());
      queue.texts.pop_front();
    }
    handler(text);
  }
}
