#pragma once
// What the 2D fuzzers share: a reader of the input's bytes (0 past its end) and the check
// that a guarded target was not written outside.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/support/guarded_target.h"

struct FuzzReader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
};

// Fills `count` bytes at `target` from the input.
inline void Fill(FuzzReader& in, void* target, size_t count) {
  auto* bytes = static_cast<uint8_t*>(target);
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = in.Byte();
  }
}

// Aborts, naming `what`, when something was written outside `target`.
inline void CheckGuards(const GuardedTarget& target, const char* what) {
  if (!target.GuardsIntact()) {
    std::fprintf(stderr, "write outside the target: %s\n", what);
    std::abort();
  }
}
