// The level's terrain as the level start builds it: one path for the game and the level
// editor, so that the editor's map is the game's.
#include "engine/shell/core/level_record.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

void TagFeatureChainStarts(LevelRecord& level) {
  for (int i = 1; i < 1200; ++i) {
    LevelThingEntry& entry = level.array_0x30311[i];
    if (entry.type_0x30311 == 10 && entry.DisId == 0xFFFF) {
      switch (entry.subtype_0x30311) {
        case 28:
        case 29:
        case 31:
        case 50:
        case 80:
          entry.stageTag_12 = 1;
          break;
        default:
          break;
      }
    }
  }
}

void BuildLevelTerrain(LevelRecord& level, bool caveLevel, const LevelTerrainSteps& steps) {
  GenerateMap(level, caveLevel);
  RefillFreeThingStack();
  if (steps.afterMap != nullptr) {
    steps.afterMap();
  }
  if (steps.features != nullptr) {
    steps.features(level);
  } else {
    TagFeatureChainStarts(level);
    GenerateFeatures(level);
  }
}
