#pragma once
// The per-frame work every front-end button list shares (main menu and lobby): the pressed
// button's action, hover and click, Escape, and the help line that points at the buttons.
#include <cstdint>

#include "engine/ui/menus/menus.h"

// Scan codes the front-end screens answer.
inline constexpr uint8_t kScanEscape = 1;
inline constexpr uint8_t kScanBackspace = 14;
inline constexpr uint8_t kScanTab = 15;
inline constexpr uint8_t kScanEnter = 28;
inline constexpr uint8_t kScanF1 = 59;
inline constexpr uint8_t kScanDelete = 83;

// The kind of the button Escape presses.
inline constexpr uint8_t kEscapeButtonKind = 11;
// An enabled button of a list's table, with no panel.
inline MenuButton EnabledMenuButton(uint32_t action, int16_t x, int16_t y, int16_t w, int16_t h,
                                    uint8_t secondSprite, uint8_t hoverSprite, uint8_t kind) {
  MenuButton button;
  button.action = action;
  button.x = x;
  button.y = y;
  button.w = w;
  button.h = h;
  button.secondSprite = secondSprite;
  button.hoverSprite = hoverSprite;
  button.kind = kind;
  button.enabled = 1;
  return button;
}
// The click sound of the front end's buttons and panels.
void PlayMenuClickSound();

// Where the help line stands: showing the hovered button's record, cycling through the
// records, or pausing after the pointer left a button.
enum class HelpLineMode : uint8_t { kHovered = 1, kCycling = 2, kPaused = 3 };
struct HelpLineState {
  HelpLineMode mode = HelpLineMode::kCycling;
  int current = 0;
  uint32_t lastStep = 0;
};
// The main menu's help line.
extern HelpLineState MainMenuHelpLine;

// What one frame of a button list did.
struct ButtonListStep {
  MenuButton* finished = nullptr;  // the button whose action finished this frame
};
// One frame of `buttons` (ending at a record whose x and y are both 0): runs the first
// pressed button's action, else hovers or presses the button under the pointer (Escape
// presses the kind-11 button); then, with `help` and the help switch on, the help line.
ButtonListStep StepMenuButtonList(MenuButton* buttons, const MenuHelpLine* help,
                                  HelpLineState& helpState);
