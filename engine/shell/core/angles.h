#pragma once
// Angles and distances of the world. Angles are 11-bit fractions of a turn (2,048 units,
// 512 a quarter turn; 0 points toward -y, 512 toward +x, 1024 toward +y) kept in 16-bit
// fields; distances are integer square roots of integer sums of squares. The results are
// part of the compared game state, so every routine computes the 1995 integers exactly.
#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <cmath>
#endif

#include "engine/shell/core/record_fields.h"

inline constexpr int kAngleTurn = 2048;
inline constexpr int kAngleMask = kAngleTurn - 1;
inline constexpr int kSineTableEntries = kAngleTurn + kAngleTurn / 4;

// sin(2 pi k / 2048) in 16.16 fixed point, rounded. The sine of angle a (0..2047) is entry
// a, its cosine entry a + 512; the quarter turn past the end spares the cosine a wrap.
extern const std::array<int32_t, kSineTableEntries> SineTable;

// floor(atan(k / 256) * 1024 / pi) for k = 0..256: the angle of a slope below one, in
// angle units.
extern const std::array<int16_t, 257> ArctangentTable;

// The angle of the vector (a, b): a along +x, b along +y. 0 for (0, 0). Not reduced:
// vectors just short of a full turn give 2048. Always inline: callers that take it once per
// thing (the sound requests) keep their registers rather than spill them around a call.
[[gnu::always_inline]] inline uint16_t VectorAngle(int16_t a, int16_t b) {
  // The octant decides which coordinate divides the other, so the slope stays within 0..1
  // (as 256 x slope) and the table covers it. Divisions truncate toward zero.
  const auto T = [](int slope) -> int { return ArctangentTable[slope]; };
  const int x = a, y = b;
  if (x == 0 && y == 0) {
    return 0;
  }
  int angle;
  if (x < 0) {
    if (y < 0) {
      angle = -x < -y ? 2048 - T(256 * x / y) : 1536 + T(256 * y / x);
    } else {
      angle = -x < y ? 1024 + T(256 * -x / y) : 1536 - T(-(256 * y / x));
    }
  } else {
    if (y < 0) {
      angle = x < -y ? T(-(256 * x / y)) : 512 - T(256 * -y / x);
    } else {
      angle = x < y ? 1024 - T(256 * x / y) : 512 + T(256 * y / x);
    }
  }
  return static_cast<uint16_t>(angle);
}

// The pitch from p to q: VectorAngle(p.z - q.z, -d) with d the horizontal distance.
uint16_t PitchAngle(const Axis3D& p, const Axis3D& q);

// The signed step that turns angle a toward angle b the shorter way round, at most c units
// (c compared unsigned). A half turn goes the positive way; equal low 11 bits give 0.
int16_t AngleStepToward(int16_t a, int16_t b, int16_t c);

// |a - b| folded to 0..1024, over the 11-bit angles.
inline int AngleDifference(uint16_t a, uint16_t b) {
  const int d = (a & kAngleMask) - (b & kAngleMask);
  const int size = d < 0 ? -d : d;
  return size > kAngleTurn / 2 ? kAngleTurn - size : size;
}

// The distance between two points: IntegerSqrt of the sum of the squared 16-bit differences.
uint32_t Distance3D(const Axis3D& p, const Axis3D& q);

// floor(sqrt(v)); 0 for 0.
//
// The 1995 code refined a guess from a table by Newton's step, which ends at the floor of the
// root. The double root gives the same floor for every 32-bit value (a double holds v exactly
// and its root is correctly rounded; checked over all 2^32 values against the table-and-Newton
// form) without a single integer division. Inline and, with SSE2, the bare instruction:
// std::sqrt keeps a test and a call to the library for negative arguments (to set errno),
// which a converted uint32_t never is, and the call makes loops over things spill registers.
inline uint32_t IntegerSqrt(uint32_t v) {
#if defined(__SSE2__)
  const __m128d x = _mm_set_sd(static_cast<double>(v));
  return static_cast<uint32_t>(_mm_cvtsd_f64(_mm_sqrt_sd(x, x)));
#else
  return static_cast<uint32_t>(std::sqrt(static_cast<double>(v)));
#endif
}
