#pragma once
// The game's typed publish-and-subscribe bus between the game logic and the platform layer.
// Publishing calls every handler registered under the type id, in registration order, on
// the publisher's thread. Type 4 (texts) is also published by the network thread, so
// registration, removal, publishing and destruction share one lock: a removal or the
// destruction waits for a publish in flight, and nothing is called after its removal.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What the screen shows (type 0).
enum class Scene : int32_t {
  Menu = 0,
  Flying = 1,
  Panel = 2,
  SpellPanel = 3,
  WizardUpdate = 4,
  Dialog = 5
};
// The in-level loop starts (0) or has ended (3) (type 3).
enum class GameState : int32_t { LevelRunStarts = 0, LevelRunEnded = 3 };

inline constexpr int32_t kSceneEvent = 0;
inline constexpr int32_t kWindowSizeEvent = 1;
inline constexpr int32_t kResolutionEvent = 2;
inline constexpr int32_t kGameStateEvent = 3;
inline constexpr int32_t kTextEvent = 4;

class IEvent {
 public:
  virtual ~IEvent() = default;
  virtual int32_t EventType() const = 0;
};

template <class... T>
class Event : public IEvent {
 public:
  using Handler = std::function<void(T...)>;
  Event(int32_t type, Handler handler) : type_(type), handler_(std::move(handler)) {}
  int32_t EventType() const override { return type_; }
  // An empty handler throws std::bad_function_call, as the 1995-style bus did.
  void Call(T... values) const { handler_(values...); }
  const Handler& handler() const { return handler_; }

 private:
  int32_t type_;
  Handler handler_;
};

class EventBusRecord {
 public:
  // Takes ownership; a null entry is ignored.
  void Register(IEvent* entry);
  // Publishes to every Event<T...> under `type`, in registration order; entries of another
  // entry type under the id are skipped. Handlers run under the bus lock: they must not
  // register or remove entries.
  template <class... T>
  void Publish(int32_t type, T... values) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(type);
    if (found == entries_.end()) {
      return;
    }
    for (const auto& entry : found->second) {
      if (const auto* typed = dynamic_cast<const Event<T...>*>(entry.get())) {
        typed->Call(values...);
      }
    }
  }
  // Deletes the first Event<T...> under `type` whose handler is the plain function `fn`;
  // the others stay. True when one was removed.
  template <class... T>
  bool Remove(int32_t type, void (*fn)(T...)) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(type);
    if (found == entries_.end()) {
      return false;
    }
    auto& list = found->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
      const auto* typed = dynamic_cast<const Event<T...>*>(it->get());
      if (typed == nullptr) {
        continue;
      }
      const auto* target = typed->handler().template target<void (*)(T...)>();
      if (target != nullptr && *target == fn) {
        list.erase(it);
        return true;
      }
    }
    return false;
  }
  // Entries registered under `type` (all entry types).
  std::size_t EntryCount(int32_t type) const;

 private:
  mutable std::mutex mutex_;
  std::map<int32_t, std::vector<std::unique_ptr<IEvent>>> entries_;
};

// Runs under the bus's lock while the bus exists; the shell makes and destroys it.
EventBusRecord* GameEventBus();

// Makes the bus and the screen message list, registers GameMain's two entries (a scene
// handler that does nothing, the screen-message handler for texts) and links the platform
// layer to the bus. Defined with the shell's services (engine/shell/shell_services.h).
void RegisterEvent(IEvent* entry);
void PublishGameState(GameState state);
// Type 4 from any thread: queued on the screen while GameMain's handler is registered.
void PublishText(const std::string& text);
// GameMain's type-4 handler: the text joins the on-screen messages (400 frames to live).
void QueueScreenMessage(std::string text);
