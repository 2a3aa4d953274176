#pragma once
// Several signed 32-bit divisions by one divisor, truncating towards 0, for the price of
// one: the rasteriser's frame divides up to five values by each of a triangle's heights
// and three by its width.
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

// One double division for the reciprocal (or a look-up of it, for small divisors), then a
// multiplication per quotient. The reciprocal is taken two units in its last place further from 0
// than the rounded 1 / d. With u that unit, it then exceeds |1 / d| by 1.5u to 3.5u, and u lies
// between 2^-53 and 2^-52 of it: the product with a dividend a, rounded, is never smaller in
// magnitude than |a / d|, and exceeds it by less than |a / d| 2^-49. For |a| <= 2^31 that is less
// than 1 / |d|, the least distance from a quotient that is not an integer to the next integer away
// from 0: truncating the product gives the integer quotient exactly (an integer quotient is only
// raised by less than 1). A zero divisor gives 0 for every dividend; INT_MIN / -1 gives 2^31, which
// truncates to INT_MIN.
namespace reciprocal_table {

constexpr double Nudged(double reciprocal) {
  // The bits of a double count its magnitude up from 0 whatever its sign.
  return std::bit_cast<double>(std::bit_cast<uint64_t>(reciprocal) + 2);
}

// The divisors below this, which include the heights and widths of small triangles, read
// their reciprocal from a table made at compile time by the same arithmetic: a small
// triangle waits for its divisions before its first pixel, and a load takes a fraction of
// a division's time. Entry 0 is the zero divisor's 0.
inline constexpr int32_t kTabled = 256;
inline constexpr std::array<double, kTabled> kReciprocals = [] {
  std::array<double, kTabled> table{};
  for (int32_t divisor = 1; divisor < kTabled; ++divisor) {
    table[divisor] = Nudged(1.0 / divisor);
  }
  return table;
}();

}  // namespace reciprocal_table

class Divisor {
 public:
  explicit Divisor(int32_t divisor) : reciprocal_(Reciprocal(divisor)) {}

  int32_t Quotient(int32_t dividend) const {
    // Through 64 bits, so that 2^31 wraps rather than overflows.
    return static_cast<int32_t>(static_cast<int64_t>(dividend * reciprocal_));
  }

 private:
  static double Reciprocal(int32_t divisor) {
    static_assert(std::numeric_limits<double>::is_iec559);
    if (static_cast<uint32_t>(divisor) < reciprocal_table::kTabled) {
      return reciprocal_table::kReciprocals[divisor];
    }
    return reciprocal_table::Nudged(1.0 / divisor);
  }

  double reciprocal_;
};
