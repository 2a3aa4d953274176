#pragma once
// What the fuzz targets that load KVXSEQZ4 files skip. The codec's match lengths are not
// capped, so a file of a few dozen bytes can legally unpack to gigabytes; the reader then
// allocates them, as it must for a real sequence that large. A short fuzzing run learns
// nothing from such inputs but runs out of memory on them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "regression/sequence/sequence_files.h"

// Legal but slow: streams claimed larger than this only make a short run slower.
inline constexpr uint32_t kMaxFuzzedStreamClaim = uint32_t(64) << 20;

// True when `file` is a KVXSEQZ4 file whose header claims an index or data stream above
// kMaxFuzzedStreamClaim unpacked bytes.
inline bool ClaimsHugeZ4Streams(const uint8_t* file, size_t size) {
  if (size < seqz::kZ4HeaderSize || std::memcmp(file, seqz::kZ4Magic, 8) != 0) {
    return false;
  }
  const auto field = [file](size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, file + offset, 4);
    return value;
  };
  constexpr size_t kIndexUnpacked = 16;
  constexpr size_t kDataUnpacked = 24;
  return field(kIndexUnpacked) > kMaxFuzzedStreamClaim ||
         field(kDataUnpacked) > kMaxFuzzedStreamClaim;
}
