// Loads arbitrary bytes as a KVXSEQZ4 file and plays every frame.
#include <cstddef>
#include <cstdint>

#include "regression/sequence/z4_reader.h"
#include "tests/regression/z4_stream_claims.h"

namespace {

// Legal but slow: this many frames only make a short run slower.
constexpr uint32_t kMaxFramesPlayed = uint32_t(1) << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ClaimsHugeZ4Streams(data, size)) {
    return 0;
  }
  seqz::Z4Reader reader;
  if (!reader.LoadBytes(data, size)) {
    return 0;
  }
  for (uint32_t played = 0; played < kMaxFramesPlayed && reader.NextFrame(); ++played) {
  }
  if (reader.Frame().size() != reader.FrameSize()) {
    __builtin_trap();
  }
  return 0;
}
