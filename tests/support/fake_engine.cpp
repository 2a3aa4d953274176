/*
 * Runs a scripted substitute for the game's main. Each call records the process state it found on
 * entry, applies any override script from the running test's folder, then feeds seeded game-state
 * and map-plane frames through the regression checkpoint until the script or the frame cap ends
 * it. The packed state reaches the checkpoint through PackGameStateHook, which copies the buffer
 * each frame fills, and the planes go in through SetLivePlanes. Starts pile up across calls, so a
 * test can compare what successive runs found.
 */
#include "tests/support/fake_engine.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/game_state_image.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/game_main.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"
#include "tests/support/memory_image.h"
#include "tests/support/synthetic_state_frames.h"

namespace {

constexpr uint32_t kMainCheckpoint = 0x2285FF;
constexpr int kFrameCap = 100000;  // a run the harness never ends stops here

// A missing file or an unknown first word leaves the script as given, and parsed changes are
// appended to the scripted ones. Parsed changes always hit the packed state, since `plane` stays
// false: "change 3 100 255" sets byte 100 to 255 at frame 3.
FakeEngineScript ScriptFromTestFolder(FakeEngineScript script) {
  std::ifstream in(RegressionTestFolder + "/fake-engine.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "seed") {
      words >> script.seed;
    } else if (word == "change") {
      FakeChange change;
      // Read through an unsigned because >> into a uint8_t would take one character; values above
      // 255 wrap, so 300 becomes 44.
      unsigned value = 0;
      words >> change.frame >> change.offset >> value;
      change.value = uint8_t(value);
      script.changes.push_back(change);
    }
  }
  return script;
}

bool AllZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) {
      return false;
    }
  }
  return true;
}

FakeEngineStart SeeStart(int argc, char** argv) {
  FakeEngineStart start;
  start.arguments.assign(argv, argv + argc);
  start.underHarness = UnderHarness;
  start.checkpointsUsed = CheckpointCounters.used;
  for (const CheckpointCounter& entry : CheckpointCounters.entries) {
    // A counter with calls or an id set is left over from an earlier run; -2 marks that apart from
    // any used count.
    if (entry.calls != 0 || entry.id != 0) {
      start.checkpointsUsed = -2;  // a leftover entry
    }
  }
  start.checkpointEnabled = CheckpointEnabled;
  start.screenBufferInBlock =
      ProcessBuffers.screenBlock != nullptr &&
      ScreenBuffer == ProcessBuffers.screenBlock + ProcessBuffersRecord::kScreenBufferOffset;
  start.mapLimitPlaneZero =
      MapLimitPlane != nullptr && AllZero(MapLimitPlane, ProcessBuffersRecord::kMapLimitPlaneBytes);
  start.startupDone = StartupDone;
  start.saveLoadTestStep = DebugFrameCounter;
  start.firstLevelFrameCounter = RegressionFrameCounter;
  start.pointerIdleCallCount = PointerIdleCallCount;
  start.intervalSaveCounter = IntervalSaveCounter;
  start.levelSequenceCounter = LevelSequenceCounter;
  start.menuFrameRateLimit = MenuFrameRateLimit;
  start.levelTmapMarksZero = std::all_of(std::begin(LevelTmapMarks), std::end(LevelTmapMarks),
                                         [](uint8_t b) { return b == 0; });
  start.testFolder = RegressionTestFolder;
  start.packedDataFile = PackedDataFile;
  start.openSequenceReaders = OpenSequenceReaderCount();
  return start;
}

}  // namespace

int FakeEngine::Run(int argc, char** argv) {
  starts_.push_back(SeeStart(argc, argv));
  const FakeEngineScript script = ScriptFromTestFolder(script_);
  // As the game's main takes its data from the packed archive and the saves find their folder.
  if (!PackedDataFile.empty()) {
    starts_.back().dataFolder = UnpackPackedGameData();
    starts_.back().saveFolder = SaveFolder();
  }
  ParseCommandLineOptions(argc, argv);
  // As the game's main (or the save it loads) switches the per-frame comparison on.
  CheckpointEnabled = 1;
  SyntheticStateFrames states(SyntheticStateFrames::Kind::kGameState, script.seed);
  SyntheticStateFrames planes(SyntheticStateFrames::Kind::kMapPlanes, script.seed);
  // The hook copies this whole buffer out, so its size is what the checkpoint receives; each
  // frame's state is copied over its start.
  std::vector<uint8_t> packed(224791);
  ScopedHook pack(PackGameStateHook,
                  [&](uint8_t* out) { std::memcpy(out, packed.data(), packed.size()); });
  // frames_ is a member so FramesOfLastRun shows how far the last run got, even one ended by a
  // return or a throw.
  for (frames_ = 0; frames_ < kFrameCap; ++frames_) {
    if (script.eachFrame) {
      script.eachFrame(frames_);
    }
    // Checked before the frame's state is set: with 2, frames 0 and 1 pass the checkpoint and the
    // run returns at frame 2.
    if (frames_ == script.returnAfterFrames) {
      return 0;
    }
    if (frames_ == script.throwAtFrame) {
      throw std::runtime_error("fake engine failure");
    }
    // Throws a runtime_error that carries a thread_exit_exception nested inside it.
    if (frames_ == script.throwNestedExitAtFrame) {
      try {
        throw thread_exit_exception();
      } catch (...) {
        std::throw_with_nested(std::runtime_error("wrapped exit"));
      }
    }
    const std::vector<uint8_t>& state = states.Next();
    std::memcpy(packed.data(), state.data(), state.size());
    std::vector<uint8_t> image = planes.Next();
    // Changes land after the frame's state is in place; the next frame's copy replaces any packed
    // bytes it covers, and the image is rebuilt every frame.
    for (const FakeChange& change : script.changes) {
      if (change.frame == frames_) {
        (change.plane ? image : packed)[change.offset] = change.value;
      }
    }
    SetLivePlanes(image);
    RegressionCheckpoint(kMainCheckpoint, CheckpointEnabled != 0, -1, 0,
                         CommandLineOptions.set_max_regressions_steps);
  }
  return 0;
}
