/*
 * Defines the bonus-level list and the zero-filled result tables for campaign and bonus levels.
 */
#include "engine/shell/core/level_results.h"

// The sixth record, whose state is 0, ends the list.
BonusLevelRecord BonusLevelTable[kBonusLevels + 1] = {
    {4, 30, 287, 656, 3, 270, 0, 0},  {7, 31, 879, 614, 3, 270, 0, 0},
    {11, 32, 854, 400, 3, 270, 0, 0}, {17, 33, 395, 114, 3, 270, 0, 0},
    {19, 34, 365, 504, 3, 270, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
};

LevelResultRecord LevelResultTable[kCampaignLevels] = {};
LevelResultRecord BonusLevelResults[kBonusLevels] = {};
