// Loads arbitrary bytes as a KVXSEQZ4 file and plays every frame.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "regression/sequence/sequence_files.h"
#include "regression/sequence/z4_reader.h"

namespace {

// Legal but slow: streams this large or this many frames only make a short run slower.
constexpr uint32_t kMaxStreamClaim = uint32_t(64) << 20;
constexpr uint32_t kMaxFramesPlayed = uint32_t(1) << 16;

uint32_t HeaderField(const uint8_t* data, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, data + offset, 4);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= seqz::kZ4HeaderSize &&
      (HeaderField(data, 16) > kMaxStreamClaim || HeaderField(data, 24) > kMaxStreamClaim)) {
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
