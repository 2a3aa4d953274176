#pragma once
// The results of the levels played: written when a level ends, shown by the front end's
// result panel, kept by the campaign saves. The bonus-level list sits here too, since the
// end-of-level statistics find a bonus level's record through it.
#include <cstdint>

#pragma pack(push, 1)
// One bonus level of the level-selection map: the level it branches off, its number, its
// icon, state (1 finished, 2 open, 3 hidden), icon sprite and animation. 17 bytes.
struct BonusLevelRecord {
  uint16_t branchLevel;
  uint16_t bonusLevel;
  int16_t iconX;
  int16_t iconY;
  uint16_t state;
  uint16_t iconSprite;
  uint32_t animationTime;
  uint8_t animationFlag;
};
#pragma pack(pop)
static_assert(sizeof(BonusLevelRecord) == 17);
// Five bonus levels and an end record whose state is 0.
inline constexpr int kBonusLevels = 5;
extern BonusLevelRecord BonusLevelTable[kBonusLevels + 1];

// One level's result, in percent except the play time.
struct LevelResultRecord {
  int32_t spellsCollected;
  int32_t hitAccuracy;
  int32_t creaturesKilled;
  int32_t manaCollected;
  int32_t seconds;
};
static_assert(sizeof(LevelResultRecord) == 20);
inline constexpr int kCampaignLevels = 25;
// One record per campaign level, and one per bonus level in the order of BonusLevelTable.
extern LevelResultRecord LevelResultTable[kCampaignLevels];
extern LevelResultRecord BonusLevelResults[kBonusLevels];
