#include "engine/platform/game_ticks.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/shell/core/logging.h"
#include "engine/shell/core/program_clock.h"

std::atomic<uint16_t> GameTicks{0};
std::atomic<bool> TickTimerActive{false};
std::atomic<bool> TickThreadActive{false};

namespace ticks_detail {

void TimerSchedule::Start(uint64_t nowNs, uint64_t periodNs) {
  periodNs_ = periodNs;
  deadlineNs_ = nowNs + periodNs;
}

uint32_t TimerSchedule::DelayMs(uint64_t nowNs) const {
  if (deadlineNs_ <= nowNs) {
    return 1;
  }
  const uint64_t ms = (deadlineNs_ - nowNs) / 1000000u;
  return static_cast<uint32_t>(std::clamp<uint64_t>(ms, 1, UINT32_MAX));
}

uint32_t TimerSchedule::Advance(uint64_t nowNs) {
  deadlineNs_ += periodNs_;
  return DelayMs(nowNs);
}

uint32_t PeriodToIntervalMs(uint64_t periodNs) {
  return static_cast<uint32_t>(
      std::clamp<uint64_t>((periodNs + 500000u) / 1000000u, 1, UINT32_MAX));
}

void RunTickLoop(const std::atomic<bool>& run, const std::function<uint64_t()>& now,
                 const std::function<void(unsigned)>& sleepMs) {
  uint64_t next = now();
  while (run.load()) {
    if (now() >= next) {
      GameTicks.fetch_add(1, std::memory_order_relaxed);
      next += kTickThreadPeriodNs;
    }
    sleepMs(1);
  }
}

namespace {
NanoClock gTimerClock = nullptr;
}

void SetTimerClockForTests(NanoClock clock) { gTimerClock = clock; }

}  // namespace ticks_detail

namespace {

using ticks_detail::TimerSchedule;

uint64_t TimerNow() {
  return ticks_detail::gTimerClock ? ticks_detail::gTimerClock() : ProgramNanos();
}

struct AilTimer {
  int32_t handle = kNoAilTimer;
  SDL_TimerID sdlId = 0;
  uint32_t intervalMs = 0;  // the period as the callback sees it
  AilTimerCallback callback = nullptr;
  uintptr_t serial = 0;  // names one start, so a late SDL call of a released timer finds nothing
  TimerSchedule schedule;
};

// Slots and records are shared by the main thread (register, start, release) and SDL's
// timer thread (callbacks). Callbacks run under the lock, so a release waits for a running
// callback and none runs after it; recursive, since a callback may release a timer.
std::recursive_mutex gTimerMutex;
int gSlots[kAilTimerSlots] = {};
std::vector<AilTimer> gTimers;  // registration order
uintptr_t gNextSerial = 1;

AilTimer* FindByHandle(int32_t handle) {
  for (AilTimer& t : gTimers) {
    if (t.handle == handle) {
      return &t;
    }
  }
  return nullptr;
}

AilTimer* FindBySerial(uintptr_t serial) {
  for (AilTimer& t : gTimers) {
    if (t.sdlId != 0 && t.serial == serial) {
      return &t;
    }
  }
  return nullptr;
}

int SlotOf(int32_t handle) { return handle / 4; }

// SDL's tick clock initialises itself lazily and without a lock. SDL_AddTimer starts SDL's
// timer thread, which reads that clock while the caller is still reading it for the first
// deadline: two threads initialising it at once can leave the new timer scheduled weeks
// ahead (seen on a loaded two-core machine when nothing had called SDL_Init before). The
// timer subsystem's own start initialises the clock before any thread exists.
bool TimerSubsystemReady() {
  if (SDL_WasInit(SDL_INIT_TIMER) != 0) {
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0) {
    Log().error("AIL_start_timer: SDL timer start failed: {}", SDL_GetError());
    return false;
  }
  return true;
}

Uint32 TimerThunk(Uint32, void* param) {
  const auto serial = reinterpret_cast<uintptr_t>(param);
  std::lock_guard lock(gTimerMutex);
  AilTimer* timer = FindBySerial(serial);
  if (timer == nullptr) {
    return 0;
  }
  const int32_t handle = timer->handle;
  const uint32_t result = timer->callback(timer->intervalMs);
  timer = FindBySerial(serial);  // the callback may have released it
  if (timer == nullptr) {
    return 0;
  }
  if (result == 0) {
    timer->sdlId = 0;
    gSlots[SlotOf(handle)] = 1;
    return 0;
  }
  if (result != timer->intervalMs) {
    timer->intervalMs = result;
    timer->schedule.SetPeriod(uint64_t{result} * 1000000u);
  }
  return timer->schedule.Advance(TimerNow());
}

}  // namespace

int32_t AIL_register_timer(AilTimerCallback callback) {
  if (callback == nullptr) {
    return kNoAilTimer;
  }
  std::lock_guard lock(gTimerMutex);
  for (int slot = 0; slot < kAilTimerSlots; ++slot) {
    if (gSlots[slot] == 0) {
      gSlots[slot] = 1;
      AilTimer timer;
      timer.handle = slot * 4;
      timer.callback = callback;
      gTimers.push_back(timer);
      return timer.handle;
    }
  }
  return kNoAilTimer;
}

void AIL_set_timer_frequency(int32_t handle, int32_t frequency) {
  std::lock_guard lock(gTimerMutex);
  AilTimer* timer = FindByHandle(handle);
  if (timer == nullptr || frequency <= 0) {
    // mend: the 1995 interface took any handle and frequency; an unknown handle or a
    // frequency of 0 (a division by zero) is refused.
    Log().warn("AIL_set_timer_frequency: ignored handle {} frequency {}", handle, frequency);
    return;
  }
  const uint64_t periodNs = std::max<uint64_t>(1, 1000000000u / static_cast<uint64_t>(frequency));
  timer->intervalMs = ticks_detail::PeriodToIntervalMs(periodNs);
  timer->schedule.SetPeriod(periodNs);
}

int32_t AIL_start_timer(int32_t handle) {
  std::lock_guard lock(gTimerMutex);
  AilTimer* timer = FindByHandle(handle);
  if (timer == nullptr) {
    return 0;
  }
  if (timer->sdlId != 0) {
    return timer->sdlId;  // mend: a second start used to add a second SDL timer
  }
  if (timer->schedule.periodNs() == 0) {
    Log().warn("AIL_start_timer: timer {} has no frequency", handle);
    return 0;
  }
  if (!TimerSubsystemReady()) {
    return 0;
  }
  timer->serial = gNextSerial++;
  timer->schedule.Start(TimerNow(), timer->schedule.periodNs());
  timer->sdlId = SDL_AddTimer(timer->schedule.DelayMs(TimerNow()), TimerThunk,
                              reinterpret_cast<void*>(timer->serial));
  if (timer->sdlId == 0) {
    Log().error("AIL_start_timer: SDL_AddTimer failed: {}", SDL_GetError());
    return 0;
  }
  gSlots[SlotOf(handle)] = 2;
  return timer->sdlId;
}

void AIL_release_timer_handle(int32_t handle) {
  std::lock_guard lock(gTimerMutex);
  auto it = std::find_if(gTimers.begin(), gTimers.end(),
                         [handle](const AilTimer& t) { return t.handle == handle; });
  if (it == gTimers.end()) {
    return;
  }
  if (it->sdlId != 0) {
    SDL_RemoveTimer(it->sdlId);
  }
  gSlots[SlotOf(handle)] = 0;
  gTimers.erase(it);
}

void AIL_release_all_timers() {
  for (int32_t handle = (kAilTimerSlots - 1) * 4; handle >= 0; handle -= 4) {
    AIL_release_timer_handle(handle);
  }
}

AilTimerInfo AilTimerStatus(int32_t handle) {
  std::lock_guard lock(gTimerMutex);
  AilTimerInfo info;
  if (handle < 0 || handle % 4 != 0 || SlotOf(handle) >= kAilTimerSlots) {
    return info;
  }
  info.slotState = gSlots[SlotOf(handle)];
  for (size_t i = 0; i < gTimers.size(); ++i) {
    if (gTimers[i].handle == handle) {
      info.periodMs = gTimers[i].intervalMs;
      info.order = static_cast<int>(i);
    }
  }
  return info;
}

// --- Tick source ---------------------------------------------------------------------

uint32_t GameTickCallback(uint32_t intervalMs) {
  GameTicks.fetch_add(1, std::memory_order_relaxed);
  return intervalMs;
}

namespace {

// The tick thread lives in a static object whose destructor stops and joins it at exit.
struct TickThreadHolder {
  std::mutex mutex;  // start and stop from any thread
  std::atomic<bool> run{false};
  std::thread thread;
  ~TickThreadHolder() { Stop(); }

  void Stop() {
    std::lock_guard lock(mutex);
    if (!run.exchange(false)) {
      return;
    }
    if (thread.joinable()) {
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();  // joining itself would be a resource-deadlock error
      } else {
        thread.join();
      }
    }
    thread = std::thread();
  }
};

TickThreadHolder& TickThread() {
  static TickThreadHolder holder;
  return holder;
}

}  // namespace

bool StartTickThread() {
  TickThreadHolder& holder = TickThread();
  std::lock_guard lock(holder.mutex);
  if (holder.run.exchange(true)) {
    return false;
  }
  holder.thread = std::thread([&holder] {
    ticks_detail::RunTickLoop(holder.run, ProgramNanos, [](unsigned ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
  });
  return true;
}

void StopTickThread() { TickThread().Stop(); }

bool TickThreadRunning() { return TickThread().run.load(); }

static int32_t TickTimerHandle = kNoAilTimer;

void StartTickSource(bool soundOrMusicOn) {
  if (soundOrMusicOn) {
    const int32_t handle = AIL_register_timer(GameTickCallback);
    AIL_set_timer_frequency(handle, 120);
    if (AIL_start_timer(handle) != 0) {
      TickTimerHandle = handle;
      TickTimerActive = true;
      return;
    }
    // mend: without an SDL timer the game would have no clock at all; the thread keeps it.
    AIL_release_timer_handle(handle);
  }
  TickThreadActive = true;
  StartTickThread();
}

void ReleaseTickTimer() {
  if (TickTimerHandle != kNoAilTimer) {
    AIL_release_timer_handle(TickTimerHandle);
    TickTimerHandle = kNoAilTimer;
  }
  TickTimerActive = false;
}
