// The regression checkpoint of the game loop and the interval save.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/game_state_image.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/program_clock.h"
#include "engine/shell/core/shell_globals.h"
#include "regression/checkpoint_frames.h"
#include "regression/harness.h"

namespace {

// A toStep equal to this value means no upper limit: the comparisons get upperLimit false and the
// end after step toStep-1 does not apply.
constexpr int kNoStepLimit = 1000000;
// Progress is printed at steps 0, 20, 40, … of each checkpoint id.
constexpr int kProgressEvery = 20;
constexpr int kBarWidth = 20;

// An empty now means the program clock; start stays unset until the first bar is drawn.
struct ProgressClock {
  std::function<uint64_t()> now;
  std::optional<uint64_t> start;  // taken at the first bar output
};

ProgressClock& Progress() {
  static ProgressClock clock;
  return clock;
}

// While this function is empty, RegressionCheckpoint compares; while it is set, the frames go to
// it instead.
std::function<void(const CheckpointFrames&)>& FrameSink() {
  static std::function<void(const CheckpointFrames&)> sink;
  return sink;
}

uint64_t NowMillis() {
  const ProgressClock& clock = Progress();
  return clock.now ? clock.now() : ProgramMillis();
}

// With no expected frame count it prints one "@PROGRESS n" line for a reader of the output;
// otherwise it redraws the bar in place with '\r'. Example: ExpectedFrames 400, n 100, 50 s since
// the first bar gives 5 of 20 cells filled and (300 × 50 / 100) = 150 s, shown as 02:30 left.
void PrintProgress(int n) {
  if (ExpectedFrames <= 0) {
    std::printf("@PROGRESS %d\n", n);
  } else {
    ProgressClock& clock = Progress();
    const uint64_t now = NowMillis();
    if (!clock.start) {
      clock.start = now;
    }
    const int64_t elapsed = int64_t((now - *clock.start) / 1000);
    // Step 0 has no rate yet, so the time left is shown as 0.
    const int64_t left = n == 0 ? 0 : (int64_t(ExpectedFrames) - n) * elapsed / n;
    // Past ExpectedFrames, filled exceeds the width; the min and max keep the bar at 20
    // characters.
    const int filled = int(int64_t(n) * kBarWidth / std::max(ExpectedFrames, 1));
    const std::string bar = std::string(size_t(std::min(filled, kBarWidth)), '=') +
                            std::string(size_t(std::max(kBarWidth - filled, 0)), '.');
    std::printf("\r  [%s] %d/%d frames, %02" PRId64 ":%02" PRId64 " elapsed, %02" PRId64
                ":%02" PRId64 " left  ",
                bar.c_str(), n, ExpectedFrames, elapsed / 60, elapsed % 60, left / 60, left % 60);
  }
  std::fflush(stdout);
}

// The step of this call of the id: 0 at its first call; -1 when the table is full.
int CountCall(uint32_t id) {
  const int index = FindCheckpoint(id);
  if (index >= 0) {
    return ++CheckpointCounters.entries[index].calls;
  }
  if (CheckpointCounters.used >= CheckpointCountersRecord::kCapacity) {
    // mend: a 101st id wrote past the table; it is now left uncounted, said once per test.
    if (!CheckpointCounters.overflowReported) {
      Log().error("Checkpoint {:08X}: more than {} checkpoint ids, not compared", id,
                  CheckpointCountersRecord::kCapacity);
      CheckpointCounters.overflowReported = true;
    }
    return -1;
  }
  // A new id is stored with 0 calls, so the next call of it returns 1.
  CheckpointCounters.entries[CheckpointCounters.used++] = {0, id};
  return 0;
}

// Only reached for an id that CountCall has counted, so FindCheckpoint finds it. The id's count is
// reset before the pass status 20, so a later run in the same process starts it at step 0 again.
[[noreturn]] void EndRun(uint32_t id) {
  CheckpointCounters.entries[FindCheckpoint(id)].calls = 0;
  HarnessExit(20);
}

// A live map plane and the place of its bytes inside the memory-image frame.
struct PlaneRegion {
  const uint8_t* plane;
  uint32_t offset;
  uint32_t size;
};

}  // namespace

void SetCheckpointFrameSink(std::function<void(const CheckpointFrames&)> sink) {
  FrameSink() = std::move(sink);
}

void SetProgressClock(std::function<uint64_t()> clock) {
  Progress().now = std::move(clock);
  Progress().start.reset();
}

// Linear search over the used entries, in their order of first use.
int FindCheckpoint(uint32_t id) {
  for (int i = 0; i < CheckpointCounters.used; ++i) {
    if (CheckpointCounters.entries[i].id == id) {
      return i;
    }
  }
  return -1;
}

void RegressionCheckpoint(uint32_t id, bool enabled, int fromStep, int /*spare*/, int toStep) {
  char memoryName[32];
  char stateName[32];
  // The sequence names are the id as 8 hex digits with a fixed suffix; for example, id 0x1A gives
  // "0000001A-002DC4E0".
  std::snprintf(memoryName, sizeof memoryName, "%08X-002DC4E0", id);
  std::snprintf(stateName, sizeof stateName, "%08X-00356038", id);
  // Disabled calls are not counted, so they do not advance the id's step.
  if (!enabled) {
    return;
  }
  const int n = CountCall(id);
  if (n < 0) {
    return;
  }
  if (ProgressBarEnabled && n % kProgressEvery == 0) {
    PrintProgress(n);
  }
  // Steps below fromStep are only counted. At or after toStep the run ends before anything is
  // compared.
  if (n < fromStep) {
    return;
  }
  if (n >= toStep) {
    EndRun(id);
  }
  if (n < CompareFromFrame) {
    return;
  }
  // The two compare functions receive this flag as upperLimit.
  const bool upperLimit = toStep != kNoStepLimit;
  uint8_t recorded = 0;
  uint8_t current = 0;
  // Bytes 0x40000 to 0x4FFFF of the image are not covered by any plane. The thing-index plane
  // takes 0x20000 bytes, twice each other plane.
  const PlaneRegion planes[] = {
      {MapTilePlane, 0x00000, 0x10000},
      {MapHeightPlane, 0x10000, 0x10000},
      {MapShadePlane, 0x20000, 0x10000},
      {MapTerrainPlane, 0x30000, 0x10000},
      {reinterpret_cast<const uint8_t*>(MapThingIndexPlane), 0x50000, 0x20000},
  };
  // With a sink, each frame is copied and handed over, and nothing is compared for this step.
  if (FrameSink()) {
    CheckpointFrames frames{id, n, std::vector<uint8_t>(kMemoryImageFrameBytes),
                            std::vector<uint8_t>(kPackedGameStateBytes)};
    for (const PlaneRegion& region : planes) {
      std::memcpy(frames.memoryImage.data() + region.offset, region.plane, region.size);
    }
    PackGameState(frames.packedState.data());
    frames.packedState.resize(kStateFrameBytes);  // what a recorded frame holds
    FrameSink()(frames);
  } else {
    // Any difference ends the run through HarnessExit(-1), so a later region is only compared
    // while the earlier ones were equal.
    for (const PlaneRegion& region : planes) {
      compare_with_sequence(memoryName, region.plane, n, region.size, &recorded, &current,
                            region.offset, upperLimit);
    }
    std::vector<uint8_t> packed(kPackedGameStateBytes);
    PackGameState(packed.data());
    compare_with_sequence_D41A0(stateName, packed.data(), n, &recorded, &current, upperLimit);
  }
  // With toStep 10, the run ends right after step 9 has been compared. With toStep 1, step 0 is
  // compared and the next call ends the run at the check above.
  if (toStep != kNoStepLimit && toStep >= 2 && n + 1 >= toStep) {
    EndRun(id);
  }
}

void IntervalSave(int n) {
  // The suffix repeats every 5000 steps; for example, n 12345 gives "-2345".
  const std::string suffix = "-" + std::to_string(n % 5000);
  // A heap copy of the whole block, taken before the save changes the live one.
  auto saved = std::make_unique<GameStateBlock>();
  std::memcpy(saved.get(), &D41A0_0, sizeof(GameStateBlock));
  ShellServices.saveGame(0, CurrentLevelNumber, suffix);
  // The save turns pointers of the live block into portable offsets; the copy undoes it.
  std::memcpy(&D41A0_0, saved.get(), sizeof(GameStateBlock));
}
