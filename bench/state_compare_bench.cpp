// compare_with_sequence_D41A0 on a frame the live state matches (pointer words non-zero but
// different, 100 marked things with changed varying bytes), against memcmp of the same
// 224,790 bytes; counter x_memcmp (goal: 0.2 or more). Also the same comparison when every
// call asks for another frame of the ".bin" sequence, so nothing read before can serve it.
#include <benchmark/benchmark.h>

#include "bench/state_compare_fixture.h"
#include "regression/harness.h"
#include "tests/support/sequence_writers.h"
#include "tests/support/synthetic_state_frames.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kFrames = 8;

struct CompareFixture {
  TempDir dir;
  std::vector<uint8_t> recorded;
  std::vector<uint8_t> live;
  int status = 0;

  CompareFixture() {
    MarkEveryTenthThing();
    recorded = SyntheticStateFrames(SyntheticStateFrames::Kind::kGameState, 5).Next();
    live = LiveStateFor(recorded, true);
    RawSequenceWriter one((dir.path() / "sequence-S.bin").string());
    one.Add(recorded);
    RawSequenceWriter many((dir.path() / "sequence-M.bin").string());
    for (int f = 0; f < kFrames; ++f) {
      many.Add(recorded);
    }
  }
};

CompareFixture& Fixture() {
  static CompareFixture fixture;
  UnderHarness = true;
  RegressionTestFolder = fixture.dir.str();
  HarnessExitStatus = &fixture.status;
  MarkEveryTenthThing();
  return fixture;
}

void Compare(benchmark::State& state, const char* name, int frames) {
  CompareFixture& fixture = Fixture();
  ResetSequenceReaders();
  uint8_t recorded = 0;
  uint8_t current = 0;
  int step = 0;
  double ns = 0;
  for (auto _ : state) {
    int result = 0;
    ns += TimeNs([&] {
      result =
          compare_with_sequence_D41A0(name, fixture.live.data(), step, &recorded, &current, true);
    });
    Require(result == int(kStateFrameBytes), "the comparison found a difference");
    step = (step + 1) % frames;
  }
  ReportAgainstMemcmp(state, ns, state.iterations(), kStateFrameBytes);
  state.SetBytesProcessed(state.iterations() * int64_t(kStateFrameBytes));
}

void BM_CompareEqualFrame(benchmark::State& state) { Compare(state, "S", 1); }
void BM_CompareNextFrameEachCall(benchmark::State& state) { Compare(state, "M", kFrames); }

BENCHMARK(BM_CompareEqualFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareNextFrameEachCall)->Unit(benchmark::kMicrosecond);

}  // namespace
