// The platform layer's globals.
#include "engine/platform/platform.h"

// The default prefix, so the timbre library is SAMPLE.OPL until music start-up replaces it.
std::string GtlFilePrefix = "SAMPLE";
bool PresenterKeepAspectRatio = false;

PlatformStateRecord PlatformState;
uint8_t LastKeyScan = 0;
uint8_t KeyPressedFlag = 0;
uint16_t WindowWidth = 640;
uint16_t WindowHeight = 480;
uint8_t WindowGrabbed = 0;
// The platform start clears it.
uint8_t WindowCloseRequested = 0;
