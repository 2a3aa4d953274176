#include "regression/sequence/z4_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "regression/sequence/sequence_files.h"
#include "regression/sequence/seqz_codec.h"

namespace seqz {
namespace {

constexpr int64_t kWindowFrames = 256;

uint32_t LoadU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

// Reads until the end rather than trusting a size query, which is meaningless for a
// directory or a device.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    return false;
  }
  std::vector<uint8_t> chunk(size_t(64) << 10);
  size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got));
  }
  const bool ok = std::ferror(file) == 0 && !bytes.empty();
  std::fclose(file);
  return ok;
}

struct Z4Header {
  uint32_t frame_size;
  uint32_t frame_count;
  uint32_t index_unpacked;
  uint32_t index_packed;
  uint32_t data_unpacked;
  uint32_t data_packed;

  explicit Z4Header(const uint8_t* bytes)
      : frame_size(LoadU32(bytes + 8)),
        frame_count(LoadU32(bytes + 12)),
        index_unpacked(LoadU32(bytes + 16)),
        index_packed(LoadU32(bytes + 20)),
        data_unpacked(LoadU32(bytes + 24)),
        data_packed(LoadU32(bytes + 28)) {}

  // Sizes checked before anything is allocated or unpacked, all in 64 bits. The stream
  // bounds are exact for files the converter writes: a position changes at most once
  // per frame, and each index entry takes at most two varints besides its frame deltas.
  bool Plausible(size_t file_size) const {
    const uint64_t data_limit = uint64_t(frame_size) * frame_count;
    const uint64_t index_limit = kMaxVarintBytes + 2 * kMaxVarintBytes * uint64_t(frame_size) +
                                 kMaxVarintBytes * uint64_t(data_unpacked);
    return kZ4HeaderSize + uint64_t(index_packed) + data_packed <= file_size &&
           frame_size <= kMaxSequenceFrameSize && data_unpacked <= data_limit &&
           index_unpacked <= index_limit;
  }
};

bool UnpackExactly(const uint8_t* packed, uint32_t packed_size, uint32_t unpacked_size,
                   std::vector<uint8_t>& out) {
  out = SeqzDecompress(packed, packed_size, unpacked_size);
  return out.size() == unpacked_size;
}

}  // namespace

bool Z4Reader::Load(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    Clear();
    return false;
  }
  return LoadBytes(bytes.data(), bytes.size());
}

bool Z4Reader::LoadBytes(const uint8_t* bytes, size_t size) {
  Clear();
  if (size < kZ4HeaderSize || std::memcmp(bytes, kZ4Magic, kMagicSize) != 0) {
    return false;
  }
  const Z4Header header(bytes);
  if (!header.Plausible(size)) {
    return false;
  }
  frame_size_ = header.frame_size;
  frame_count_ = header.frame_count;
  const uint8_t* index_packed = bytes + kZ4HeaderSize;
  const uint8_t* data_packed = index_packed + header.index_packed;
  if (!UnpackExactly(index_packed, header.index_packed, header.index_unpacked, index_) ||
      !UnpackExactly(data_packed, header.data_packed, header.data_unpacked, data_) ||
      !ParseIndex()) {
    Clear();
    return false;
  }
  Reset();
  return true;
}

// Lays out the position entries and checks the whole index: positions inside the frame,
// every frame delta at least 1 (the first one too, or a change would land before its
// window) and the change counts adding up to the data stream.
bool Z4Reader::ParseIndex() {
  size_t at = 0;
  uint32_t position_count = 0;
  if (!ReadVarint(index_.data(), index_.size(), at, position_count) ||
      position_count > frame_size_ || position_count > index_.size() / 3) {
    return false;
  }
  entries_.resize(position_count);
  uint32_t position = 0;
  uint64_t change_sum = 0;
  for (PositionEntry& entry : entries_) {
    uint32_t delta = 0;
    if (!ReadVarint(index_.data(), index_.size(), at, delta) ||
        !ReadVarint(index_.data(), index_.size(), at, entry.change_count)) {
      return false;
    }
    position += delta;  // kept 32-bit: a wrap is caught by the frame-size check below
    if (position >= frame_size_) {
      return false;
    }
    entry.position = position;
    entry.delta_start = at;
    entry.data_start = change_sum;
    change_sum += entry.change_count;
    for (uint32_t i = 0; i < entry.change_count; ++i) {
      uint32_t frame_delta = 0;
      if (!ReadVarint(index_.data(), index_.size(), at, frame_delta) || frame_delta == 0) {
        return false;
      }
    }
  }
  return change_sum == data_.size();
}

uint32_t Z4Reader::NextFrameDelta(PositionEntry& entry) {
  size_t at = size_t(entry.delta_read);
  uint32_t delta = 0;
  ReadVarint(index_.data(), index_.size(), at, delta);  // checked whole by ParseIndex
  entry.delta_read = at;
  return delta;
}

void Z4Reader::Reset() {
  for (PositionEntry& entry : entries_) {
    entry.remaining = entry.change_count;
    entry.delta_read = entry.delta_start;
    entry.data_read = entry.data_start;
    entry.value = 0;
    if (entry.change_count > 0) {
      entry.next_change_frame = -1 + int64_t(NextFrameDelta(entry));
    }
  }
  image_.assign(frame_size_, 0);
  current_frame_ = -1;
  window_start_ = 0;
  window_end_ = 0;
}

bool Z4Reader::NextFrame() {
  const int64_t frame = current_frame_ + 1;
  if (frame >= int64_t(frame_count_)) {
    return false;
  }
  current_frame_ = frame;
  if (frame >= window_end_) {
    FillWindow(frame);
  }
  for (const Change& change : window_[size_t(frame - window_start_)]) {
    image_[change.position] = change.value;
  }
  return true;
}

void Z4Reader::FillWindow(int64_t from) {
  window_start_ = from;
  window_end_ = std::min<int64_t>(frame_count_, from + kWindowFrames);
  window_.resize(kWindowFrames);
  for (std::vector<Change>& list : window_) {
    list.clear();
  }
  for (PositionEntry& entry : entries_) {
    while (entry.remaining > 0 && entry.next_change_frame < window_end_) {
      entry.value = uint8_t(entry.value + data_[size_t(entry.data_read++)]);
      window_[size_t(entry.next_change_frame - window_start_)].push_back(
          {entry.position, entry.value});
      if (--entry.remaining > 0) {
        entry.next_change_frame += NextFrameDelta(entry);
      }
    }
  }
}

void Z4Reader::Clear() {
  frame_size_ = 0;
  frame_count_ = 0;
  index_ = {};
  data_ = {};
  entries_ = {};
  image_ = {};
  window_ = {};
  current_frame_ = -1;
  window_start_ = 0;
  window_end_ = 0;
}

}  // namespace seqz
