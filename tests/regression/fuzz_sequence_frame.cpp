// Arbitrary bytes as a ".bin" or ".binz" sequence, read at an arbitrary frame, offset and
// length inside the caller's frame: the output is filled, nothing is read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "regression/harness.h"
#include "tests/regression/z4_stream_claims.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || ClaimsHugeZ4Streams(data + 8, size - 8)) {
    return 0;
  }
  static const std::string base =
      std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/fuzz_frame_" +
      std::to_string(::getpid());
  const bool raw = data[0] & 1;
  const uint32_t frameSize = 1 + (uint32_t(data[1]) | uint32_t(data[2]) << 8) % 4096;
  const int64_t index = int64_t(data[3] % 64) - 1;
  const uint32_t offset = data[4] % frameSize;
  const uint32_t length = (frameSize - offset) == 0 ? 0 : data[5] % (frameSize - offset + 1);
  std::remove((base + ".bin").c_str());
  std::remove((base + ".binz").c_str());
  std::FILE* file = std::fopen((base + (raw ? ".bin" : ".binz")).c_str(), "wb");
  if (file == nullptr) {
    return 0;
  }
  std::fwrite(data + 8, 1, size - 8, file);
  std::fclose(file);
  ResetSequenceReaders();
  std::vector<uint8_t> out(length + 1, 0xCD);
  ReadSequenceFrame(base, index, frameSize, offset, length, out.data());
  ReadSequenceFrame(base, index / 2, frameSize, offset, length, out.data());
  if (out[length] != 0xCD) {
    __builtin_trap();  // wrote past the range
  }
  return 0;
}
