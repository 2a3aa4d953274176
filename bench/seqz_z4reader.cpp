// Frames per second of the KVXSEQZ4 reader moving forward, against pread of the same
// frames from the raw ".bin" file; also the load time and the cost of going back to frame 0
// (Reset and the first window) from the end of the sequence. The change density sweep
// times the reader against pread in turns with 50, 300 and 1,000 things that change eight
// bytes each frame (999 records exist, so "1,000" moves them all; the "ratio" counter is
// reader / pread: at most 1 is the goal), and against the floor of its own work: the same
// eight-byte copies to the moving things' places done plainly from a stream of new values;
// it also loads each sequence.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/paired_ratio.h"
#include "bench/seqz_fixture.h"
#include "regression/sequence/z4_reader.h"

namespace {

constexpr uint32_t kFrames = 2000;

struct ReaderFixture {
  TempDir dir;
  SyntheticSequenceFiles game_state;
  SyntheticSequenceFiles map_planes;
  std::map<uint32_t, SyntheticSequenceFiles> by_moving_things;

  ReaderFixture()
      : game_state(WriteSyntheticSequence(dir, "state", SyntheticStateFrames::Kind::kGameState, 17,
                                          kFrames)),
        map_planes(WriteSyntheticSequence(dir, "planes", SyntheticStateFrames::Kind::kMapPlanes, 18,
                                          kFrames)) {}
};

ReaderFixture& Fixture() {
  static ReaderFixture fixture;
  return fixture;
}

const SyntheticSequenceFiles& Sequence(int64_t which) {
  return which == 0 ? Fixture().game_state : Fixture().map_planes;
}

// Game-state frames with the given number of things changing eight bytes each, written on
// first use.
const SyntheticSequenceFiles& SequenceMoving(int64_t moving_things) {
  ReaderFixture& fixture = Fixture();
  const auto count = uint32_t(moving_things);
  auto found = fixture.by_moving_things.find(count);
  if (found == fixture.by_moving_things.end()) {
    found = fixture.by_moving_things
                .emplace(count,
                         WriteSyntheticSequence(fixture.dir, "moving" + std::to_string(count),
                                                SyntheticStateFrames::Kind::kGameState, 17, kFrames,
                                                count, SyntheticStateFrames::Motion::kEightBytes))
                .first;
  }
  return found->second;
}

// The bytes of the data stream (one per change of one byte in one frame), from the header.
double ChangedBytes(const SyntheticSequenceFiles& files) {
  const std::vector<uint8_t> bytes = ReadWholeFile(files.z4_path);
  Require(bytes.size() >= 28, "short sequence file");
  return double(uint32_t(bytes[24]) | uint32_t(bytes[25]) << 8 | uint32_t(bytes[26]) << 16 |
                uint32_t(bytes[27]) << 24);
}

// Reads the raw frames in order with pread, from the first again after the last.
class RawFrames {
 public:
  explicit RawFrames(const SyntheticSequenceFiles& files)
      : files_(files), fd_(::open(files.raw_path.c_str(), O_RDONLY)), frame_(files.frame_size) {
    Require(fd_ >= 0, "cannot open the raw sequence");
  }
  ~RawFrames() { ::close(fd_); }
  RawFrames(const RawFrames&) = delete;
  RawFrames& operator=(const RawFrames&) = delete;

  void operator()() {
    const off_t offset = off_t(next_) * files_.frame_size;
    Require(::pread(fd_, frame_.data(), frame_.size(), offset) == ssize_t(frame_.size()),
            "short read");
    benchmark::DoNotOptimize(frame_.data());
    next_ = (next_ + 1) % files_.frame_count;
  }

 private:
  const SyntheticSequenceFiles& files_;
  int fd_;
  std::vector<uint8_t> frame_;
  uint32_t next_ = 0;
};

// The eight bytes each moving thing changes, copied plainly into a frame from a stream of new
// values (as many frames of them as the sequence has, so the stream is as large as the
// reader's), frame after frame: the copies a reader must make, without an index or windows.
class PlainCopies {
 public:
  explicit PlainCopies(const SyntheticSequenceFiles& files)
      : offsets_(files.moving_offsets),
        frame_count_(files.frame_count),
        frame_(files.frame_size),
        values_(size_t{files.frame_count} * offsets_.size() * kCopyBytes) {
    std::sort(offsets_.begin(), offsets_.end());
    std::mt19937 random(23);
    std::generate(values_.begin(), values_.end(), [&] { return uint8_t(random()); });
  }

  void operator()() {
    const uint8_t* from = values_.data() + size_t{next_} * offsets_.size() * kCopyBytes;
    for (const uint32_t offset : offsets_) {
      std::memcpy(frame_.data() + offset, from, kCopyBytes);
      from += kCopyBytes;
    }
    benchmark::DoNotOptimize(frame_.data());
    next_ = (next_ + 1) % frame_count_;
  }

 private:
  static constexpr size_t kCopyBytes = 8;
  std::vector<uint32_t> offsets_;
  uint32_t frame_count_;
  std::vector<uint8_t> frame_;
  std::vector<uint8_t> values_;
  uint32_t next_ = 0;
};

// Moves the reader one frame on, to frame 0 again after the last.
void Advance(seqz::Z4Reader& reader) {
  if (!reader.NextFrame()) {
    reader.Reset();
    reader.NextFrame();
  }
  benchmark::DoNotOptimize(reader.Frame().data());
}

void Z4Forward(benchmark::State& state) {
  const SyntheticSequenceFiles& files = Sequence(state.range(0));
  seqz::Z4Reader reader;
  Require(reader.Load(files.z4_path), "cannot load the sequence");
  for (auto _ : state) {
    Advance(reader);
  }
  state.SetItemsProcessed(state.iterations());
}

void RawPread(benchmark::State& state) {
  RawFrames frames(Sequence(state.range(0)));
  for (auto _ : state) {
    frames();
  }
  state.SetItemsProcessed(state.iterations());
}
void Z4Load(benchmark::State& state) {
  const SyntheticSequenceFiles& files = Sequence(state.range(0));
  for (auto _ : state) {
    seqz::Z4Reader reader;
    Require(reader.Load(files.z4_path), "cannot load the sequence");
    benchmark::DoNotOptimize(reader.Frame().data());
  }
}

void Z4BackToFirstFrame(benchmark::State& state) {
  const SyntheticSequenceFiles& files = Sequence(state.range(0));
  seqz::Z4Reader reader;
  Require(reader.Load(files.z4_path), "cannot load the sequence");
  for (auto _ : state) {
    state.PauseTiming();
    while (reader.NextFrame()) {
    }
    state.ResumeTiming();
    reader.Reset();
    reader.NextFrame();
    benchmark::DoNotOptimize(reader.Frame().data());
  }
}

// Argument 0: game-state frames (224,790 bytes); 1: map-plane frames (458,752 bytes).
BENCHMARK(Z4Forward)->Arg(0)->Arg(1);
BENCHMARK(RawPread)->Arg(0)->Arg(1);
BENCHMARK(Z4Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Z4BackToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Argument: moving things. The reader and a reference made from the same sequence
// (`Reference(files)`, called once a frame) in turns.
template <class Reference>
void ReaderAgainst(benchmark::State& state) {
  const SyntheticSequenceFiles& files = SequenceMoving(state.range(0));
  auto reader = std::make_unique<seqz::Z4Reader>();
  Require(reader->Load(files.z4_path), "cannot load the sequence");
  Reference reference(files);
  TimeAgainstReference(
      state, [&] { Advance(*reader); }, reference);
  state.counters["changed_bytes_per_frame"] = ChangedBytes(files) / files.frame_count;
}

void Z4AgainstPread(benchmark::State& state) { ReaderAgainst<RawFrames>(state); }
BENCHMARK(Z4AgainstPread)->Arg(50)->Arg(300)->Arg(1000);

// At 1,000, 999 things move. "ratio" is reader / copies: how far the reader stays above the
// floor of its own work.
void Z4AgainstPlainCopies(benchmark::State& state) { ReaderAgainst<PlainCopies>(state); }
BENCHMARK(Z4AgainstPlainCopies)->Arg(50)->Arg(300)->Arg(1000);

// Argument: moving things. The time per changed byte shows whether loading stays linear in
// the data.
void Z4LoadMoving(benchmark::State& state) {
  const SyntheticSequenceFiles& files = SequenceMoving(state.range(0));
  for (auto _ : state) {
    seqz::Z4Reader reader;
    Require(reader.Load(files.z4_path), "cannot load the sequence");
    benchmark::DoNotOptimize(reader.Frame().data());
  }
  const double changed = ChangedBytes(files);
  state.counters["changed_bytes"] = changed;
  state.counters["ns_per_changed_byte"] = benchmark::Counter(
      changed, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(Z4LoadMoving)->Arg(50)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
