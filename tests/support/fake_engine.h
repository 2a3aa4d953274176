#pragma once
// A stand-in for the game's main that the regression runner calls in tests: it parses the
// real options, plays a seeded series of game states and map planes through the regression
// checkpoint, and can be scripted to change a frame, end early or throw.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A change the fake makes to its live state before the checkpoint of one frame: the byte
// at `offset` of the packed game state (or, with `plane`, of the memory image) gets `value`.
struct FakeChange {
  int frame = 0;
  uint32_t offset = 0;
  uint8_t value = 0;
  bool plane = false;
};

struct FakeEngineScript {
  uint32_t seed = 1;  // seed of both SyntheticStateFrames series
  std::vector<FakeChange> changes;
  int returnAfterFrames = -1;       // returns normally after this many frames; -1 never
  int throwAtFrame = -1;            // throws std::runtime_error at this frame
  int throwNestedExitAtFrame = -1;  // throws a thread_exit_exception nested in another
  // Called at the start of each frame, before the state is set.
  std::function<void(int frame)> eachFrame;
};

// What the fake found when the runner called it.
struct FakeEngineStart {
  std::vector<std::string> arguments;
  bool underHarness = false;
  int checkpointsUsed = -1;
  uint8_t checkpointEnabled = 0xFF;
  bool screenBufferInBlock = false;
  bool mapLimitPlaneZero = false;
  uint8_t startupDone = 0xFF;
  // The counters and marks one process keeps between tests, as the run found them.
  uint32_t saveLoadTestStep = 0xFFFFFFFF;
  uint32_t firstLevelFrameCounter = 0xFFFFFFFF;
  int32_t pointerIdleCallCount = -1;
  uint32_t intervalSaveCounter = 0xFFFFFFFF;
  int32_t levelSequenceCounter = -1;
  int menuFrameRateLimit = -1;
  bool levelTmapMarksZero = false;
  std::string testFolder;
  std::string packedDataFile;
  size_t openSequenceReaders = 0;
  // With packed data: the folders the run was given.
  std::string dataFolder;
  std::string saveFolder;
};

class FakeEngine {
 public:
  explicit FakeEngine(FakeEngineScript script = {}) : script_(std::move(script)) {}

  // The game's main. A file "fake-engine.txt" in the running test's folder overrides the
  // script: lines "seed N" and "change FRAME OFFSET VALUE".
  int Run(int argc, char** argv);
  std::function<int(int, char**)> AsGameMain() {
    return [this](int argc, char** argv) { return Run(argc, argv); };
  }

  const std::vector<FakeEngineStart>& Starts() const { return starts_; }
  int FramesOfLastRun() const { return frames_; }

 private:
  FakeEngineScript script_;
  std::vector<FakeEngineStart> starts_;
  int frames_ = 0;
};
