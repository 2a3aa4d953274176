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
// benchmark runs. A block that still falls short makes that side's blocks longer from the
// next one on: a busy machine runs the same calls faster at one moment than at another, by
// more than the measurement's margin when it measured them in a slow moment. An iteration is
// one call of the target (state.iterations() counts them), and the time Google Benchmark
// reports for it holds that call's share of the reference's block too.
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

// What a block is sized for: half again above the least block, so that a block sized from one
// moment's speed still lasts the least block at most other moments.
inline int64_t BlockGoalNs(int64_t blockNs) { return blockNs * 3 / 2; }

// Calls of a side that last at least `goal` when `calls` of them lasted `elapsed`, in
// multiples of `unit`.
inline int64_t CallsLastingGoal(int64_t calls, int64_t elapsed, int64_t goal, int64_t unit) {
  const int64_t scaled = std::max<int64_t>(calls * goal / std::max<int64_t>(elapsed, 1) + 1, 1);
  return std::min((scaled + unit - 1) / unit * unit, kMaxCallsPerBlock);
}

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
  const int64_t goal = BlockGoalNs(blockNs);
  const auto timed = [&](int64_t calls) {
    const int64_t start = PairClockNs(clock);
    for (int64_t i = 0; i < calls; ++i) {
      side();
    }
    return PairClockNs(clock) - start;
  };
  int64_t calls = unit;
  int64_t elapsed = timed(calls);
  // Far below the goal the time is mostly the clock's own: grow by a bounded factor, until the
  // fastest of three timings is near the goal, and scale from that one. A machine shared with
  // other work runs the same calls up to twice as fast at one moment as at another: a block
  // sized while it was slow would fall short when it is fast, and one timing it disturbed (an
  // interrupt, another process) could end the growth while the calls were still few, leaving
  // the others mostly the clock's reads and the block a fraction of the goal.
  for (;;) {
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
    if (elapsed * 4 >= goal) {
      return CallsLastingGoal(calls, elapsed, goal, unit);
    }
  }
}

// The calls of a side's next block after one of `calls` that lasted `elapsed`: more, scaled
// to the goal, when that block fell short of `blockNs`.
inline int64_t NextBlockCalls(int64_t calls, int64_t elapsed, int64_t blockNs, int64_t unit) {
  return elapsed >= blockNs ? calls : CallsLastingGoal(calls, elapsed, BlockGoalNs(blockNs), unit);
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
  const int64_t referenceUnit = std::max<int64_t>(referenceRepeats, 1);
  int64_t targetBlock = paired_detail::CallsPerBlock(state, clock, blockNs, target, 1);
  int64_t referenceBlock =
      paired_detail::CallsPerBlock(state, clock, blockNs, reference, referenceUnit);
  // Each side's time per call is the mean of its blocks' times per call: a side whose blocks
  // grew counts the moments after that no more than the other side does.
  double targetNsPerCall = 0;  // summed over the blocks
  double referenceNsPerCall = 0;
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
    const int64_t end = PairClockNs(clock);
    targetNsPerCall += static_cast<double>(middle - start) / static_cast<double>(targetBlock);
    referenceNsPerCall += static_cast<double>(end - middle) / static_cast<double>(referenceBlock);
    ++blocks;
    targetBlock = paired_detail::NextBlockCalls(targetBlock, middle - start, blockNs, 1);
    referenceBlock =
        paired_detail::NextBlockCalls(referenceBlock, end - middle, blockNs, referenceUnit);
  }
  const double perTarget = blocks > 0 ? targetNsPerCall / static_cast<double>(blocks) : 0;
  const double perReference = blocks > 0 ? referenceNsPerCall / static_cast<double>(blocks) : 0;
  state.counters["target_ns"] = perTarget;
  state.counters["reference_ns"] = perReference;
  state.counters["ratio"] = perReference > 0 ? perTarget / perReference : 0.0;
  state.counters["target_block"] = static_cast<double>(targetBlock);
  state.counters["reference_block"] = static_cast<double>(referenceBlock);
}
