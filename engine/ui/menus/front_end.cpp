// The front end's state machine between levels, the two menu screen-mode switches and the
// start-up banner.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/net/net.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/menus/front_end.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_modes.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

namespace {

constexpr std::size_t kMenuBlockBytes = 3000000;
constexpr std::size_t kMenuSecondEyeOffset = 200000;
constexpr std::size_t kLowResSecondEyeOffset = 2000000;
constexpr uint8_t kMultiplayerKind = 7;
constexpr uint8_t kControlModeKind = 13;

// The block the menu modes hand the second eye; one live block, replaced on every switch.
std::unique_ptr<uint8_t[]> MenuModeBlock;

void ReplaceMenuModeBlock(std::size_t secondEyeOffset) {
  ReleaseSpriteSetBlocks();
  MenuModeBlock.reset(new (std::nothrow) uint8_t[kMenuBlockBytes]());
  if (!MenuModeBlock) {
    Log().error("ERROR: Allocation MenuWorkBlock.");
    return;
  }
  MenuWorkBlock = MenuModeBlock.get();
  MenuWorkBlockBytes = kMenuBlockBytes;
  SecondEyeBuffer = MenuWorkBlock + secondEyeOffset;
  SecondEyeBufferBytes = kMenuBlockBytes - secondEyeOffset;
}

SpriteSetEntry* PointerSet() { return SpriteSetTableEntry(kMenuSpriteList); }

void FillScreenWithBlack(std::size_t bytes) {
  if (ScreenBuffer != nullptr) {
    const std::size_t held = std::size_t{ScreenWidth} * ScreenHeight;
    std::memset(ScreenBuffer, NearestPaletteColour(GamePalette, 0, 0, 0),
                bytes < held ? bytes : held);
  }
}

void ClearGamePalette() { std::memset(GamePalette, 0, kGamePaletteBytes); }

void ResetMainMenuButtons() {
  for (MenuButton* button = MainMenuButtonList; button->x != 0 || button->y != 0; ++button) {
    button->pressed = 0;
    button->highlighted = 0;
    if (button->kind == kMultiplayerKind) {
      button->enabled = NetNcbsReady != 0 ? 1 : 0;
    } else if (button->kind == kControlModeKind) {
      button->enabled = 1;
    }
  }
}

void EnterFrontEnd(bool skipMenus) {
  const bool autoTest = CommandLineOptions.auto_test != 0;
  if (!autoTest && !skipMenus) {
    FrontEndDone = 0;
    if (SkipScreens == 1 || FrontEndStep != 0) {
      PlayLevelCutScene();
      EnterMenuScreenMode();
    }
  } else {
    SkipScreens = 1;
    FrontEndDone = skipMenus ? 1 : 0;
    PlayLevelCutScene();
    EnterMenuScreenMode();
  }
  if (SkipScreens == 1) {
    // mend: options changed since the last pass were read over from the file and lost.
    WriteConfigDat();
    LoadConfigAndLanguage();
    // mend: without a usable CONFIG.DAT the language screen ran in the menu mode and left it,
    // so the main menu that follows loaded no pictures and stayed black; it gets the menu mode
    // back (nothing switches when the mode is still on).
    EnterMenuScreenMode();
    FrontEndStep = 4;
  }
}

void RunFrontEndStep() {
  switch (FrontEndStep) {
    case 0:
      LoadConfigAndLanguage();
      FrontEndStep = 1;
      break;
    case 1:
      FrontEndStep = 3;
      break;
    case 3:
      IntroScreen(0);
      FrontEndStep = 4;
      break;
    case 4:
      MainMenuScreen();
      break;
    case 5:
      FrontEndDone = 1;
      break;
    default:
      break;
  }
}

}  // namespace

void CentreMenuPointer() {
  if ((ScreenMode & 1) != 0) {
    WarpPointer(320, 240);
  } else {
    WarpPointer(static_cast<int>(ScreenWidth / 2), static_cast<int>(ScreenHeight / 2));
  }
}

void PresentMenuFrame() {
  if ((ScreenMode & 1) != 0) {
    PaceAndPresentFrame(MenuFrameRateLimit);
  } else {
    PaceAndPresentFrameWithMessages(0, MenuFrameRateLimit);
  }
}

void MenusAndIntros(bool skipMenus) {
  if (NetGameHooks.lobby != nullptr) {
    NetGameHooks.lobby->LobbySession = SkipScreens;
  }
  EnterFrontEnd(skipMenus);
  ForgetMenuPictureSet();
  ClearMenuInput();
  MenuPointerX = MenuPointerY = 0;
  MenuKey = {};
  ResetMainMenuButtons();
  CentreMenuPointer();
  WriteConfigDat();
  do {
    UpdateStateMonitor();
    RunFrontEndStep();
  } while (FrontEndDone == 0);
  LeaveMenuScreenMode();
  MainMenuFirstVisit = 0;
  WriteConfigDat();
}

int EnterMenuScreenMode() {
  if (MenuHooks.enterMenuScreenMode.IsSet()) {
    return MenuHooks.enterMenuScreenMode();
  }
  if ((ScreenMode & 8) == 0) {
    ExpandSpriteTablesLowRes(PointerSet());
    PointerVisible = 0;
    if (ScreenMode == 1) {
      ScreenMode = 8;
      ReplaceMenuModeBlock(kMenuSecondEyeOffset);
      sub_6EB90(PointerSet());
      ClearGamePalette();
      SetPalette(GamePalette);
      SetHighResMode(GamePalette);
      SetPalette(GamePalette);
      FillScreenWithBlack(640 * 480);
      AllocMenuBuffers();
    }
  }
  SetFirstPointerSprite();
  return 0;
}

void LeaveMenuScreenMode() {
  if (MenuHooks.leaveMenuScreenMode.IsSet()) {
    return MenuHooks.leaveMenuScreenMode();
  }
  ExpandSpriteTablesLowRes(PointerSet());
  PointerVisible = 0;
  ScreenMode = 1;
  // kept: the low-resolution second eye starts 2,000,000 bytes in, not 200,000.
  ReplaceMenuModeBlock(kLowResSecondEyeOffset);
  sub_6EB90(PointerSet());
  ClearGamePalette();
  FillScreenWithBlack(320 * 200);
  SetPalette(GamePalette);
  SetLowResMode(GamePalette);
  SetPalette(GamePalette);
  FillScreenWithBlack(320 * 200);
  AllocMenuBuffers();
  SetFirstPointerSprite();
}

// The banner goes to the terminal the program was started from.
void PrintStartupBanner() { std::fprintf(stderr, "velkor %s\n", kVersionText); }
