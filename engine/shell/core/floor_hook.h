#pragma once
// A service of a higher floor that a lower floor calls. Libraries stand only on the floors
// below them, so a lower floor cannot name a routine of a higher one: it calls through a
// slot, and the floor that builds the routine puts it there at start-up. An empty slot does
// nothing and gives a value-initialised result (a null thing, 0, false).
//
// Every slot is declared with its name and enters the list of all slots (FloorSlots) as it is
// made, so that a check of the installed tables finds one the start-up leaves empty, whatever
// table it sits in. A slot that may stay empty says so where it is declared, with the reason
// (MayStayEmpty): a test's stand-in whose caller runs the service itself while it is empty, or
// a watcher that nothing need set. Any other slot is one the start-up must fill.
//
// Tests put a recording or scripted function in a slot for a scope with ScopedHook.
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Why a slot may stay empty after the start-up, said where the slot is declared.
struct MayStayEmpty {
  const char* reason;
};

// A caller that asks IsSet and runs the service itself while the slot is empty: tests stand in
// for the service there.
inline constexpr MayStayEmpty kTestStandIn{"a test's stand-in: empty, the service runs"};

// What every slot is to the list of slots: its name, whether it may stay empty and whether it
// holds a function. Slots are made and destroyed on the main thread (static tables at start-up).
class FloorSlot {
 public:
  FloorSlot(const FloorSlot&) = delete;
  FloorSlot& operator=(const FloorSlot&) = delete;

  const char* Name() const { return name_; }
  // Why the slot may stay empty; null for a slot the start-up must fill.
  const char* EmptyReason() const { return emptyReason_; }
  virtual bool IsSet() const = 0;

 protected:
  FloorSlot(const char* name, const char* emptyReason);
  ~FloorSlot();

 private:
  friend std::vector<const FloorSlot*> FloorSlots();
  const char* name_;
  const char* emptyReason_;
  FloorSlot* next_ = nullptr;
};

// Every slot that exists now: those of the tables of every library the program links, and any
// other slot not yet destroyed.
std::vector<const FloorSlot*> FloorSlots();
// The names of the slots the start-up must fill that are empty now, sorted.
std::vector<std::string> EmptyRequiredFloorSlots();

template <typename Signature>
class FloorHook;

template <typename Result, typename... Args>
class FloorHook<Result(Args...)> final : public FloorSlot {
 public:
  using Function = std::function<Result(Args...)>;

  // A slot the start-up fills ("Table.slot").
  explicit FloorHook(const char* name) : FloorSlot(name, nullptr) {}
  // A slot that may stay empty, for the reason given.
  FloorHook(const char* name, MayStayEmpty why) : FloorSlot(name, why.reason) {}

  Result operator()(Args... args) const {
    if (function_) {
      return function_(std::forward<Args>(args)...);
    }
    return Result();
  }
  // Puts `function` in the slot; the previous one is returned.
  Function Set(Function function) { return std::exchange(function_, std::move(function)); }
  bool IsSet() const override { return static_cast<bool>(function_); }

 private:
  Function function_;
};

// Puts `function` in `hook` until destroyed, then puts the previous one back.
template <typename Signature>
class ScopedHook {
 public:
  ScopedHook(FloorHook<Signature>& hook, typename FloorHook<Signature>::Function function)
      : hook_(hook), previous_(hook.Set(std::move(function))) {}
  ~ScopedHook() { hook_.Set(std::move(previous_)); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

 private:
  FloorHook<Signature>& hook_;
  typename FloorHook<Signature>::Function previous_;
};
