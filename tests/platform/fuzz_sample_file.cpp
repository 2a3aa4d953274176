// Fuzzes AIL_set_sample_file: any bytes as a bank image with exactly their extent readable;
// an accepted WAVE's data lies inside the image and converts for both devices.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/platform/ail_emulation.h"
#include "engine/platform/mixer_back_end.h"
#include "engine/shell/core/config_globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so a read past the extent is a read past the buffer.
  std::unique_ptr<uint8_t[]> image(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) {
    std::memcpy(image.get(), data, size);
  }
  for (bool hq : {false, true}) {
    ConfigGlobals.hqSound = hq;
    ConfigGlobals.fixSpeedSound = size % 2 == 0;
    SAMPLE sample;
    AIL_init_sample(&sample);
    if (AIL_set_sample_file(&sample, image.get(), size, -1) && sample.data != nullptr) {
      if (sample.data < image.get() || sample.data + sample.length > image.get() + size) {
        std::abort();
      }
    }
  }
  return 0;
}
