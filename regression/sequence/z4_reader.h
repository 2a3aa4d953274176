#pragma once
// Rebuilds the frames of a KVXSEQZ4 sequence in order, holding the two unpacked streams
// and the changes of at most 256 frames. Going back means Reset and replay from frame 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace seqz {

class Z4Reader {
 public:
  // Reads and checks the file and prepares the reader before frame 0. Every problem
  // (unreadable file, wrong magic, implausible sizes, streams that do not unpack to
  // their sizes, inconsistent index) gives false and leaves the reader empty.
  bool Load(const std::string& path);
  // The same from the file's bytes.
  bool LoadBytes(const uint8_t* bytes, size_t size);

  void Reset();
  // Advances one frame; false (nothing changes) when the current frame is the last.
  bool NextFrame();

  const std::vector<uint8_t>& Frame() const { return image_; }
  int64_t CurrentFrame() const { return current_frame_; }
  uint32_t FrameSize() const { return frame_size_; }
  uint32_t FrameCount() const { return frame_count_; }

 private:
  struct PositionEntry {
    uint32_t position = 0;
    uint32_t change_count = 0;
    uint32_t remaining = 0;
    uint64_t delta_start = 0;
    uint64_t delta_read = 0;
    uint64_t data_start = 0;
    uint64_t data_read = 0;
    int64_t next_change_frame = 0;
    uint8_t value = 0;
  };
  struct Change {
    uint32_t position;
    uint8_t value;
  };

  bool ParseIndex();
  uint32_t NextFrameDelta(PositionEntry& entry);
  void FillWindow(int64_t from);
  void Clear();

  uint32_t frame_size_ = 0;
  uint32_t frame_count_ = 0;
  std::vector<uint8_t> index_;
  std::vector<uint8_t> data_;
  std::vector<PositionEntry> entries_;
  std::vector<uint8_t> image_;
  std::vector<std::vector<Change>> window_;
  int64_t current_frame_ = -1;
  int64_t window_start_ = 0;
  int64_t window_end_ = 0;
};

}  // namespace seqz
