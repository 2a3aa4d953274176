// The main menu: its picture with the animated sprites, the buttons and help lines, the
// version text, and the intro replayed after a minute without input.
#include <algorithm>
#include <cstring>

#include "engine/net/message_log.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/menus/front_end.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/result_screens.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

namespace {

constexpr uint32_t kMenuMusicTrack = 4;
constexpr int kMenuMusicVolume = 127;
constexpr uint32_t kIdleReplayHundredths = 6100;
constexpr uint32_t kAnimationStepHundredths = 4;
constexpr uint8_t kMenuPointerSprite = 39;
constexpr uint8_t kControlModeSprite = 66;
constexpr uint8_t kHelpKey = 59;
constexpr uint8_t kMultiplayerFlag = 0x10;

// What the menu watches for the intro replay: the pointer and key when they last changed.
struct IdleWatch {
  int16_t x = 0;
  int16_t y = 0;
  MenuKeyPress key;
  uint32_t since = 0;
};

bool Unchanged(const IdleWatch& idle) {
  return idle.x == MenuPointerX && idle.y == MenuPointerY &&
         idle.key.scanCode == MenuKey.scanCode && idle.key.character == MenuKey.character;
}

void RestartIdle(IdleWatch& idle) { idle = {MenuPointerX, MenuPointerY, MenuKey, MenuTime()}; }

void StartMenuMusic() {
  StopMusic();
  StartMusic(kMenuMusicTrack, kMenuMusicVolume);
}

// The second eye and the key state as a level expects them.
void LeaveForLevel() {
  SavedStereoMode = 0;
  PauseStereoCount = 0;
  StereoMode() = 0;
  ClearKeyState();
}

// mend: the window's close box went unanswered in the menus; it quits the game as the quit
// button does.
void QuitOnWindowClose() {
  if (WindowCloseRequested != 0) {
    LocalPlayerRecord().byte_0x004_2BE0_11234 = 1;
    FrontEndDone = 1;
  }
}

void ToggleHelp() {
  ConfigDirty = 1;
  GameOptions.help = GameOptions.help != 1 ? 1 : 0;
}

void ComposeMenuFrame() {
  if (ScreenBuffer != nullptr && MenuPicture != nullptr) {
    const std::size_t screen = std::size_t{ScreenWidth} * ScreenHeight;
    std::memcpy(ScreenBuffer, MenuPicture, std::min(screen, MenuPictureBytes));
  }
  DrawSprite(185, 232, MenuSprite(kControlModeSprite), 1);
  DrawMenuAnimations();
  DrawString(kVersionText, 10, 465, NearestPaletteColour(MenuPalette, 255, 0, 0), 1);
}

void FadeInMenu() { FadePalette(MenuPalette, 32, 0, 10); }

// The intro film of `variant` over the menu, then the menu again over the loaded set's
// picture: the set the film's end loads or, when that load fails, the one still loaded.
// mend: the menu kept the picture pointer it found on entry, swapped it in for the film and put
// it back on leaving; the 1995 buffers were static, so any such pointer saw the picture loaded
// last. Here a load frees the pieces it replaces: the menu's own load freed that picture, and a
// load after the film that failed left the menu drawing from freed memory. The menu keeps no
// picture pointer of its own; it draws the one the loaded set holds.
void ReplayIntro(IdleWatch& idle, int& variant) {
  ReplayIntroPart(variant);
  MenuKey = {};
  RestartIdle(idle);
  StartMenuMusic();
  variant = variant == 1 ? 2 : 1;
}

// The result the main loop kept after a network match: logged, and shown (which forgets it)
// unless an automatic test runs, whose next match end replaces it.
void ShowWaitingMatchResult() {
  if (MatchResultText.empty()) {
    return;
  }
  if (CommandLineOptions.network_debug) {
    NetworkLog("MENU: showing result %s\n", MatchResultText.c_str());
  }
  if (!CommandLineOptions.auto_test) {
    NetworkResultScreen();
  }
}

}  // namespace

void DrawMenuAnimations() {
  const uint32_t now = MenuTime();
  for (MenuSpriteAnim& anim : MainMenuAnimations) {
    DrawSprite(anim.x, anim.y, MenuSprite(anim.frame), 1);
    if (now - anim.time >= kAnimationStepHundredths) {
      anim.frame = static_cast<int16_t>(anim.frame + 1 > anim.last ? anim.first : anim.frame + 1);
      anim.time = now;
    }
  }
  for (const MenuButton* button = MainMenuButtonList; button->x != 0 || button->y != 0; ++button) {
    if (button->enabled != 0 && button->highlighted != 0) {
      DrawSprite(button->x, button->y, MenuSprite(button->hoverSprite), 1);
    }
  }
}

void MainMenuScreen() {
  FontSetKind = 0;
  StopCdTrack();
  LoadSoundBank(0);
  IdleWatch idle;
  int replayVariant = 1;
  CentreMenuPointer();
  StartMenuMusic();
  ShowWaitingMatchResult();
  PlatformState.lastSdlScancode = 0;
  if (MainMenuFirstVisit == 0 && (GameModeFlags[0] & kMultiplayerFlag) == 0) {
    LevelSelectScreen(nullptr);
    // mend: a close box used on the map led through the main menu's picture and fade-in
    // before it quit; the game ends from the map.
    QuitOnWindowClose();
    if (FrontEndDone != 0) {
      LeaveForLevel();
      return;
    }
  }
  GameModeFlags[0] &= static_cast<uint8_t>(~kMultiplayerFlag);
  LoadMenuPictureSet(static_cast<uint8_t>(ScreenMode), kMainMenuScreen);
  ClearMenuInput();
  SetPointerSprite(MenuSprite(kMenuPointerSprite));
  RestartIdle(idle);
  bool fadeIn = true;
  while (FrontEndDone == 0) {
    UpdateStateMonitor();
    NoteFrameStart();
    if (!Unchanged(idle)) {
      RestartIdle(idle);
    } else if (MenuTime() - idle.since >= kIdleReplayHundredths) {
      ReplayIntro(idle, replayVariant);
      fadeIn = true;
    }
    if (MenuKey.scanCode == kHelpKey) {
      ToggleHelp();
    }
    ComposeMenuFrame();
    if (MainMenuButtons() == 1) {
      FadeInMenu();
      RestartIdle(idle);
    } else if (fadeIn) {
      FadeInMenu();
    } else {
      PresentMenuFrame();
    }
    fadeIn = false;
    ReadMenuInput();
    QuitOnWindowClose();
  }
  LeaveForLevel();
}
