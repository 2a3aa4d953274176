#pragma once
// The game's tick counter and the emulated AIL timer service the sound code runs on.
//
// GameTicks advances 120 times a second from an emulated AIL timer while digital sound or
// music is on, otherwise from a tick thread of its own every 8,403,000 ns (about 119 a
// second). The AIL timers run their callbacks on SDL's timer thread.
#include <atomic>
#include <cstdint>
#include <functional>

// The 16-bit tick counter; wraps at 65,536. Written by the tick source (and set to 0 by the
// film player), read by the main thread; relaxed order is enough for a counter.
extern std::atomic<uint16_t> GameTicks;

// An AIL timer callback: takes its interval in milliseconds and returns the interval of the
// next call (0 stops the timer; another value than the one given sets a new period).
using AilTimerCallback = uint32_t (*)(uint32_t intervalMs);

// The 15 timer slots; a handle is the slot index times 4 (0, 4, ..., 56), -1 none.
inline constexpr int kAilTimerSlots = 15;
inline constexpr int32_t kNoAilTimer = -1;

// Takes the lowest free slot for `callback`; -1 when all 15 are taken (or no callback).
int32_t AIL_register_timer(AilTimerCallback callback);
// Sets the timer's period so that its callback runs `frequency` times a second. Unknown
// handles and frequencies of 0 or below are ignored.
void AIL_set_timer_frequency(int32_t handle, int32_t frequency);
// Starts the registered timer on SDL's timer thread; the SDL timer id (0 when the handle is
// unknown or SDL refused). Starting a running timer keeps its one SDL timer.
int32_t AIL_start_timer(int32_t handle);
// Stops the timer and frees its slot; once it returns the callback no longer runs. Unknown
// handles are ignored.
void AIL_release_timer_handle(int32_t handle);
// Releases handles 56, 52, ..., 0 (the timer part of AIL_shutdown).
void AIL_release_all_timers();

// What the timer of a handle holds: slot state (0 free, 1 registered, 2 running), period in
// ms as last given to its callback, and its place in registration order (-1 none).
struct AilTimerInfo {
  int slotState = 0;
  uint32_t periodMs = 0;
  int order = -1;
};
AilTimerInfo AilTimerStatus(int32_t handle);

// The tick-source flags the game's shutdown reads.
extern std::atomic<bool> TickTimerActive;
extern std::atomic<bool> TickThreadActive;

// Chooses and starts the tick source (called by the sound start-up): with digital sound or
// music on, an AIL timer at 120 Hz; otherwise the tick thread.
void StartTickSource(bool soundOrMusicOn);
// Releases the AIL tick timer StartTickSource started (the sound shutdown).
void ReleaseTickTimer();
// The tick callback of the AIL tick timer: one tick, interval unchanged.
uint32_t GameTickCallback(uint32_t intervalMs);
// Starts the tick thread unless it runs; true when this call started it.
bool StartTickThread();
// Stops and joins the tick thread (also done at process exit); a no-op when it is not running.
void StopTickThread();
bool TickThreadRunning();

// The tick thread's period: about 119.005 ticks a second.
inline constexpr uint64_t kTickThreadPeriodNs = 8403000;

namespace ticks_detail {
// The clock of the timer schedules in ns (null: the steady program clock).
using NanoClock = uint64_t (*)();
void SetTimerClockForTests(NanoClock clock);

// The tick thread's loop: while `run` is set, one tick whenever `now` has reached the next
// deadline (which then moves one period on), then `sleepMs(1)`. A late loop catches up one
// tick per pass.
void RunTickLoop(const std::atomic<bool>& run, const std::function<uint64_t()>& now,
                 const std::function<void(unsigned)>& sleepMs);

// The drift-free schedule of one emulated timer on SDL's millisecond timers: an absolute
// deadline that moves by whole periods, and after each call the whole milliseconds left to
// the next deadline (at least 1), so a rate like 120 Hz averages exactly.
class TimerSchedule {
 public:
  void Start(uint64_t nowNs, uint64_t periodNs);
  void SetPeriod(uint64_t periodNs) { periodNs_ = periodNs; }
  // Moves the deadline one period on and gives the SDL delay until it.
  uint32_t Advance(uint64_t nowNs);
  // The SDL delay until the current deadline.
  uint32_t DelayMs(uint64_t nowNs) const;
  uint64_t periodNs() const { return periodNs_; }

 private:
  uint64_t deadlineNs_ = 0;
  uint64_t periodNs_ = 0;
};

// The whole-millisecond interval handed to a callback for a period (at least 1).
uint32_t PeriodToIntervalMs(uint64_t periodNs);
}  // namespace ticks_detail
