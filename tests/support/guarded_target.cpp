#include "tests/support/guarded_target.h"

#include <algorithm>

GuardedTarget::GuardedTarget(int width, int height, uint8_t fill)
    : width_(width),
      height_(height),
      bytes_(std::size_t(width) * height + 2 * kGuardBytes, kCanary) {
  Fill(fill);
}

void GuardedTarget::Fill(uint8_t value) { std::fill(pixels(), pixels() + size(), value); }

bool GuardedTarget::GuardsIntact() const {
  const auto canary = [](uint8_t b) { return b == kCanary; };
  return std::all_of(bytes_.begin(), bytes_.begin() + kGuardBytes, canary) &&
         std::all_of(bytes_.end() - kGuardBytes, bytes_.end(), canary);
}
