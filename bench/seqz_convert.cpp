// KVXSEQZ1 megabytes per second converted in place by the batch on 1, 2 and 4 threads.
// Every iteration starts from fresh copies of the same eight KVXSEQZ1 files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/seqz_fixture.h"
#include "regression/sequence/sequence_conversion.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 8;
constexpr uint32_t kFramesPerFile = 300;

struct ConvertFixture {
  TempDir sources;
  std::vector<SyntheticSequenceFiles> files;
  uint64_t z1_bytes = 0;

  ConvertFixture() {
    for (int i = 0; i < kFiles; ++i) {
      const auto kind = i % 2 == 0 ? SyntheticStateFrames::Kind::kGameState
                                   : SyntheticStateFrames::Kind::kMapPlanes;
      files.push_back(WriteSyntheticSequence(sources, "seq" + std::to_string(i), kind,
                                             uint32_t(100 + i), kFramesPerFile));
      z1_bytes += fs::file_size(files.back().z1_path);
    }
  }
};

const ConvertFixture& Fixture() {
  static const ConvertFixture fixture;
  return fixture;
}

// The batch prints its progress; keep it out of the benchmark table.
class SilencedStdout {
 public:
  SilencedStdout() : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~SilencedStdout() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// Lays out fresh KVXSEQZ1 copies, one per level folder.
void RefillTree(const ConvertFixture& fixture, const fs::path& root) {
  fs::remove_all(root);
  for (int i = 0; i < kFiles; ++i) {
    const fs::path folder = root / ("level" + std::to_string(i));
    fs::create_directories(folder);
    fs::copy_file(fixture.files[size_t(i)].z1_path, folder / "sequence.binz");
  }
}

void ConvertTree(benchmark::State& state) {
  const ConvertFixture& fixture = Fixture();
  TempDir work;
  const fs::path root = work.path() / "regressions";
  for (auto _ : state) {
    state.PauseTiming();
    RefillTree(fixture, root);
    state.ResumeTiming();
    SilencedStdout silenced;
    seqz::ConvertAllSequencesToZ4(root, int(state.range(0)));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.z1_bytes));
  state.counters["z1_bytes"] = double(fixture.z1_bytes);
}

BENCHMARK(ConvertTree)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
