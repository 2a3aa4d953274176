// Any bytes as an XMI image: the converter gives a MIDI file or nothing, never reads past
// the image, and what it gives starts with a whole header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/platform/xmi_to_midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = std::make_unique<uint8_t[]>(size);
  std::memcpy(image.get(), data, size);
  const auto midi = XmiToMidi(image.get(), size);
  if (!midi.empty() && (midi.size() < 22 || std::memcmp(midi.data(), "MThd", 4) != 0)) {
    std::abort();
  }
  return 0;
}
