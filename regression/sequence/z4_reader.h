#pragma once
// Rebuilds the frames of a KVXSEQZ4 sequence in order. The file keeps each position's
// changes together; loading turns them around into each frame's changes as runs of
// neighbouring bytes, so that a frame costs a copy per run. Going back means Reset and
// replay from frame 0.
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
  // The cursor of one changing position while the index is turned around.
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
  // Bytes that change in one frame of a window, as runs of neighbouring positions in the
  // order the index gives them; the runs' new values lie back to back in values. The
  // vectors are kept at their capacity (a frame has at most as many runs as values); the
  // counts say how much of them this window uses.
  struct Run {
    uint32_t position;
    uint32_t length;
  };
  struct WindowFrame {
    std::vector<Run> runs;
    std::vector<uint8_t> values;
    uint32_t run_count = 0;
    uint32_t value_count = 0;
    uint32_t last_end = 0;  // the position after the last run's end
  };
  // A frame in which something changes: its runs and values end where these say.
  struct ChangedFrame {
    uint32_t frame;
    uint32_t runs_end;
    uint32_t values_end;
  };

  bool ParseIndex();
  bool BuildRuns();
  void StartEntries();
  uint32_t NextFrameDelta(PositionEntry& entry);
  int64_t FillWindow(int64_t from);
  bool AppendWindow();
  static void Grow(WindowFrame& frame);
  void Clear();

  uint32_t frame_size_ = 0;
  uint32_t frame_count_ = 0;
  // Only while loading: the unpacked streams, a cursor per position and one window.
  std::vector<uint8_t> index_;
  std::vector<uint8_t> data_;
  std::vector<PositionEntry> entries_;
  std::vector<WindowFrame> window_;
  int64_t window_frames_ = 0;
  int64_t window_start_ = 0;
  int64_t window_end_ = 0;
  // Every frame's changes, in frame order: a run is the position in its low 22 bits and
  // its length less one above them.
  std::vector<ChangedFrame> changed_frames_;
  std::vector<uint32_t> runs_;
  std::vector<uint8_t> values_;
  size_t next_changed_ = 0;  // the first entry of changed_frames_ not applied yet
  std::vector<uint8_t> image_;
  int64_t current_frame_ = -1;
};

}  // namespace seqz
