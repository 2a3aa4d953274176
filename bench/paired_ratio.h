#pragma once
// A target and its reference timed in turns inside one benchmark, so that both meet the same
// machine load (other builds share the machine); the counters give each one's time per
// iteration and the ratio target / reference that the speed goals are stated in.
//
// A reference much shorter than its target runs `referenceRepeats` times a turn (its time
// is divided back), so that it is not always timed cold, just after the target swept the
// caches. Wall time suits work that waits (sockets) or is short next to a system call; the
// thread's CPU time suits long computations, which a busy machine may otherwise preempt in
// the middle of one side's turn.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>

enum class PairClock { kWall, kThreadCpu };

inline int64_t PairClockNs(PairClock clock) {
  if (clock == PairClock::kWall) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

template <class Target, class Reference>
void TimeAgainstReference(benchmark::State& state, Target&& target, Reference&& reference,
                          PairClock clock = PairClock::kWall, int referenceRepeats = 1) {
  int64_t targetNs = 0;
  int64_t referenceNs = 0;
  for (auto _ : state) {
    const int64_t start = PairClockNs(clock);
    target();
    const int64_t middle = PairClockNs(clock);
    for (int i = 0; i < referenceRepeats; ++i) {
      reference();
    }
    targetNs += middle - start;
    referenceNs += PairClockNs(clock) - middle;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double perTarget = static_cast<double>(targetNs) / iterations;
  const double perReference = static_cast<double>(referenceNs) / iterations / referenceRepeats;
  state.counters["target_ns"] = perTarget;
  state.counters["reference_ns"] = perReference;
  state.counters["ratio"] = perReference > 0 ? perTarget / perReference : 0.0;
}
