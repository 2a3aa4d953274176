#include "editor/terrain_regeneration.h"

#include "editor/editor_document.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kNightMap = 1;
constexpr uint8_t kCaveMap = 2;

}  // namespace

void RegenerateTerrain(EditorDocument& document) {
  LevelRecord& record = document.record();
  for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
    if (document.EntityInactiveFlags[i] == 0) {
      record.array_0x30311[i] = document.EditorEntityTable[i];
    }
  }
  // mend: things the last regeneration left in the thing table (buildings, shapers) were
  // run again by the next one's settle passes; the level globals start as a level start
  // leaves them, things and their lists empty.
  ResetLevelGlobals();
  SpawnPosition = {};
  // The map type as the game reads the record: a byte other than 1 and 2 is a day level.
  const uint8_t typed = record.MapType;
  const uint8_t mapType = typed == kNightMap || typed == kCaveMap ? typed : 0;
  record.MapType = mapType;
  CaveLevel = mapType == kCaveMap ? 1 : 0;
  if (CaveLevel != 0) {
    CaveCeilingHeight = record.byte_0x2FED3;
  }
  BuildLevelTerrain(record, CaveLevel != 0);
  record.MapType = typed;
}
