#pragma once
// Angles and distances of the world. Angles are 11-bit fractions of a turn (2,048 units,
// 512 a quarter turn; 0 points toward -y, 512 toward +x, 1024 toward +y) kept in 16-bit
// fields; distances are integer square roots of integer sums of squares. The results are
// part of the compared game state, so every routine computes the 1995 integers exactly.
#include <array>
#include <cstdint>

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
// vectors just short of a full turn give 2048.
uint16_t VectorAngle(int16_t a, int16_t b);

// The pitch from p to q: VectorAngle(p.z - q.z, -d) with d the horizontal distance.
uint16_t PitchAngle(const Axis3D& p, const Axis3D& q);

// The signed step that turns angle a toward angle b the shorter way round, at most c units
// (c compared unsigned). A half turn goes the positive way; equal low 11 bits give 0.
int16_t AngleStepToward(int16_t a, int16_t b, int16_t c);

// The distance between two points: IntegerSqrt of the sum of the squared 16-bit differences.
uint32_t Distance3D(const Axis3D& p, const Axis3D& q);

// floor(sqrt(v)); 0 for 0.
uint32_t IntegerSqrt(uint32_t v);
