// Placeholder bodies of the front end's screens until they are built.
#include <cstdint>

#include "engine/shell/core/pending.h"
#include "engine/ui/menus/menus.h"

VELKOR_PENDING void ReadMenuInput() {
  VELKOR_PENDING_BODY(ReadMenuInput);
  MenuHooks.readMenuInput();
}
VELKOR_PENDING void ClearMenuInput() {
  VELKOR_PENDING_BODY(ClearMenuInput);
  MenuHooks.clearMenuInput();
}
VELKOR_PENDING int ReadScreenChunk(const char* path, uint8_t* destination, uint32_t offset,
                                   uint32_t length) {
  VELKOR_PENDING_BODY(ReadScreenChunk, path, destination, offset, length);
  return MenuHooks.readScreenChunk(path, destination, offset, length);
}
VELKOR_PENDING void LoadMenuPictureSet(uint8_t mode, uint8_t screen) {
  VELKOR_PENDING_BODY(LoadMenuPictureSet, mode, screen);
  MenuHooks.loadMenuPictureSet(mode, screen);
}
VELKOR_PENDING void DrawDirectionArrow(int16_t x0, int16_t y0, int16_t x1, int16_t y1,
                                       int16_t dotSprite) {
  VELKOR_PENDING_BODY(DrawDirectionArrow, x0, y0, x1, y1, dotSprite);
}
VELKOR_PENDING uint32_t MenuTime() {
  VELKOR_PENDING_BODY(MenuTime);
  return MenuHooks.menuTime();
}
VELKOR_PENDING int EnterMenuScreenMode() {
  VELKOR_PENDING_BODY(EnterMenuScreenMode);
  return MenuHooks.enterMenuScreenMode();
}
VELKOR_PENDING void LeaveMenuScreenMode() {
  VELKOR_PENDING_BODY(LeaveMenuScreenMode);
  MenuHooks.leaveMenuScreenMode();
}
VELKOR_PENDING void MainMenuScreen() { VELKOR_PENDING_BODY(MainMenuScreen); }
VELKOR_PENDING void DrawMenuAnimations() { VELKOR_PENDING_BODY(DrawMenuAnimations); }
VELKOR_PENDING int ChooseControlMode(MenuButton& button) {
  VELKOR_PENDING_BODY(ChooseControlMode, button);
  return 0;
}
VELKOR_PENDING void IntroScreen(int variant) { VELKOR_PENDING_BODY(IntroScreen, variant); }
VELKOR_PENDING void LogoScreen() { VELKOR_PENDING_BODY(LogoScreen); }
VELKOR_PENDING void PlayLevelCutScene() { VELKOR_PENDING_BODY(PlayLevelCutScene); }
VELKOR_PENDING void ReplayIntroPart(int variant) { VELKOR_PENDING_BODY(ReplayIntroPart, variant); }
