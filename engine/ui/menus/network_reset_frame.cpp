// The front-end frame the network layer draws while it waits to join a match, so the screen
// stays alive: the menu picture, its animations, the multiplayer button and a turning pointer.
#include <cstdint>

#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

namespace {

constexpr int16_t kFirstWaitSprite = 40;
constexpr int16_t kLastWaitSprite = 50;
constexpr uint32_t kWaitStepCentiseconds = 4;
constexpr int kMultiplayerButton = 2;

int16_t WaitSprite = kFirstWaitSprite;
uint32_t LastWaitStep = 0;

void StepWaitPointer() {
  const uint32_t now = MenuTime();
  if (now - LastWaitStep >= kWaitStepCentiseconds) {
    LastWaitStep = now;
    WaitSprite =
        WaitSprite >= kLastWaitSprite ? kFirstWaitSprite : static_cast<int16_t>(WaitSprite + 1);
  }
  SetPointerSprite(MenuSprite(WaitSprite));
}

}  // namespace

void DrawNetworkResetFrame() {
  NoteFrameStart();
  CopyMenuPictureToScreen();
  DrawSprite(185, 232, MenuSprite(66), 1);
  DrawMenuAnimations();
  const MenuButton& button = MainMenuButtonList[kMultiplayerButton];
  DrawSprite(button.x, button.y, MenuSprite(button.hoverSprite), 1);
  StepWaitPointer();
  PaceAndPresentFrameWithMessages(0, MenuFrameRateLimit);
  ReadMenuInput();
}
