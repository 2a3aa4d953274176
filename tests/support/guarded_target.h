#pragma once
// A drawing target with canary bands before and after it: a test draws into pixels() and
// checks that nothing outside was touched.
#include <cstddef>
#include <cstdint>
#include <vector>

class GuardedTarget {
 public:
  static constexpr std::size_t kGuardBytes = 4096;
  static constexpr uint8_t kCanary = 0xA5;

  GuardedTarget(int width, int height, uint8_t fill = 0);
  uint8_t* pixels() { return bytes_.data() + kGuardBytes; }
  const uint8_t* pixels() const { return bytes_.data() + kGuardBytes; }
  std::size_t size() const { return std::size_t(width_) * height_; }
  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t at(int x, int y) const { return pixels()[std::size_t(y) * width_ + x]; }
  // True while both bands still hold the canary.
  bool GuardsIntact() const;
  // The pixels as a copy (to compare two drawings).
  std::vector<uint8_t> Snapshot() const { return {pixels(), pixels() + size()}; }
  void Fill(uint8_t value);

 private:
  int width_;
  int height_;
  std::vector<uint8_t> bytes_;
};
