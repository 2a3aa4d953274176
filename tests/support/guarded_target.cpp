/*
 * Keeps the pixel area between two 4096-byte canary bands in one vector, so any byte written
 * outside pixels() changes a band.
 */
#include "tests/support/guarded_target.h"

#include <algorithm>
#include <cstring>

// The whole buffer starts as canary, and Fill then overwrites only the pixel area.
GuardedTarget::GuardedTarget(int width, int height, uint8_t fill)
    : width_(width),
      height_(height),
      bytes_(std::size_t(width) * height + 2 * kGuardBytes, kCanary) {
  Fill(fill);
}

void GuardedTarget::Fill(uint8_t value) { std::fill(pixels(), pixels() + size(), value); }

bool GuardedTarget::GuardsIntact() const {
  // Built once per process and compared with both bands.
  static const std::vector<uint8_t> canaries(kGuardBytes, kCanary);
  return std::memcmp(bytes_.data(), canaries.data(), kGuardBytes) == 0 &&
         std::memcmp(bytes_.data() + bytes_.size() - kGuardBytes, canaries.data(), kGuardBytes) ==
             0;
}
