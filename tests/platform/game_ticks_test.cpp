// The tick counter and the emulated AIL timers: slots and handles, the drift-free schedule on
// millisecond timers, the tick thread's rate and catch-up on an injected clock, and the real
// SDL timer and thread starting, ticking and stopping.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/platform/game_ticks.h"

namespace {

constexpr uint64_t kSecondNs = 1000000000u;

uint32_t NoOpCallback(uint32_t interval) { return interval; }

// Every test starts and ends with no timers and no tick thread.
class TicksTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    AIL_release_all_timers();
    StopTickThread();
    GameTicks = 0;
    TickTimerActive = false;
    TickThreadActive = false;
  }
};

TEST_F(TicksTest, FifteenSlotsGiveHandlesByFourAndTheSixteenthNone) {
  std::vector<int32_t> handles;
  for (int i = 0; i < kAilTimerSlots; ++i) {
    handles.push_back(AIL_register_timer(NoOpCallback));
    EXPECT_EQ(handles.back(), i * 4);
    EXPECT_EQ(AilTimerStatus(i * 4).slotState, 1);
  }
  EXPECT_EQ(AIL_register_timer(NoOpCallback), kNoAilTimer);
  EXPECT_EQ(AIL_register_timer(nullptr), kNoAilTimer);
  // A freed slot is the next one taken, whatever its place.
  AIL_release_timer_handle(20);
  EXPECT_EQ(AilTimerStatus(20).slotState, 0);
  EXPECT_EQ(AIL_register_timer(NoOpCallback), 20);
  EXPECT_EQ(AilTimerStatus(20).order, kAilTimerSlots - 1);  // appended at the end of the list
}

TEST_F(TicksTest, ReleasingAMiddleTimerKeepsTheOthersAndTheirPeriods) {
  const int32_t a = AIL_register_timer(NoOpCallback);
  const int32_t b = AIL_register_timer(NoOpCallback);
  const int32_t c = AIL_register_timer(NoOpCallback);
  AIL_set_timer_frequency(a, 50);
  AIL_set_timer_frequency(b, 120);
  AIL_set_timer_frequency(c, 90);
  for (int32_t h : {a, b, c}) {
    EXPECT_NE(AIL_start_timer(h), 0);
    EXPECT_EQ(AilTimerStatus(h).slotState, 2);
  }
  AIL_release_timer_handle(b);
  EXPECT_EQ(AilTimerStatus(b).slotState, 0);
  EXPECT_EQ(AilTimerStatus(a).periodMs, 20u);
  EXPECT_EQ(AilTimerStatus(c).periodMs, 11u);
  EXPECT_EQ(AilTimerStatus(a).order, 0);
  EXPECT_EQ(AilTimerStatus(c).order, 1);
  EXPECT_EQ(AilTimerStatus(a).slotState, 2);
}

TEST_F(TicksTest, BadHandlesAndFrequenciesAreIgnoredAndARestartAddsNoSecondTimer) {
  const int32_t h = AIL_register_timer(NoOpCallback);
  AIL_set_timer_frequency(h, 100);
  for (int32_t bad : {-1, 1, 4, 56, 60, 1 << 30}) {
    AIL_set_timer_frequency(bad, 10);
    EXPECT_EQ(AIL_start_timer(bad), 0) << bad;
    AIL_release_timer_handle(bad);
  }
  for (int32_t frequency : {0, -5}) {
    AIL_set_timer_frequency(h, frequency);
  }
  EXPECT_EQ(AilTimerStatus(h).periodMs, 10u);
  const int32_t id = AIL_start_timer(h);
  ASSERT_NE(id, 0);
  EXPECT_EQ(AIL_start_timer(h), id);
  // A timer never given a frequency does not start.
  const int32_t idle = AIL_register_timer(NoOpCallback);
  EXPECT_EQ(AIL_start_timer(idle), 0);
  EXPECT_EQ(AilTimerStatus(idle).slotState, 1);
}

// SDL fires a timer after the delay it was given; the schedule must still average the exact
// rate, whatever the rounding to whole milliseconds.
TEST(TimerScheduleTest, RatesAverageExactlyOnMillisecondTimers) {
  struct Case {
    int frequency;
    uint64_t seconds;
    uint64_t calls;
  };
  for (const Case& c :
       {Case{120, 100, 12000}, Case{90, 100, 9000}, Case{50, 10, 500}, Case{7, 60, 420}}) {
    ticks_detail::TimerSchedule schedule;
    const uint64_t period = kSecondNs / static_cast<uint64_t>(c.frequency);
    uint64_t now = 0;
    schedule.Start(now, period);
    now += uint64_t{schedule.DelayMs(now)} * 1000000u;
    uint64_t calls = 0;
    while (now < c.seconds * kSecondNs) {
      ++calls;
      now += uint64_t{schedule.Advance(now)} * 1000000u;
    }
    EXPECT_NEAR(static_cast<double>(calls), static_cast<double>(c.calls), 1.0) << c.frequency;
  }
}

TEST(TimerScheduleTest, ALateTimerCatchesUpOneMillisecondAtATime) {
  ticks_detail::TimerSchedule schedule;
  const uint64_t period = kSecondNs / 120;
  schedule.Start(0, period);
  // 100 ms late: every call until the schedule is back is 1 ms after the last.
  uint64_t now = 100 * 1000000u;
  int catchUp = 0;
  while (schedule.Advance(now) == 1 && catchUp < 100) {
    ++catchUp;
    now += 1000000u;
  }
  EXPECT_GE(catchUp, 10);
  EXPECT_LE(catchUp, 14);
  EXPECT_EQ(ticks_detail::PeriodToIntervalMs(period), 8u);
  EXPECT_EQ(ticks_detail::PeriodToIntervalMs(1), 1u);
}

// The tick thread's loop on a clock that moves 1 ms per sleep.
struct FakeTickRun {
  uint64_t now = 0;
  uint64_t stopAt = 0;
  uint64_t stallAt = UINT64_MAX;
  uint64_t stallNs = 0;
  std::vector<uint64_t> tickTimes;
  std::atomic<bool> run{true};

  void Run() {
    uint16_t seen = GameTicks;
    ticks_detail::RunTickLoop(
        run, [this] { return now; },
        [this, &seen](unsigned ms) {
          if (GameTicks != seen) {
            seen = GameTicks;
            tickTimes.push_back(now);
          }
          now += uint64_t{ms} * 1000000u;
          if (now == stallAt) {
            now += stallNs;
          }
          if (now >= stopAt) {
            run = false;
          }
        });
  }
};

TEST_F(TicksTest, TickLoopGives119PerSecondAndCatchesUpOnePerPass) {
  FakeTickRun steady;
  steady.stopAt = 10 * kSecondNs;
  steady.Run();
  // Ticks at the first whole millisecond at or after each 8,403,000 ns step below 10 s.
  EXPECT_EQ(steady.tickTimes.size(), 1190u);
  EXPECT_EQ(GameTicks, 1190);

  GameTicks = 0;
  FakeTickRun stalled;
  stalled.stopAt = kSecondNs;
  stalled.stallAt = 500 * 1000000u;
  stalled.stallNs = 100 * 1000000u;
  stalled.Run();
  // The same count as without the stall, the missed ticks one per 1 ms pass after it.
  EXPECT_EQ(stalled.tickTimes.size(), 119u);
  size_t afterStall = 0;
  while (stalled.tickTimes[afterStall] < stalled.stallAt) {
    ++afterStall;
  }
  for (size_t i = afterStall + 1; i < afterStall + 11; ++i) {
    EXPECT_EQ(stalled.tickTimes[i] - stalled.tickTimes[i - 1], 1000000u) << i;
  }
}

TEST_F(TicksTest, TicksWrapAt65536) {
  GameTicks = 65535;
  GameTickCallback(8);
  EXPECT_EQ(GameTicks, 0);
  EXPECT_EQ(GameTickCallback(8), 8u);
  EXPECT_EQ(GameTicks, 1);
}

TEST_F(TicksTest, TickThreadStartsOnceTicksAndStopsJoined) {
  EXPECT_TRUE(StartTickThread());
  EXPECT_FALSE(StartTickThread());
  EXPECT_TRUE(TickThreadRunning());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (GameTicks < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(GameTicks, 3);
  StopTickThread();
  EXPECT_FALSE(TickThreadRunning());
  const uint16_t stopped = GameTicks;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(GameTicks, stopped);
  StopTickThread();                // a second stop does nothing
  EXPECT_TRUE(StartTickThread());  // and it starts again afterwards
}

TEST_F(TicksTest, TickSourceIsTheTimerWithSoundAndTheThreadWithout) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
  StartTickSource(true);
  EXPECT_TRUE(TickTimerActive);
  EXPECT_FALSE(TickThreadRunning());
  EXPECT_EQ(AilTimerStatus(0).slotState, 2);
  EXPECT_EQ(AilTimerStatus(0).periodMs, 8u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (GameTicks < 5 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(GameTicks, 5);
  AIL_release_all_timers();
  const uint16_t released = GameTicks;
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(GameTicks, released);  // no callback after the release returned

  StartTickSource(false);
  EXPECT_TRUE(TickThreadActive);
  EXPECT_TRUE(TickThreadRunning());
  SDL_QuitSubSystem(SDL_INIT_TIMER);
}

std::atomic<int> gSelfStops{0};
uint32_t StopAfterThree(uint32_t) { return ++gSelfStops < 3 ? 1 : 0; }

TEST_F(TicksTest, ACallbackReturningZeroStopsItsTimerWhichCanStartAgain) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
  gSelfStops = 0;
  const int32_t h = AIL_register_timer(StopAfterThree);
  AIL_set_timer_frequency(h, 500);
  ASSERT_NE(AIL_start_timer(h), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (AilTimerStatus(h).slotState != 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(gSelfStops, 3);
  EXPECT_EQ(AilTimerStatus(h).slotState, 1);
  EXPECT_EQ(AilTimerStatus(h).periodMs, 1u);  // its result 1 became the new period
  EXPECT_NE(AIL_start_timer(h), 0);
  AIL_release_timer_handle(h);
  SDL_QuitSubSystem(SDL_INIT_TIMER);
}

}  // namespace
