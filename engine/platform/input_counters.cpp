// Counters of the input layer that outlive a level.
#include "engine/platform/platform.h"

int32_t PointerIdleCallCount = 0;
uint8_t PointerOffFlag = 0;
