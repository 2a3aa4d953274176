/*
 * Builds deterministic test data from a per-call std::mt19937, using plain modulo of its output
 * rather than distribution objects. PeriodicBytes repeats one RandomBytes run, while
 * RepetitiveBytes mixes letters with copies of its own earlier output.
 */
#include "tests/support/sample_bytes.h"

#include <algorithm>
#include <random>

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed, uint32_t symbols) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) {
    byte = uint8_t(random() % symbols);
  }
  return bytes;
}

std::vector<uint8_t> PeriodicBytes(size_t period, size_t copies, uint32_t seed) {
  const std::vector<uint8_t> once = RandomBytes(period, seed);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < copies; ++i) {
    bytes.insert(bytes.end(), once.begin(), once.end());
  }
  return bytes;
}

std::vector<uint8_t> RepetitiveBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    // The first 16 bytes are always letters, so that a copy has something behind it; after that,
    // one step in three adds a letter.
    if (bytes.size() < 16 || random() % 3 == 0) {
      bytes.push_back(uint8_t('a' + random() % 6));
      continue;
    }
    // The distance runs from 1 to min(size, 5000), so a copy never reaches before byte 0; with
    // distance 1 and a count of 5, the last byte repeats five times.
    const size_t distance = 1 + random() % std::min<size_t>(bytes.size(), 5000);
    for (size_t n = 2 + random() % 40; n > 0; --n) {
      bytes.push_back(bytes[bytes.size() - distance]);
    }
  }
  // The last copy can overshoot `size` by up to 40 bytes; this trims it off.
  bytes.resize(size);
  return bytes;
}
