// Placeholder bodies of the screens subsystem's services until it is built.
#include "engine/shell/core/pending.h"
#include "engine/ui/ui.h"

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
