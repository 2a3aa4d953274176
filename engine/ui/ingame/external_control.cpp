/*
 * Turns the chosen control device into the shared ExternalControlState on each frame.
 * InitExternalControl resets the angles and flags for a mode number. It records
 * ExternalControlSetUp only for modes 2, 6 and 7, and PollExternalControl does nothing while that
 * value is 0. Each poll then dispatches on ExternalControlMode to key and mouse sampling,
 * head-angle readers and the tracker path. The tracker path runs ReadTracker, then TrackerAxes,
 * then TrackerStep. TrackerStep handles the button edges and then either steps the pointer through
 * a menu region or places it from smoothed axes. Hooks from InGameHooksInUse, when set, replace
 * both init and poll entirely.
 */
#include "engine/ui/ingame/external_control.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

#include "engine/platform/ail_emulation.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"

ExternalDeviceReportsRecord ExternalDeviceReports;
TrackerStateRecord TrackerState;
PointerSmoothingRecord PointerSmoothing;
// 768 is also the value kept when no VIPPORT entry is found.
int32_t VipPort = 768;
uint8_t ExternalPollReady = 0;

namespace {

// Returned by InitExternalControl for every mode that ends without a ready device.
constexpr uint16_t kNoDevice = 0xFFFF;
constexpr int32_t kNoVipPort = 768;
// The start value of the negated positive extremes. Any real reading lowers them through std::min.
constexpr int32_t kUncalibrated = 10000000;
constexpr uint8_t kSnapshotKey = 0x2E;
// The index of the spell panel's key binding, as passed to BindingHeld.
constexpr int kSpellPanelBinding = 5;
constexpr uint8_t kLeftButton = 0x01, kRightButton = 0x02, kMoveButton = 0x04, kPanelButton = 0x08;
constexpr int kRowStartSprite = 88, kSlotSprite = 89, kLevelBoxSprite = 163;
// spellIndex divided by 13 picks the row: indices 0 to 12 are row 0, and 13 or more are row 1.
constexpr int kSlotsPerRow = 13;

// Every reader writes into this one ExternalControlState, so a later step in the same poll can
// overwrite an earlier one.
ExternalControlStateRecord& Control() { return ExternalControlState; }

// The move bits of the held keys of bindings 0..3.
uint16_t HeldMoveKeys() {
  const uint16_t moveBits[4] = {kMoveForward, kMoveBack, kMoveLeft, kMoveRight};
  uint16_t bits = 0;
  for (int role = 0; role < 4; ++role) {
    if (BindingHeld(role)) {
      bits |= moveBits[role];
    }
  }
  return bits;
}

// Calibration and kind survive the reset, so the callers set them first. The positive extremes
// restart at kUncalibrated, and the negative ones restart at 0.
void ResetTracker(TrackerStateRecord& tracker) {
  const uint8_t calibration = tracker.calibration;
  const uint8_t kind = tracker.deviceKind;
  tracker = {};
  tracker.calibration = calibration;
  tracker.deviceKind = kind;
  tracker.positiveX = kUncalibrated;
  tracker.positiveY = kUncalibrated;
}

// The keys and the mouse as the pointer layer left them.
void SampleKeysAndMouse() {
  // MoveBits and InputFlags are replaced outright, not merged, so flags from an earlier poll step
  // are lost.
  ExternalControlStateRecord& c = Control();
  c.MoveBits = HeldMoveKeys();
  const PointerButtonsRecord& b = PointerButtons;
  c.InputFlags = (b.leftLatch != 0 ? kLeftClick : 0) | (b.rightLatch != 0 ? kRightClick : 0) |
                 (b.leftHeld != 0 ? kLeftHeld : 0) | (b.rightHeld != 0 ? kRightHeld : 0) |
                 (BindingHeld(kSpellPanelBinding) ? kSpellPanelKeyHeld : 0);
  c.pointerX = PointerState2D.x;
  c.pointerY = PointerState2D.y;
  c.pressX = PointerButtons.pressX;
  c.pressY = PointerButtons.pressY;
}

// A button's edges: pressed sets its click and held bits and the press position, released
// clears both.
void ButtonEdge(TrackerStateRecord& t, uint8_t button, uint32_t flags) {
  ExternalControlStateRecord& c = Control();
  const bool now = (t.buttons & button) != 0;
  const bool before = (t.previousButtons & button) != 0;
  if (now && !before) {
    c.InputFlags |= flags;
    c.pressX = c.pointerX;
    c.pressY = c.pointerY;
    t.previousButtons |= button;
  } else if (!now && before) {
    c.InputFlags &= ~flags;
    t.previousButtons &= static_cast<uint8_t>(~button);
  }
}

// The panel button switches the spell panel: each press-and-release flips it; the key of
// the spell panel holds it open.
void PanelButton(TrackerStateRecord& t) {
  ExternalControlStateRecord& c = Control();
  if (BindingHeld(kSpellPanelBinding)) {
    t.buttons &= static_cast<uint8_t>(~kPanelButton);
    t.previousButtons &= static_cast<uint8_t>(~kPanelButton);
    c.InputFlags |= kSpellPanelKeyHeld;
    return;
  }
  if (GamePaused()) {
    return;
  }
  const bool now = (t.buttons & kPanelButton) != 0;
  const bool before = (t.previousButtons & kPanelButton) != 0;
  if (now && !before) {
    t.previousButtons |= kPanelButton;
  } else if (!now && before) {
    t.previousButtons &= static_cast<uint8_t>(~kPanelButton);
    c.InputFlags ^= kSpellPanelKeyHeld;
  }
}

// Where the stepped pointer may go and by how much it steps.
struct Region {
  int minX, maxX, minY, maxY, stepX, stepY;
};

// While byte_0x457_1111 is 0, the region spans both slot rows and steps one slot at a time.
// Otherwise it covers only the row of spellIndex and steps x by the level box's width. Example:
// spellIndex 15 gives row 1, whose top is one slot height lower.
Region SpellPanelRegion(const WizardRecord& wizard) {
  const SpellPanelGeometry g = SpellPanelLayout();
  const int s = g.scale;
  const SpriteDescriptor& slot = HudSprite(kSlotSprite);
  const int left = g.xOffset + HudSprite(kRowStartSprite).width * s;
  const int top = g.baseHeight - 2 * slot.height * s;
  if (wizard.str_611.byte_0x457_1111 == 0) {
    return {left,           left + kSlotsPerRow * slot.width * s, top, g.baseHeight, slot.width * s,
            slot.height * s};
  }
  const int row = wizard.str_611.spellIndex_0x458_1112 / kSlotsPerRow != 0 ? 1 : 0;
  const int rowTop = top + row * slot.height * s;
  return {left,
          left + kSlotsPerRow * slot.width * s,
          rowTop,
          rowTop + slot.height * s,
          HudSprite(kLevelBoxSprite).width * s,
          slot.height * s};
}

// The first matching case wins: spell panel states, then a confirm dialog, then the options menus,
// then the volume slider, then pause. Otherwise the region is the full screen width by 480,
// stepped 12 across and 32 down.
Region PointerRegion() {
  const int s = UiScale();
  const PlayerRecord& record = LocalPlayerRecord();
  const uint8_t state = record.MenuState_0x3DF_2BE4_12221;
  if (state == kMenuSpellPanel || state == kMenuMapSpellPanel) {
    return SpellPanelRegion(record.dword_0x3E6_2BE4_12228);
  }
  if (ConfirmKind != kConfirmNone) {
    const DialogOrigin o = ConfirmDialogOrigin(s);
    return {o.x, o.x + 100 * s, o.y, o.y + 32 * s, 50 * s, 32 * s};
  }
  if (state == kMenuOptions || state == kMenuMapOptions) {
    // Example: ScreenWidth 640 and MenuWidth 200 give 220 + 100 = 320. Since minX equals maxX, x
    // is pinned to that centre.
    const int centre = (int(ScreenWidth) - MenuWidth) / 2 + MenuWidth / 2;
    return {centre, centre, 67, 393, 0, 4};
  }
  const PauseMenuGeometry g = PauseMenuLayout(s);
  if (VolumeSliderKind != kSliderNone) {
    const int top = g.y0 + 4 * g.rowHeight;
    return {g.x0 + 4 * s, g.x0 + g.width - 8 * s, top, top + 24 * s, 4 * s, 24 * s};
  }
  if (GamePaused()) {
    return {g.x0, g.x0 + g.width, g.y0, g.y0 + 4 * g.rowHeight, g.width / 2, g.rowHeight};
  }
  return {0, int(ScreenWidth), 0, 480, 12, 32};
}

// While this is true, the tracker moves the pointer in steps through PointerRegion instead of
// placing it from its axes.
bool StepMode() {
  const uint8_t state = LocalPlayerRecord().MenuState_0x3DF_2BE4_12221;
  return (Control().InputFlags & kSpellPanelKeyHeld) != 0 || GamePaused() ||
         ConfirmKind != kConfirmNone || state == kMenuOptions || state == kMenuMapOptions ||
         state == kMenuMessagePanel;
}

// One of the smoothing filters' words: 16-bit, rounded toward zero for negative values.
int16_t Smoothed(int value, int16_t kept, int factor) {
  const int t = int(int16_t(value + kept)) * factor;
  return static_cast<int16_t>(t < 0 ? (t + 64) >> 5 : t >> 5);
}

void TrackerStep(TrackerStateRecord& t, bool smoothed) {
  ExternalControlStateRecord& c = Control();
  // kept: the results read as unsigned bytes, so -1 steps and places like 255.
  const int x = uint8_t(t.axisX);
  const int y = uint8_t(t.axisY);
  // The button edges run before StepMode, so a panel toggle made this frame already decides
  // whether the pointer steps.
  ButtonEdge(t, kLeftButton, kLeftClick | kLeftHeld);
  ButtonEdge(t, kRightButton, kRightClick | kRightHeld);
  PanelButton(t);
  if (StepMode()) {
    const Region r = PointerRegion();
    if (r.minX == r.maxX) {
      c.pointerX = r.minX;
    }
    // kept: the pointer steps only down and right, whatever the sign of the axes.
    if (y != 0) {
      c.pointerY += r.stepY;
    }
    if (x != 0) {
      c.pointerX += r.stepX;
    }
    // A step past an edge stops at that edge. The pointer does not wrap around.
    c.pointerX = std::clamp<int32_t>(c.pointerX, r.minX, r.maxX);
    c.pointerY = std::clamp<int32_t>(c.pointerY, r.minY, r.maxY);
    return;
  }
  // With the move button held, any nonzero axis becomes a back or right move, and the pointer
  // stays where it is.
  if (t.buttons & kMoveButton) {
    c.MoveBits |= (y != 0 ? kMoveBack : 0) | (x != 0 ? kMoveRight : 0);
    return;
  }
  PointerSmoothingRecord& f = PointerSmoothing;
  if (smoothed) {
    // x is scaled by 32 and y by 16 before filtering. Example: x = 1 with a = 0 gives 896 >> 5 =
    // 28, and the next frame gives (32 + 28) * 28 >> 5 = 52.
    f.a = Smoothed(32 * x, f.a, 28);
    f.c = Smoothed(16 * y, f.c, 31);
  } else {
    f.a = int16_t(x);
    f.c = int16_t(y);
  }
  // The pointer is placed at twice the filter word, offset by 320 and 200. Example: an unsmoothed
  // x of 255 gives 830.
  c.pointerX = 2 * f.a + 320;
  c.pointerY = 2 * f.c + 200;
  c.MoveBits |= HeldMoveKeys();
}

void ReadTracker(bool smoothed) {
  TrackerStateRecord& t = TrackerState;
  const ExternalDeviceReportsRecord& device = ExternalDeviceReports;
  // The raw values are copied before TrackerAxes runs, because TrackerAxes reads rawX, rawY and
  // buttons.
  t.rawX = device.trackerX;
  t.rawY = device.trackerY;
  t.buttons = device.trackerButtons;
  TrackerAxes(t);
  TrackerStep(t, smoothed);
}

void PollHeadTracker() {
  ExternalControlStateRecord& c = Control();
  c.DeviceReady = 1;
  // The snapshot is copied before the new angles are read, so it holds the previous poll's angles.
  // Roll is never updated here.
  if (LastKeyScan == kSnapshotKey) {
    c.snapshotYaw = c.headYaw;
    c.snapshotPitch = c.headPitch;
    c.snapshotRoll = c.headRoll;
  }
  c.headPitch = ExternalDeviceReports.vioPitch * 4;
  // Degrees become 2048 units per turn. Example: 90 gives 512.
  c.headYaw = ExternalDeviceReports.vioYawDegrees * 2048 / 360;
}

void PollDisplay() {
  ExternalControlStateRecord& c = Control();
  c.DeviceReady = 1;
  const auto raw = static_cast<int32_t>(ExternalDeviceReports.displayYaw);
  // The yaw word is negated, scaled to 2048 units and masked to 0..2047. Example: raw 16384 gives
  // 4261412864 / 65535 = 65024, which masks to 1536.
  c.headYaw = int32_t((static_cast<uint32_t>(-2048 * raw) / 65535) & 0x7FF);
}

void PollExtern() {
  ExternalControlStateRecord& c = Control();
  const ExternalDeviceReportsRecord& device = ExternalDeviceReports;
  // The angles are copied for every report kind, including kinds that leave the pointer alone.
  c.headYaw = device.reportYaw;
  c.headPitch = device.reportPitch;
  TrackerStateRecord& t = TrackerState;
  switch (device.reportKind) {
    case 0:
      SampleKeysAndMouse();
      return;
    case 4:
    case 11:
      t.axisX = device.reportX;
      t.axisY = device.reportY;
      t.buttons = device.reportButtons;
      TrackerStep(t, device.reportKind == 4);
      return;
    default:
      return;
  }
}

// "NAME=" at the start of `entry`, the name in any case.
const char* ValueOf(const char* entry, const char* name) {
  const std::size_t length = std::strlen(name);
  for (std::size_t i = 0; i < length; ++i) {
    if (entry[i] == '\0' || std::toupper(static_cast<unsigned char>(entry[i])) != name[i]) {
      return nullptr;
    }
  }
  return entry[length] == '=' ? entry + length + 1 : nullptr;
}

// kept: the digits are decimal characters read as hexadecimal digits ("10" is 16); an
// overflow stops at the largest value of the sign.
int32_t ParsePort(const char* text) {
  // Leading blanks, one sign and a "0x" prefix are skipped. Reading stops at the first non-decimal
  // character. Example: "300" gives 768.
  while (*text == ' ' || *text == '\t') {
    ++text;
  }
  bool negative = false;
  if (*text == '-' || *text == '+') {
    negative = *text == '-';
    ++text;
  }
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text += 2;
  }
  int64_t value = 0;
  // The negative limit is one higher, so negating it still fits in int32_t.
  const int64_t limit = negative ? int64_t{std::numeric_limits<int32_t>::max()} + 1
                                 : std::numeric_limits<int32_t>::max();
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    value = std::min(value * 16 + (*text - '0'), limit);
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

bool VipPortSetup(std::span<const char* const> environment) {
  // The display yaw is cleared on every set-up, whether or not a port is found.
  ExternalDeviceReports.displayYaw = 0;
  for (const char* entry : environment) {
    if (entry == nullptr) {
      break;
    }
    // The first VIPPORT entry wins. Even with a port, success depends on whether the display
    // answers.
    if (const char* value = ValueOf(entry, "VIPPORT")) {
      VipPort = ParsePort(value);
      return ExternalDeviceReports.displayAnswers;
    }
  }
  VipPort = kNoVipPort;
  return false;
}

bool VipPortSetup() { return VipPortSetup(DosEnvironmentTable); }

uint16_t InitExternalControl(uint8_t mode) {
  // When the hook is set, none of the reset below happens.
  if (const auto& hook = InGameHooksInUse().initExternalControl) {
    return hook(mode);
  }
  ExternalControlStateRecord& c = Control();
  c.headYaw = c.headPitch = c.headRoll = 0;
  c.snapshotYaw = c.snapshotPitch = c.snapshotRoll = 0;
  c.InputFlags = 0;
  c.DeviceReady = 0;
  ExternalControlMode = mode;
  TrackerStateRecord& t = TrackerState;
  switch (mode) {
    case 2:
      if (!VipPortSetup()) {
        return kNoDevice;
      }
      Log().debug("VFX INITIALISED\n");
      c.DeviceReady = 1;
      c.InputFlags = 0;
      // Only modes 2, 6 and 7 record ExternalControlSetUp. Every other mode leaves it unchanged,
      // so polling depends on an earlier set-up.
      ExternalControlSetUp = 2;
      return 1;
    case 4:
      // The calibration is set before ResetTracker, which keeps it. With 3 the next TrackerAxes
      // zeroes the extremes, and with 2 (mode 11) it begins calibrating.
      t.calibration = 3;
      t.deviceKind = 7;
      ResetTracker(t);
      return kNoDevice;
    case 6:
      // Mode 6 clears the whole tracker, calibration included. Its poll goes through PollExtern,
      // which never calls TrackerAxes.
      t = {};
      ExternalControlSetUp = 6;
      return 1;
    case 7:
      ExternalControlSetUp = 7;
      return 1;
    case 8:
    case 9:
      c.DeviceReady = 1;
      return kNoDevice;
    case 11:
      t.calibration = 2;
      t.deviceKind = 4;
      ResetTracker(t);
      return kNoDevice;
    default:
      return kNoDevice;
  }
}

void PollExternalControl() {
  if (const auto& hook = InGameHooksInUse().pollExternalControl) {
    return hook();
  }
  if (ExternalControlSetUp == 0) {
    return;
  }
  // Only the first poll clears InputFlags. Later polls keep whatever the readers leave.
  if (ExternalPollReady == 0) {
    ExternalPollReady = 1;
    Control().InputFlags = 0;
  }
  switch (ExternalControlMode) {
    case 7:
      SampleKeysAndMouse();
      return;
    case 1:
      SampleKeysAndMouse();
      PollHeadTracker();
      return;
    case 8:
    case 12:
      PollHeadTracker();
      // In each pair of modes, the lower one (4, 8, 9) smooths the pointer and the higher one (11,
      // 12, 13) places it directly.
      ReadTracker(ExternalControlMode == 8);
      return;
    case 2:
      SampleKeysAndMouse();
      PollDisplay();
      // PollDisplay never sets pitch, so mode 2 forces it to 0.
      Control().headPitch = 0;
      return;
    case 9:
    case 13:
      PollDisplay();
      ReadTracker(ExternalControlMode == 9);
      return;
    case 4:
    case 11:
      ReadTracker(ExternalControlMode == 4);
      return;
    case 6:
      PollExtern();
      return;
    default:
      return;
  }
}

void TrackerAxes(TrackerStateRecord& t) {
  // Either field at 0 wipes the whole record, including the raw values just copied in.
  if (t.calibration == 0 || t.deviceKind == 0) {
    t = {};
    return;
  }
  switch (t.calibration) {
    case 3:
      // After a reset the extremes are 0 and the state jumps straight to in use, skipping
      // calibration.
      t.positiveX = t.negativeX = t.positiveY = t.negativeY = 0;
      if (t.deviceKind == 7) {
        t.countdown = 0;
      }
      t.calibration = 1;
      return;
    case 2: {
      const auto take = [](int32_t raw, int32_t& positive, int32_t& negative) {
        // Example: raw 500 lowers positive from 10,000,000 to -500, and raw -300 raises negative
        // to 300.
        if (raw > 0) {
          positive = std::min(positive, -raw);
        } else if (raw < 0) {
          negative = std::max(negative, -raw);
        }
        positive = std::min(positive, 0);
        negative = std::max(negative, 0);
      };
      take(t.rawX, t.positiveX, t.negativeX);
      take(t.rawY, t.positiveY, t.negativeY);
      // Calibration ends only once both sides of both axes have been seen.
      if (t.positiveX < 0 && t.negativeX > 0 && t.positiveY < 0 && t.negativeY > 0) {
        if (t.deviceKind >= 5) {
          t.countdown = 0;
        }
        t.calibration = 1;
      }
      return;
    }
    case 1:
      break;
    default:
      return;
  }
  const uint8_t kind = t.deviceKind;
  // Kinds 1, 3 and 5 keep two buttons and the others keep four. Kind 7 also keeps bits 0x30 while
  // its countdown runs.
  uint8_t mask = (kind == 1 || kind == 3 || kind == 5) ? 0x03 : 0x0F;
  if (kind == 7 && t.countdown > 0) {
    mask |= 0x30;
  }
  t.buttons &= mask;
  if (kind == 1 || kind == 2 || kind == 7) {
    // A digital axis is nonzero only beyond a calibrated extreme. Example: positive -500 and raw
    // 600 give -1, and negative 300 and raw -400 give 1.
    const auto digital = [](int64_t raw, int64_t positive, int64_t negative) -> int8_t {
      if (positive + raw > 1) {
        return -1;
      }
      return raw + negative < 0 ? 1 : 0;
    };
    t.axisX = digital(t.rawX, t.positiveX, t.negativeX);
    t.axisY = digital(t.rawY, t.positiveY, t.negativeY);
    return;
  }
  // A dead zone of one eighth of the span is taken off. Example: r = -400 with negative 300 gives
  // span 700, h 87 and divisor 526, so (313 * 127) / 526 = 75. A positive raw value gives a
  // negative result.
  const auto analog = [](int64_t r, int64_t positive, int64_t negative) -> int8_t {
    const int64_t u = -r;
    const int64_t span = u + (r > 0 ? positive : negative);
    const int64_t h = span >> 3;
    const int64_t divisor = span - 2 * h == 0 ? 1 : span - 2 * h;
    int64_t result = 0;
    if (r > 0) {
      result = u - h > 0 ? 0 : (r + h) * 127 / divisor;
    } else {
      result = u - h < 0 ? 0 : (u - h) * 127 / divisor;
    }
    return static_cast<int8_t>(std::clamp<int64_t>(result, -127, 127));
  };
  t.axisX = analog(t.rawX, t.positiveX, t.negativeX);
  t.axisY = analog(t.rawY, t.positiveY, t.negativeY);
  if (kind == 5 || kind == 6) {
    // Kinds 5 and 6 restart the countdown on every in-use reading.
    t.countdown = 0xFF00;
  }
}
