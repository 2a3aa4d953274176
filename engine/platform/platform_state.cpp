// The platform layer's globals that the start-up sets before the layer runs.
#include "engine/platform/platform.h"

std::string GtlFilePrefix = "SAMPLE";
bool PresenterKeepAspectRatio = false;
