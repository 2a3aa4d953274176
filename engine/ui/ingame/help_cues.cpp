// The level cues' side of the help: the objective announced as the next help page.
#include "engine/ui/ingame/help_cues.h"

#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ui.h"

uint8_t AnnouncementSwitch = 1;
uint8_t LevelEndDisplayState = 0;
uint8_t ObjectiveDisplaySetting = 0;

bool AnnouncementSwitchOn() { return AnnouncementSwitch != 0; }

void SetGamePanelMessage(uint16_t message, uint8_t panelKind) {
  // The message is the objective's page, shown next whatever its priority; the kind stands
  // in the mode byte until that page comes up (the close that follows ends any page on
  // screen, so nothing is drawn in it).
  HelpState.HelpForcedEntry = static_cast<int16_t>(message);
  HelpState.HelpMode = panelKind;
}

void SetLevelEndDisplayState(uint8_t state) { LevelEndDisplayState = state; }

uint8_t ObjectiveDisplayMode() { return ObjectiveDisplaySetting; }
