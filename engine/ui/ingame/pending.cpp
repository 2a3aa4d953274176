// Placeholder bodies of the in-game screens' services that are not built yet.
#include "engine/shell/core/pending.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/map_hud.h"

VELKOR_PENDING void DrawPauseMenu(uint8_t arg0) { VELKOR_PENDING_BODY(DrawPauseMenu, arg0); }
VELKOR_PENDING void DrawOptionsMenu(uint8_t arg0) { VELKOR_PENDING_BODY(DrawOptionsMenu, arg0); }
VELKOR_PENDING void DrawVolumeSlider(uint8_t arg0) { VELKOR_PENDING_BODY(DrawVolumeSlider, arg0); }
VELKOR_PENDING void DrawConfirmDialog(int16_t arg0, int16_t arg1, uint8_t arg2) {
  VELKOR_PENDING_BODY(DrawConfirmDialog, arg0, arg1, arg2);
}
VELKOR_PENDING void DrawMessagePanel() { VELKOR_PENDING_BODY(DrawMessagePanel); }
VELKOR_PENDING void SetupPlanarOutput() { VELKOR_PENDING_BODY(SetupPlanarOutput); }
VELKOR_PENDING void HandleMessagePanelInput() { VELKOR_PENDING_BODY(HandleMessagePanelInput); }
VELKOR_PENDING bool MovieSkipRequested() {
  VELKOR_PENDING_BODY(MovieSkipRequested);
  return false;
}
