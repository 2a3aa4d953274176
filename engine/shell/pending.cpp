// Placeholder bodies of the game shell's services that are not built yet.
#include "engine/shell/pending.h"
#include "engine/shell/shell_services.h"

VELKOR_PENDING void CreateGameEventBus() { NotePendingService("CreateGameEventBus"); }
VELKOR_PENDING void PublishScene(int) { NotePendingService("PublishScene"); }
VELKOR_PENDING void RemoveScreenMessageSubscription() { NotePendingService("RemoveScreenMessageSubscription"); }
VELKOR_PENDING void DestroyGameEventBus() { NotePendingService("DestroyGameEventBus"); }

VELKOR_PENDING void SetUpRecording() { NotePendingService("SetUpRecording"); }
VELKOR_PENDING void EndRecording() { NotePendingService("EndRecording"); }

VELKOR_PENDING bool CreateSetupDirectory(const char*) {
  NotePendingService("CreateSetupDirectory");
  return true;
}
VELKOR_PENDING bool InstallGameData() {
  NotePendingService("InstallGameData");
  return true;
}

VELKOR_PENDING void sub_46830_main_loop() { NotePendingService("sub_46830_main_loop"); }
