// The paired helper on a pair whose ratio is known: the same call made twice against once
// must come out at 2. A clock read around every call (up to 2 us for the thread's CPU
// clock on a virtual machine) would add the same cost to both sides and pull a short pair
// toward 1; blocks that outlast the clock's cost by far keep it at 2.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/paired_ratio.h"

namespace {

// A dependent multiply chain the compiler can neither fold nor vectorise; never inlined, so
// that both sides run the same code at the same alignment (a chain twice as long is not
// twice the time: the loop's length changes how it is predicted).
__attribute__((noinline)) void Spin(int steps) {
  uint64_t x = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < steps; ++i) {
    x = x * 6364136223846793005u + 1442695040888963407u;
    benchmark::DoNotOptimize(x);
  }
}

// What the last run of a benchmark reports: its counters, and the share of its timed blocks'
// wall time in which its thread had the processor (Google Benchmark times a run's CPU by the
// thread's clock).
struct PairRun {
  benchmark::UserCounters counters;
  double ranShare = 0;
};

class LastRunReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    if (!runs.empty()) {
      const Run& run = runs.back();
      last.counters = run.counters;
      last.ranShare =
          run.real_accumulated_time > 0 ? run.cpu_accumulated_time / run.real_accumulated_time : 0;
    }
  }
  PairRun last;
};

struct KnownPair {
  const char* name;
  PairClock clock;
  int steps;  // of each call; the target makes two calls, the reference one
  int referenceRepeats;
};

// Runs the pair through Google Benchmark as a benchmark program would.
PairRun MeasuredRun(const KnownPair& pair) {
  benchmark::ClearRegisteredBenchmarks();
  benchmark::RegisterBenchmark("pair", [&pair](benchmark::State& state) {
    TimeAgainstReference(
        state,
        [&] {
          Spin(pair.steps);
          Spin(pair.steps);
        },
        [&] { Spin(pair.steps); }, pair.clock, pair.referenceRepeats);
  })->MinTime(0.2);
  LastRunReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter, "pair");
  benchmark::ClearRegisteredBenchmarks();
  return reporter.last;
}

// Expects the pair's ratio within 5 % of 2 and each side's block to outlast the least block.
// A machine shared with other builds runs the same code up to twice as fast at one moment as
// at another: one of five runs that tell must come out right, which a biased method never
// does. A thread-CPU run always tells. The wall clock counts too the time the machine gave
// other processes, which falls on the two sides by chance, in slices of milliseconds, and
// moves the ratio by up to twice its share of the run (the sides' blocks last about as long):
// only a run whose thread had the processor for 99 % of its blocks' time tells the method's
// ratio within the 5 %. Returns whether a run told; the blocks are judged either way.
bool ExpectKnownRatio(const KnownPair& pair) {
  double ratio = 0;
  benchmark::UserCounters told;      // of the last run that tells
  benchmark::UserCounters counters;  // of the last run
  int telling = 0;
  for (int attempt = 0; attempt < 30 && telling < 5; ++attempt) {
    const PairRun run = MeasuredRun(pair);
    counters = run.counters;
    if (pair.clock == PairClock::kWall && run.ranShare < 0.99) {
      continue;
    }
    ++telling;
    told = counters;
    ratio = told["ratio"].value;
    if (std::abs(ratio / 2 - 1) <= 0.05) {
      break;
    }
  }
  if (telling > 0) {
    EXPECT_NEAR(ratio, 2.0, 0.1) << "target " << told["target_ns"].value << " ns, reference "
                                 << told["reference_ns"].value << " ns";
  }
  // Each side's block outlasts the least block, whatever a call costs.
  EXPECT_GE(counters["target_ns"].value * counters["target_block"].value, 100'000);
  EXPECT_GE(counters["reference_ns"].value * counters["reference_block"].value, 100'000);
  EXPECT_EQ(static_cast<int64_t>(counters["reference_block"].value) % pair.referenceRepeats, 0);
  return telling > 0;
}

TEST(PairedRatio, KnownRatioComesOutWithinFivePercent) {
  const KnownPair pairs[] = {
      {"short sides by thread CPU", PairClock::kThreadCpu, 100, 1},
      {"short reference repeated", PairClock::kThreadCpu, 100, 16},
      {"sides of tens of microseconds", PairClock::kThreadCpu, 20000, 1},
  };
  for (const KnownPair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    ExpectKnownRatio(pair);
  }
}

// Skipped where the machine took more than 1 % of every run from the thread (ctest shows the
// binary's run as skipped then, bench/CMakeLists.txt): the wall clock cannot tell the ratio
// there.
TEST(PairedRatio, KnownRatioByWallTimeComesOutWithinFivePercent) {
  if (!ExpectKnownRatio({"short sides by wall time", PairClock::kWall, 100, 1})) {
    GTEST_SKIP() << "the machine took more than 1 % of every run from the thread: the wall "
                    "clock cannot tell the ratio here";
  }
}

}  // namespace
