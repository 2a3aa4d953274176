// The control devices: each mode's set-up, the VIPPORT entry, the poll's key sampling and
// head values, the tracker's axes with their dead zone, and the stepped and placed pointer
// by the element in front, driven through the devices' stand-in reports.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/platform/platform_state.h"
#include "engine/shell/core/game_options.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/ingame/external_control.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/pause_menu.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// Fixture for the control-device tests. It saves the ten key bindings and the set-up flag, then
// installs fixed bindings, clear keys and a solid HUD sprite set. It undoes all of it on
// destruction, so no test sees another's globals.
class ExternalControlTest : public InGameTest {
 protected:
  ExternalControlTest() {
    // The bindings are saved before they are overwritten; the destructor copies these same ten
    // bytes back.
    std::memcpy(keys_, GameOptionKeys, sizeof keys_);
    const uint8_t defaults[10] = {72, 80, 75, 77, 28, 29, 56, 54, 54, 56};
    std::memcpy(GameOptionKeys, defaults, sizeof defaults);
    // No key may stay held from an earlier test, because the poll samples this array.
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    // The HUD sprite set is filled with solid blocks of fixed sizes, and the element bounds
    // expected in the stepped-pointer test depend on them.
    hud_.Solid(178, 100, 20);
    hud_.Solid(88, 20, 40);
    hud_.Solid(89, 30, 40);
    hud_.Solid(163, 16, 16);
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    // Reset runs after the sprites are installed, so every test starts from the same baseline of
    // device globals.
    Reset();
  }
  // The teardown order matters: Reset zeroes ExternalControlSetUp, so the value saved at
  // construction is written back only after it.
  ~ExternalControlTest() override {
    std::memcpy(GameOptionKeys, keys_, sizeof keys_);
    std::memset(PlatformState.keyState, 0, sizeof PlatformState.keyState);
    Reset();
    ExternalControlSetUp = setUp_;
  }
  // Every test and every table case returns to this baseline: no device set up, no reports or
  // smoothing, the poll marked ready, the port at 768, no dialog or slider and a menu width of 0.
  static void Reset() {
    ExternalControlSetUp = 0;
    TrackerState = {};
    ExternalDeviceReports = {};
    PointerSmoothing = {};
    ExternalPollReady = 1;
    // 768 is 0x300, the value VipPortSetup leaves when it accepts no VIPPORT entry.
    VipPort = 768;
    PointerButtons = {};
    PointerState2D = PointerStateRecord{};
    ConfirmKind = kConfirmNone;
    VolumeSliderKind = kSliderNone;
    MenuWidth = 0;
    LastKeyScan = 0;
  }
  // A held key stays held until the fixture clears the array, so later polls in the same test
  // still see it.
  static void Hold(uint8_t scan) { PlatformState.keyState[scan] = 1; }
  // The poll acts only on a nonzero set-up flag, as the first poll of the key-sampling test shows.
  static void Mode(uint16_t mode, uint8_t setUp) {
    ExternalControlMode = mode;
    ExternalControlSetUp = setUp;
  }
  // The "extern" controller's report of kind 4 (smoothed) or 11 (direct).
  static void Report(uint8_t kind, int8_t x, int8_t y, uint8_t buttons) {
    // Mode 6 with set-up 6 is the state that InitExternalControl(6) itself leaves, as the set-up
    // table shows.
    Mode(6, 6);
    ExternalDeviceReports.reportKind = kind;
    ExternalDeviceReports.reportX = x;
    ExternalDeviceReports.reportY = y;
    ExternalDeviceReports.reportButtons = buttons;
  }
  static void At(int x, int y) {
    ExternalControlState.pointerX = x;
    ExternalControlState.pointerY = y;
  }
  // Returned as an array so that EXPECT_EQ can compare both coordinates and print them on failure.
  static std::array<int, 2> Pointer() {
    return {ExternalControlState.pointerX, ExternalControlState.pointerY};
  }

  // Its data is installed into the map-type sprite set, so the book must live as long as the
  // fixture does.
  SpriteBook hud_;

 private:
  uint8_t keys_[10] = {};
  // Initialised before the constructor body runs, so it captures the flag before Reset zeroes it.
  uint8_t setUp_ = ExternalControlSetUp;
};

// Every mode from 1 to 13 is set up from a dirty state. Set-up clears the input flags, the head
// yaw and the snapshot pitch, stores the mode even when it fails, and leaves the pointer where it
// was.
TEST_F(ExternalControlTest, EachModesSetUp) {
  struct Case {
    uint8_t mode;
    uint16_t result;
    uint8_t setUp;  // ExternalControlSetUp after, from 7 before
    uint16_t ready;
    uint8_t calibration, kind;
  };
  // Only modes 6 and 7 return 1; the others return 0xFFFF. Mode 6 alone changes the set-up flag,
  // and modes 8 and 9 mark the device ready although they fail. Mode 4 arms the tracker with
  // calibration 3 and kind 7, and mode 11 with calibration 2 and kind 4.
  const Case cases[] = {
      {1, 0xFFFF, 7, 0, 0, 0},  {2, 0xFFFF, 7, 0, 0, 0},  {3, 0xFFFF, 7, 0, 0, 0},
      {4, 0xFFFF, 7, 0, 3, 7},  {5, 0xFFFF, 7, 0, 0, 0},  {6, 1, 6, 0, 0, 0},
      {7, 1, 7, 0, 0, 0},       {8, 0xFFFF, 7, 1, 0, 0},  {9, 0xFFFF, 7, 1, 0, 0},
      {10, 0xFFFF, 7, 0, 0, 0}, {11, 0xFFFF, 7, 0, 2, 4}, {12, 0xFFFF, 7, 0, 0, 0},
      {13, 0xFFFF, 7, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Reset();
    // A set-up flag of 7 before each call shows which modes change it.
    ExternalControlSetUp = 7;
    ExternalControlState.InputFlags = 0x1F;
    ExternalControlState.headYaw = 5;
    ExternalControlState.snapshotPitch = 6;
    At(11, 22);
    EXPECT_EQ(InitExternalControl(c.mode), c.result);
    EXPECT_EQ(ExternalControlMode, c.mode) << "whatever the outcome";
    EXPECT_EQ(ExternalControlSetUp, c.setUp);
    EXPECT_EQ(ExternalControlState.DeviceReady, c.ready);
    EXPECT_EQ(ExternalControlState.InputFlags, 0u);
    EXPECT_EQ(ExternalControlState.headYaw, 0);
    EXPECT_EQ(ExternalControlState.snapshotPitch, 0);
    EXPECT_EQ(Pointer(), (std::array<int, 2>{11, 22})) << "the pointer keeps its place";
    EXPECT_EQ(TrackerState.calibration, c.calibration);
    EXPECT_EQ(TrackerState.deviceKind, c.kind);
    // The modes that arm calibration also seed both positive extremes with 10000000.
    if (c.calibration != 0) {
      EXPECT_EQ(TrackerState.positiveX, 10000000);
      EXPECT_EQ(TrackerState.positiveY, 10000000);
    }
  }
  // The display set up: mode 2 gets its device.
  Reset();
  // With the display answering, the entry's value is read as hex, so "300" gives 0x300.
  ExternalDeviceReports.displayAnswers = true;
  const char* const environment[] = {"VIPPORT=300", nullptr};
  EXPECT_TRUE(VipPortSetup(environment));
  EXPECT_EQ(VipPort, 0x300);
}

// VIPPORT entries are scanned up to the first null. The table pins the name match, the hex reading
// with spaces, sign and 0x, saturation to the int32 range, and a true result only when the display
// answers.
TEST_F(ExternalControlTest, TheVipPortEntry) {
  struct Case {
    std::vector<const char*> environment;
    bool answers;
    bool ok;
    int32_t port;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // "1F" reads as 1, and "vipport" in lower case still matches. An unanswered display keeps the
  // parsed port but returns false, and a leading null ends the list before any entry.
  const Case cases[] = {
      {{"PATH=C:\\", nullptr}, true, false, 768},
      {{"VIPPORTX=1", nullptr}, true, false, 768},
      {{"VIPPORT", nullptr}, true, false, 768},
      {{"PATH=C:\\", "vipport=10", nullptr}, true, true, 16},
      {{"VIPPORT=  +0x210", nullptr}, true, true, 0x210},
      {{"VIPPORT=-12", nullptr}, true, true, -0x12},
      {{"VIPPORT=1F", nullptr}, true, true, 1},
      {{"VIPPORT=99999999999", nullptr}, true, true, kMax},
      {{"VIPPORT=-99999999999", nullptr}, true, true, kMin},
      {{"VIPPORT=300", nullptr}, false, false, 0x300},
      {{nullptr, "VIPPORT=300"}, true, false, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment[0] != nullptr ? c.environment[0] : "(end)");
    // The sentinel 5 shows that every call writes the port: cases with no accepted entry end at
    // 768, not 5.
    VipPort = 5;
    ExternalDeviceReports.displayAnswers = c.answers;
    // Every call zeroes the display yaw, whether it succeeds or not.
    ExternalDeviceReports.displayYaw = 9;
    EXPECT_EQ(VipPortSetup(c.environment), c.ok);
    EXPECT_EQ(VipPort, c.port);
    EXPECT_EQ(ExternalDeviceReports.displayYaw, 0);
  }
  // The overload without arguments reads the emulated process environment.
  EXPECT_FALSE(VipPortSetup()) << "the emulated environment has no entry";
  EXPECT_EQ(VipPort, 768);
}

// One poll per mode samples keys, buttons and the 2D pointer, then reads head values from the
// display and "vio" devices.
TEST_F(ExternalControlTest, KeySamplingAndHeadValues) {
  Hold(72);  // forward
  Hold(77);  // right
  Hold(29);  // the spell panel key
  // The latch gives the click flag, and the held right button gives the right-held flag, on the
  // next poll.
  PointerButtons.leftLatch = 1;
  PointerButtons.rightHeld = 1;
  PointerButtons.pressX = 30;
  PointerButtons.pressY = 40;
  PointerState2D.x = 100;
  PointerState2D.y = 200;

  // Set-up 0 makes the poll sample nothing.
  Mode(7, 0);
  PollExternalControl();
  EXPECT_EQ(ExternalControlState.MoveBits, 0) << "no device set up";

  // Cleared so the assertion below shows that the poll sets it back to 1.
  ExternalPollReady = 0;
  // Bound keys become MoveBits, the pointer is copied from PointerState2D, and the press position
  // is copied from PointerButtons.
  Mode(7, 7);
  PollExternalControl();
  EXPECT_EQ(ExternalPollReady, 1);
  EXPECT_EQ(ExternalControlState.MoveBits, kMoveForward | kMoveRight);
  EXPECT_EQ(ExternalControlState.InputFlags, kLeftClick | kRightHeld | kSpellPanelKeyHeld);
  EXPECT_EQ(Pointer(), (std::array<int, 2>{100, 200}));
  EXPECT_EQ(ExternalControlState.pressX, 30);
  EXPECT_EQ(ExternalControlState.pressY, 40);

  // The display mode whose set-up failed while the mouse was set up: keys, yaw 0, pitch 0.
  ExternalControlState = {};
  // A nonzero pitch shows that the poll writes 0 for this mode.
  ExternalControlState.headPitch = 9;
  Mode(2, 7);
  PollExternalControl();
  EXPECT_EQ(ExternalControlState.InputFlags, kLeftClick | kRightHeld | kSpellPanelKeyHeld);
  EXPECT_EQ(ExternalControlState.headYaw, 0);
  EXPECT_EQ(ExternalControlState.headPitch, 0);
  EXPECT_EQ(ExternalControlState.DeviceReady, 1);

  struct Head {
    int16_t displayYaw;
    int32_t wantYaw;
  };
  // Each resulting yaw lies in 0..2047: a display yaw of 100 gives 2045, and the extreme -32768
  // gives 1024.
  for (const Head& h : {Head{0, 0}, Head{-32, 1}, Head{100, 2045}, Head{-32768, 1024}}) {
    SCOPED_TRACE(h.displayYaw);
    ExternalDeviceReports.displayYaw = h.displayYaw;
    Mode(9, 7);
    PollExternalControl();
    EXPECT_EQ(ExternalControlState.headYaw, h.wantYaw);
  }

  // The "vio" tracker: degrees to 2048 a turn, pitch times 4; C keeps the values before.
  Mode(1, 7);
  // 90 degrees at 2048 a turn is 90 x 2048 / 360 = 512, and the pitch is -10 x 4 = -40.
  ExternalDeviceReports.vioYawDegrees = 90;
  ExternalDeviceReports.vioPitch = -10;
  PollExternalControl();
  EXPECT_EQ(ExternalControlState.headYaw, 512);
  EXPECT_EQ(ExternalControlState.headPitch, -40);
  // -1 degree is -2048 / 360 = -5.69, which is kept as -5.
  ExternalDeviceReports.vioYawDegrees = -1;
  // With this scan the previous head values move to the snapshot before the new reading is taken,
  // so the snapshot holds 512 and -40.
  LastKeyScan = 0x2E;
  PollExternalControl();
  EXPECT_EQ(ExternalControlState.snapshotYaw, 512);
  EXPECT_EQ(ExternalControlState.snapshotPitch, -40);
  EXPECT_EQ(ExternalControlState.headYaw, -5) << "truncated toward zero";
}

// Calibrated axes are scaled by device kind: kinds 3 and 4 give a range with a dead zone, and
// kinds 1 and 7 give only a sign. The calibration steps either clear the extremes or gather them.
TEST_F(ExternalControlTest, TrackerAxesByKindWithTheirDeadZone) {
  struct Case {
    uint8_t kind;
    int32_t raw;
    int8_t want;
  };
  // Calibrated to +-800: the positive side's extreme is kept as -800.
  const Case cases[] = {
      {3, 100, 0},  {3, 114, 0},   {3, 115, 0},     {3, 116, 0},
      {3, 121, 0},  {3, 800, -63}, {3, 5000, -124}, {3, 100000, -127},
      {3, 0, 0},    {3, -100, 0},  {3, -800, 63},   {4, -100000, 127},
      {1, 900, -1}, {1, 801, 0},   {1, -900, 1},    {7, 802, -1},
  };
  // For kinds 3 and 4, raw values up to 121 fall in the dead zone, 800 gives -63 and large values
  // clamp at -127. Kind 1 reads 900 as -1 but 801 as 0, while kind 7 already gives -1 at 802.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " raw " + std::to_string(c.raw));
    TrackerStateRecord t{};
    t.calibration = 1;
    t.deviceKind = c.kind;
    t.positiveX = t.positiveY = -800;
    t.negativeX = t.negativeY = 800;
    t.rawX = c.raw;
    // rawY mirrors rawX, but only axisX is checked.
    t.rawY = -c.raw;
    TrackerAxes(t);
    EXPECT_EQ(t.axisX, c.want);
  }
  // A span of twice its dead zone divides by 1.
  TrackerStateRecord t{};
  t.calibration = 1;
  t.deviceKind = 5;
  t.positiveX = 50;
  t.rawX = 50;
  // With all button bits set, the mask each kind applies shows in the result.
  t.buttons = 0xFF;
  TrackerAxes(t);
  EXPECT_EQ(t.axisX, 127);
  EXPECT_EQ(t.buttons, 0x03) << "kinds 1, 3 and 5 have two buttons";
  EXPECT_EQ(t.countdown, 0xFF00);

  // Reset, calibration and an empty state.
  t = {};
  // Calibration 3 clears the extremes (including the 10000000 seeded by set-up) and the countdown,
  // then steps to 1 within one call.
  t.calibration = 3;
  t.deviceKind = 7;
  t.positiveX = 10000000;
  t.countdown = 9;
  TrackerAxes(t);
  EXPECT_EQ(t.calibration, 1);
  EXPECT_EQ(t.positiveX, 0);
  EXPECT_EQ(t.countdown, 0);
  t = {};
  t.calibration = 2;
  t.deviceKind = 6;
  t.countdown = 9;
  // Calibration 2 records each side negated: rawX 300 becomes positiveX -300, and rawY -200
  // becomes negativeY 200.
  t.rawX = 300;
  t.rawY = -200;
  TrackerAxes(t);
  EXPECT_EQ(t.calibration, 2) << "until both sides of both axes are seen";
  EXPECT_EQ(t.positiveX, -300);
  EXPECT_EQ(t.negativeY, 200);
  // The opposite sides complete both axes, so calibration reaches 1 and the countdown is cleared.
  t.rawX = -400;
  t.rawY = 250;
  TrackerAxes(t);
  EXPECT_EQ(t.calibration, 1);
  EXPECT_EQ(t.negativeX, 400);
  EXPECT_EQ(t.positiveY, -250);
  EXPECT_EQ(t.countdown, 0);
  // Kind 0 drops calibration to 0 and clears the extremes.
  t.deviceKind = 0;
  TrackerAxes(t);
  EXPECT_EQ(t.calibration, 0);
  EXPECT_EQ(t.negativeX, 0);
}

// Each direct report moves the pointer by the step of the element in front and keeps it within
// that element's bounds. For example, the paused case starting at 0,0 lands on the menu's corner
// 268,100, and a panel-key move from 630,470 stops at 640,480.
TEST_F(ExternalControlTest, TheSteppedPointerKeepsToTheElementInFront) {
  struct Case {
    const char* name;
    uint8_t menuState;
    bool paused;
    uint8_t confirm, slider;
    bool panelKey;
    std::array<int, 2> from;
    int8_t x, y;
    std::array<int, 2> want;
  };
  // 640 x 480: the pause menu 268..370 x 100..180 (steps 51, 20), the dialog 270..370 x
  // 104..136 (50, 32), the slider 272..362 x 180..204, the spell panel's slots 20..410 x
  // 400..480 (30, 40), the list's centre 270 + 50 = 320.
  const Case cases[] = {
      {"the panel key: the whole screen", 0, false, 0, 0, true, {630, 470}, 1, 1, {640, 480}},
      {"the panel key: a still axis", 0, false, 0, 0, true, {100, 100}, 0, -1, {100, 132}},
      {"paused: the pause menu", 0, true, 0, 0, false, {0, 0}, 1, 1, {268, 100}},
      {"paused: a row down", 0, true, 0, 0, false, {268, 100}, 0, 1, {268, 120}},
      {"the dialog", 13, false, 1, 0, false, {270, 104}, 1, 1, {320, 136}},
      {"the options list", 9, false, 0, 0, false, {0, 390}, 1, 1, {320, 393}},
      {"the slider while paused", 10, true, 0, 1, false, {300, 0}, 1, 0, {304, 180}},
      {"the spell panel", 5, false, 0, 0, true, {0, 0}, 1, 1, {30, 400}},
      {"the spell panel's last slot", 5, false, 0, 0, true, {400, 470}, 1, 1, {410, 480}},
  };
  // MenuWidth is set once for all cases, and Reset zeroes it again in the destructor.
  MenuWidth = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The menu state, paused flag, dialog, slider and panel key together pick the element in
    // front; the slider case shows that the slider wins over the pause menu.
    Local().MenuState_0x3DF_2BE4_12221 = c.menuState;
    GameModeFlags[2] = c.paused ? 1 : 0;
    ConfirmKind = c.confirm;
    VolumeSliderKind = c.slider;
    PlatformState.keyState[29] = c.panelKey ? 1 : 0;
    // Cleared on each case so that a spell-panel toggle from an earlier case cannot carry over.
    ExternalControlState.InputFlags = 0;
    At(c.from[0], c.from[1]);
    // Report is written last because it also sets the mode back to 6 before the poll.
    Report(11, c.x, c.y, 0);
    PollExternalControl();
    EXPECT_EQ(Pointer(), c.want);
  }
}

// The extern device's buttons give click and held flags, toggle the spell panel and turn the axes
// into movement. Its placed reports set the pointer either directly or through the smoothing
// filter.
TEST_F(ExternalControlTest, ButtonsMovementAndThePlacedPointer) {
  // The left button's edges with the press position.
  At(50, 60);
  Report(11, 0, 0, 0x01);
  GameModeFlags[2] = 1;  // paused: the pointer steps and stays
  PollExternalControl();
  // Bit 0x01 is the click, set only on the press edge, and 0x04 is the held bit; the press
  // position is taken from the pointer at that moment.
  EXPECT_EQ(ExternalControlState.InputFlags & 0x05, 0x05u);
  EXPECT_EQ(ExternalControlState.pressX, 50);
  EXPECT_EQ(ExternalControlState.pressY, 60);
  ExternalControlState.InputFlags &= ~kLeftClick;  // a handler took the click
  PollExternalControl();
  EXPECT_EQ(ExternalControlState.InputFlags & 0x05, 0x04u) << "held, no second click";
  // Releasing the button clears both bits.
  Report(11, 0, 0, 0x00);
  PollExternalControl();
  EXPECT_EQ(ExternalControlState.InputFlags & 0x05, 0u);
  // The right button sets its own pair of bits, 0x0A.
  Report(11, 0, 0, 0x02);
  PollExternalControl();
  EXPECT_EQ(ExternalControlState.InputFlags & 0x0A, 0x0Au);
  // Released so that the panel-button loops below start with no button down.
  Report(11, 0, 0, 0x00);
  PollExternalControl();

  // The panel button flips the spell panel on each press-and-release; not while paused.
  for (const uint8_t buttons : {0x08, 0x00}) {
    Report(11, 0, 0, buttons);
    PollExternalControl();
  }
  EXPECT_EQ(ExternalControlState.InputFlags & kSpellPanelKeyHeld, 0u) << "paused";
  GameModeFlags[2] = 0;
  // Unpaused, one press-and-release sets the flag and the next pair clears it.
  for (const uint8_t buttons : {0x08, 0x00}) {
    Report(11, 0, 0, buttons);
    PollExternalControl();
  }
  EXPECT_EQ(ExternalControlState.InputFlags & kSpellPanelKeyHeld, kSpellPanelKeyHeld);
  for (const uint8_t buttons : {0x08, 0x00}) {
    Report(11, 0, 0, buttons);
    PollExternalControl();
  }
  EXPECT_EQ(ExternalControlState.InputFlags & kSpellPanelKeyHeld, 0u);

  // The move button turns the axes into back and right.
  ExternalControlState.MoveBits = 0;
  // While the move button 0x04 is down, x 3 gives right and y -3 gives back.
  Report(11, 3, -3, 0x04);
  PollExternalControl();
  EXPECT_EQ(ExternalControlState.MoveBits, kMoveBack | kMoveRight);

  // Placed: direct from the axes read as bytes, smoothed through the two filter words.
  Hold(80);  // back
  ExternalControlState.MoveBits = 0;
  // The direct kind reads -1 as the byte 255, so x is 320 + 2 x 10 = 340 and y is 200 + 2 x 255 =
  // 710; the held key still yields back.
  Report(11, 10, -1, 0);
  PollExternalControl();
  EXPECT_EQ(Pointer(), (std::array<int, 2>{340, 710}));
  EXPECT_EQ(ExternalControlState.MoveBits, kMoveBack);
  // Cleared so that the filter starts from zero words.
  PointerSmoothing = {};
  Report(4, 10, 1, 0);
  PollExternalControl();
  // a = (320 x 28) >> 5 = 280; c = (16 x 31) >> 5 = 15.
  EXPECT_EQ(Pointer(), (std::array<int, 2>{2 * 280 + 320, 2 * 15 + 200}));
  // Same report again: the filter adds its last word to the new input, so the pointer keeps
  // moving.
  PollExternalControl();
  // a = ((320 + 280) x 28) >> 5 = 525; c = ((16 + 15) x 31) >> 5 = 30.
  EXPECT_EQ(Pointer(), (std::array<int, 2>{2 * 525 + 320, 2 * 30 + 200}));

  // Another kind of report changes nothing.
  At(1, 2);
  // Kind 9 is neither smoothed nor direct, so even its button press leaves the pointer where it
  // is.
  Report(9, 10, 10, 0x01);
  PollExternalControl();
  EXPECT_EQ(Pointer(), (std::array<int, 2>{1, 2}));
}

}  // namespace
