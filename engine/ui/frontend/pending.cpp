// Placeholder bodies of the front end's services until they are built.
#include "engine/shell/core/pending.h"
#include "engine/ui/frontend/config_dat.h"

// Until the language screen is built it chooses nothing: it writes the options as they are.
VELKOR_PENDING int LanguageScreen(MenuButtonRecord* button) {
  VELKOR_PENDING_BODY(LanguageScreen, button);
  WriteConfigRecord();
  return 1;
}
