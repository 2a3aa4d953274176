#pragma once

// Deterministic byte sequences for codec tests and benchmarks: the same seed gives the same
// bytes on every platform (std::mt19937 is fully specified; no distribution objects).

#include <cstddef>
#include <cstdint>
#include <vector>

// Uniform random bytes below `symbols` (256: incompressible; 4: short repeats everywhere).
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed, uint32_t symbols = 256);

// `copies` repeats of `period` random bytes: after the first copy every byte repeats exactly
// `period` bytes back, and no nearer.
std::vector<uint8_t> PeriodicBytes(size_t period, size_t copies, uint32_t seed);

// Text-like bytes from a 6-letter alphabet, two thirds of them copies of 2 to 41 bytes from
// up to 5,000 bytes back: short and long repeats at many distances.
std::vector<uint8_t> RepetitiveBytes(size_t size, uint32_t seed);
