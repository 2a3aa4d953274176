// The main menu's control-mode panel: one line per control mode the device layer has; OK
// applies the chosen line's mode, and a tracker mode then waits for the tracker's button to be
// pressed and released (Escape gives the wait up).
#include <cstdint>

#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/external_control.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

namespace {

// One line of the panel: its text, whether it is the chosen one, and the control mode it
// stands for.
struct ControlModeLine {
  int16_t text = 0;
  uint8_t chosen = 0;
  uint8_t mode = 0;
};

// The 1995 program's list of lines is not known; these are the modes that have a behaviour
// in the device layer (3, 5 and 10 have none), each with a text of its own. The tracker modes
// come in pairs: the smoothed step and the direct one. The texts are numbers no other screen
// shows: 444-453 are the key screen's rows.
ControlModeLine Lines[] = {
    {456, 0, 7},   // the mouse
    {457, 0, 1},   // the "vio" head tracker
    {458, 0, 2},   // the head-mounted display
    {459, 0, 6},   // the "extern" controller
    {460, 0, 4},   // a calibrated tracker, smoothed
    {461, 0, 11},  // a calibrated tracker, direct
    {462, 0, 8},   // the head tracker with a tracker, smoothed
    {354, 0, 12},  // the head tracker with a tracker, direct
    {355, 0, 9},   // the display with a tracker, smoothed
    {356, 0, 13},  // the display with a tracker, direct
};
constexpr int kLineCount = sizeof Lines / sizeof Lines[0];

// Two columns of five lines between the caption and the panel's buttons.
constexpr int kLinesPerColumn = 5;
constexpr int16_t kLinesLeft = 8;
constexpr int16_t kColumnWidth = 86;
constexpr int16_t kLinesTop = 18;
constexpr int16_t kLinePitch = 11;

// The button's step counter around the tracker's wait.
enum WaitStep : uint8_t {
  kChoosing = 0,
  kWaitingForPress = 1,
  kWaitingForRelease = 2,
  kReleased = 3,
};

bool IsTrackerMode(uint16_t mode) {
  switch (mode) {
    case 4:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
      return true;
    default:
      return false;
  }
}

// A wait given up with Escape leaves a direct tracker mode for the device it extends.
uint16_t ModeWithoutTracker(uint16_t mode) {
  switch (mode) {
    case 11:
      return 7;
    case 12:
      return 1;
    case 13:
      return 2;
    default:
      return mode;
  }
}

// Marks the line of `mode`; a mode without a line (the panel never chose it) marks the mouse.
void MarkChosen(uint16_t mode) {
  int chosen = 0;
  for (int i = 0; i < kLineCount; ++i) {
    if (Lines[i].mode == mode) {
      chosen = i;
    }
  }
  for (int i = 0; i < kLineCount; ++i) {
    Lines[i].chosen = i == chosen ? 1 : 0;
  }
}

const ControlModeLine& ChosenLine() {
  for (const ControlModeLine& line : Lines) {
    if (line.chosen != 0) {
      return line;
    }
  }
  return Lines[0];
}

int16_t LineX(const MenuButtonPanel& panel, int line) {
  return static_cast<int16_t>(panel.x + kLinesLeft + (line / kLinesPerColumn) * kColumnWidth);
}

int16_t LineY(const MenuButtonPanel& panel, int line) {
  return static_cast<int16_t>(panel.y + kLinesTop + (line % kLinesPerColumn) * kLinePitch);
}

void ChooseLineUnderPointer(const MenuButtonPanel& panel) {
  if ((MenuButtons & 1) == 0) {
    return;
  }
  for (int i = 0; i < kLineCount; ++i) {
    const int16_t x = LineX(panel, i);
    const int16_t y = LineY(panel, i);
    if (MenuPointerX >= x && MenuPointerX < x + kColumnWidth && MenuPointerY >= y &&
        MenuPointerY < y + kLinePitch) {
      MarkChosen(Lines[i].mode);
      return;
    }
  }
}

// The lines the open part of the panel holds; the chosen one in a colour that stands out
// from the panel's own text.
void DrawLines(const MenuButtonPanel& panel) {
  const uint8_t text = MenuPanelTextColour();
  const uint8_t chosen = NearestPaletteColour(MenuPaletteOrGame(), 63, 63, 63);
  for (int i = 0; i < kLineCount; ++i) {
    const int16_t y = LineY(panel, i);
    if (y + kLinePitch > panel.y + panel.slide) {
      continue;
    }
    DrawMenuString(GameText(Lines[i].text), static_cast<uint16_t>(LineX(panel, i)),
                   static_cast<uint16_t>(y), Lines[i].chosen != 0 ? chosen : text);
  }
}

bool TrackerButtonHeld() {
  PollExternalControl();
  return TrackerState.buttons != 0;
}

// One frame of the wait for the tracker's button; 1 once it was pressed and released or the
// wait was given up.
int WaitForTrackerButton(MenuButton& button) {
  if (MenuKey.scanCode == kScanEscape) {
    ExternalControlMode = ModeWithoutTracker(ExternalControlMode);
    button.mapFlag = kChoosing;
    return 1;
  }
  const bool held = TrackerButtonHeld();
  switch (button.mapFlag) {
    case kWaitingForPress:
      if (held) {
        button.mapFlag = kWaitingForRelease;
      }
      return 0;
    case kWaitingForRelease:
      if (!held) {
        button.mapFlag = kReleased;
      }
      return 0;
    default:
      button.mapFlag = kChoosing;
      return 1;
  }
}

// OK: a tracker mode is set up and waited for; any other mode is only written, so the device
// set up before keeps being polled in its place.
int ApplyChosenMode(MenuButton& button) {
  const uint8_t mode = ChosenLine().mode;
  if (!IsTrackerMode(mode)) {
    ExternalControlMode = mode;
    return 1;
  }
  InitExternalControl(mode);
  button.mapFlag = kWaitingForPress;
  return 0;
}

}  // namespace

int ChooseControlMode(MenuButton& button) {
  if (button.mapFlag != kChoosing) {
    return WaitForTrackerButton(button);
  }
  MenuButtonPanel& panel = button.panel;
  if (panel.slide == 0 && panel.result == 0) {
    MarkChosen(ExternalControlMode);
  }
  const int16_t answer = UpdateMenuButton(panel);
  if (answer == 1) {
    return ApplyChosenMode(button);
  }
  if (answer == 2) {
    return 1;
  }
  if (panel.slide == panel.size && panel.result == 0) {
    ChooseLineUnderPointer(panel);
  }
  DrawLines(panel);
  return 0;
}
