// The front end's globals the game shell shares: its state, the level-choice flags, the
// menu frame rate.
#include "engine/ui/ui.h"

int32_t FrontEndMatchNumber = 0;
uint16_t FrontEndDone = 0;
uint8_t MainMenuFirstVisit = 1;
int8_t CommandLineLevel = -1;
int32_t RegLevelNumber = 0;
uint8_t SkipScreens = 0;
uint8_t MenuFrameRateLimit = 30;

uint8_t PaletteMode = 0;
uint8_t LowResWorkScreen[64000] = {};
