// GameFrame: one turn of a running level, its 23 steps in their binding order (the state
// the regression comparison sees depends on it).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/net/connection_notices.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/event_bus.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/shell/save_game.h"
#include "engine/shell/shell_services.h"
#include "engine/shell/turn_input.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "regression/harness.h"

uint32_t DebugFrameCounter = 0;
uint32_t IntervalSaveCounter = 0;
int32_t LevelSequenceCounter = 1;
int32_t AutoResSwitchState = 0;
uint8_t TickDeltaByte = 0;

namespace {

constexpr uint32_t kFrameCheckpoint = 0x2285FF;
constexpr uint8_t kResolutionKey = 0x13;
constexpr int kSelfTestLoadFrame = 5;
constexpr int kSelfTestResumeFrame = 6;
constexpr int kSelfTestText = 423;
constexpr int kSelfTestFailedText = 429;

void StepAutoResolutionSwitch() {
  if (!CommandLineOptions.auto_change_res || ConfigGlobals.gameResWidth < 640 ||
      ConfigGlobals.gameResHeight < 480) {
    return;
  }
  if (AutoResSwitchState == 1) {
    LastKeyScan = kResolutionKey;
    AutoResSwitchState = 2;
  } else if (AutoResSwitchState == 2) {
    LastKeyScan = 0;
    AutoResSwitchState = 3;
  } else if (AutoResSwitchState < 1) {
    ++AutoResSwitchState;
  }
}

// --debugafterload: the save of slot 0 is loaded in frame 5 and the game paused for that
// one frame; the result goes to player record 0's message line.
void RunLoadSelfTest() {
  if (!CommandLineOptions.debugafterload) {
    return;
  }
  if (DebugFrameCounter == kSelfTestLoadFrame) {
    const bool loaded = LoadGame(0, CurrentLevelNumber, 1);
    char text[256];
    std::snprintf(text, sizeof text, "%s:%s.", GameText(kSelfTestText),
                  loaded ? "OK" : GameText(kSelfTestFailedText));
    // kept: the notice goes to record 0 whoever the local player is.
    SetMessageLine(D41A0_0.array_0x2BDE[0], text, 100, 1);
    GameModeFlags[kPauseFlagByte] ^= kPauseFlag;
  } else if (DebugFrameCounter == kSelfTestResumeFrame) {
    GameModeFlags[kPauseFlagByte] ^= kPauseFlag;
  }
  if (!CommandLineOptions.right_button) {
    ++DebugFrameCounter;  // with --right_button the in-level loop counts
  }
}

int UpdatesPerFrame(uint8_t speed) {
  switch (speed) {
    case 0:
      return 1;
    case 1:
      return 4;
    case 2:
      return 8;
    default:
      return 0;  // kept: any other speed runs no update while the rest of the frame goes on
  }
}

void CheckObjectiveEnd() {
  if (GamePaused() || (GameModeFlags[1] & 0x01)) {
    return;
  }
  PlayerRecord& local = LocalPlayerRecord();
  const int slot = &local - D41A0_0.array_0x2BDE;
  if (D41A0_0.struct_0x3659C[slot].substr_3659C.IsLevelEnd_0 &&
      !(LevelStateFlags(local) & kLevelSequence)) {
    LevelStateFlags(local) |= kLevelWon;
  }
}

void ReloadOnRestart() {
  uint8_t& flags = LevelStateFlags(LocalPlayerRecord());
  if ((flags & kLevelRestart) && (flags & kLevelOver) && !MultiplayerGame() &&
      (LevelChoiceFlags & kChoiceReloadOnRestart)) {
    if (LoadGame(1, CurrentLevelNumber, 0)) {
      flags &= ~(kLevelOver | kLevelRestart);
    }
  }
}

void RunFrameCheckpoints() {
  if (CommandLineOptions.test_regression) {
    RegressionCheckpoint(kFrameCheckpoint, CheckpointEnabled != 0, -1, 0,
                         CommandLineOptions.set_max_regressions_steps);
  }
  if (CommandLineOptions.mode_test_regressions > 0) {
    RegressionCheckpoint(kFrameCheckpoint, CheckpointEnabled != 0, -1, 0,
                         CommandLineOptions.set_max_regressions_steps);
  }
}

}  // namespace

void GameFrame(uint16_t ticks) {
  NoteFrameStart();  // FrameStartTime, which the frame-rate limit measures from
  if (CommandLineOptions.mode_test_regressions != -1 && LevelSequenceCounter == 1) {
    ++RegressionFrameCounter;
  }
  UpdateLevelPalette();
  if (!GamePaused()) {
    Lifecycle().animateTmaps();
  }
  PollExternalControl();
  StepAutoResolutionSwitch();
  HandleInGameInput(ticks);
  RunLoadSelfTest();
  if (CommandLineOptions.interval_save) {
    IntervalSave(static_cast<int>(IntervalSaveCounter));
    ++IntervalSaveCounter;
  }
  ProcessPlayerInputs();
  Lifecycle().removeLights();
  for (int i = UpdatesPerFrame(GameSpeed); i > 0; --i) {
    UpdateAllThings();
  }
  Lifecycle().applyLights();
  Lifecycle().updateObjectives();
  Lifecycle().levelSoundCues();
  CheckObjectiveEnd();
  ReloadOnRestart();
  Lifecycle().updateSounds();
  // The network thread queues its texts; they reach the screen's message list here, on the
  // main thread, before the frame is drawn.
  DrainConnectionNotices(PublishText);
  Lifecycle().drawGameFrame();
  RunFrameCheckpoints();
  if (GameOptions.help) {
    UpdateHelpAndPanels();
  }
  const uint8_t tickLow = static_cast<uint8_t>(GameTicks.load() & 0xFF);
  TickDeltaByte = static_cast<uint8_t>(tickLow - TickDeltaByte);
  Lifecycle().drawDebugScreen();
  TickDeltaByte = static_cast<uint8_t>(GameTicks.load() & 0xFF);
  if (LevelPaletteStage >= 3) {
    PresentGameFrame();
  } else if (!UnderHarness) {
    // mend: a frame before the level's palette is up was neither paced nor did anything read
    // the window, so the level ran flat out on a full core and keys and the close box did
    // nothing.
    PaceUnshownFrame(ConfigGlobals.maxGameFps);
  }
}
