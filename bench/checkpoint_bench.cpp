// One whole regression checkpoint step: the five map planes compared with the memory-image
// frame and the packed game state (the pack faked by a memcpy) with the game-state frame,
// each step a new frame, from ".bin" sequences and from KVXSEQZ4 ones. Against memcmp of the
// 618,006 compared bytes; counter x_memcmp (goal for ".bin": 0.1 or more).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/state_compare_fixture.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/game_state_image.h"
#include "regression/harness.h"
#include "regression/sequence/sequence_conversion.h"
#include "tests/support/memory_image.h"
#include "tests/support/sequence_writers.h"
#include "tests/support/synthetic_state_frames.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kId = 0x2285FF;
constexpr int kFrames = 64;
constexpr int kNoStepLimit = 1000000;
// Plane bytes of a memory-image frame the checkpoint compares (0x40000..0x4FFFF are not).
constexpr size_t kPlaneBytes = 0x60000;

struct CheckpointFixture {
  TempDir dir;
  std::vector<std::vector<uint8_t>> planes;  // memory-image frames
  std::vector<std::vector<uint8_t>> live;    // packed states matching the game-state frames
  int status = 0;

  CheckpointFixture() {
    MarkEveryTenthThing();
    SyntheticStateFrames planeFrames(SyntheticStateFrames::Kind::kMapPlanes, 11);
    SyntheticStateFrames stateFrames(SyntheticStateFrames::Kind::kGameState, 12);
    const std::string memoryName = "/sequence-002285FF-002DC4E0";
    const std::string stateName = "/sequence-002285FF-00356038";
    dir.MakeDir("bin");
    dir.MakeDir("z4");
    RawSequenceWriter planesBin(dir.str() + "/bin" + memoryName + ".bin");
    RawSequenceWriter stateBin(dir.str() + "/bin" + stateName + ".bin");
    Z1Writer planesZ1(SyntheticStateFrames::kMapPlanesFrameSize);
    Z1Writer stateZ1(SyntheticStateFrames::kGameStateFrameSize);
    for (int f = 0; f < kFrames; ++f) {
      planes.push_back(planeFrames.Next());
      std::vector<uint8_t> state = stateFrames.Next();
      live.push_back(LiveStateFor(state, false));
      planesBin.Add(planes.back());
      stateBin.Add(state);
      planesZ1.AddFrame(planes.back());
      stateZ1.AddFrame(state);
    }
    for (const auto& [writer, name] : {std::pair{&planesZ1, memoryName}, {&stateZ1, stateName}}) {
      const std::string path = dir.str() + "/z4" + name + ".binz";
      writer->Write(path);
      Require(seqz::ConvertSequenceToZ4(path), "cannot convert a sequence to KVXSEQZ4");
    }
  }
};

CheckpointFixture& Fixture() {
  static CheckpointFixture fixture;
  UnderHarness = true;
  HarnessExitStatus = &fixture.status;
  MarkEveryTenthThing();
  return fixture;
}

void Checkpoint(benchmark::State& state, const char* folder) {
  CheckpointFixture& fixture = Fixture();
  RegressionTestFolder = fixture.dir.str() + "/" + folder;
  ResetSequenceReaders();
  CheckpointCounters = {};
  const std::vector<uint8_t>* packed = nullptr;
  ScopedHook pack(PackGameStateHook,
                  [&](uint8_t* out) { std::memcpy(out, packed->data(), kPackedGameStateBytes); });
  int step = 0;
  double ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (step == kFrames) {
      CheckpointCounters = {};  // the next call is step 0 again
      step = 0;
    }
    SetLivePlanes(fixture.planes[size_t(step)]);
    packed = &fixture.live[size_t(step)];
    state.ResumeTiming();
    ns += TimeNs([&] { RegressionCheckpoint(kId, true, -1, 0, kNoStepLimit); });
    ++step;
  }
  Require(CheckpointCounters.used == 1, "the checkpoint was not counted");
  ReportAgainstMemcmp(state, ns, state.iterations(), kPlaneBytes + kStateFrameBytes);
}

void BM_CheckpointFromBin(benchmark::State& state) { Checkpoint(state, "bin"); }
void BM_CheckpointFromZ4(benchmark::State& state) { Checkpoint(state, "z4"); }

BENCHMARK(BM_CheckpointFromBin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckpointFromZ4)->Unit(benchmark::kMicrosecond);

}  // namespace
