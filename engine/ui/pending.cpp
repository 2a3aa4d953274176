// Placeholder bodies of the screens subsystem's services until it is built.
#include <utility>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/pending.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/ui.h"

VELKOR_PENDING void PrintStartupBanner() { VELKOR_PENDING_BODY(PrintStartupBanner); }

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
// Until the front end is built there is nothing to choose a level with: without a level
// given on the command line the match ends at once with the local player quitting. The
// options are read on the first call and written at the start and end of each, as the
// front end will.
VELKOR_PENDING void MenusAndIntros(bool skipMenus) {
  VELKOR_PENDING_BODY(MenusAndIntros, skipMenus);
  static bool optionsRead = false;
  if (!std::exchange(optionsRead, true)) {
    LoadConfigAndLanguage();
  }
  WriteConfigDat();
  if (!skipMenus) {
    const uint16_t slot = D41A0_0.LevelIndex_0xc;
    D41A0_0.array_0x2BDE[slot < 8 ? slot : 0].byte_0x004_2BE0_11234 = 1;
  }
  WriteConfigDat();
}
VELKOR_PENDING void UpdateHelpAndPanels() { VELKOR_PENDING_BODY(UpdateHelpAndPanels); }
VELKOR_PENDING void CheckDiskSpace() { VELKOR_PENDING_BODY(CheckDiskSpace); }
