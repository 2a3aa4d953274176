// The state the in-level frame, the menu states and the pointer share with the rest of the
// screens (declared in engine/ui/ui.h).
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ui.h"

uint8_t& PanelHelpOnDefault = HelpState.HelpReady;
uint8_t ExternalControlSetUp = 0;
uint16_t ExternalControlMode = 0;
ExternalControlStateRecord ExternalControlState;
