// The in-game keyboard and mouse: what each menu state does with the keys, clicks and
// pointer of one frame, the shortcut layers, the spell cycling and the spell panel's hits,
// and the steering written into the local packet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/platform_state.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/world/update_all_things.h"
#include "tests/support/key_latch.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// The ten option key bindings every test starts from. The constructor copies them over
// GameOptionKeys, and the destructor puts the saved bindings back, so a test that rebinds a key
// (as ABindingPast127IsNeverHeld does) leaves nothing behind for the next test.
constexpr uint8_t kDefaultKeys[10] = {72, 80, 75, 77, 28, 29, 56, 54, 54, 56};

// Fixture that zeroes the input globals one frame reads: held keys, the pressed key, pointer
// latches, dialog and slider kinds, and game speed. It also leaves both hands without a spell, so
// each test sets only what its cases need.
class InGameInputTest : public InGameTest {
 protected:
  InGameInputTest() {
    std::memcpy(keys_, GameOptionKeys, sizeof keys_);
    std::memcpy(GameOptionKeys, kDefaultKeys, sizeof kDefaultKeys);
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    PointerButtons = {};
    TurnKeyLatch = 0;
    ConfirmKind = 0;
    PauseMenuHidden = 0;
    VolumeSliderKind = 0;
    GameSpeed = 0;
    LastKeyScan = 0;
    // Both hand indices at -1 mean an empty hand; the cycling cases show forward cycling from -1
    // starting at kind 0 and backward cycling at kind 25.
    SpellBook& book = LocalWizard().str_611;
    book.SpellIndexLeft_0x451_1105 = -1;
    book.SpellIndexRight_0x453_1107 = -1;
  }
  // GameOptionKeys, CaveLevel and RegressionFrameCounter go back to their saved values, while the
  // rest are only zeroed. MessageLinesHidden is cleared here because the F10 shortcut sets it.
  ~InGameInputTest() override {
    std::memcpy(GameOptionKeys, keys_, sizeof keys_);
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    PointerButtons = {};
    TurnKeyLatch = 0;
    ConfirmKind = 0;
    PauseMenuHidden = 0;
    MessageLinesHidden = 0;
    VolumeSliderKind = 0;
    GameSpeed = 0;
    CaveLevel = caveLevel_;
    ConfigDirty = 0;
    RegressionFrameCounter = regressionFrames_;
    PreviousMenuState = 0;
  }
  // Hold marks a key down by storing its own nonzero scan code in the key state, and stays down
  // until the key state is cleared. Press sets the one key of the frame instead, which a handler
  // sets back to 0 when it consumes the key.
  static void Hold(uint8_t scan) { PlatformState.keyState[scan] = scan; }
  static void Press(uint8_t scan) { LastKeyScan = scan; }
  static void Flags(uint32_t flags) { ExternalControlState.InputFlags = flags; }
  // Command and Arg read bytes 0 and 1 of the local packet, e.g. command 20 with argument 13 when
  // Escape asks the quit question.
  static uint8_t Command() { return Packet().PlayerAction_byte0; }
  static uint8_t Arg() { return Packet().str_0x6E3E_byte1; }
  // The menu state HandleInGameInput dispatches on; each test case picks its handler through this
  // value.
  static void SetState(uint8_t state) { Local().MenuState_0x3DF_2BE4_12221 = state; }
  // Gives the wizard spell `kind` with object index `object` and puts it in hand 1 (left) or 2
  // (right), as the cycling and pick cases show. The object defaults to 10, so tests that care
  // about the spell's thing set ThingAt(10).
  static void Own(int kind, uint8_t hand, uint16_t object = 10) {
    SpellBook& book = LocalWizard().str_611;
    book.array_0x333_819x.SpellEnabled[kind] = object;
    book.array_0x3B5_949x.SpellIndex[kind] = hand;
  }

 private:
  uint8_t keys_[10] = {};
  // These default member initializers run before the constructor body, so they capture the values
  // the test found and the destructor can restore them.
  uint8_t caveLevel_ = CaveLevel;
  uint32_t regressionFrames_ = RegressionFrameCounter;
};

// Escape is pressed in each state with the pause flag, hover and ConfirmKind preset, and what
// changed identifies the handler.
TEST_F(InGameInputTest, EachMenuStateGoesToItsHandler) {
  // Escape in every state, and the pause menu's hover, show which handler ran.
  struct Case {
    uint8_t state;
    bool paused;
    uint8_t wantCommand, wantArg;
    uint8_t wantKey;   // LastKeyScan after
    int8_t wantHover;  // the pause menu clears it when it runs
    uint8_t wantKind;  // ConfirmKind after
  };
  // Chosen so a return to the previous state shows up in the argument as 99, distinct from any
  // real state the cases use.
  constexpr uint8_t kBack = 99;  // PreviousMenuState: the dialog and the slider return to it
  // Paused states 0, 4 and 6 also clear the hover to -1, so the pause menu ran as well. States 1,
  // 2, 15 and 200 send nothing and leave Escape unread (wantKey 1). States 10 and 12 return to
  // kBack without consuming the key, while the dialog states 13 and 14 return and consume it.
  const std::vector<Case> cases = {
      {0, false, 20, 13, 0, 5, 1},     {0, true, 20, 13, 0, -1, 1},
      {4, true, 20, 13, 0, -1, 1},     {1, false, 0, 0, 1, 5, 0},
      {3, false, 18, 0, 0, 5, 0},      {2, false, 0, 0, 1, 5, 0},
      {5, true, 20, 0, 0, 5, 0},       {8, false, 20, 6, 0, 5, 0},
      {6, true, 20, 14, 0, -1, 1},     {7, false, 20, 14, 0, 5, 1},
      {9, false, 20, 13, 0, 5, 1},     {11, false, 20, 14, 0, 5, 1},
      {10, false, 20, kBack, 1, 5, 0}, {12, false, 20, kBack, 1, 5, 0},
      {13, false, 20, kBack, 0, 5, 0}, {14, false, 20, kBack, 0, 5, 0},
      {15, false, 0, 0, 1, 5, 0},      {200, false, 0, 0, 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    // A command left in the packet blocks the next frame's keys (see the queued-command test), so
    // each case starts from an empty packet.
    Packet() = {};
    GameModeFlags[2] = c.paused ? 1 : 0;
    HelpState.PauseMenuHover = 5;
    // Only the dialog states get ConfirmKind 2 here; their expected kind is 0, so returning from
    // the dialog clears it.
    ConfirmKind = c.state >= 13 && c.state <= 14 ? 2 : 0;
    PreviousMenuState = kBack;
    SetState(c.state);
    Press(1);
    HandleInGameInput(0);
    EXPECT_EQ(Command(), c.wantCommand);
    EXPECT_EQ(Arg(), c.wantArg);
    EXPECT_EQ(LastKeyScan, c.wantKey);
    EXPECT_EQ(HelpState.PauseMenuHover, c.wantHover);
    EXPECT_EQ(ConfirmKind, c.wantKind);
  }
}

TEST_F(InGameInputTest, OutOfPlayOnlyPPausesAndEveryKeyIsConsumed) {
  struct Case {
    const char* name;
    uint8_t key;
    uint8_t modeFlag0;
    bool recording;
    bool pauses;
  };
  const std::vector<Case> cases = {
      {"P pauses", 25, 0, false, true},
      {"not in a multiplayer game", 25, 0x10, false, false},
      {"not while recording", 25, 0, true, false},
      {"Escape does nothing", 1, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetState(13);  // a dialog state: its handler must not run either
    ConfirmKind = 1;
    // Setting 0x20 in this byte is the only setup that differs from the flight cases, and with it
    // the dialog state's handler no longer runs.
    Local().dw_w_b_0_2BDE_11230.byte[2] = 0x20;
    // A value of 0x10 in flag byte 0 stands for a multiplayer game in these cases, where P must
    // not pause.
    GameModeFlags[0] = c.modeFlag0;
    GameModeFlags[2] = 0;
    // The recording query is replaced by the case's answer for this iteration only.
    ScopedHook recording(ShellServices.recordingIsRecording, [&] { return c.recording; });
    Press(c.key);
    HandleInGameInput(0);
    // Whatever the key, it is consumed and no command is queued. ConfirmKind stays at 1, proving
    // the dialog handler was skipped.
    EXPECT_EQ(GamePaused(), c.pauses);
    EXPECT_EQ(LastKeyScan, 0);
    EXPECT_EQ(Command(), 0);
    EXPECT_EQ(ConfirmKind, 1);
  }
}

TEST_F(InGameInputTest, KeyCodesFrom0x80AreDiscardedAndAQueuedCommandBlocksTheFrame) {
  // Codes from 0x80 up are discarded outright, so a released P neither pauses nor stays pending.
  Press(0x80 + 25);  // a released P
  HandleInGameInput(0);
  EXPECT_EQ(LastKeyScan, 0);
  EXPECT_FALSE(GamePaused());

  // Command 43 is the stored-message command from the flight keys, standing here for any queued
  // command.
  Packet().PlayerAction_byte0 = 43;
  Press(25);
  Flags(kLeftClick | kRightClick);
  PointerButtons.leftLatch = PointerButtons.rightLatch = 1;
  HandleInGameInput(0);
  EXPECT_FALSE(GamePaused()) << "no key is read while the packet holds a command";
  EXPECT_EQ(LastKeyScan, 25);
  // The two low bits of InputFlags are checked as the click bits: a queued command still uses up
  // the clicks and clears both latches, although the key is left unread.
  EXPECT_EQ(ExternalControlState.InputFlags & 3, 0u);
  EXPECT_EQ(PointerButtons.leftLatch, 0) << "a consumed click leaves its latch cleared";
  EXPECT_EQ(PointerButtons.rightLatch, 0);
}

TEST_F(InGameInputTest, AnUnconsumedClickKeepsItsLatch) {
  // State 2 does not use the left click, so its latch survives; the right latch drops because no
  // right click came this frame.
  SetState(2);
  Flags(kLeftClick);
  PointerButtons.leftLatch = PointerButtons.rightLatch = 1;
  HandleInGameInput(0);
  EXPECT_EQ(PointerButtons.leftLatch, 1);
  EXPECT_EQ(PointerButtons.rightLatch, 0);
}

// The Alt layer is tried before the Shift layer. Alt with an unlisted key stays unconsumed, and
// the Shift layer is not consulted then (Alt wins over Shift). Byte 1 of GameModeFlags at 0x80
// enables the cheat shortcuts; without it, Alt+T and Shift+E are still consumed but send nothing.
// Alt+F3 and Alt+F10 send command 30 with the function key's number as the argument.
TEST_F(InGameInputTest, TheShortcutLayersByModifier) {
  struct Case {
    const char* name;
    std::vector<uint8_t> held;
    uint8_t key;
    bool cheats;
    uint8_t wantCommand, wantArg;
    bool consumed;
  };
  const std::vector<Case> cases = {
      {"Alt+T without cheats is consumed", {56}, 20, false, 0, 0, true},
      {"Alt+T with cheats", {56}, 20, true, 4, 0x40, true},
      {"Alt+V with cheats", {56}, 47, true, 4, 8, true},
      {"Alt+F3", {56}, 61, true, 30, 3, true},
      {"Alt+F10", {56}, 68, true, 30, 10, true},
      {"Alt+G is not listed", {56}, 34, true, 0, 0, false},
      {"Shift+Q leaves the game", {42}, 16, false, 2, 0, true},
      {"Right Shift+Q too", {54}, 16, false, 2, 0, true},
      {"Shift+E without cheats", {42}, 18, false, 0, 0, true},
      {"Shift+E with cheats", {42}, 18, true, 26, 0, true},
      {"Shift+L without a castle", {42}, 38, false, 0, 0, true},
      {"Alt wins over Shift", {42, 56}, 16, false, 0, 0, false},
      {"plain Space asks for the respawn (refused while alive)", {}, 57, false, 0, 0, true},
      {"plain G is not listed", {}, 34, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key state is cleared per case, so the previous case's modifiers are not still held.
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    Packet() = {};
    for (uint8_t k : c.held) {
      Hold(k);
    }
    GameModeFlags[1] = c.cheats ? 0x80 : 0;
    Press(c.key);
    HandleGlobalKeys();
    EXPECT_EQ(Command(), c.wantCommand);
    EXPECT_EQ(Arg(), c.wantArg);
    EXPECT_EQ(LastKeyScan == 0, c.consumed);
  }
}

TEST_F(InGameInputTest, ShortcutsThatWriteTheGameStateAndTheOptionKeys) {
  GameModeFlags[1] = 0x80;
  Hold(42);
  // With cheats and Shift held, D marks the current objective: index 2 sets byte 1 of entry 2 in
  // the objective table to 2.
  D41A0_0.struct_0x3659C[0].substr_3659C.ObjectiveText_1 = 2;
  Press(32);
  HandleGlobalKeys();
  EXPECT_EQ(D41A0_0.struct_0x3654C[2].str_3654D_byte1, 2);
  // A damaged objective index marks nothing.
  D41A0_0.struct_0x3659C[0].substr_3659C.ObjectiveText_1 = 8;
  // The whole structure is snapshotted so the comparison proves that an out-of-range index writes
  // nothing anywhere, while the key is still consumed.
  const auto before = std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&D41A0_0),
                                           reinterpret_cast<uint8_t*>(&D41A0_0) + sizeof D41A0_0);
  Press(32);
  HandleGlobalKeys();
  EXPECT_EQ(std::memcmp(before.data(), &D41A0_0, sizeof D41A0_0), 0);
  EXPECT_EQ(LastKeyScan, 0);

  // Shift+K with cheats sets the wizard's dword_0x8 to -1, the value the flight test treats as a
  // dead wizard.
  Press(37);  // K
  HandleGlobalKeys();
  EXPECT_EQ(int32_t{Wizard().dword_0x8}, -1);

  Press(68);  // F10 hides the pause menu and the message lines
  HandleGlobalKeys();
  EXPECT_EQ(PauseMenuHidden, 1);
  EXPECT_EQ(MessageLinesHidden, 1);

  // Shift is released so that F1 and F2 act as plain keys.
  std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
  GameOptions.help = 0;
  Press(59);  // F1: the help option
  HandleGlobalKeys();
  EXPECT_EQ(GameOptions.help, 1);
  Press(60);  // F2: the fly assistant
  HandleGlobalKeys();
  EXPECT_EQ(D41A0_0.byte_0x36DEA_fly_asistant, 1);

  // O acts while held, with no pressed key, setting the objective box counter to 2 each frame;
  // holding Alt with it sets byte_0x36E03 to 2 instead.
  Hold(24);  // O keeps the objective box up
  HandleGlobalKeys();
  EXPECT_EQ(D41A0_0.byte_counter_current_objective_box_0x36E04, 2);
  Hold(56);
  HandleGlobalKeys();
  EXPECT_EQ(D41A0_0.byte_0x36E03, 2);
}

TEST_F(InGameInputTest, SSwitchesTheSecondEyeOnlyUnpausedInTheLowModeWithAHeadTracker) {
  int planar = 0;
  // `planar` counts how often the planar output is set up; only switching stereo on should call
  // it.
  ScopedInGameHooks setUp({.setupPlanarOutput = [&] { ++planar; }});
  struct Case {
    const char* name;
    uint8_t screenMode;
    uint16_t controlMode;
    bool paused;
    uint8_t wantStereo;
  };
  // Stereo switches on only in screen mode 1, unpaused, with control mode 1, 8 or 12. Mode 7,
  // screen mode 8 and the paused case leave it off, yet S is consumed in every case.
  const std::vector<Case> cases = {
      {"vio in 320 x 200", 1, 1, false, 1}, {"mode 8", 1, 8, false, 1},
      {"mode 12", 1, 12, false, 1},         {"the mouse", 1, 7, false, 0},
      {"the high mode", 8, 1, false, 0},    {"paused", 1, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StereoMode() = 0;
    ScreenMode = c.screenMode;
    ExternalControlMode = c.controlMode;
    GameModeFlags[2] = c.paused ? 1 : 0;
    Press(31);
    HandleGlobalKeys();
    EXPECT_EQ(StereoMode(), c.wantStereo);
    EXPECT_EQ(LastKeyScan, 0);
  }
  // Three cases switched stereo on, so three set-ups. Switching it off below adds none.
  EXPECT_EQ(planar, 3);
  ScreenMode = 1;
  ExternalControlMode = 1;
  GameModeFlags[2] = 0;
  StereoMode() = 1;
  Press(31);
  HandleGlobalKeys();
  EXPECT_EQ(StereoMode(), 0) << "pressed again: off";
  EXPECT_EQ(planar, 3);
  ScreenMode = 8;
}

TEST_F(InGameInputTest, OffPause5UnpausesAtRegressionFrame5) {
  // With this option set, the pause flag is cleared when the regression frame counter reads 5; at
  // frame 4 the game stays paused.
  CommandLineOptions.off_pause_5 = 1;
  for (uint32_t frame : {4u, 5u}) {
    GameModeFlags[2] = 1;
    RegressionFrameCounter = frame;
    HandleGlobalKeys();
    EXPECT_EQ(GameModeFlags[2], frame == 5 ? 0 : 1);
  }
}

TEST_F(InGameInputTest, AFilmIsSkippedByAClickOrANewKeyOnceTheHoldOffHasRunOut) {
  struct Case {
    const char* name;
    // Fields in order: the remembered key, the hold-off frames left, and the latched flag.
    MenuKeyLatchRecord latch;  // remembered key, hold-off, latched
    uint8_t key;               // LastKeyScan
    bool shift;
    bool click;
    bool skip;
    MenuKeyLatchRecord after;
  };
  // Tracing "a click": hold-off 10 counts down to 9, and the click skips anyway and latches. A new
  // key during the hold-off is only remembered (5 becomes 4). At hold-off 1 the count reaches 0
  // first, so the same new key skips, and the remembered key is kept. Unshifted R, F1, shifted F2
  // and a shift key never skip; they become the remembered key with the hold-off re-armed to 64.
  const Case cases[] = {
      {"a set latch answers at once", {0x1C, 3, 1}, 0x1C, false, false, true, {0x1C, 3, 1}},
      {"a click", {0x1C, 10, 0}, 0x1C, false, true, true, {0x1C, 9, 1}},
      {"a new key", {0x1C, 0, 0}, 0x39, false, false, true, {0x1C, 0, 1}},
      {"the remembered key", {0x1C, 0, 0}, 0x1C, false, false, false, {0x1C, 0, 0}},
      {"a new key in the hold-off is remembered",
       {0x1C, 5, 0},
       0x39,
       false,
       false,
       false,
       {0x39, 4, 0}},
      {"the hold-off's last frame runs out first",
       {0x1C, 1, 0},
       0x39,
       false,
       false,
       true,
       {0x1C, 0, 1}},
      {"R never skips and re-arms", {0x1C, 0, 0}, 19, false, false, false, {19, 64, 0}},
      {"F1 never skips", {0, 0, 0}, 59, false, false, false, {59, 64, 0}},
      {"F2 skips without a shift key", {0, 0, 0}, 60, false, false, true, {0, 0, 1}},
      {"shifted F2 never skips", {0, 0, 0}, 60, true, false, false, {60, 64, 0}},
      {"a shift key never skips", {0, 0, 0}, 54, true, false, false, {54, 64, 0}},
      {"shifted R skips", {0, 0, 0}, 19, true, false, true, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Installs the case's latch record and pressed key for this iteration.
    const ScopedKeyLatch latch(c.latch, c.key);
    // Scan code 42 is the Shift key, as in the shortcut cases.
    PlatformState.keyState[42] = c.shift ? 1 : 0;
    PointerButtons.rightLatch = c.click ? 1 : 0;
    EXPECT_EQ(MovieSkipRequested(), c.skip);
    EXPECT_EQ(MenuKeyLatch.rememberedKey, c.after.rememberedKey);
    EXPECT_EQ(MenuKeyLatch.holdOff, c.after.holdOff);
    EXPECT_EQ(MenuKeyLatch.latched, c.after.latched);
  }
}

TEST_F(InGameInputTest, ABindingPast127IsNeverHeld) {
  // The cycling modifiers bound past the key state: read there, the bytes behind it would
  // have held them down and turned the click into cycling.
  GameOptionKeys[8] = 200;
  // Bindings 8 and 9 are the cycling modifiers; at 200 and 250 they lie past the key state, and
  // the click must still fire rather than cycle.
  GameOptionKeys[9] = 250;
  Flags(kLeftClick);
  Own(3, 1);
  // Byte 0x3B of the spell's thing is the single-shot flag; a click fires even with it set.
  ThingAt(10).byte_0x3B_59 = 1;
  LocalWizard().str_611.SpellIndexLeft_0x451_1105 = 3;
  HandleInGameInput(0);
  EXPECT_EQ(Command(), 6) << "no cycling modifier held: the left hand fires";
  // Command 6 carries the button bits in byte 5, where 0x10 is the left hand's fire bit.
  EXPECT_EQ(Packet().entityIndex_0x6E3E_byte5, 0x10);
}

TEST_F(InGameInputTest, SpellCyclingOnAModifiedClick) {
  struct Case {
    const char* name;
    bool left;
    bool forward;
    int16_t start;
    std::vector<std::pair<int, uint8_t>> owned;  // kind, hand
    int wantKind;                                // -1: the packet untouched
  };
  // Tracing "forward wraps past 25": from 7, nothing owned above 7 sits in the left hand, so the
  // search wraps to 0 and finds kind 2. "backward finds the hand's own spell last": with only kind
  // 2 owned, it wraps all the way round back to 2. An index of 300 is treated as none, so forward
  // cycling starts at 0 and stops at kind 1.
  const std::vector<Case> cases = {
      {"forward from none starts at 0", true, true, -1, {{0, 1}, {7, 1}}, 0},
      {"forward skips the other hand", true, true, -1, {{0, 2}, {7, 1}}, 7},
      {"forward wraps past 25", true, true, 7, {{2, 1}, {7, 1}}, 2},
      {"backward from none starts at 25", true, false, -1, {{2, 1}, {25, 1}}, 25},
      {"backward wraps below 0", false, false, 2, {{2, 2}, {20, 2}}, 20},
      {"backward finds the hand's own spell last", false, false, 2, {{2, 2}}, 2},
      {"wrong hand only: untouched", true, true, -1, {{4, 2}}, -1},
      {"none owned: untouched", false, true, 5, {}, -1},
      {"index 300 counts as none", true, true, 300, {{1, 1}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The book is cleared per case so ownership from earlier cases cannot be found by the search.
    LocalWizard().str_611 = {};
    SpellBook& book = LocalWizard().str_611;
    (c.left ? book.SpellIndexLeft_0x451_1105 : book.SpellIndexRight_0x453_1107) = c.start;
    (c.left ? book.SpellIndexRight_0x453_1107 : book.SpellIndexLeft_0x451_1105) = -1;
    for (auto [kind, hand] : c.owned) {
      Own(kind, hand);
      // Each kind gets level kind mod 3, so the packet's byte 2 can be checked against the level
      // the cycling copies.
      book.array_0x437_1079x.SpellIndex[kind] = uint8_t(kind % 3);
    }
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    // Holding 42 cycles forward and holding 56 cycles backward.
    Hold(c.forward ? 42 : 56);
    Packet() = {};
    Flags(c.left ? kLeftClick : kRightClick);
    HandleInGameInput(0);
    EXPECT_EQ(ExternalControlState.InputFlags & 3, 0u) << "the click is used";
    if (c.wantKind < 0) {
      EXPECT_EQ(Command(), 0);
      continue;
    }
    // Cycling sends 31 for the left hand and 32 for the right, with the kind as argument. The kind
    // is also stored in the hand's byte 0x45A or 0x45B.
    EXPECT_EQ(Command(), c.left ? 31 : 32);
    EXPECT_EQ(Arg(), c.wantKind);
    EXPECT_EQ(Packet().str_0x6E3E_byte2, c.wantKind % 3);
    EXPECT_EQ(c.left ? book.byte_0x45A_1114 : book.byte_0x45B_1115, c.wantKind);
  }
}

TEST_F(InGameInputTest, FiringByObjectKindClickAndHold) {
  struct Case {
    const char* name;
    uint8_t singleShot;  // byte_0x3B_59
    int16_t charge;      // word_0x2E_46
    uint32_t flags;
    uint8_t wantButtons;
  };
  // A click always fires. A held button fires only while the thing's charge word is positive and
  // the thing is not single-shot. The left hand sets 0x10 and the right hand 0x20.
  const std::vector<Case> cases = {
      {"left click fires", 0, 0, kLeftClick, 0x10},
      {"held with charge fires", 0, 5, kLeftHeld, 0x10},
      {"held without charge does not", 0, 0, kLeftHeld, 0},
      {"held with negative charge does not", 0, -5, kLeftHeld, 0},
      {"single shot needs a click", 1, 5, kLeftHeld, 0},
      {"right hand", 0, 0, kRightClick, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packet() = {};
    SpellBook& book = LocalWizard().str_611;
    book.SpellIndexLeft_0x451_1105 = 4;
    book.SpellIndexRight_0x453_1107 = 4;
    Own(4, 1, 12);
    ThingAt(12).byte_0x3B_59 = c.singleShot;
    ThingAt(12).word_0x2E_46 = uint16_t(c.charge);
    Flags(c.flags);
    PostMouseButtonCommands();
    EXPECT_EQ(Packet().entityIndex_0x6E3E_byte5, c.wantButtons);
  }
  // An object index past the table is thing 0, no hand spell fires from it.
  Packet() = {};
  Own(4, 1, 5000);
  Flags(kLeftHeld);
  ThingAt(0).word_0x2E_46 = 0;
  PostMouseButtonCommands();
  EXPECT_EQ(Packet().entityIndex_0x6E3E_byte5, 0);
}

TEST_F(InGameInputTest, MovementBitsAndTheRollManoeuvre) {
  // Three move bits set at once also trigger the roll manoeuvre: byte 5 gets 0x80 on top of 0x01 |
  // 0x04 | 0x08, and TurnKeyLatch becomes 3.
  ExternalControlState.MoveBits = kMoveForward | kMoveLeft | kMoveRight;
  HandleInGameInput(0);
  EXPECT_EQ(Command(), 6);
  EXPECT_EQ(Packet().entityIndex_0x6E3E_byte5, 0x01 | 0x04 | 0x08 | 0x80);
  EXPECT_EQ(TurnKeyLatch, 3);
  Packet() = {};
  // The latch is still 3 on the next frame, so the same bits give 0x0D without a second manoeuvre.
  HandleInGameInput(0);
  EXPECT_EQ(Packet().entityIndex_0x6E3E_byte5, 0x0D) << "held on: no second manoeuvre";
}

TEST_F(InGameInputTest, FlightKeys) {
  struct Case {
    const char* name;
    uint8_t key;
    uint8_t state;
    uint8_t wantCommand, wantArg;
  };
  // The number keys send command 43 with the scan code minus 2 as the message index: key 1 (code
  // 2) sends message 0, key 8 (code 9) message 7. Only Escape sets ConfirmKind.
  const std::vector<Case> cases = {
      {"Escape asks the quit question", 1, 0, 20, 13},
      {"I opens the message panel", 23, 0, 16, 0},
      {"Enter opens the map", 28, 0, 20, 6},
      {"1 sends stored message 0", 2, 0, 43, 0},
      {"8 sends stored message 7", 9, 0, 43, 7},
      {"D opens the options list", 32, 0, 20, 9},
      {"state 4 flies too", 32, 4, 20, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packet() = {};
    ConfirmKind = 0;
    SetState(c.state);
    Press(c.key);
    HandleInGameInput(0);
    EXPECT_EQ(Command(), c.wantCommand);
    EXPECT_EQ(Arg(), c.wantArg);
    EXPECT_EQ(LastKeyScan, 0);
    EXPECT_EQ(ConfirmKind, c.key == 1 ? 1 : 0);
  }
  // Both clicks open the map; with the setting on only the right click is dropped.
  Packet() = {};
  Flags(kLeftClick | kRightClick);
  HandleInGameInput(0);
  EXPECT_EQ(Command(), 20);
  EXPECT_EQ(Arg(), 6);
  Packet() = {};
  ConfigGlobals.disableLRButtonsMenuOpen = true;
  Flags(kLeftClick | kRightClick);
  HandleInGameInput(0);
  EXPECT_NE(Command(), 20);
  // The spell-panel key opens the panel, a dead wizard does not.
  for (int32_t life : {100, -1}) {
    Packet() = {};
    Wizard().dword_0x8 = life;
    Flags(kSpellPanelKeyHeld);
    HandleInGameInput(0);
    EXPECT_EQ(Command(), life < 0 ? 0 : 20);
  }
}

TEST_F(InGameInputTest, VAndMOpenTheirSliderOnlyWithTheirDevice) {
  struct Case {
    uint8_t key;
    uint8_t sound, music, sliderOpen;
    uint8_t wantKind;  // 0: not opened
  };
  // V (47) opens slider kind 1 only with digital sound on, and M (50) opens kind 2 only with a
  // music device. An already open slider (kind 2) is kept, and no command is sent.
  const std::vector<Case> cases = {
      {47, 1, 1, 0, 1}, {50, 1, 1, 0, 2}, {47, 0, 1, 0, 0}, {50, 1, 0, 0, 0}, {47, 1, 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    FrontEndData.digitalSound = c.sound;
    FrontEndData.musicDevice = c.music;
    VolumeSliderKind = c.sliderOpen;
    ConfigDirty = 0;
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 7;
    Hold(c.key);
    Packet() = {};
    HandleInGameInput(0);
    // Opening sends 20 with argument 10, marks the configuration dirty and resets the objective
    // box counter from 7 to 0.
    const bool opens = c.sliderOpen == 0 && c.wantKind != 0;
    EXPECT_EQ(VolumeSliderKind, c.wantKind);
    EXPECT_EQ(Command(), opens ? 20 : 0);
    EXPECT_EQ(Arg(), opens ? 10 : 0);
    EXPECT_EQ(ConfigDirty, opens ? 1 : 0);
    EXPECT_EQ(D41A0_0.byte_counter_current_objective_box_0x36E04, opens ? 0 : 7);
  }
}

TEST_F(InGameInputTest, BracketsStepTheViewBetween17And40) {
  struct Case {
    uint8_t key, before, after;
  };
  for (const Case& c :
       std::vector<Case>{{26, 30, 31}, {26, 40, 40}, {27, 18, 17}, {27, 17, 17}, {27, 16, 16}}) {
    SCOPED_TRACE(int(c.before));
    D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = c.before;
    Press(c.key);
    HandleInGameInput(0);
    EXPECT_EQ(D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize, c.after);
    EXPECT_EQ(LastKeyScan, 0);
  }
  // In stereo the view size is not stepped at all.
  StereoMode() = 1;
  Press(26);
  HandleInGameInput(0);
  EXPECT_EQ(D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize, 16) << "not in stereo";
}

TEST_F(InGameInputTest, SteeringFromThePointer) {
  struct Case {
    const char* name;
    uint8_t screenMode;
    int resW, resH;
    bool invertX, invertY;
    int x, y;
    int8_t roll, pitch;
  };
  // The offset from the centre is scaled so that half the width or height maps to 128, then
  // clamped to 127. In mode 1 the centre is 320,200 whatever resolution is configured: 480,300
  // gives 160/320 * 128 = 64 for roll and 100/200 * 128 = 64 for pitch. Pitch is negated when
  // invertYAxis is on, and roll when invertXAxis is on. In mode 8 the configured 1280 x 720 gives
  // the same 64 at 960,540.
  const std::vector<Case> cases = {
      {"centre", 1, 640, 480, false, true, 320, 200, 0, 0},
      {"mode 1 right and down", 1, 640, 480, false, true, 480, 300, 64, -64},
      {"clamped", 1, 640, 480, false, true, 1000, -500, 127, 127},
      {"invert Y off negates pitch", 1, 640, 480, false, false, 480, 300, 64, 64},
      {"invert X negates roll", 1, 640, 480, true, true, 480, 300, -64, -64},
      {"configured resolution", 8, 1280, 720, false, true, 960, 540, 64, -64},
      {"a resolution of 1 x 1 steers nothing", 8, 1, 1, false, true, 960, 540, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenMode = c.screenMode;
    ConfigGlobals.gameResWidth = c.resW;
    ConfigGlobals.gameResHeight = c.resH;
    ConfigGlobals.invertXAxis = c.invertX;
    ConfigGlobals.invertYAxis = c.invertY;
    // The head values are copied into words 6 and 8 untouched in every case.
    ExternalControlState.headYaw = 0x1234;
    ExternalControlState.headPitch = 0x0567;
    SteerFromPointer(c.x, c.y);
    EXPECT_EQ(int8_t(Packet().roll), c.roll);
    EXPECT_EQ(int8_t(Packet().pitch), c.pitch);
    EXPECT_EQ(Packet().nextEntity_0x6E3E_word6, 0x1234);
    EXPECT_EQ(Packet().entityIndex2_0x6E3E_word8, 0x0567);
  }
  Packet() = {};
  // At game speed 1 the packet is not written, so roll stays at its cleared 0.
  GameSpeed = 1;
  SteerFromPointer(0, 0);
  EXPECT_EQ(Packet().roll, 0) << "nothing written at a fast game speed";
}

class SpellPanelInputTest : public InGameInputTest {
 protected:
  // Solid HUD sprites of known sizes, from which the panel's geometry is computed. Control mode 7
  // is the mouse control, as in the stereo cases.
  SpellPanelInputTest() {
    hud_.Solid(88, 20, 10);
    hud_.Solid(89, 30, 40);
    hud_.Solid(163, 40, 12);
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    ExternalControlMode = 7;
  }
  SpriteBook hud_;
};

TEST_F(SpellPanelInputTest, TheHitTestsFindWhereThePointerWasPlaced) {
  struct Case {
    int width, height;
    uint8_t screenMode, uiScale;
  };
  // For each screen setup, the pointer is placed on every one of the 26 slots, and the slot hit
  // test must return that slot. With a top level of 3, the pointer is also placed on each level
  // box 0 to 3, and the level hit test must find it.
  for (const Case& c : std::vector<Case>{{640, 480, 8, 1}, {320, 200, 1, 1}, {1920, 1080, 8, 2}}) {
    SCOPED_TRACE(c.width);
    ScreenWidth = c.width;
    ScreenHeight = c.height;
    ScreenMode = c.screenMode;
    ConfigGlobals.gameUiScale = c.uiScale;
    SetState(5);
    SpellBook& book = LocalWizard().str_611;
    for (uint8_t slot = 0; slot < 26; ++slot) {
      book.byte_0x457_1111 = 0;
      book.spellIndex_0x458_1112 = slot;
      PlacePointerOnSpell(Local());
      EXPECT_EQ(SpellSlotAtPointer(ExternalControlState.pointerX, ExternalControlState.pointerY),
                slot);
      book.array_0x41D_1053z.SpellIndex[slot] = 3;
      for (uint8_t level = 0; level <= 3; ++level) {
        book.byte_0x457_1111 = 1;
        book.array_0x437_1079x.SpellIndex[slot] = level;
        PlacePointerOnSpell(Local());
        EXPECT_EQ(SubLevelAtPointer(ExternalControlState.pointerX), level) << int(slot);
      }
    }
  }
  // Far outside: the nearest slot and the level limits.
  ScreenWidth = 640;
  ScreenHeight = 480;
  ScreenMode = 8;
  // Points outside the panel clamp to the first or last slot. A slot index of 26, past the last
  // slot, yields level 0.
  EXPECT_EQ(SpellSlotAtPointer(-500, -500), 0);
  EXPECT_EQ(SpellSlotAtPointer(5000, 5000), 25);
  LocalWizard().str_611.spellIndex_0x458_1112 = 0;
  EXPECT_EQ(SubLevelAtPointer(5000), 3);
  LocalWizard().str_611.spellIndex_0x458_1112 = 26;
  EXPECT_EQ(SubLevelAtPointer(5000), 0);
  // With the slot sprite and the level box emptied, the hit tests have no size to work with and
  // answer 0.
  hud_.Clear(89);
  hud_.Clear(163);
  EXPECT_EQ(SpellSlotAtPointer(300, 300), 0) << "an empty slot sprite";
  LocalWizard().str_611.spellIndex_0x458_1112 = 0;
  EXPECT_EQ(SubLevelAtPointer(300), 0) << "an empty level box";
}

TEST_F(SpellPanelInputTest, PickStatesAndTheCaveSpell) {
  struct Case {
    const char* name;
    int kind;
    uint8_t cave;
    uint32_t flags;
    bool shift;
    uint8_t wantCommand, wantArg, wantByte2, wantPick;
  };
  // One click picks the slot for its hand: command 40, with the hand in byte 2 and in the pick
  // state. Both clicks cast at once with command 6. Shift assigns with command 38 and leaves the
  // pick at 0. Kind 25 is offered only on a cave level.
  const std::vector<Case> cases = {
      {"one left click picks for the left hand", 3, 0, kLeftClick | kLeftHeld, false, 40, 3, 1, 1},
      {"one right click picks for the right hand", 3, 0, kRightClick | kRightHeld, false, 40, 3, 2,
       2},
      {"both clicks cast the slot", 3, 0, kLeftClick | kRightClick | kLeftHeld, false, 6, 3, 0, 0},
      {"shift assigns to the hand", 3, 0, kRightClick | kRightHeld, true, 38, 3, 2, 0},
      {"kind 25 off caves is not offered", 25, 0, kLeftClick | kLeftHeld, false, 0, 0, 0, 0},
      {"kind 25 in a cave", 25, 1, kLeftClick | kLeftHeld, false, 40, 25, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packet() = {};
    LocalWizard().str_611 = {};
    SpellBook& book = LocalWizard().str_611;
    Own(c.kind, 1);
    CaveLevel = c.cave;
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    if (c.shift) {
      Hold(42);
    }
    SetState(5);
    book.spellIndex_0x458_1112 = uint8_t(c.kind);
    PlacePointerOnSpell(Local());
    Flags(c.flags);
    HandleInGameInput(0);
    // The slot index is never changed by the click; only the pick state and the packet are.
    EXPECT_EQ(book.spellIndex_0x458_1112, c.kind);
    EXPECT_EQ(Command(), c.wantCommand);
    EXPECT_EQ(Arg(), c.wantArg);
    EXPECT_EQ(Packet().str_0x6E3E_byte2, c.wantByte2);
    EXPECT_EQ(book.byte_0x457_1111, c.wantPick);
  }
}

TEST_F(SpellPanelInputTest, ChoosingTheLevelAndReleasing) {
  SetState(5);
  SpellBook& book = LocalWizard().str_611;
  Own(4, 1);
  book.array_0x41D_1053z.SpellIndex[4] = 3;
  book.array_0x437_1079x.SpellIndex[4] = 2;
  book.spellIndex_0x458_1112 = 4;
  book.byte_0x457_1111 = 1;
  // With the pick for the left hand, a held left button over level box 2 sends 41 with argument 2.
  PlacePointerOnSpell(Local());
  Flags(kLeftHeld);
  HandleInGameInput(0);
  EXPECT_EQ(Command(), 41);
  EXPECT_EQ(Arg(), 2);
  Packet() = {};
  // Releasing the button applies the pick like left-hand cycling: command 31 with kind 4 and level
  // 2. The pick state is then reset to 0.
  Flags(kSpellPanelKeyHeld);  // the button let go, the panel key still held
  HandleInGameInput(0);
  EXPECT_EQ(Command(), 31);
  EXPECT_EQ(Arg(), 4);
  EXPECT_EQ(Packet().str_0x6E3E_byte2, 2);
  EXPECT_EQ(book.byte_0x457_1111, 0);
  // A damaged slot starts the pick over.
  book.byte_0x457_1111 = 2;
  // A slot index past the panel resets the pick without sending a command.
  book.spellIndex_0x458_1112 = 200;
  Packet() = {};
  Flags(kRightHeld);
  HandleInGameInput(0);
  EXPECT_EQ(book.byte_0x457_1111, 0);
  EXPECT_EQ(Command(), 0);
  // Nothing held closes the panel, to the map from state 8.
  SetState(8);
  Flags(0);
  HandleInGameInput(0);
  EXPECT_EQ(Command(), 20);
  EXPECT_EQ(Arg(), 6);
}

TEST_F(InGameInputTest, TheFullMap) {
  struct Case {
    const char* name;
    uint8_t state;
    std::vector<uint8_t> held;
    uint8_t key;
    uint32_t flags;
    uint8_t wantCommand, wantArg;
  };
  // Escape over the map uses the quit argument 14 instead of 13. Holding Alt (56) in state 6 shows
  // the scores (7), and state 7 without it goes back to the map (6). D opens the options with
  // argument 11 instead of 9. In every case the key and the clicks are consumed.
  const std::vector<Case> cases = {
      {"Enter closes", 6, {}, 28, 0, 20, 0},
      {"both clicks close", 6, {}, 0, kLeftClick | kRightClick, 20, 0},
      {"Escape asks the quit question over the map", 6, {}, 1, 0, 20, 14},
      {"the panel key opens the panel over the map", 6, {}, 0, kSpellPanelKeyHeld, 20, 8},
      {"the overlay key shows the scores", 6, {56}, 0, 0, 20, 7},
      {"state 7 without it goes back", 7, {}, 0, 0, 20, 6},
      {"D opens the options over the map", 6, {}, 32, 0, 20, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Packet() = {};
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    for (uint8_t k : c.held) {
      Hold(k);
    }
    SetState(c.state);
    Press(c.key);
    Flags(c.flags);
    HandleInGameInput(0);
    EXPECT_EQ(Command(), c.wantCommand);
    EXPECT_EQ(Arg(), c.wantArg);
    EXPECT_EQ(LastKeyScan, 0);
    EXPECT_EQ(ExternalControlState.InputFlags & 3, 0u);
  }
}

TEST_F(InGameInputTest, TheQuitRequestByState) {
  struct Case {
    uint8_t state;
    uint8_t wantCommand, wantArg, wantKind;
  };
  // Over the map or the map's options (6, 11) the quit question uses argument 14; in flight or the
  // options list (0, 9) it uses 13, and ConfirmKind becomes 1. From dialog states 13 and 14,
  // command 29 is sent and ConfirmKind is left at 0.
  for (const Case& c : std::vector<Case>{{0, 20, 13, 1},
                                         {6, 20, 14, 1},
                                         {11, 20, 14, 1},
                                         {9, 20, 13, 1},
                                         {13, 29, 0, 0},
                                         {14, 29, 0, 0}}) {
    SCOPED_TRACE(int(c.state));
    Packet() = {};
    ConfirmKind = 0;
    SetState(c.state);
    RequestQuitDialog();
    EXPECT_EQ(Command(), c.wantCommand);
    EXPECT_EQ(Arg(), c.wantArg);
    EXPECT_EQ(ConfirmKind, c.wantKind);
  }
}

}  // namespace
