// Placeholder bodies of the sprite sets' and fonts' services until they are built.
#include "engine/shell/core/pending.h"
#include "engine/ui/draw/sprite_sets.h"

VELKOR_PENDING void LoadFixedMenuGraphics() { VELKOR_PENDING_BODY(LoadFixedMenuGraphics); }
VELKOR_PENDING void LoadFixedFonts(int arg0, const char* arg1) {
  VELKOR_PENDING_BODY(LoadFixedFonts, arg0, arg1);
}
