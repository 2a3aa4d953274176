#pragma once
// A target and its reference timed in turns inside one benchmark, so that both meet the same
// machine load (other builds share the machine); the counters give each one's time per call
// and the ratio target / reference that the speed goals are stated in.
//
// Each side runs in blocks of calls with one clock read between blocks: a read of the
// thread's CPU clock is a system call of up to 2 us on a virtual machine, so a read round
// every call pulls any side shorter than some 20 us toward a ratio of 1. The calls a block
// holds are measured once per pair (after one warm call of each side), so that every block
// lasts at least `PairBlockNs` (100 us, more when the clock is slow: its reads stay under 1 %
// of a block); the blocks then alternate, target then reference, for as long as the
// benchmark runs. An iteration is one call of the target (state.iterations() counts them),
// and the time Google Benchmark reports for it holds that call's share of the reference's
// block too.
//
// `referenceRepeats` is the least number of reference calls in its block (kept for callers
// that stated how short their reference is). Wall time suits work that waits (sockets) or
// is short next to a system call; the thread's CPU time suits long computations, which a
// busy machine may otherwise preempt in the middle of one side's block; the process's CPU
// time counts as well the threads a library works in for the caller (a GL driver's).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

enum class PairClock { kWall, kThreadCpu, kProcessCpu };

inline int64_t PairClockNs(PairClock clock) {
  if (clock == PairClock::kWall) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  timespec now{};
  clock_gettime(clock == PairClock::kThreadCpu ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID,
                &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

namespace paired_detail {

inline constexpr int64_t kMinBlockNs = 100'000;
// More calls than this in a block means the side does next to nothing; the cap keeps the
// calibration finite when a side fails at once (a skipped benchmark).
inline constexpr int64_t kMaxCallsPerBlock = int64_t{1} << 26;

// The cost of one read of `clock`: the median of a few back-to-back pairs.
inline int64_t ClockReadNs(PairClock clock) {
  std::array<int64_t, 15> reads{};
  for (int64_t& read : reads) {
    const int64_t first = PairClockNs(clock);
    read = PairClockNs(clock) - first;
  }
  std::nth_element(reads.begin(), reads.begin() + reads.size() / 2, reads.end());
  return reads[reads.size() / 2];
}

// Calls of `side` that take at least `blockNs`, in multiples of `unit`. One warm call comes
// first: a first call that fills caches or allocates would make a block measured on it too
// short. A side whose warm call alone lasts ten blocks runs one call a block without more
// calibration (those are the long frames and whole runs, where a second call costs seconds).
template <class Side>
int64_t CallsPerBlock(benchmark::State& state, PairClock clock, int64_t blockNs, Side& side,
                      int64_t unit) {
  const int64_t warmStart = PairClockNs(clock);
  side();
  if (PairClockNs(clock) - warmStart >= 10 * blockNs && unit == 1) {
    return 1;
  }
  // Aimed half again above the block, and scaled from the fastest of three timings: a machine
  // shared with other work runs the same calls up to twice as fast at one moment as at
  // another, and a block sized while it was slow would fall short when it is fast.
  const int64_t goal = blockNs * 3 / 2;
  const auto timed = [&](int64_t calls) {
    const int64_t start = PairClockNs(clock);
    for (int64_t i = 0; i < calls; ++i) {
      side();
    }
    return PairClockNs(clock) - start;
  };
  int64_t calls = unit;
  int64_t elapsed = timed(calls);
  // Far below the goal the time is mostly the clock's own: grow by a bounded factor.
  while (elapsed * 4 < goal && calls < kMaxCallsPerBlock && !state.error_occurred()) {
    const int64_t factor = elapsed > 0 ? std::clamp<int64_t>(goal / elapsed, 2, 64) : 64;
    calls = std::min(calls * factor, kMaxCallsPerBlock);
    elapsed = timed(calls);
  }
  if (calls >= kMaxCallsPerBlock || state.error_occurred()) {
    return calls;
  }
  for (int again = 0; again < 2; ++again) {
    elapsed = std::min(elapsed, timed(calls));
  }
  const int64_t scaled = std::max<int64_t>(calls * goal / std::max<int64_t>(elapsed, 1) + 1, 1);
  return std::min((scaled + unit - 1) / unit * unit, kMaxCallsPerBlock);
}

}  // namespace paired_detail

// How long each side's block lasts at least with `clock`.
inline int64_t PairBlockNs(PairClock clock) {
  return std::max(paired_detail::kMinBlockNs, 100 * paired_detail::ClockReadNs(clock));
}

template <class Target, class Reference>
void TimeAgainstReference(benchmark::State& state, Target&& target, Reference&& reference,
                          PairClock clock = PairClock::kWall, int referenceRepeats = 1) {
  const int64_t blockNs = PairBlockNs(clock);
  const int64_t targetBlock = paired_detail::CallsPerBlock(state, clock, blockNs, target, 1);
  const int64_t referenceBlock = paired_detail::CallsPerBlock(
      state, clock, blockNs, reference, std::max<int64_t>(referenceRepeats, 1));
  int64_t targetNs = 0;
  int64_t referenceNs = 0;
  int64_t blocks = 0;
  while (state.KeepRunningBatch(targetBlock)) {
    const int64_t start = PairClockNs(clock);
    for (int64_t i = 0; i < targetBlock; ++i) {
      target();
    }
    const int64_t middle = PairClockNs(clock);
    for (int64_t i = 0; i < referenceBlock; ++i) {
      reference();
    }
    targetNs += middle - start;
    referenceNs += PairClockNs(clock) - middle;
    ++blocks;
  }
  const double perTarget =
      blocks > 0 ? static_cast<double>(targetNs) / static_cast<double>(blocks * targetBlock) : 0;
  const double perReference =
      blocks > 0 ? static_cast<double>(referenceNs) / static_cast<double>(blocks * referenceBlock)
                 : 0;
  state.counters["target_ns"] = perTarget;
  state.counters["reference_ns"] = perReference;
  state.counters["ratio"] = perReference > 0 ? perTarget / perReference : 0.0;
  state.counters["target_block"] = static_cast<double>(targetBlock);
  state.counters["reference_block"] = static_cast<double>(referenceBlock);
}
