#pragma once
// Recorded frames and live images for the regression comparison benchmarks: the live game
// state differs from its recorded frame only where the comparison lets it (every pointer
// word non-zero but of another value, the varying bytes of 100 marked things), so a
// comparison passes while a plain memcmp of the two would not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

// Starts of the 4-byte words the comparison tests for zero only, in walk order.
std::vector<size_t> ZeronessWordStarts();
// Marks every tenth thing in ThingCompareMask (100 things).
void MarkEveryTenthThing();
// The live packed image (224,791 bytes) for `recorded`: pointer words non-zero and changed,
// the marked things' varying bytes changed. With `forceNonZero` the recorded words are made
// non-zero first (in place).
std::vector<uint8_t> LiveStateFor(std::vector<uint8_t>& recorded, bool forceNonZero);

// Steady-clock nanoseconds of one call of `work`, for the ratio counters.
template <typename Work>
double TimeNs(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return double(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count());
}

// Mean nanoseconds of memcmp over `bytes` equal bytes in two buffers, over `rounds` calls.
double MemcmpNs(size_t bytes, int64_t rounds);

// Sets the counter "x_memcmp": how fast the measured work ran against memcmp (1 = as fast).
void ReportAgainstMemcmp(benchmark::State& state, double workNs, int64_t calls, size_t bytes);

// Aborts the benchmark program with a message when a step fails.
void Require(bool condition, const char* what);
