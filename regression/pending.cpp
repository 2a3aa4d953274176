// Placeholder bodies of the harness's services still unbuilt.
#include "engine/shell/core/pending.h"
#include "regression/harness.h"

VELKOR_PENDING void OpenStateMonitor() { VELKOR_PENDING_BODY(OpenStateMonitor); }
VELKOR_PENDING void UpdateStateMonitor() { VELKOR_PENDING_BODY(UpdateStateMonitor); }
