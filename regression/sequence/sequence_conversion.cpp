#include "regression/sequence/sequence_conversion.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "base/temporary_file.h"
#include "regression/sequence/sequence_files.h"
#include "regression/sequence/seqz_codec.h"
#include "regression/sequence/z4_reader.h"

namespace seqz {
namespace {

namespace fs = std::filesystem;

// The two passes of a conversion. Pass 1 counts every position's changes and the bytes
// of its frame deltas, which lays out both streams; pass 2 writes each frame delta and
// data byte straight into its place. Pass 2 stays inside pass 1's layout: a file that
// changed between the passes fails the conversion instead of overflowing a stream.
class Z1ToZ4Streams {
 public:
  explicit Z1ToZ4Streams(uint32_t frame_size)
      : frame_size_(frame_size),
        change_count_(frame_size, 0),
        delta_bytes_(frame_size, 0),
        last_change_frame_(frame_size, -1),
        delta_write_(frame_size, 0),
        data_write_(frame_size, 0),
        previous_value_(frame_size, 0) {}

  // Pass 1, one record. Every byte of a run is a change, even one equal to the old value.
  bool CountZ1Changes(Z1Reader& reader) {
    if (!reader.ReadRecord()) {
      return false;
    }
    const int64_t frame = counted_frames_++;
    const std::vector<uint8_t>& record = reader.Record();
    WalkZ1Runs(
        record.data(), record.size(), frame_size_, [&](uint32_t start, const uint8_t*, uint32_t n) {
          for (uint32_t a = start; a < start + n; ++a) {
            ++change_count_[a];
            delta_bytes_[a] += uint32_t(VarintLength(uint32_t(frame - last_change_frame_[a])));
            last_change_frame_[a] = frame;
          }
        });
    return true;
  }

  void LayOutStreams() {
    uint32_t position_count = 0;
    for (uint32_t count : change_count_) {
      position_count += count > 0 ? 1 : 0;
    }
    AppendVarint(index_, position_count);
    uint32_t previous = 0;
    uint64_t data_size = 0;
    for (uint32_t a = 0; a < frame_size_; ++a) {
      if (change_count_[a] == 0) {
        continue;
      }
      AppendVarint(index_, a - previous);
      AppendVarint(index_, change_count_[a]);
      previous = a;
      delta_write_[a] = index_.size();
      index_.resize(index_.size() + delta_bytes_[a]);
      data_write_[a] = data_size;
      data_size += change_count_[a];
    }
    data_.assign(data_size, 0);
    std::fill(last_change_frame_.begin(), last_change_frame_.end(), -1);
  }

  // Pass 2, one record. False at the end of the file or when the record does not fit
  // the layout (then Complete() is false too).
  bool BuildZ4Streams(Z1Reader& reader) {
    if (!fits_layout_ || !reader.ReadRecord()) {
      return false;
    }
    const int64_t frame = built_frames_++;
    const std::vector<uint8_t>& record = reader.Record();
    WalkZ1Runs(record.data(), record.size(), frame_size_,
               [&](uint32_t start, const uint8_t* bytes, uint32_t n) {
                 for (uint32_t i = 0; i < n && fits_layout_; ++i) {
                   fits_layout_ = StoreChange(start + i, bytes[i], frame);
                 }
               });
    return fits_layout_;
  }

  // Pass 2 read the same records and filled every reserved byte.
  bool Complete() const {
    if (!fits_layout_ || built_frames_ != counted_frames_) {
      return false;
    }
    for (uint32_t a = 0; a < frame_size_; ++a) {
      if (change_count_[a] != 0 || delta_bytes_[a] != 0) {
        return false;
      }
    }
    return true;
  }

  uint32_t FrameSize() const { return frame_size_; }
  int64_t FrameCount() const { return built_frames_; }
  const std::vector<uint8_t>& Index() const { return index_; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  // Consumes the change counts and delta bytes reserved in pass 1.
  bool StoreChange(uint32_t a, uint8_t value, int64_t frame) {
    const uint32_t delta = uint32_t(frame - last_change_frame_[a]);
    const uint32_t length = uint32_t(VarintLength(delta));
    if (change_count_[a] == 0 || length > delta_bytes_[a]) {
      return false;
    }
    --change_count_[a];
    delta_bytes_[a] -= length;
    WriteVarint(index_.data() + delta_write_[a], delta);
    delta_write_[a] += length;
    data_[data_write_[a]++] = uint8_t(value - previous_value_[a]);
    previous_value_[a] = value;
    last_change_frame_[a] = frame;
    return true;
  }

  uint32_t frame_size_;
  std::vector<uint32_t> change_count_;
  std::vector<uint32_t> delta_bytes_;
  std::vector<int64_t> last_change_frame_;
  std::vector<uint64_t> delta_write_;
  std::vector<uint64_t> data_write_;
  std::vector<uint8_t> previous_value_;
  std::vector<uint8_t> index_;
  std::vector<uint8_t> data_;
  int64_t counted_frames_ = 0;
  int64_t built_frames_ = 0;
  bool fits_layout_ = true;
};

void StoreU32(uint8_t* dst, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    dst[i] = uint8_t(value >> (8 * i));
  }
}

bool FitsU32(uint64_t value) { return value <= std::numeric_limits<uint32_t>::max(); }

bool WriteZ4File(std::FILE* file, const Z1ToZ4Streams& streams) {
  const std::vector<uint8_t>& index = streams.Index();
  const std::vector<uint8_t>& data = streams.Data();
  if (!FitsU32(index.size()) || !FitsU32(data.size()) || !FitsU32(uint64_t(streams.FrameCount()))) {
    return false;
  }
  const std::vector<uint8_t> index_packed = SeqzCompress(index.data(), index.size());
  const std::vector<uint8_t> data_packed = SeqzCompress(data.data(), data.size());
  if (!FitsU32(index_packed.size()) || !FitsU32(data_packed.size())) {
    return false;
  }

  uint8_t header[kZ4HeaderSize];
  std::copy(kZ4Magic, kZ4Magic + kMagicSize, header);
  const uint32_t fields[6] = {streams.FrameSize(),    uint32_t(streams.FrameCount()),
                              uint32_t(index.size()), uint32_t(index_packed.size()),
                              uint32_t(data.size()),  uint32_t(data_packed.size())};
  for (int i = 0; i < 6; ++i) {
    StoreU32(header + kMagicSize + 4 * i, fields[i]);
  }

  return std::fwrite(header, 1, sizeof header, file) == sizeof header &&
         std::fwrite(index_packed.data(), 1, index_packed.size(), file) == index_packed.size() &&
         std::fwrite(data_packed.data(), 1, data_packed.size(), file) == data_packed.size() &&
         std::fflush(file) == 0;
}

// The KVXSEQZ4 equivalent of a KVXSEQZ1 file, written and flushed into `z4`.
bool WriteZ4Into(const std::string& z1_path, std::FILE* z4) {
  Z1Reader reader;
  if (!reader.Open(z1_path)) {
    return false;
  }
  Z1ToZ4Streams streams(reader.FrameSize());
  while (streams.CountZ1Changes(reader)) {
  }
  streams.LayOutStreams();
  if (!reader.Rewind()) {
    return false;
  }
  while (streams.BuildZ4Streams(reader)) {
  }
  reader.Close();
  return streams.Complete() && WriteZ4File(z4, streams);
}

struct ConversionBatch {
  ConversionBatch(const SequenceFileSystem& file_system, std::vector<std::string> found)
      : files(file_system), paths(std::move(found)) {}

  const SequenceFileSystem& files;
  std::vector<std::string> paths;
  std::atomic<uint64_t> next_index{0};
  std::atomic<uint64_t> bytes_before{0};
  std::atomic<uint64_t> bytes_after{0};
  std::atomic<int> done{0};
  std::mutex output;
};

// An unreadable size counts as 0.
bool QueryFileSize(const SequenceFileSystem& files, const std::string& path, std::uintmax_t& size) {
  try {
    size = files.file_size(path);
    return true;
  } catch (const fs::filesystem_error&) {
    size = 0;
    return false;
  }
}

void ReportFile(ConversionBatch& batch, const std::string& path, bool converted) {
  std::lock_guard<std::mutex> lock(batch.output);
  const int done = ++batch.done;
  if (!converted) {
    std::printf("\r  NOT converted (kept as it was): %s\n", path.c_str());
  }
  std::printf("\r  %d/%d", done, int(batch.paths.size()));
  std::fflush(stdout);
}

// A file-system failure of one file (its size, the rename, the clean-up) costs only that
// file: it is reported as not converted and the worker goes on with the next one.
void ConvertSequencesWorker(ConversionBatch& batch) {
  for (;;) {
    const uint64_t i = batch.next_index.fetch_add(1);
    if (i >= batch.paths.size()) {
      return;
    }
    const std::string& path = batch.paths[i];
    std::uintmax_t before = 0;
    std::uintmax_t after = 0;
    const bool converted =
        QueryFileSize(batch.files, path, before) && ConvertSequenceToZ4(path, batch.files);
    QueryFileSize(batch.files, path, after);
    batch.bytes_before += before;
    batch.bytes_after += after;
    ReportFile(batch, path, converted);
  }
}

std::vector<std::string> FindZ1Sequences(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".binz" &&
        ProbeSequenceFormat(entry.path().string()) == 1) {
      paths.push_back(entry.path().generic_string());
    }
  }
  return paths;
}

constexpr double kBytesPerMB = 1048576.0;

}  // namespace

SequenceFileSystem SequenceFileSystem::Standard() {
  return {[](const fs::path& from, const fs::path& to) { fs::rename(from, to); },
          [](const fs::path& path) { return fs::file_size(path); }};
}

bool WriteZ4FromZ1(const std::string& z1_path, const std::string& z4_path) {
  TemporaryFile z4(z4_path);
  return z4.IsOpen() && WriteZ4Into(z1_path, z4.File()) && z4.Commit();
}

bool VerifyZ4AgainstZ1(const std::string& z1_path, const std::string& z4_path) {
  Z1Reader z1;
  Z4Reader z4;
  if (!z1.Open(z1_path) || !z4.Load(z4_path) || z1.FrameSize() != z4.FrameSize()) {
    return false;
  }
  std::vector<uint8_t> image(z1.FrameSize(), 0);
  uint64_t compared = 0;
  while (z1.ReadRecord()) {
    ApplyZ1Record(z1.Record().data(), z1.Record().size(), image);
    if (!z4.NextFrame() || z4.Frame() != image) {
      return false;
    }
    ++compared;
  }
  return compared == z4.FrameCount();
}

// mend: the conversion wrote "<path>.z4tmp", which two harness runs converting one
// regressions folder at once both wrote into; and a run killed while converting left it for
// good. It writes a temporary file of its own (base/temporary_file.h), which the next
// conversion of the file removes when its run has ended.
bool ConvertSequenceToZ4(const std::string& path, const SequenceFileSystem& files) {
  TemporaryFile z4(path);
  // The source is replaced in one step, never deleted first; a failed step removes the
  // temporary file and leaves the source as it was.
  return z4.IsOpen() && WriteZ4Into(path, z4.File()) && VerifyZ4AgainstZ1(path, z4.Path()) &&
         z4.CommitBy([&files](const std::string& from, const std::string& to) {
           try {
             files.rename(from, to);
             return true;
           } catch (const fs::filesystem_error& error) {
             errno = error.code().value();
             return false;
           }
         });
}

void ConvertAllSequencesToZ4(const fs::path& regressions_folder, int threads,
                             const SequenceFileSystem& files) {
  ConversionBatch batch(files, FindZ1Sequences(regressions_folder));
  if (batch.paths.empty()) {
    return;
  }
  const int count = int(batch.paths.size());
  std::printf("Converting %d sequences to KVXSEQZ4...\n", count);
  std::vector<std::thread> workers;
  for (int i = 0; i < std::max(1, threads); ++i) {
    workers.emplace_back(ConvertSequencesWorker, std::ref(batch));
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  std::printf("\r  %d sequences: %.1f MB -> %.1f MB\n", count,
              double(batch.bytes_before) / kBytesPerMB, double(batch.bytes_after) / kBytesPerMB);
  std::fflush(stdout);
}

}  // namespace seqz
