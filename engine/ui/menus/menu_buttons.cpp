// The front end's button lists: one frame of hover, click, Escape and the running action, and
// the help line that points at the buttons; the main menu's and the lobby's lists.
#include <cstdint>

#include "engine/net/message_log.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

HelpLineState MainMenuHelpLine;

namespace {

constexpr int16_t kClickSound = 14;
constexpr uint32_t kHelpStepCentiseconds = 200;
constexpr int16_t kHelpDotSprite = 89;
constexpr int32_t kHelpFrameSprite = 80;
constexpr int kHelpTextWidth = 180;
constexpr uint8_t kMainMenuPictureSet = 4;
constexpr uint8_t kMenuMode = 8;
constexpr int64_t kMenuPointerSprite = 39;
constexpr int kMultiplayerButton = 2;

bool IsListEnd(const MenuButton& button) { return button.x == 0 && button.y == 0; }
bool IsHelpEnd(const MenuHelpLine& line) { return line.textX == 0; }

bool PointerOver(const MenuButton& button) {
  return MenuPointerX >= button.x && MenuPointerX < button.x + button.w &&
         MenuPointerY >= button.y && MenuPointerY < button.y + button.h;
}

MenuButton* FirstPressed(MenuButton* buttons) {
  for (MenuButton* b = buttons; !IsListEnd(*b); ++b) {
    if (b->pressed && b->action != 0) {
      return b;
    }
  }
  return nullptr;
}

MenuButton* FirstOfKind(MenuButton* buttons, uint8_t kind) {
  for (MenuButton* b = buttons; !IsListEnd(*b); ++b) {
    if (b->kind == kind) {
      return b;
    }
  }
  return nullptr;
}

// Clears every flag of the last frame, then answers Escape or the pointer; the button under
// the pointer, or null.
MenuButton* HoverOrPress(MenuButton* buttons) {
  for (MenuButton* b = buttons; !IsListEnd(*b); ++b) {
    b->pressed = 0;
    b->highlighted = 0;
  }
  if (MenuKey.scanCode == kScanEscape) {
    if (MenuButton* quit = FirstOfKind(buttons, kEscapeButtonKind)) {
      quit->pressed = 1;
    }
    return nullptr;
  }
  for (MenuButton* b = buttons; !IsListEnd(*b); ++b) {
    if (b->enabled && PointerOver(*b)) {
      b->highlighted = 1;
      if (MenuButtons & 1) {
        b->pressed = 1;
        PlayMenuClickSound();
      }
      return b;
    }
  }
  return nullptr;
}

int HelpLineOfKind(const MenuHelpLine* help, uint8_t kind) {
  for (int i = 0; !IsHelpEnd(help[i]); ++i) {
    if (help[i].buttonKind == kind) {
      return i;
    }
  }
  return -1;
}

int NextHelpLine(const MenuHelpLine* help, int current) {
  return IsHelpEnd(help[current + 1]) ? 0 : current + 1;
}

void DrawHelpLine(const MenuHelpLine& line) {
  DrawDirectionArrow(line.lineStartX, line.lineStartY, line.lineEndX, line.lineEndY,
                     kHelpDotSprite);
  DrawTextBox(GameText(line.text), line.textX, line.textX + kHelpTextWidth, line.textY,
              kFramedMenuBox, 0, kHelpFrameSprite);
}

// The hovered button's record while the pointer stays on it; once it leaves, nothing for a
// step, then the records in turn, each lighting the button it describes.
void StepHelpLine(MenuButton* buttons, const MenuHelpLine* help, HelpLineState& state,
                  const MenuButton* hovered) {
  if (IsHelpEnd(help[0])) {
    return;
  }
  const uint32_t now = MenuTime();
  const int own = hovered != nullptr ? HelpLineOfKind(help, hovered->kind) : -1;
  if (own >= 0) {
    state.mode = HelpLineMode::kHovered;
    state.current = own;
    state.lastStep = now;
    DrawHelpLine(help[own]);
    return;
  }
  if (state.mode == HelpLineMode::kHovered) {
    state.mode = HelpLineMode::kPaused;
  }
  if (now - state.lastStep >= kHelpStepCentiseconds) {
    state.current = NextHelpLine(help, state.current);
    state.mode = HelpLineMode::kCycling;
    state.lastStep = now;
  }
  if (state.mode != HelpLineMode::kCycling) {
    return;
  }
  const MenuHelpLine& line = help[state.current];
  for (MenuButton* b = buttons; !IsListEnd(*b); ++b) {
    if (b->enabled && b->kind == line.buttonKind) {
      b->highlighted = 1;
    }
  }
  DrawHelpLine(line);
}

// The automated runs: regression mode 0 goes straight to the map, an auto-test match to the
// lobby once per match.
void PressAutomatedButtons() {
  if (CommandLineOptions.mode_test_regressions == 0) {
    MainMenuButtonList[0].action = kActionLevelMap;
    MainMenuButtonList[0].pressed = 1;
  }
  static int32_t lastAutoMatch = -1;
  if (CommandLineOptions.auto_test && lastAutoMatch != FrontEndMatchNumber) {
    lastAutoMatch = FrontEndMatchNumber;
    MainMenuButtonList[kMultiplayerButton].pressed = 1;
    if (CommandLineOptions.network_debug) {
      NetworkLog("AUTOTEST: entering network game (match %d)\n", FrontEndMatchNumber);
    }
  }
}

void ReturnToMainMenu(MenuButton& button) {
  WarpPointer(320, 240);
  // mend: a screen left through the window's close box came back through the main menu's
  // picture, loaded and shown once more; the menu quits at the end of this frame instead.
  if (WindowCloseRequested == 0) {
    LoadMenuPictureSet(kMenuMode, kMainMenuPictureSet);
  }
  ClearMenuInput();
  SetPointerSprite(MenuSprite(kMenuPointerSprite));
  if (button.result == 2) {
    button.result = 0;
  }
}

}  // namespace

void PlayMenuClickSound() { PlaySample_8F100(0, kClickSound, 127, 64, 100, 0, 3); }

void ResetMenuHelpLine() {
  MainMenuHelpLine = HelpLineState{};
  MainMenuHelpLine.lastStep = MenuTime();
}

ButtonListStep StepMenuButtonList(MenuButton* buttons, const MenuHelpLine* help,
                                  HelpLineState& helpState) {
  ButtonListStep step;
  if (MenuButton* pressed = FirstPressed(buttons)) {
    if (RunMenuButtonAction(pressed->action, *pressed)) {
      pressed->pressed = 0;
      ClearMenuInput();
      step.finished = pressed;
    }
    return step;
  }
  const MenuButton* hovered = HoverOrPress(buttons);
  if (help != nullptr && GameOptions.help && !FrontEndDone) {
    StepHelpLine(buttons, help, helpState, hovered);
  }
  return step;
}

int MainMenuButtons() {
  if (MenuHooks.mainMenuButtons.IsSet()) {
    return MenuHooks.mainMenuButtons();
  }
  PressAutomatedButtons();
  const ButtonListStep step =
      StepMenuButtonList(MainMenuButtonList, MainMenuHelpLines, MainMenuHelpLine);
  if (step.finished == nullptr || step.finished->result == 0) {
    return 0;
  }
  ReturnToMainMenu(*step.finished);
  return 1;
}

void LobbyButtons() {
  static HelpLineState noHelp;
  StepMenuButtonList(LobbyButtonList, nullptr, noHelp);
}
