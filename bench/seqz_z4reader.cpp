// Frames per second of the KVXSEQZ4 reader moving forward, against pread of the same
// frames from the raw ".bin" file; also the load time and the cost of going back to frame 0
// (Reset and the first window) from the end of the sequence.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "bench/seqz_fixture.h"
#include "regression/sequence/z4_reader.h"

namespace {

constexpr uint32_t kFrames = 2000;

struct ReaderFixture {
  TempDir dir;
  SyntheticSequenceFiles game_state;
  SyntheticSequenceFiles map_planes;

  ReaderFixture()
      : game_state(WriteSyntheticSequence(dir, "state", SyntheticStateFrames::Kind::kGameState, 17,
                                          kFrames)),
        map_planes(WriteSyntheticSequence(dir, "planes", SyntheticStateFrames::Kind::kMapPlanes, 18,
                                          kFrames)) {}
};

const SyntheticSequenceFiles& Sequence(int64_t which) {
  static const ReaderFixture fixture;
  return which == 0 ? fixture.game_state : fixture.map_planes;
}

void Z4Forward(benchmark::State& state) {
  const SyntheticSequenceFiles& files = Sequence(state.range(0));
  seqz::Z4Reader reader;
  Require(reader.Load(files.z4_path), "cannot load the sequence");
  for (auto _ : state) {
    if (!reader.NextFrame()) {
      reader.Reset();
      reader.NextFrame();
    }
    benchmark::DoNotOptimize(reader.Frame().data());
  }
  state.SetItemsProcessed(state.iterations());
}

void RawPread(benchmark::State& state) {
  const SyntheticSequenceFiles& files = Sequence(state.range(0));
  const int fd = ::open(files.raw_path.c_str(), O_RDONLY);
  Require(fd >= 0, "cannot open the raw sequence");
  std::vector<uint8_t> frame(files.frame_size);
  uint32_t next = 0;
  for (auto _ : state) {
    const off_t offset = off_t(next) * files.frame_size;
    Require(::pread(fd, frame.data(), frame.size(), offset) == ssize_t(frame.size()), "short read");
    benchmark::DoNotOptimize(frame.data());
    next = (next + 1) % files.frame_count;
  }
  ::close(fd);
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

}  // namespace
