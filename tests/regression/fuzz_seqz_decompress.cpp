// Unpacks arbitrary streams: the first four bytes give the unpacked size (capped at 1 MiB),
// the rest is the packed stream, held in an exactly sized block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "regression/sequence/seqz_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) {
    return 0;
  }
  uint32_t unpacked_size = 0;
  std::memcpy(&unpacked_size, data, 4);
  unpacked_size = std::min<uint32_t>(unpacked_size, uint32_t(1) << 20);
  const size_t packed_size = size - 4;
  std::unique_ptr<uint8_t[]> packed(new uint8_t[packed_size]);
  std::memcpy(packed.get(), data + 4, packed_size);
  const std::vector<uint8_t> result =
      seqz::SeqzDecompress(packed.get(), packed_size, unpacked_size);
  if (result.size() > unpacked_size) {
    __builtin_trap();
  }
  return 0;
}
