// Placeholder bodies of the screens subsystem's services until it is built.
#include "engine/shell/core/pending.h"
#include "engine/ui/ui.h"

VELKOR_PENDING void SetFirstPointerSprite() { VELKOR_PENDING_BODY(SetFirstPointerSprite); }

VELKOR_PENDING bool AnnouncementSwitchOn() {
  VELKOR_PENDING_BODY(AnnouncementSwitchOn);
  return false;
}
VELKOR_PENDING void SetGamePanelMessage(uint16_t arg0, uint8_t arg1) {
  VELKOR_PENDING_BODY(SetGamePanelMessage, arg0, arg1);
}
VELKOR_PENDING void SetLevelEndDisplayState(uint8_t arg0) {
  VELKOR_PENDING_BODY(SetLevelEndDisplayState, arg0);
}
VELKOR_PENDING uint8_t ObjectiveDisplayMode() {
  VELKOR_PENDING_BODY(ObjectiveDisplayMode);
  return 0;
}
VELKOR_PENDING void UpdateHelpAndPanels() { VELKOR_PENDING_BODY(UpdateHelpAndPanels); }
VELKOR_PENDING void SetSaveSlotName(int arg0, const char* arg1) {
  VELKOR_PENDING_BODY(SetSaveSlotName, arg0, arg1);
}
VELKOR_PENDING void SetSecondPlayerName(const char* arg0) {
  VELKOR_PENDING_BODY(SetSecondPlayerName, arg0);
}
VELKOR_PENDING void RestoreLevelChoiceTables(const uint8_t* arg0, const uint8_t* arg1) {
  VELKOR_PENDING_BODY(RestoreLevelChoiceTables, arg0, arg1);
}
VELKOR_PENDING int32_t MarkFinishedLevels(int32_t arg0) {
  VELKOR_PENDING_BODY(MarkFinishedLevels, arg0);
  return -1;
}
VELKOR_PENDING void ResetLevelChoiceState() { VELKOR_PENDING_BODY(ResetLevelChoiceState); }
VELKOR_PENDING void ShowSavedLevelChoice(int arg0) {
  VELKOR_PENDING_BODY(ShowSavedLevelChoice, arg0);
}
VELKOR_PENDING void CheckDiskSpace() { VELKOR_PENDING_BODY(CheckDiskSpace); }
