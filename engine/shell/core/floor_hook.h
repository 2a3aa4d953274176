#pragma once
// A service of a higher floor that a lower floor calls. Libraries stand only on the floors
// below them, so a lower floor cannot name a routine of a higher one: it calls through a
// slot, and the floor that builds the routine puts it there at start-up. An empty slot does
// nothing and gives a value-initialised result (a null thing, 0, false), which is also what
// the routines' placeholders give until their owners build them.
//
// Tests put a recording or scripted function in a slot for a scope with ScopedHook.
#include <functional>
#include <utility>

template <typename Signature>
class FloorHook;

template <typename Result, typename... Args>
class FloorHook<Result(Args...)> {
 public:
  using Function = std::function<Result(Args...)>;

  Result operator()(Args... args) const {
    if (function_) {
      return function_(std::forward<Args>(args)...);
    }
    return Result();
  }
  // Puts `function` in the slot; the previous one is returned.
  Function Set(Function function) { return std::exchange(function_, std::move(function)); }
  bool IsSet() const { return static_cast<bool>(function_); }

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
