/*
 * Keeps one heap-allocated message list behind a single mutex that every function here takes;
 * queuing or visiting while no list exists does nothing.
 */
#include "engine/shell/core/screen_messages.h"

#include <mutex>

namespace {
std::mutex ScreenMessageLock;
// The 1995 global pointer: null while no list exists.
std::unique_ptr<ScreenMessageVector> ScreenMessageList;
}  // namespace

void CreateScreenMessageList() {
  const std::lock_guard lock(ScreenMessageLock);
  if (!ScreenMessageList) {
    ScreenMessageList = std::make_unique<ScreenMessageVector>();
  }
}

void FreeScreenMessageList() {
  // The list is moved out under the lock but destroyed only when this function returns, after the
  // lock is released, so deleting records never holds it.
  std::unique_ptr<ScreenMessageVector> list;
  {
    const std::lock_guard lock(ScreenMessageLock);
    list = std::move(ScreenMessageList);
  }
}

void QueueScreenMessage(std::string text) {
  // The record is built before locking, keeping allocation outside the locked section.
  auto record = std::make_unique<ScreenMessage>(ScreenMessage{std::move(text), kScreenMessageTimeToLive});
  const std::lock_guard lock(ScreenMessageLock);
  if (ScreenMessageList) {
    ScreenMessageList->push_back(std::move(record));
  }
}

void VisitScreenMessages(const std::function<void(ScreenMessageVector&)>& visit) {
  const std::lock_guard lock(ScreenMessageLock);
  if (ScreenMessageList) {
    visit(*ScreenMessageList);
  }
}
