#pragma once
// Placeholder bodies of services whose subsystem is not built yet. They are weak only so
// that the change building a service can land before its placeholder is deleted in the
// same commit; scripts/check-placeholders.sh fails when both are linked. Each says once, at
// debug level, that it ran, so a log shows at a glance what the run skipped.
//
// A test steers a placeholder through PendingFake (ScopedPendingFake sets one for a
// scope): the placeholder runs the fake instead of its own body. A built service has no
// fake of this kind; its owner gives it a hook or an injected object of its own.
#include <atomic>
#include <functional>
#include <utility>

#define VELKOR_PENDING __attribute__((weak))

// Logs "not built yet: <name>" at debug level, once per name.
void NotePendingService(const char* name);

namespace pending_detail {
template <typename F>
struct Signature;
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  using Function = std::function<R(A...)>;
};
}  // namespace pending_detail

// The fake of the placeholder `Service` (a function's address); empty: none.
template <auto Service>
inline typename pending_detail::Signature<decltype(Service)>::Function PendingFake;

// Starts a placeholder's body: runs the fake when a test set one, else notes the call.
// After its first call a placeholder costs one relaxed load: the game frame calls a dozen of
// them every frame, and the noting itself takes a lock and a set lookup.
#define VELKOR_PENDING_BODY(Service, ...)                              \
  if (PendingFake<&Service>) {                                         \
    return PendingFake<&Service>(__VA_ARGS__);                         \
  }                                                                    \
  static std::atomic<bool> velkorPendingNoted{false};                  \
  if (!velkorPendingNoted.load(std::memory_order_relaxed) &&           \
      !velkorPendingNoted.exchange(true, std::memory_order_relaxed)) { \
    NotePendingService(#Service);                                      \
  }                                                                    \
  static_assert(true)

// Sets the fake of `Service` for its scope and puts the previous one back.
template <auto Service>
class ScopedPendingFake {
 public:
  using Function = typename pending_detail::Signature<decltype(Service)>::Function;
  explicit ScopedPendingFake(Function fake)
      : previous_(std::exchange(PendingFake<Service>, std::move(fake))) {}
  ~ScopedPendingFake() { PendingFake<Service> = std::move(previous_); }
  ScopedPendingFake(const ScopedPendingFake&) = delete;
  ScopedPendingFake& operator=(const ScopedPendingFake&) = delete;

 private:
  Function previous_;
};
