// Placeholder bodies of the front end's screens until they are built.
#include <cstdint>

#include "engine/shell/core/pending.h"
#include "engine/ui/menus/menus.h"

VELKOR_PENDING int ChooseControlMode(MenuButton& button) {
  VELKOR_PENDING_BODY(ChooseControlMode, button);
  return 0;
}
