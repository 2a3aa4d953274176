// Placeholder bodies of the in-game screens' services that are not built yet.
#include "engine/shell/core/pending.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ui.h"

<<<<<<< HEAD VELKOR_PENDING void ResetGamePanels() { VELKOR_PENDING_BODY(ResetGamePanels); }
=======
    VELKOR_PENDING void
    DrawMessagePanel() {
  VELKOR_PENDING_BODY(DrawMessagePanel);
}
VELKOR_PENDING void SetupPlanarOutput() { VELKOR_PENDING_BODY(SetupPlanarOutput); }
VELKOR_PENDING void HandleMessagePanelInput() { VELKOR_PENDING_BODY(HandleMessagePanelInput); }
>>>>>>> s10-help
