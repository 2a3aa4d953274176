// The front end's globals the game shell shares: its state, the level-choice flags, the
// menu frame rate and the bonus-level table.
#include "engine/ui/ui.h"

int32_t FrontEndMatchNumber = 0;
uint8_t MenuFrameRateLimit = 30;

BonusLevelRecord BonusLevelTable[kBonusLevels + 1] = {
    {4, 30, 287, 656, 3, 270, 0, 0},  {7, 31, 879, 614, 3, 270, 0, 0},
    {11, 32, 854, 400, 3, 270, 0, 0}, {17, 33, 395, 114, 3, 270, 0, 0},
    {19, 34, 365, 504, 3, 270, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
};

uint8_t PaletteMode = 0;
uint8_t LowResWorkScreen[64000] = {};
