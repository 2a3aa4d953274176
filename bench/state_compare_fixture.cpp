/*
 * Builds the inputs and the memcmp baseline for the state comparison benchmarks.
 * ZeronessWordStarts finds the four-byte words that ClassifyStateOffset marks for a zeroness
 * check, and LiveStateFor uses them, together with ThingCompareMask, to make a live image that
 * differs from the recording only in those words and in the skipped bytes of marked things.
 * MarkEveryTenthThing must run before LiveStateFor, which reads the mask. ReportAgainstMemcmp
 * times memcmp of the same size and turns the work time into counters.
 */
#include "bench/state_compare_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regression/harness.h"

namespace {

// Thing t's byte b is at 28302 + t * 168 + b; for example, thing 10's byte 42 is at 28302 + 1680 +
// 42 = 30024.
constexpr size_t kThingsStart = 28302;
constexpr size_t kThingBytes = 168;
// Bytes of a marked thing's record that the comparison skips.
constexpr size_t kMarkedBytes[] = {42,  43,  48,  49,  59,  60,  61,  70,  136, 137,
                                   138, 139, 140, 141, 142, 143, 144, 145, 146, 147};

uint32_t Load32(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}

void Store32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

}  // namespace

// After each word the scan jumps four bytes, so the returned starts never overlap.
std::vector<size_t> ZeronessWordStarts() {
  std::vector<size_t> starts;
  for (size_t i = 0; i < kStateFrameBytes;) {
    if (ClassifyStateOffset(i) == kCompareZeroness) {
      starts.push_back(i);
      i += 4;
    } else {
      ++i;
    }
  }
  return starts;
}

void MarkEveryTenthThing() {
  std::memset(ThingCompareMask, 0, sizeof ThingCompareMask);
  // Marks things 0, 10, ..., 990, which is 100 things.
  for (size_t t = 0; t < 1000; t += 10) {
    ThingCompareMask[t] = 1;
  }
}

// With forceNonZero, recorded is changed in place, so the caller's frame and the live image agree.
// The live image is one byte longer than recorded.
std::vector<uint8_t> LiveStateFor(std::vector<uint8_t>& recorded, bool forceNonZero) {
  static const std::vector<size_t> words = ZeronessWordStarts();
  std::vector<uint8_t> live(recorded.begin(), recorded.end());
  live.push_back(0);  // the packed image's last byte, never compared
  for (size_t at : words) {
    // A zero word at offset 100 becomes 0x10000064, so the word is non-zero in both images.
    if (forceNonZero && Load32(&recorded[at]) == 0) {
      Store32(&recorded[at], uint32_t(at) | 0x10000000u);
    }
    const uint32_t value = Load32(&recorded[at]);
    // A host pointer is as far from the DOS one as a flat address from a segment.
    Store32(&live[at], value == 0 ? 0 : (value ^ 0x5A5A0000u) | 1u);
  }
  for (size_t t = 0; t < 1000; ++t) {
    if (ThingCompareMask[t] != 0) {
      for (size_t b : kMarkedBytes) {
        live[kThingsStart + t * kThingBytes + b] ^= 0x3C;
      }
    }
  }
  return live;
}

double MemcmpNs(size_t bytes, int64_t rounds) {
  std::vector<uint8_t> a(bytes), b(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    a[i] = b[i] = uint8_t(i * 31 + 7);
  }
  int sink = 0;
  // Both buffers are equal, so each memcmp scans all bytes; ClobberMemory keeps the rounds from
  // being merged or dropped.
  const double ns = TimeNs([&] {
    for (int64_t r = 0; r < rounds; ++r) {
      sink += std::memcmp(a.data(), b.data(), bytes);
      benchmark::DoNotOptimize(sink);
      benchmark::ClobberMemory();
    }
  });
  Require(sink == 0, "memcmp of equal buffers differed");
  return ns / double(rounds);
}

void ReportAgainstMemcmp(benchmark::State& state, double workNs, int64_t calls, size_t bytes) {
  const double perCall = workNs / double(calls);
  // At least 200 rounds, so the baseline still has enough samples when the benchmark made few
  // calls.
  const double memcmpNs = MemcmpNs(bytes, std::max<int64_t>(calls, 200));
  // The ratio is memcmp time over work time per call; for example, 20 us of memcmp against 100 us
  // of work gives 0.2.
  state.counters["x_memcmp"] = memcmpNs / perCall;
  state.counters["memcmp_us"] = memcmpNs / 1000.0;
}

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "state compare benchmark: %s\n", what);
    std::abort();
  }
}
