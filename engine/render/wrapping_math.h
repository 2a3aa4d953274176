#pragma once
// 32-bit products and sums that wrap as the 1995 registers did. The world pass lets a few
// values overflow on purpose (the focal scale of a negative field of view, the products with
// that scale, products with the roll, the sky's texture position); they go through these
// helpers so that a sanitiser report elsewhere still means a real fault.
#include <cstdint>

inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// a * b wrapped to 32 bits, then divided by d, truncating (d > 0).
inline int32_t WrapMulDiv(int32_t a, int32_t b, int32_t d) { return WrapMul(a, b) / d; }
