// Placeholder bodies of the front end's screens until they are built.
#include <cstdint>

#include "engine/shell/core/pending.h"
#include "engine/ui/menus/menus.h"

VELKOR_PENDING int ChooseControlMode(MenuButton& button) {
  VELKOR_PENDING_BODY(ChooseControlMode, button);
  return 0;
}
VELKOR_PENDING void IntroScreen(int variant) { VELKOR_PENDING_BODY(IntroScreen, variant); }
VELKOR_PENDING void LogoScreen() { VELKOR_PENDING_BODY(LogoScreen); }
VELKOR_PENDING void PlayLevelCutScene() { VELKOR_PENDING_BODY(PlayLevelCutScene); }
VELKOR_PENDING void ReplayIntroPart(int variant) { VELKOR_PENDING_BODY(ReplayIntroPart, variant); }
