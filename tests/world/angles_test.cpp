// Angles and distances: the fixed integers of each routine, and exhaustive comparisons with
// exact maths where the routine's result is defined by it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/shell/core/angles.h"

namespace {

struct VectorAngleCase {
  int16_t a, b;
  uint16_t angle;
};

TEST(VectorAngle, CompassPointsAndTheUnreducedFullTurn) {
  const VectorAngleCase cases[] = {
      {0, 0, 0},
      {1, 0, 512},
      {0, 1, 1024},
      {-1, 0, 1536},
      {0, -1, 0},
      {1, 1, 768},
      {1, -1, 256},
      {-1, 1, 1280},
      {-1, -1, 1792},
      {-1, -1000, 2048},
      {1000, -1, 512},
      {-32768, 0, 1536},
      {0, -32768, 0},
      {-32768, -32768, 1792},
      {32767, -32768, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VectorAngle(c.a, c.b), c.angle) << c.a << ", " << c.b;
  }
}

// The exact direction in angle units: 0 toward -y, 512 toward +x.
double ExactAngle(int a, int b) {
  const double angle = std::atan2(static_cast<double>(a), -static_cast<double>(b)) * 1024 / M_PI;
  return angle < 0 ? angle + 2048 : angle;
}

TEST(VectorAngle, WithinThreeUnitsOfTheExactAngleOverTheWholeRange) {
  std::vector<int> values;
  for (int k = 0; k < 256; ++k) {
    values.push_back(-32768 + 257 * k);  // -32768 .. 32767
  }
  for (int v = -6; v <= 6; ++v) {
    values.push_back(v);
  }
  for (int a : values) {
    for (int b : values) {
      if (a == 0 && b == 0) {
        continue;
      }
      const double exact = ExactAngle(a, b);
      double difference =
          std::fabs(VectorAngle(static_cast<int16_t>(a), static_cast<int16_t>(b)) - exact);
      if (difference > 1024) {
        difference = 2048 - difference;
      }
      ASSERT_LE(difference, 3.0) << a << ", " << b;
    }
  }
}

struct StepCase {
  int16_t a, b, c;
  int16_t step;
};

TEST(AngleStepToward, TurnsTheShortWayByAtMostTheLimit) {
  const StepCase cases[] = {
      {2040, 8, 100, 16},                        // across 0, the positive way
      {8, 2040, 100, -16},                       // across 0, the negative way
      {0, 1024, 100, 100},                       // a half turn goes the positive way
      {1024, 0, 100, -100},                      // and from the other side the negative way
      {100, 2148, 50, 0},                        // equal low 11 bits
      {300, 300, 50, 0},    {100, 400, 50, 50},  // limited
      {400, 100, 50, -50},  {100, 130, 50, 30},  // reaches the target
      {100, 400, -1, 300},                       // the limit compares unsigned: -1 is no limit
      {-2048, 5, 10, 5},                         // only the low 11 bits count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AngleStepToward(c.a, c.b, c.c), c.step) << c.a << " -> " << c.b;
  }
}

TEST(IntegerSqrt, IsTheFloorOfTheRootForEveryValueUpTo2To22) {
  uint32_t root = 0;
  for (uint32_t v = 0; v <= (1u << 22); ++v) {
    if ((root + 1) * (root + 1) <= v) {
      ++root;
    }
    ASSERT_EQ(IntegerSqrt(v), root) << v;
  }
}

TEST(IntegerSqrt, IsTheFloorOfTheRootForSeededValuesUpToTheTop) {
  std::mt19937 random(20240531);
  std::vector<uint32_t> values = {35,          64,          1u << 31,   0xFFFFFFFFu,
                                  0xFFFE0001u, 0xFFFE0000u, 0xFFFF0000u};
  for (int i = 0; i < 1000000; ++i) {
    values.push_back(random());
  }
  for (uint32_t v : values) {
    const uint64_t root = IntegerSqrt(v);
    ASSERT_LE(root * root, v) << v;
    ASSERT_GT((root + 1) * (root + 1), v) << v;
  }
  EXPECT_EQ(IntegerSqrt(35), 5u);
  EXPECT_EQ(IntegerSqrt(64), 8u);
  EXPECT_EQ(IntegerSqrt(1u << 31), 46340u);
}

TEST(Distance3D, SquaresOfTheSixteenBitDifferences) {
  struct Case {
    Axis3D p, q;
    uint32_t distance;
  };
  const Case cases[] = {
      {{5, 6, 7}, {5, 6, 7}, 0},
      {{0, 0, 0}, {3, 4, 12}, 13},
      {{65535, 0, 0}, {2, 0, 0}, 3},              // differences wrap at 16 bits
      {{0, 0, 0}, {32768, 32768, 32768}, 56755},  // -32,768 on every axis
      {{32768, 32768, 32768}, {0, 0, 0}, 56755},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Distance3D(c.p, c.q), c.distance);
  }
}

TEST(PitchAngle, LevelUpAndTheWrappedHorizontalDistance) {
  EXPECT_EQ(PitchAngle({100, 200, 300}, {100, 200, 300}), 0);
  EXPECT_EQ(PitchAngle({0, 0, 100}, {100, 0, 0}), 256);   // VectorAngle(100, -100)
  EXPECT_EQ(PitchAngle({0, 0, 0}, {100, 0, 100}), 1792);  // VectorAngle(-100, -100)
  // d = 42,426 goes on as 16 bits: -d reads as +23,110, a vector pointing along +y.
  EXPECT_EQ(PitchAngle({0, 0, 0}, {30000, 30000, 0}), 1024);
}

TEST(SineTable, QuarterPointsAndTheOverlap) {
  EXPECT_EQ(SineTable.size(), 2560u);
  EXPECT_EQ(SineTable[0], 0);
  EXPECT_EQ(SineTable[256], 46341);
  EXPECT_EQ(SineTable[512], 65536);  // also the cosine of angle 0
  EXPECT_EQ(SineTable[1024], 0);
  EXPECT_EQ(SineTable[1536], -65536);
  EXPECT_EQ(SineTable[2047], -201);
  for (int k = 2048; k < 2560; ++k) {
    ASSERT_EQ(SineTable[k], SineTable[k - 2048]) << k;
  }
}

// The compiler-built tables against the run-time maths library: every entry lies far from
// a rounding boundary, so both must agree exactly.
TEST(AngleTables, AgreeWithTheRunTimeMathsLibrary) {
  for (int k = 0; k < 2560; ++k) {
    ASSERT_EQ(SineTable[k], std::lround(std::sin(2 * M_PI * k / 2048) * 65536)) << k;
  }
  for (int k = 0; k < 256; ++k) {
    ASSERT_EQ(ArctangentTable[k],
              static_cast<int16_t>(std::floor(std::atan(k / 256.0) * 1024 / M_PI)))
        << k;
  }
  EXPECT_EQ(ArctangentTable[256], 256);
}

}  // namespace
