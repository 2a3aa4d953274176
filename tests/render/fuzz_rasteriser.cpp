// The rasteriser's guard band under libFuzzer: the same scenarios and checks as the
// guard-band test, from the fuzzer's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/raster_guard_band.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string damage = RunRasterGuardBand(data, size);
  if (!damage.empty()) {
    std::fprintf(stderr, "%s\n", damage.c_str());
    std::abort();
  }
  return 0;
}
