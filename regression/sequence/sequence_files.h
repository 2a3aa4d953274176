#pragma once
// The stored forms of a regression sequence (raw frames, KVXSEQZ1 per-frame runs,
// KVXSEQZ4 per-position changes), their varints and the sequential KVXSEQZ1 reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace seqz {

// Frames in use are 224,790 (game state) and 458,752 (map planes) bytes; anything far
// larger is a damaged header, refused before it sizes an allocation.
inline constexpr uint32_t kMaxSequenceFrameSize = uint32_t(4) << 20;

inline constexpr char kZ1Magic[] = "KVXSEQZ1";
inline constexpr char kZ4Magic[] = "KVXSEQZ4";
inline constexpr size_t kMagicSize = 8;
inline constexpr size_t kZ1HeaderSize = 12;
inline constexpr size_t kZ4HeaderSize = 32;
inline constexpr size_t kMaxVarintBytes = 5;

// Reads one LEB128 varint at `at`, moving `at` past it. A varint ends at a byte without
// the high bit or after five bytes; bits above 32 are dropped. False when the buffer
// ends inside it.
inline bool ReadVarint(const uint8_t* buffer, size_t size, size_t& at, uint32_t& value) {
  uint32_t result = 0;
  for (size_t i = 0; i < kMaxVarintBytes; ++i) {
    if (at >= size) {
      return false;
    }
    const uint8_t byte = buffer[at++];
    result |= uint32_t(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) {
      break;
    }
  }
  value = result;
  return true;
}

inline size_t VarintLength(uint32_t value) {
  size_t length = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++length;
  }
  return length;
}

// Writes the varint at dst and returns the byte after it.
inline uint8_t* WriteVarint(uint8_t* dst, uint32_t value) {
  while (value >= 0x80) {
    *dst++ = uint8_t(value | 0x80);
    value >>= 7;
  }
  *dst++ = uint8_t(value);
  return dst;
}

inline void AppendVarint(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[kMaxVarintBytes];
  out.insert(out.end(), bytes, WriteVarint(bytes, value));
}

// 1 for a KVXSEQZ1 file, 4 for KVXSEQZ4, 0 for anything else or anything unreadable.
int ProbeSequenceFormat(const std::string& path);

// Walks the runs of one KVXSEQZ1 record (skip, count, count bytes) and calls
// visit(position, bytes, n) for the part of each run that lies inside the frame. The
// cursor is 64-bit, so a huge skip only drops bytes. A run's bytes end where the record
// ends, and a varint cut by the record's end ends the walk.
template <class Visit>
void WalkZ1Runs(const uint8_t* record, size_t size, uint32_t frame_size, Visit&& visit) {
  size_t at = 0;
  uint64_t cursor = 0;
  while (at < size) {
    uint32_t skip = 0;
    uint32_t count = 0;
    if (!ReadVarint(record, size, at, skip) || !ReadVarint(record, size, at, count)) {
      return;
    }
    cursor += skip;
    const uint64_t present = count < size - at ? count : size - at;
    if (cursor < frame_size) {
      const uint64_t inside = present < frame_size - cursor ? present : frame_size - cursor;
      if (inside > 0) {
        visit(uint32_t(cursor), record + at, uint32_t(inside));
      }
    }
    at += size_t(present);
    cursor += count;
  }
}

// Applies one KVXSEQZ1 record to the previous frame's image (image.size() is the frame size).
void ApplyZ1Record(const uint8_t* record, size_t size, std::vector<uint8_t>& image);

// Reads a KVXSEQZ1 file one record at a time, front to back.
class Z1Reader {
 public:
  Z1Reader() = default;
  Z1Reader(const Z1Reader&) = delete;
  Z1Reader& operator=(const Z1Reader&) = delete;
  ~Z1Reader() { Close(); }

  // Opens the file and checks its magic and frame size (at most kMaxSequenceFrameSize).
  bool Open(const std::string& path);
  // Reads the next record whole. False at the end of the file and for a record whose
  // length or bytes are not all in the file (decided before anything is allocated).
  bool ReadRecord();
  // Back to the first record.
  bool Rewind();
  void Close();

  uint32_t FrameSize() const { return frame_size_; }
  const std::vector<uint8_t>& Record() const { return record_; }

 private:
  bool RefreshFileSize();

  std::FILE* file_ = nullptr;
  uint32_t frame_size_ = 0;
  uint64_t file_size_ = 0;
  uint64_t read_point_ = 0;
  std::vector<uint8_t> record_;
};

// Number of records whose length and all bytes are in the file, walked from byte 12
// without looking at the magic. A truncated last record is not counted, as every reader
// drops it. 0 for a missing file.
uint64_t CountWholeZ1Records(const std::string& path);

}  // namespace seqz
