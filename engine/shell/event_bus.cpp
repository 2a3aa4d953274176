/*
 * Keeps the single game bus in Bus behind BusLifetimeLock and reaches it only through WithBus, so
 * publishing, registering and removing do nothing while no bus exists. CreateGameEventBus makes
 * the bus, registers GameMain's scene and text handlers, then hands the platform layer a link
 * whose subscriptions and window-size publishing go through the same path. DestroyGameEventBus
 * unlinks the platform first, then detaches the bus under the lock.
 */
#include "engine/shell/event_bus.h"

#include "engine/platform/platform.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/frame_present.h"

namespace {

// Created and destroyed under this lock, so a network thread that publishes while GameMain
// ends sees either the whole bus or none. Publishing holds it until the handlers return.
std::mutex BusLifetimeLock;
std::unique_ptr<EventBusRecord> Bus;

// Runs `use` on the bus under the lifetime lock; nothing when no bus exists.
template <class F>
void WithBus(F&& use) {
  const std::lock_guard lock(BusLifetimeLock);
  if (Bus) {
    use(*Bus);
  }
}

// Registered so that scene type 0 always has a handler, even though the handler does nothing.
void IgnoreScene(Scene) {}

// Each platform subscription wraps the platform's int handler in a new Event, casting the enum
// value to int on every call. For example, Scene::Panel reaches the platform as 2.
PlatformBusLink MakePlatformLink() {
  PlatformBusLink link;
  link.subscribeScene = [](std::function<void(int)> handler) {
    RegisterEvent(new Event<Scene>(kSceneEvent,
                                   [handler](Scene scene) { handler(static_cast<int>(scene)); }));
  };
  link.subscribeGameState = [](std::function<void(int)> handler) {
    RegisterEvent(new Event<GameState>(
        kGameStateEvent, [handler](GameState state) { handler(static_cast<int>(state)); }));
  };
  link.subscribeResolution = [](std::function<void(unsigned, unsigned)> handler) {
    RegisterEvent(new Event<unsigned, unsigned>(kResolutionEvent, std::move(handler)));
  };
  link.publishWindowSize = [](int width, int height) {
    WithBus([&](EventBusRecord& bus) { bus.Publish<int, int>(kWindowSizeEvent, width, height); });
  };
  return link;
}

}  // namespace

// Ownership is taken before the lock is acquired, so the entry is freed if the insertion throws.
void EventBusRecord::Register(IEvent* entry) {
  if (entry == nullptr) {
    return;
  }
  std::unique_ptr<IEvent> owned(entry);
  const std::lock_guard lock(mutex_);
  entries_[owned->EventType()].push_back(std::move(owned));
}

std::size_t EventBusRecord::EntryCount(int32_t type) const {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(type);
  return found == entries_.end() ? 0 : found->second.size();
}

// The pointer is read without the lifetime lock and is not kept valid by it.
EventBusRecord* GameEventBus() { return Bus.get(); }

void RegisterEvent(IEvent* entry) {
  // The entry is released to the bus only inside WithBus. With no bus, owned deletes it on return.
  std::unique_ptr<IEvent> owned(entry);
  WithBus([&](EventBusRecord& bus) { bus.Register(owned.release()); });
}

void CreateGameEventBus() {
  {
    const std::lock_guard lock(BusLifetimeLock);
    Bus = std::make_unique<EventBusRecord>();
  }
  RegisterEvent(new Event<Scene>(kSceneEvent, IgnoreScene));
  RegisterEvent(new Event<std::string>(kTextEvent, QueueScreenMessage));
  // The link is set last, so subscriptions made through it land on a bus that already exists.
  SetPlatformBusLink(MakePlatformLink());
}

void PublishScene(int scene) {
  WithBus([&](EventBusRecord& bus) { bus.Publish<Scene>(kSceneEvent, static_cast<Scene>(scene)); });
}

void PublishResolution(unsigned width, unsigned height) {
  WithBus([&](EventBusRecord& bus) {
    bus.Publish<unsigned, unsigned>(kResolutionEvent, width, height);
  });
}

void PublishGameState(GameState state) {
  WithBus([&](EventBusRecord& bus) { bus.Publish<GameState>(kGameStateEvent, state); });
}

void PublishText(const std::string& text) {
  WithBus([&](EventBusRecord& bus) { bus.Publish<std::string>(kTextEvent, text); });
}

void RemoveScreenMessageSubscription() {
  // Removes only the first text entry bound to QueueScreenMessage. The messages already queued are
  // then cleared.
  WithBus([](EventBusRecord& bus) { bus.Remove<std::string>(kTextEvent, QueueScreenMessage); });
  ClearScreenMessages();
}

void QueueScreenMessage(std::string text) { AddScreenMessage(text); }

void DestroyGameEventBus() {
  // The platform is unlinked first, so its later publishes and subscriptions reach empty functions
  // rather than the bus.
  SetPlatformBusLink(PlatformBusLink{});
  std::unique_ptr<EventBusRecord> bus;
  {
    const std::lock_guard lock(BusLifetimeLock);
    // Moving the bus out waits for any publish in flight. The record itself is destroyed when bus
    // leaves scope, after the lock is released, by which time Bus is already null.
    bus = std::move(Bus);
  }
}
