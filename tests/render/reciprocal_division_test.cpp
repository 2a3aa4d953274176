// Divisor's quotients against 64-bit integer division, truncated towards 0 and cut to 32
// bits (0 for a zero divisor): every sign, the ends of the range, and above all exact
// multiples, where a reciprocal rounded towards 0 would give one less.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/render/reciprocal_division.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

int32_t Expected(int32_t dividend, int32_t divisor) {
  if (divisor == 0) {
    return 0;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(int64_t{dividend} / divisor));
}

// Counts the quotients that differ, reporting the first few.
int Check(int32_t dividend, int32_t divisor, int& failures) {
  const int32_t got = Divisor(divisor).Quotient(dividend);
  const int32_t want = Expected(dividend, divisor);
  if (got != want && ++failures <= 5) {
    ADD_FAILURE() << dividend << " / " << divisor << ": " << got << ", not " << want;
  }
  return failures;
}

// Values with their neighbours and negatives: powers of two, 3 and 7 (whose reciprocals
// are not exact), the 16.16 unit, and the ends of the range.
std::vector<int32_t> EdgeValues() {
  std::vector<int32_t> values = {0,
                                 1,
                                 2,
                                 3,
                                 5,
                                 7,
                                 9,
                                 10,
                                 255,
                                 256,
                                 65535,
                                 65536,
                                 65537,
                                 46341,
                                 1 << 30,
                                 (1 << 30) + 1,
                                 (1 << 30) - 1,
                                 kMax,
                                 kMax - 1,
                                 kMax / 3,
                                 kMax / 7,
                                 715827883,
                                 306783379};
  const std::size_t positives = values.size();
  for (std::size_t i = 0; i < positives; ++i) {
    values.push_back(-values[i]);
  }
  values.push_back(kMin);
  values.push_back(kMin + 1);
  return values;
}

TEST(ReciprocalDivision, EveryPairOfEdgeValues) {
  const std::vector<int32_t> values = EdgeValues();
  int failures = 0;
  for (int32_t divisor : values) {
    for (int32_t dividend : values) {
      Check(dividend, divisor, failures);
    }
  }
  // The one quotient past the 32-bit range wraps, as the 64-bit division cut to 32 bits.
  EXPECT_EQ(Divisor(-1).Quotient(kMin), kMin);
  EXPECT_EQ(Divisor(0).Quotient(kMin), 0);
  EXPECT_EQ(failures, 0);
}

// Exact multiples q * d and their neighbours q * d ± 1 over random divisors of every size
// and sign, with quotients up to the largest that fit.
TEST(ReciprocalDivision, ExactMultiplesAndTheirNeighbours) {
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> bits(0, 31);
  std::uniform_int_distribution<uint32_t> any;
  int failures = 0;
  for (int i = 0; i < 1000000 && failures == 0; ++i) {
    const int64_t magnitude = 1 + (any(random) & ((uint32_t{1} << bits(random)) - 1));
    const int32_t divisor = static_cast<int32_t>(any(random) % 2 ? magnitude : -magnitude);
    const int64_t largest = (int64_t{1} << 31) / magnitude;
    const int64_t q =
        static_cast<int64_t>(any(random) % (largest + 1)) * (any(random) % 2 ? 1 : -1);
    const int64_t product = q * divisor;
    for (int64_t dividend : {product - 1, product, product + 1}) {
      if (dividend >= kMin && dividend <= kMax) {
        Check(static_cast<int32_t>(dividend), divisor, failures);
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// The small divisors, whose reciprocals come from a table made at compile time, and the
// first ones past it, against every edge value and random dividends as multiples and
// their neighbours.
TEST(ReciprocalDivision, SmallDivisorsOnEitherSideOfTheTable) {
  std::mt19937 random(256);
  std::uniform_int_distribution<uint32_t> any;
  const std::vector<int32_t> dividends = EdgeValues();
  int failures = 0;
  for (int32_t magnitude = 1; magnitude <= 300; ++magnitude) {
    for (int32_t divisor : {magnitude, -magnitude}) {
      for (int32_t dividend : dividends) {
        Check(dividend, divisor, failures);
      }
      for (int i = 0; i < 2000; ++i) {
        const int32_t multiple = static_cast<int32_t>(any(random) % (kMax / magnitude)) * divisor;
        for (int32_t dividend : {multiple - 1, multiple, multiple + 1}) {
          Check(dividend, divisor, failures);
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(ReciprocalDivision, RandomPairs) {
  std::mt19937 random(1995);
  std::uniform_int_distribution<uint32_t> any;
  std::uniform_int_distribution<int> bits(0, 31);
  int failures = 0;
  for (int i = 0; i < 1000000 && failures == 0; ++i) {
    // Divisors of every size: a random word cut to a random number of bits.
    const auto divisor = static_cast<int32_t>(any(random) >> bits(random));
    Check(static_cast<int32_t>(any(random)), any(random) % 2 ? divisor : -divisor, failures);
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
