// Placeholder bodies of the harness's services until the harness is built.
#include "engine/shell/file_layer.h"
#include "engine/shell/config_globals.h"
#include "engine/shell/pending.h"
#include "regression/harness.h"

VELKOR_PENDING uint8_t ThingCompareMask[1000] = {};

VELKOR_PENDING std::string UnpackPackedGameData() {
  NotePendingService("UnpackPackedGameData");
  return {};
}

VELKOR_PENDING std::string SaveFolder() {
  NotePendingService("SaveFolder");
  return FindDataFileStr(ConfigGlobals.gameFolder) + "/SAVE";
}

VELKOR_PENDING std::string CustomLevelsFolder() {
  NotePendingService("CustomLevelsFolder");
  return FindDataDir(ConfigGlobals.gameFolder, "CLEVELS");
}
