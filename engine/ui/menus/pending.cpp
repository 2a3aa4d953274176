// Placeholder bodies of the front end's screens until they are built.
#include <cstdint>

#include "engine/shell/core/pending.h"
#include "engine/ui/menus/menus.h"

VELKOR_PENDING bool StepMenuAnimation(int16_t xOffset, int16_t yOffset, MenuAnimationRecord& record,
                                      int16_t first, int16_t last) {
  VELKOR_PENDING_BODY(StepMenuAnimation, xOffset, yOffset, record, first, last);
  return false;
}
VELKOR_PENDING int InitLineStep(LineStepRecord& record, int16_t targetX, int16_t targetY,
                                int16_t startX, int16_t startY, int16_t stepX, int16_t stepY) {
  VELKOR_PENDING_BODY(InitLineStep, record, targetX, targetY, startX, startY, stepX, stepY);
  return 0;
}
VELKOR_PENDING int StepLine(int16_t& x, int16_t& y, LineStepRecord& record) {
  VELKOR_PENDING_BODY(StepLine, x, y, record);
  return 0;
}
VELKOR_PENDING void StepMenuSprite(MenuSpriteLoop& record, int16_t x, int16_t y) {
  VELKOR_PENDING_BODY(StepMenuSprite, record, x, y);
}
VELKOR_PENDING void DrawMapSprite1280(int16_t x, int16_t y) {
  VELKOR_PENDING_BODY(DrawMapSprite1280, x, y);
}
VELKOR_PENDING void ExpandSymmetricPicture(const uint8_t* source) {
  VELKOR_PENDING_BODY(ExpandSymmetricPicture, source);
}
VELKOR_PENDING int LevelSelectScreen(MenuButton* button) {
  VELKOR_PENDING_BODY(LevelSelectScreen, button);
  return 0;
}
VELKOR_PENDING void DrawLevelResultPanel(int16_t level) {
  VELKOR_PENDING_BODY(DrawLevelResultPanel, level);
}
VELKOR_PENDING int MainMenuButtons() {
  VELKOR_PENDING_BODY(MainMenuButtons);
  return 0;
}
VELKOR_PENDING void LobbyButtons() { VELKOR_PENDING_BODY(LobbyButtons); }
VELKOR_PENDING bool RunMenuButtonAction(uint32_t action, MenuButton& button) {
  VELKOR_PENDING_BODY(RunMenuButtonAction, action, button);
  return false;
}
VELKOR_PENDING int16_t UpdateMenuButton(MenuButtonPanel& panel) {
  VELKOR_PENDING_BODY(UpdateMenuButton, panel);
  return 0;
}
VELKOR_PENDING int16_t DrawMenuButtonPanel(int16_t x, int16_t y, int16_t height,
                                           MenuButtonPanel& panel, const char* caption,
                                           uint8_t kind) {
  VELKOR_PENDING_BODY(DrawMenuButtonPanel, x, y, height, panel, caption, kind);
  return 0;
}
VELKOR_PENDING int EnterPlayerName(MenuButton& button) {
  VELKOR_PENDING_BODY(EnterPlayerName, button);
  return 0;
}
VELKOR_PENDING int ChooseControlMode(MenuButton& button) {
  VELKOR_PENDING_BODY(ChooseControlMode, button);
  return 0;
}
VELKOR_PENDING int JoinSession(MenuButton& button) {
  VELKOR_PENDING_BODY(JoinSession, button);
  return 0;
}
VELKOR_PENDING bool LobbyScreen() {
  VELKOR_PENDING_BODY(LobbyScreen);
  return false;
}
VELKOR_PENDING bool LobbyFrame() {
  VELKOR_PENDING_BODY(LobbyFrame);
  return false;
}
VELKOR_PENDING void DimPortraitPalette(int k) { VELKOR_PENDING_BODY(DimPortraitPalette, k); }
VELKOR_PENDING void RestorePortraitPalette(int k) {
  VELKOR_PENDING_BODY(RestorePortraitPalette, k);
}
VELKOR_PENDING void DrawNetworkResetFrame() { VELKOR_PENDING_BODY(DrawNetworkResetFrame); }
VELKOR_PENDING void IntroScreen(int variant) { VELKOR_PENDING_BODY(IntroScreen, variant); }
VELKOR_PENDING void LogoScreen() { VELKOR_PENDING_BODY(LogoScreen); }
VELKOR_PENDING void PlayLevelCutScene() { VELKOR_PENDING_BODY(PlayLevelCutScene); }
VELKOR_PENDING void ReplayIntroPart(int variant) { VELKOR_PENDING_BODY(ReplayIntroPart, variant); }
VELKOR_PENDING int NewCampaign(MenuButton* button) {
  VELKOR_PENDING_BODY(NewCampaign, button);
  return 0;
}
VELKOR_PENDING int SaveCampaignScreen(MenuButton& button) {
  VELKOR_PENDING_BODY(SaveCampaignScreen, button);
  return 0;
}
VELKOR_PENDING int LoadCampaignScreen(MenuButton& button) {
  VELKOR_PENDING_BODY(LoadCampaignScreen, button);
  return 0;
}
VELKOR_PENDING int KeyRedefinitionScreen() {
  VELKOR_PENDING_BODY(KeyRedefinitionScreen);
  return 0;
}
VELKOR_PENDING void EndCreditsScreen() { VELKOR_PENDING_BODY(EndCreditsScreen); }
VELKOR_PENDING void NetworkResultScreen() { VELKOR_PENDING_BODY(NetworkResultScreen); }
