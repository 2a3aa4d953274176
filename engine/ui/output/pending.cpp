// Placeholder bodies of the frame output's services until they are built.
#include "engine/shell/core/pending.h"
#include "engine/ui/output/screen_output.h"

VELKOR_PENDING void UpdateLevelPalette() { VELKOR_PENDING_BODY(UpdateLevelPalette); }
