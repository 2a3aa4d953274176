// Placeholder bodies of the harness's services until the harness is built.
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/pending.h"
#include "regression/harness.h"


VELKOR_PENDING std::string UnpackPackedGameData() {
  VELKOR_PENDING_BODY(UnpackPackedGameData);
  return {};
}

VELKOR_PENDING std::string SaveFolder() {
  VELKOR_PENDING_BODY(SaveFolder);
  const std::string gameFolder = FindDataFileStr(ConfigGlobals.gameFolder);
  return gameFolder.empty() ? std::string() : gameFolder + "/SAVE";
}

VELKOR_PENDING std::string CustomLevelsFolder() {
  VELKOR_PENDING_BODY(CustomLevelsFolder);
  return FindDataDir(ConfigGlobals.gameFolder, "CLEVELS");
}
