#include "engine/shell/core/angles.h"

namespace {

// The tables are built by the compiler, so the values the game state depends on cannot
// vary with the run-time maths library. The series below are far more precise than the
// tables need: every entry lies at least 1e-4 away from a rounding boundary.

constexpr double kPi = 3.14159265358979323846;

// sin(x) for 0 <= x <= pi / 2 by its Taylor series.
constexpr double SineOfSmallAngle(double x) {
  double term = x, sum = x;
  for (int n = 1; n < 20; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// atan(y) for |y| <= 1/3 by its Taylor series.
constexpr double ArctangentOfSmallSlope(double y) {
  double power = y, sum = 0;
  for (int n = 0; n < 40; ++n) {
    sum += (n % 2 == 0 ? power : -power) / (2 * n + 1);
    power *= y * y;
  }
  return sum;
}

// atan(x) for 0 <= x <= 1; above 1/2 through atan(x) = pi/4 - atan((1 - x) / (1 + x)).
constexpr double Arctangent(double x) {
  if (x <= 0.5) {
    return ArctangentOfSmallSlope(x);
  }
  return kPi / 4 - ArctangentOfSmallSlope((1 - x) / (1 + x));
}

constexpr int32_t RoundToNearest(double v) {
  return v >= 0 ? static_cast<int32_t>(v + 0.5) : -static_cast<int32_t>(-v + 0.5);
}

// sin(2 pi k / 2048) x 65,536 from the first quarter turn by symmetry.
constexpr int32_t SineEntry(int k) {
  const int inTurn = k & kAngleMask;
  const int inHalf = inTurn & 1023;
  const int inQuarter = inHalf <= 512 ? inHalf : 1024 - inHalf;
  const int32_t magnitude = RoundToNearest(SineOfSmallAngle(kPi * inQuarter / 1024) * 65536);
  return inTurn < 1024 ? magnitude : -magnitude;
}

constexpr std::array<int32_t, kSineTableEntries> BuildSineTable() {
  std::array<int32_t, kSineTableEntries> table{};
  for (int k = 0; k < kSineTableEntries; ++k) {
    table[k] = SineEntry(k);
  }
  return table;
}

constexpr std::array<int16_t, 257> BuildArctangentTable() {
  std::array<int16_t, 257> table{};
  for (int k = 0; k < 256; ++k) {
    table[k] = static_cast<int16_t>(Arctangent(k / 256.0) * 1024 / kPi);
  }
  // An eighth of a turn exactly; the floating product only approaches it.
  table[256] = 256;
  return table;
}

}  // namespace

constexpr std::array<int32_t, kSineTableEntries> SineTable = BuildSineTable();
constexpr std::array<int16_t, 257> ArctangentTable = BuildArctangentTable();

static_assert(SineTable[0] == 0 && SineTable[512] == 65536 && SineTable[1536] == -65536);
static_assert(SineTable[256] == 46341 && SineTable[2047] == -201);
static_assert(ArctangentTable[0] == 0 && ArctangentTable[256] == 256);

uint16_t PitchAngle(const Axis3D& p, const Axis3D& q) {
  const int16_t dx = static_cast<int16_t>(q.x - p.x);
  const int16_t dy = static_cast<int16_t>(q.y - p.y);
  const uint32_t squares = static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy);
  const uint32_t horizontal = IntegerSqrt(squares);
  // kept: -d goes on as 16 bits, so distances above 32,768 wrap to positive values.
  return VectorAngle(static_cast<int16_t>(p.z - q.z),
                     static_cast<int16_t>(-static_cast<int32_t>(horizontal)));
}

int16_t AngleStepToward(int16_t a, int16_t b, int16_t c) {
  if (a == b || (a & kAngleMask) == (b & kAngleMask)) {
    return 0;
  }
  const int d = (a & kAngleMask) - (b & kAngleMask);
  int direction = -d;
  int distance = d < 0 ? -d : d;
  if (distance > 1024) {
    distance = kAngleTurn - distance;
    direction += direction > 0 ? -kAngleTurn : kAngleTurn;
  }
  const uint16_t limit = static_cast<uint16_t>(c);
  const int step = limit < distance ? limit : distance;
  return static_cast<int16_t>(direction > 0 ? step : -step);
}

uint32_t Distance3D(const Axis3D& p, const Axis3D& q) {
  const int16_t dx = static_cast<int16_t>(q.x - p.x);
  const int16_t dy = static_cast<int16_t>(q.y - p.y);
  const int16_t dz = static_cast<int16_t>(q.z - p.z);
  // Each square is at most 2^30, so the 32-bit unsigned sum holds all three.
  return IntegerSqrt(static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy) +
                     static_cast<uint32_t>(dz * dz));
}
