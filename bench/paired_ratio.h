#pragma once
// A target and its reference timed in turns inside one benchmark, so that both meet the same
// machine load (other builds share the machine); the counters give each one's time per
// iteration and the ratio target / reference that the speed goals are stated in.
#include <benchmark/benchmark.h>

#include <chrono>

template <class Target, class Reference>
void TimeAgainstReference(benchmark::State& state, Target&& target, Reference&& reference) {
  using Clock = std::chrono::steady_clock;
  Clock::duration targetTime{};
  Clock::duration referenceTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    target();
    const Clock::time_point middle = Clock::now();
    reference();
    targetTime += middle - start;
    referenceTime += Clock::now() - middle;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double targetNs = std::chrono::duration<double, std::nano>(targetTime).count();
  const double referenceNs = std::chrono::duration<double, std::nano>(referenceTime).count();
  state.counters["target_ns"] = targetNs / iterations;
  state.counters["reference_ns"] = referenceNs / iterations;
  state.counters["ratio"] = referenceNs > 0 ? targetNs / referenceNs : 0.0;
}
