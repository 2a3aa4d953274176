// Placeholder bodies of the screens subsystem's services until it is built.
#include "engine/shell/core/pending.h"
#include "engine/ui/ui.h"

VELKOR_PENDING void SetFirstPointerSprite() { VELKOR_PENDING_BODY(SetFirstPointerSprite); }

VELKOR_PENDING void CheckDiskSpace() { VELKOR_PENDING_BODY(CheckDiskSpace); }
