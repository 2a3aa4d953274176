/*
 * ScopedShellState copies the shell's globals when it is built, through member initialisers for
 * values that can be assigned and memcpy for raw arrays, and writes them all back in its
 * destructor. A test can therefore change them freely, and the next test starts from the same
 * values even when a failed ASSERT leaves the test body early. CallLog keeps the recording fakes'
 * call names in order, for a test to compare with an expected list. CheckpointCalls turns a
 * harness counter into a call count, and CountCheckpointsOnly resets the counters and moves the
 * compare start out of reach.
 */
#pragma once
// What the lifecycle tests share: every global the main loop, the level start and the frame
// change, saved before a test and put back after it, and a call log for the recording fakes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

class ScopedShellState {
 public:
  // The game-state block is copied onto the heap and assigned back in the destructor. The five
  // arrays are copied with their members' sizes, which must equal the globals' sizes.
  ScopedShellState() : state_(std::make_unique<GameStateBlock>(D41A0_0)) {
    std::memcpy(gameModeFlags_, GameModeFlags, sizeof gameModeFlags_);
    std::memcpy(bonus_, BonusLevelTable, sizeof bonus_);
    std::memcpy(keys_, GameOptionKeys, sizeof keys_);
    std::memcpy(keyState_, PlatformState.keyState, sizeof keyState_);
    std::memcpy(playerName_, LocalPlayerName, sizeof playerName_);
  }
  // Puts back the values captured at construction. The member initialisers ran before the
  // constructor body, so every value was taken at the same moment.
  ~ScopedShellState() {
    D41A0_0 = *state_;
    std::memcpy(GameModeFlags, gameModeFlags_, sizeof gameModeFlags_);
    std::memcpy(BonusLevelTable, bonus_, sizeof bonus_);
    std::memcpy(GameOptionKeys, keys_, sizeof keys_);
    std::memcpy(PlatformState.keyState, keyState_, sizeof keyState_);
    std::memcpy(LocalPlayerName, playerName_, sizeof playerName_);
    CommandLineOptions = options_;
    ConfigGlobals = config_;
    GameOptions = gameOptions_;
    RenderTestTable = renderTests_;
    CurrentLevelNumber = level_;
    DebugFrameCounter = debugFrames_;
    RegressionFrameCounter = regressionFrames_;
    IntervalSaveCounter = intervalSaves_;
    LevelSequenceCounter = sequence_;
    AutoResSwitchState = autoRes_;
    GameSpeed = speed_;
    LevelChoiceFlags = choiceFlags_;
    FrontEndStep = frontEndStep_;
    LevelPaletteStage = paletteStage_;
    ScreenMode = screenMode_;
    ScreenWidth = screenWidth_;
    ScreenHeight = screenHeight_;
    LastKeyScan = lastKey_;
    RenderTestFinished = renderFinished_;
    RenderTestPassed = renderPassed_;
    CheckpointCounters = counters_;
    CheckpointEnabled = checkpointEnabled_;
    CompareFromFrame = compareFrom_;
    RegressionTestFolder = testFolder_;
    GameTurnCounter = turnCounter_;
    SoundOptionFlag = soundOption_;
    PointerOffFlag = pointerOff_;
    InLevelFlag = inLevel_;
    WindowCloseRequested = windowClose_;
  }
  // A copy would restore the same snapshot a second time, undoing whatever changed between the two
  // destructors.
  ScopedShellState(const ScopedShellState&) = delete;
  ScopedShellState& operator=(const ScopedShellState&) = delete;

 private:
  std::unique_ptr<GameStateBlock> state_;
  uint8_t gameModeFlags_[4];
  BonusLevelRecord bonus_[kBonusLevels + 1];
  uint8_t keys_[10];
  uint8_t keyState_[128];
  char playerName_[32];
  // Each initialiser reads its global when the object is built, in declaration order.
  CommandLineOptionSet options_ = CommandLineOptions;
  ConfigGlobalsRecord config_ = ConfigGlobals;
  GameOptionsRecord gameOptions_ = GameOptions;
  std::array<RenderTestRecord, kRenderTestLevels> renderTests_ = RenderTestTable;
  int16_t level_ = CurrentLevelNumber;
  uint32_t debugFrames_ = DebugFrameCounter;
  uint32_t regressionFrames_ = RegressionFrameCounter;
  uint32_t intervalSaves_ = IntervalSaveCounter;
  int32_t sequence_ = LevelSequenceCounter;
  int32_t autoRes_ = AutoResSwitchState;
  uint8_t speed_ = GameSpeed;
  uint8_t choiceFlags_ = LevelChoiceFlags;
  uint32_t frontEndStep_ = FrontEndStep;
  uint8_t paletteStage_ = LevelPaletteStage;
  uint16_t screenMode_ = ScreenMode;
  uint32_t screenWidth_ = ScreenWidth;
  uint32_t screenHeight_ = ScreenHeight;
  uint8_t lastKey_ = LastKeyScan;
  bool renderFinished_ = RenderTestFinished;
  bool renderPassed_ = RenderTestPassed;
  CheckpointCountersRecord counters_ = CheckpointCounters;
  uint8_t checkpointEnabled_ = CheckpointEnabled;
  int compareFrom_ = CompareFromFrame;
  std::string testFolder_ = RegressionTestFolder;
  uint32_t turnCounter_ = GameTurnCounter;
  uint8_t soundOption_ = SoundOptionFlag;
  uint8_t pointerOff_ = PointerOffFlag;
  uint8_t inLevel_ = InLevelFlag;
  uint8_t windowClose_ = WindowCloseRequested;
};

// The calls of the recording fakes, in order.
class CallLog {
 public:
  // Takes the string by value and moves it into the list.
  void Add(std::string call) { calls_.push_back(std::move(call)); }
  const std::vector<std::string>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  std::vector<std::string> calls_;
};

// Calls of checkpoint `id` the harness counted (the checkpoints count only while enabled;
// the first call of an id enters it with the count 0).
inline int CheckpointCalls(uint32_t id) {
  // A negative index means the id was never entered. Otherwise an entry stored with calls 2 gives
  // 3.
  const int index = FindCheckpoint(id);
  return index < 0 ? 0 : CheckpointCounters.entries[index].calls + 1;
}
// Counting only: the checkpoints compare from a step no test reaches.
inline void CountCheckpointsOnly() {
  // Zeroes every counter, so counting starts afresh. 1 << 30 is 1073741824.
  CheckpointCounters = {};
  CompareFromFrame = 1 << 30;
}
