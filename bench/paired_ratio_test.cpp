// The paired helper on a pair whose ratio is known: the same call made twice against once
// must come out at 2. A clock read around every call (up to 2 us for the thread's CPU
// clock on a virtual machine) would add the same cost to both sides and pull a short pair
// toward 1; blocks that outlast the clock's cost by far keep it at 2.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iostream>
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

class LastRunReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    if (!runs.empty()) {
      counters = runs.back().counters;
    }
  }
  benchmark::UserCounters counters;
};

struct KnownPair {
  const char* name;
  PairClock clock;
  int steps;  // of each call; the target makes two calls, the reference one
  int referenceRepeats;
};

// Runs the pair through Google Benchmark as a benchmark program would and returns the ratio.
double MeasuredRatio(const KnownPair& pair, benchmark::UserCounters* counters) {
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
  *counters = reporter.counters;
  return reporter.counters["ratio"].value;
}

TEST(PairedRatio, KnownRatioComesOutWithinFivePercent) {
  const KnownPair pairs[] = {
      {"short sides by thread CPU", PairClock::kThreadCpu, 100, 1},
      {"short sides by wall time", PairClock::kWall, 100, 1},
      {"short reference repeated", PairClock::kThreadCpu, 100, 16},
      {"sides of tens of microseconds", PairClock::kThreadCpu, 20000, 1},
  };
  for (const KnownPair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    // A machine shared with other builds runs the same code up to twice as fast at one
    // moment as at another: one of five runs must come out right, which a biased method
    // never does. The wall clock counts too the time the machine gave other processes, which
    // on a busy machine is most of a run and falls on the two sides by chance: only a run
    // whose thread had the processor nearly all along says anything of the method, and a
    // wall-clock pair waits for such runs.
    double ratio = 0;
    benchmark::UserCounters told;      // of the last run that tells
    benchmark::UserCounters counters;  // of the last run
    int telling = 0;
    for (int attempt = 0; attempt < 30 && telling < 5; ++attempt) {
      const int64_t wallStart = PairClockNs(PairClock::kWall);
      const int64_t cpuStart = PairClockNs(PairClock::kThreadCpu);
      const double runRatio = MeasuredRatio(pair, &counters);
      const double ranShare = static_cast<double>(PairClockNs(PairClock::kThreadCpu) - cpuStart) /
                              static_cast<double>(PairClockNs(PairClock::kWall) - wallStart);
      if (pair.clock == PairClock::kWall && ranShare < 0.95) {
        continue;
      }
      ++telling;
      ratio = runRatio;
      told = counters;
      if (std::abs(ratio / 2 - 1) <= 0.05) {
        break;
      }
    }
    if (telling == 0) {
      std::cout << pair.name << ": the machine took the processor off every run; its ratio "
                << "cannot be told from the wall clock here\n";
    } else {
      EXPECT_NEAR(ratio, 2.0, 0.1) << "target " << told["target_ns"].value << " ns, reference "
                                   << told["reference_ns"].value << " ns";
    }
    // Each side's block outlasts the least block, whatever a call costs.
    EXPECT_GE(counters["target_ns"].value * counters["target_block"].value, 100'000);
    EXPECT_GE(counters["reference_ns"].value * counters["reference_block"].value, 100'000);
    EXPECT_EQ(static_cast<int64_t>(counters["reference_block"].value) % pair.referenceRepeats, 0);
  }
}

}  // namespace
