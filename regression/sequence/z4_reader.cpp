#include "regression/sequence/z4_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "regression/sequence/sequence_files.h"
#include "regression/sequence/seqz_codec.h"

namespace seqz {
namespace {

constexpr int64_t kMaxWindowFrames = 256;
constexpr int64_t kMinWindowFrames = 8;
constexpr size_t kPrefetchAhead = 8;
constexpr int64_t kNoMoreChanges = INT64_MAX;
constexpr uint32_t kNoRun = UINT32_MAX;  // never a position's end: frames are shorter
// A packed run: positions below 4 MiB (the largest frame) take 22 bits, the rest holds
// the length less one.
constexpr uint32_t kRunPositionBits = 22;
constexpr uint32_t kRunPositionMask = (uint32_t(1) << kRunPositionBits) - 1;
constexpr uint32_t kMaxRunLength = uint32_t(1) << (32 - kRunPositionBits);
static_assert(kMaxSequenceFrameSize <= kRunPositionMask + 1);
// Changes one window holds about, at the sequence's average rate: about a mebibyte of
// runs and values, which the cache keeps until they are moved to the run lists.
constexpr uint64_t kWindowChanges = uint64_t(128) << 10;

// Copies a run of new values; most runs are a few bytes, for which a call to memcpy would
// cost more than the copy.
inline void CopyRun(uint8_t* to, const uint8_t* from, uint32_t length) {
  if (length >= 8 && length <= 16) {
    std::memcpy(to, from, 8);  // the two words overlap in the middle
    std::memcpy(to + length - 8, from + length - 8, 8);
  } else if (length >= 4 && length < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + length - 4, from + length - 4, 4);
  } else if (length < 4) {
    for (uint32_t i = 0; i < length; ++i) {
      to[i] = from[i];
    }
  } else {
    std::memcpy(to, from, length);
  }
}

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
      !ParseIndex() || !BuildRuns()) {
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

void Z4Reader::StartEntries() {
  for (PositionEntry& entry : entries_) {
    entry.remaining = entry.change_count;
    entry.delta_read = entry.delta_start;
    entry.data_read = entry.data_start;
    entry.value = 0;
    // No change left reads as a change that never comes.
    entry.next_change_frame =
        entry.change_count > 0 ? -1 + int64_t(NextFrameDelta(entry)) : kNoMoreChanges;
  }
}

// Turns the index around window by window. A window starts at the next frame in which
// anything changes, so frames without changes cost nothing however many there are; the
// work is the changes plus one look at each position per window.
bool Z4Reader::BuildRuns() {
  const uint64_t per_frame = data_.size() / std::max<uint64_t>(frame_count_, 1);
  window_frames_ = std::clamp<int64_t>(int64_t(kWindowChanges / std::max<uint64_t>(per_frame, 1)),
                                       kMinWindowFrames, kMaxWindowFrames);
  values_.reserve(data_.size());
  StartEntries();
  int64_t next = kNoMoreChanges;
  for (const PositionEntry& entry : entries_) {
    next = std::min(next, entry.next_change_frame);
  }
  while (next < int64_t(frame_count_)) {
    next = FillWindow(next);
    if (!AppendWindow()) {
      return false;
    }
  }
  index_ = {};
  data_ = {};
  entries_ = {};
  window_ = {};
  return true;
}

// Moves the window's frames to the run lists, runs longer than the packed length allows
// split in pieces. False when a count would not fit in 32 bits.
bool Z4Reader::AppendWindow() {
  for (int64_t f = window_start_; f < window_end_; ++f) {
    const WindowFrame& frame = window_[size_t(f - window_start_)];
    if (frame.value_count == 0) {
      continue;
    }
    for (uint32_t i = 0; i < frame.run_count; ++i) {
      uint32_t position = frame.runs[i].position;
      uint32_t length = frame.runs[i].length;
      while (length > 0) {
        const uint32_t piece = std::min(length, kMaxRunLength);
        runs_.push_back(position | (piece - 1) << kRunPositionBits);
        position += piece;
        length -= piece;
      }
    }
    values_.insert(values_.end(), frame.values.begin(), frame.values.begin() + frame.value_count);
    if (runs_.size() > UINT32_MAX || values_.size() > UINT32_MAX) {
      return false;
    }
    changed_frames_.push_back({uint32_t(f), uint32_t(runs_.size()), uint32_t(values_.size())});
  }
  return true;
}

void Z4Reader::Reset() {
  image_.assign(frame_size_, 0);
  next_changed_ = 0;
  current_frame_ = -1;
}

bool Z4Reader::NextFrame() {
  const int64_t frame = current_frame_ + 1;
  if (frame >= int64_t(frame_count_)) {
    return false;
  }
  current_frame_ = frame;
  if (next_changed_ == changed_frames_.size() || changed_frames_[next_changed_].frame != frame) {
    return true;
  }
  const uint32_t runs_begin = next_changed_ == 0 ? 0 : changed_frames_[next_changed_ - 1].runs_end;
  const uint32_t values_begin =
      next_changed_ == 0 ? 0 : changed_frames_[next_changed_ - 1].values_end;
  const uint32_t runs_end = changed_frames_[next_changed_].runs_end;
  ++next_changed_;
  const uint8_t* values = values_.data() + values_begin;
  uint8_t* image = image_.data();
  for (uint32_t i = runs_begin; i < runs_end; ++i) {
    const uint32_t run = runs_[i];
    const uint32_t length = (run >> kRunPositionBits) + 1;
    CopyRun(image + (run & kRunPositionMask), values, length);
    values += length;
  }
  return true;
}

void Z4Reader::Grow(WindowFrame& frame) {
  const size_t capacity = std::max<size_t>(64, frame.values.size() * 2);
  frame.runs.resize(capacity);
  frame.values.resize(capacity);
}

// Decodes the changes of the next frames entry by entry into per-frame runs. Entries come
// in position order, so a change that continues the frame's last run joins it; a position
// listed twice starts a run of its own and is applied after the first, as written. The
// entry's state stays in locals while it is read: the byte stores would otherwise make the
// compiler reload it for every change.
int64_t Z4Reader::FillWindow(int64_t from) {
  window_start_ = from;
  window_end_ = std::min<int64_t>(frame_count_, from + window_frames_);
  window_.resize(size_t(window_frames_));
  for (WindowFrame& frame : window_) {
    frame.run_count = 0;
    frame.value_count = 0;
    frame.last_end = kNoRun;
  }
  const uint8_t* const data = data_.data();
  const uint8_t* const index = index_.data();
  WindowFrame* const window = window_.data();
  const int64_t start = window_start_;
  const int64_t end = window_end_;
  const size_t entry_count = entries_.size();
  int64_t after = kNoMoreChanges;  // the first change after the window
  for (size_t i = 0; i < entry_count; ++i) {
    PositionEntry& entry = entries_[i];
    // Each entry reads its own stretch of both streams; asking for a later entry's stretch
    // now hides the memory latency that would otherwise dominate.
    if (i + kPrefetchAhead < entry_count) {
      const PositionEntry& later = entries_[i + kPrefetchAhead];
      __builtin_prefetch(data + later.data_read);
      __builtin_prefetch(index + later.delta_read);
    }
    int64_t next = entry.next_change_frame;
    if (next >= end) {
      after = std::min(after, next);
      continue;
    }
    const uint32_t position = entry.position;
    uint8_t value = entry.value;
    uint64_t data_read = entry.data_read;
    uint32_t remaining = entry.remaining;
    size_t at = size_t(entry.delta_read);
    while (next < end) {
      value = uint8_t(value + data[data_read++]);
      WindowFrame& frame = window[next - start];
      if (frame.value_count == frame.values.size()) {
        Grow(frame);
      }
      frame.values[frame.value_count++] = value;
      if (frame.last_end == position) {
        ++frame.runs[frame.run_count - 1].length;
      } else {
        frame.runs[frame.run_count++] = {position, 1};
      }
      frame.last_end = position + 1;
      if (--remaining == 0) {
        next = kNoMoreChanges;
        break;
      }
      const uint8_t first = index[at];
      uint32_t delta = first;
      if (first < 0x80) {
        ++at;
      } else {
        ReadVarint(index, index_.size(), at, delta);  // checked whole by ParseIndex
      }
      next += delta;
    }
    after = std::min(after, next);
    entry.next_change_frame = next;
    entry.value = value;
    entry.data_read = data_read;
    entry.remaining = remaining;
    entry.delta_read = at;
  }
  return after;
}

void Z4Reader::Clear() {
  frame_size_ = 0;
  frame_count_ = 0;
  index_ = {};
  data_ = {};
  entries_ = {};
  window_ = {};
  window_frames_ = 0;
  window_start_ = 0;
  window_end_ = 0;
  changed_frames_ = {};
  runs_ = {};
  values_ = {};
  next_changed_ = 0;
  image_ = {};
  current_frame_ = -1;
}

}  // namespace seqz
