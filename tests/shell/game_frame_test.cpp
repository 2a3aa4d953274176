// GameFrame: its steps in order under recording fakes, the update count by game speed, the
// frames the load self-test, the automatic resolution switch and the objective end act in.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/shell/core/process_state.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/shell/save_game.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/shell/lifecycle_fixture.h"
#include "tests/support/loaded_texts.h"
#include "tests/support/process_hooks.h"
#include "tests/support/screen_output_hooks.h"
#include "tests/support/thing_world.h"

namespace {

// Seed steps of the game seed from `from` to `to` (the update steps it once per turn).
int SeedSteps(uint32_t from, uint32_t to) {
  // Applies the step from * 9377 + 9439, wrapping in 32 bits, until from reaches to, and returns
  // the count. If to is not reached within 64 steps it returns -1. For example, equal seeds give 0
  // and one update between the light steps gives 1.
  for (int steps = 0; steps <= 64; ++steps) {
    if (from == to) {
      return steps;
    }
    from = from * 9377 + 9439;
  }
  return -1;
}

// The load self-test's texts: "<name of the test>:<result>".
constexpr int kLoadTestText = 423;
constexpr int kLoadFailedText = 429;

// Every placeholder step of the frame, recorded by name; "update xN" names the thing
// updates between the light steps.
struct FrameFakes {
  explicit FrameFakes(CallLog& log) : log(log) {}
  CallLog& log;
  // Captured at lights off; applyLights counts the seed steps from here to learn how many thing
  // updates ran between the two light steps.
  uint32_t seedBefore = 0;
  // What the fake LoadGame answers, so a test can force a failed reload.
  bool loadResult = true;
  // When set, this runs inside the input step after the fake has written the action, so a test
  // sees the state as that step leaves it.
  std::function<void()> onInput;
  ScopedLevelPaletteHook palette{[this] { log.Add("palette"); }};
  // The controls close the menu, and the turn input carries the command out ("inputs").
  ScopedInGameHooks inputs{
      {.setPlayerMenuState = [this](PlayerRecord&, uint16_t, bool, uint8_t) { log.Add("inputs"); },
       .handleInGameInput =
           [this](uint16_t) {
             log.Add("input");
             // Writes action 18 into the local slot's input each frame, so the turn input has a
             // command to carry out and records inputs after input.
             D41A0_0.playerInputs_0x6E3E[D41A0_0.LevelIndex_0xc].PlayerAction_byte0 = 18;
             if (onInput) {
               onInput();
             }
           },
       .pollExternalControl = [this] { log.Add("poll"); }}};
  ScopedHook<bool(int, int16_t, uint8_t)> load{
      LoadGameHook, [this](int slot, int16_t, uint8_t flag) {
        // Logs slot and flag, so tests can tell the self-test load (load 0/1) from the restart
        // reload (load 1/0).
        log.Add("load " + std::to_string(slot) + "/" + std::to_string(flag));
        return loadResult;
      }};
  ScopedHook<bool(int, int, const std::string&)> save{
      SaveGameHook, [this](int slot, int, const std::string& suffix) {
        // Logs the slot followed by the suffix. An interval save shows up as save 0-0.
        log.Add("save " + std::to_string(slot) + suffix);
        return true;
      }};
  ScopedLifecycleCalls frameCalls{{
      .updateObjectives = [this] { log.Add("objectives"); },
      .animateTmaps = [this] { log.Add("animate"); },
      .removeLights =
          [this] {
            log.Add("lights off");
            seedBefore = D41A0_0.dword_0x8;
          },
      .applyLights =
          [this] {
            log.Add("update x" + std::to_string(SeedSteps(seedBefore, D41A0_0.dword_0x8)));
            log.Add("lights on");
          },
      .levelSoundCues = [this] { log.Add("cues"); },
      .updateSounds = [this] { log.Add("sounds"); },
      .drawGameFrame = [this] { log.Add("draw"); },
      .drawDebugScreen = [this] { log.Add("debug"); },
  }};
  ScopedInGameHooks panels{{.updateHelpAndPanels = [this] { log.Add("panels"); }}};
  // Only the present call is logged; the second output callback does nothing.
  ScopedFrameOutput present{
      {[this](const uint8_t*) { log.Add("present"); }, [](const char*, uint8_t*) {}}};
  // Both texts are 100 characters, longer than the 48-character notice, so the tests can check
  // that the notice is cut.
  LoadedTexts texts{
      {{kLoadTestText, std::string(100, 'h')}, {kLoadFailedText, std::string(100, 'n')}}};
};

class GameFrameTest : public ::testing::Test {
 protected:
  // Resets every global the frame reads, because they outlive a test and each table case. The
  // table-driven tests call SetUp again before each case.
  void SetUp() override {
    CommandLineOptions = CommandLineOptionSet{};
    ConfigGlobals = ConfigGlobalsRecord{};
    ConfigGlobals.maxGameFps = 0;  // frames here are not paced
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    GameSpeed = 0;
    // At stage 3 the frame presents. The palette-stage case shows that stage 2 drops the present
    // step.
    LevelPaletteStage = 3;
    GameOptions.help = 1;
    LevelChoiceFlags = 0;
    DebugFrameCounter = 0;
    AutoResSwitchState = 0;
    LastKeyScan = 0;
    D41A0_0.NumberOfPlayers_0xe = 8;
  }
  // Clears the log, runs one GameFrame and returns the steps it recorded, in order.
  std::vector<std::string> Frame() {
    log_.Clear();
    GameFrame(0);
    return log_.Calls();
  }

  // Members are destroyed in reverse order, so the fakes and the thing world go before saved_.
  ScopedShellState saved_;
  ThingWorld world_;
  CallLog log_;
  // Declared after log_, which it refers to, because members are built in declaration order.
  FrameFakes fakes_{log_};
};

using Calls = std::vector<std::string>;
const Calls kDefaultFrame = {"palette",    "animate",   "poll",      "input",      "inputs",
                             "lights off", "update x1", "lights on", "objectives", "cues",
                             "sounds",     "draw",      "panels",    "debug",      "present"};

// Without removes every entry of a name, With inserts right after the first entry named after, and
// Replace swaps one entry for another.
Calls Without(Calls calls, const std::string& name) {
  std::erase(calls, name);
  return calls;
}
Calls With(Calls calls, const std::string& after, const std::string& name) {
  calls.insert(std::find(calls.begin(), calls.end(), after) + 1, name);
  return calls;
}
Calls Replace(Calls calls, const std::string& from, const std::string& to) {
  std::replace(calls.begin(), calls.end(), from, to);
  return calls;
}

TEST_F(GameFrameTest, StepsRunInOrderByTheFlags) {
  struct Case {
    const char* name;
    std::function<void()> set;
    Calls calls;
  };
  // Game speed sets the update count: 0 gives one update, 1 gives four, 2 gives eight, and 3 or
  // any larger value gives none. A pause drops only animate, and an interval save adds save 0-0
  // after input.
  const std::vector<Case> cases = {
      {"default", [] {}, kDefaultFrame},
      {"paused", [] { GameModeFlags[2] |= 0x01; }, Without(kDefaultFrame, "animate")},
      {"palette stage 2 shows nothing", [] { LevelPaletteStage = 2; },
       Without(kDefaultFrame, "present")},
      {"help off", [] { GameOptions.help = 0; }, Without(kDefaultFrame, "panels")},
      {"interval save", [] { CommandLineOptions.interval_save = 1; },
       With(kDefaultFrame, "input", "save 0-0")},
      {"speed 1", [] { GameSpeed = 1; }, Replace(kDefaultFrame, "update x1", "update x4")},
      {"speed 2", [] { GameSpeed = 2; }, Replace(kDefaultFrame, "update x1", "update x8")},
      {"speed 3", [] { GameSpeed = 3; }, Replace(kDefaultFrame, "update x1", "update x0")},
      {"speed 255", [] { GameSpeed = 255; }, Replace(kDefaultFrame, "update x1", "update x0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same globals instead of the previous case's changes.
    SetUp();
    c.set();
    EXPECT_EQ(Frame(), c.calls);
  }
}

TEST_F(GameFrameTest, LoadSelfTestLoadsInFrameFiveAndPausesForOneFrame) {
  CommandLineOptions.debugafterload = 1;
  // The four frames start with the counter at 4 and end with it at 8. Only the second frame loads,
  // and only that frame is left paused.
  DebugFrameCounter = 4;
  D41A0_0.LevelIndex_0xc = 3;
  for (bool loads : {true, false}) {
    SCOPED_TRACE(loads);
    fakes_.loadResult = loads;
    DebugFrameCounter = 4;
    std::vector<bool> paused;
    std::vector<bool> loaded;
    for (int frame = 4; frame <= 7; ++frame) {
      const Calls calls = Frame();
      loaded.push_back(std::count(calls.begin(), calls.end(), "load 0/1") == 1);
      paused.push_back(GameModeFlags[2] & 0x01);
    }
    EXPECT_EQ(loaded, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(paused, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(DebugFrameCounter, 8u);
    // The notice goes to record 0 (not the local record 3), cut to 48 characters.
    const PlayerRecord& notice = D41A0_0.array_0x2BDE[0];
    // The notice is the test text followed by :OK., or by ":", the failure text and ".". After the
    // cut to 48 characters, both results are 48 h's, because the first text alone is 100
    // characters.
    const std::string expected = loads ? std::string(100, 'h') + ":OK."
                                       : std::string(100, 'h') + ":" + std::string(100, 'n') + ".";
    EXPECT_EQ(std::string(notice.CurrentNotificationText_0x01c_2BFA_11258), expected.substr(0, 48));
    EXPECT_EQ(+notice.CurrentNotificationDuration_0x04d_2C2B_11307, 100);
    EXPECT_EQ(+notice.word_0x04f_2C2D_11309, 1);
    EXPECT_EQ(D41A0_0.array_0x2BDE[3].CurrentNotificationText_0x01c_2BFA_11258[0], 0);
  }
  // With --right_button the in-level loop counts the frames, not the frame.
  CommandLineOptions.right_button = 1;
  // With right_button set, GameFrame leaves the counter at 2, where a frame would otherwise count
  // it.
  DebugFrameCounter = 2;
  Frame();
  EXPECT_EQ(DebugFrameCounter, 2u);
}

TEST_F(GameFrameTest, AutoResolutionKeyGoesDownInFrameTwoAndUpInFrameThree) {
  struct Case {
    int width, height;
    std::vector<int> keys;  // LastKeyScan seen by the input step of frames 1-4
  };
  // At 640x480 or larger, frame 2 sees key 0x13 and frames 3 and 4 see 0, once the test clears the
  // key after frame 1. Below that size in either dimension, 0x55 passes through all four frames
  // untouched.
  const std::vector<Case> cases = {
      {640, 480, {0, 0x13, 0, 0}},
      {639, 480, {0x55, 0x55, 0x55, 0x55}},
      {640, 479, {0x55, 0x55, 0x55, 0x55}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SetUp();
    CommandLineOptions.auto_change_res = 1;
    ConfigGlobals.gameResWidth = c.width;
    ConfigGlobals.gameResHeight = c.height;
    LastKeyScan = 0x55;
    std::vector<int> keys;
    // Records LastKeyScan as the input step sees it in each frame.
    fakes_.onInput = [&] { keys.push_back(LastKeyScan); };
    for (int frame = 1; frame <= 4; ++frame) {
      Frame();
      if (frame == 1 && c.width >= 640 && c.height >= 480) {
        keys.back() = 0;  // frame 1 leaves the key as it was
        LastKeyScan = 0;
      }
    }
    // Cleared because the lambda holds keys by reference, and keys ends with this loop pass while
    // fakes_ lives on.
    fakes_.onInput = nullptr;
    EXPECT_EQ(keys, c.keys);
  }
}

TEST_F(GameFrameTest, ObjectiveEndAndReloadOnRestart) {
  struct Case {
    const char* name;
    uint8_t pauseFlags, modeByte1, levelFlags, choiceFlags, multiplayer;
    bool loadResult;
    uint8_t flagsAfter;
    bool loads;
  };
  // Local slot 2 is marked at level end in every case. Its flags become 0x02 only when nothing
  // pauses or blocks. With the pause, flags 0x0C and choice 0x80, the frame reloads slot 1 and
  // clears the flags when the load succeeds, but keeps 0x0C when it fails. Without 0x80, or in
  // multiplayer, it does not load.
  const std::vector<Case> cases = {
      {"objectives met", 0, 0, 0, 0, 0, true, 0x02, false},
      {"paused", 0x01, 0, 0, 0, 0, true, 0x00, false},
      {"byte 1 bit 0x01", 0, 0x01, 0, 0, 0, true, 0x00, false},
      {"in a level sequence", 0, 0, 0x10, 0, 0, true, 0x10, false},
      {"restart reloads the save", 0x01, 0, 0x0C, 0x80, 0, true, 0x00, true},
      {"failed reload restarts", 0x01, 0, 0x0C, 0x80, 0, false, 0x0C, true},
      {"no reload flag", 0x01, 0, 0x0C, 0x00, 0, true, 0x0C, false},
      {"multiplayer", 0x01, 0, 0x0C, 0x80, 0x10, true, 0x0C, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    D41A0_0.LevelIndex_0xc = 2;
    D41A0_0.struct_0x3659C[2].substr_3659C.IsLevelEnd_0 = 1;
    GameModeFlags[2] = c.pauseFlags;
    GameModeFlags[1] = c.modeByte1;
    GameModeFlags[0] = c.multiplayer;
    LevelChoiceFlags = c.choiceFlags;
    // The flags are set on record 2, the local slot's own record, which is where the objective end
    // reads them.
    LevelStateFlags(D41A0_0.array_0x2BDE[2]) = c.levelFlags;
    fakes_.loadResult = c.loadResult;
    const Calls calls = Frame();
    EXPECT_EQ(LevelStateFlags(D41A0_0.array_0x2BDE[2]), c.flagsAfter);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "load 1/0"), c.loads ? 1 : 0);
  }
}

TEST_F(GameFrameTest, FrameCheckpointRunsOncePerFlag) {
  struct Case {
    uint8_t testRegression;
    int32_t modeTestRegressions;
    int calls;
  };
  // test_regression adds one checkpoint, and mode_test_regressions 1 adds another. Mode 0 or -1
  // adds none, so {1, 0} gives 1 and {1, 1} gives 2.
  for (const Case& c :
       {Case{0, -1, 0}, Case{1, -1, 1}, Case{0, 1, 1}, Case{1, 1, 2}, Case{1, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << int{c.testRegression} << " " << c.modeTestRegressions);
    SetUp();
    CountCheckpointsOnly();
    CheckpointEnabled = 1;
    CommandLineOptions.test_regression = c.testRegression;
    CommandLineOptions.mode_test_regressions = c.modeTestRegressions;
    CommandLineOptions.set_max_regressions_steps = 1000000;
    Frame();
    EXPECT_EQ(CheckpointCalls(0x2285FF), c.calls);
  }
}

TEST_F(GameFrameTest, RegressionFramesCountOnlyOnTheFirstLevelOfATestRun) {
  struct Case {
    int32_t mode;
    int32_t sequence;
    uint32_t counted;
  };
  // Frames count only when the mode is not -1 and the sequence counter is 1, so three frames give
  // 3. Mode -1 or sequence 2 gives 0.
  for (const Case& c : {Case{-1, 1, 0}, Case{0, 1, 3}, Case{2, 1, 3}, Case{0, 2, 0}}) {
    SetUp();
    CommandLineOptions.mode_test_regressions = c.mode;
    LevelSequenceCounter = c.sequence;
    RegressionFrameCounter = 0;
    for (int i = 0; i < 3; ++i) {
      Frame();
    }
    EXPECT_EQ(RegressionFrameCounter, c.counted) << c.mode << " " << c.sequence;
  }
}

// The frame clock, 10 ms on at every look: a frame takes 10 ms from its start to its end.
int64_t gFrameClock = 0;
// Advances the shared clock by 100000 on each call and returns the new value, so any two
// consecutive looks differ by exactly that.
int64_t TenMsPerLook() { return gFrameClock += 100000; }

TEST_F(GameFrameTest, AFrameNotShownYetIsPacedToTheLimitOutsideTheHarness) {
  struct Case {
    const char* name;
    uint8_t paletteStage;
    bool harness;
    int32_t fps;
    std::vector<unsigned> sleeps;
  };
  // At 30 fps a frame gets 1000 / 30 = 33 ms. The clock shows 10 ms used, so the pacing sleeps 23
  // ms. A limit of 0 or a run under the harness gives no sleep.
  const Case cases[] = {
      {"shown: the present paces", 3, false, 30, {23}},
      {"not shown", 2, false, 30, {23}},
      {"not shown, no limit", 0, false, 0, {}},
      {"not shown, under the harness", 0, true, 30, {}},
  };
  ScopedProcessHooks hooks;
  SetFrameClock(&TenMsPerLook);
  // UnderHarness and the frame clock are process-wide, so the flag is saved here, restored and the
  // clock cleared after the loop.
  const bool harness = UnderHarness;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    LevelPaletteStage = c.paletteStage;
    UnderHarness = c.harness;
    ConfigGlobals.maxGameFps = c.fps;
    // The hooks keep every sleep across cases, so only those recorded during this frame are
    // compared.
    const size_t before = hooks.Sleeps().size();
    Frame();
    EXPECT_EQ(std::vector<unsigned>(hooks.Sleeps().begin() + before, hooks.Sleeps().end()),
              c.sleeps);
  }
  UnderHarness = harness;
  SetFrameClock(nullptr);
}

}  // namespace
