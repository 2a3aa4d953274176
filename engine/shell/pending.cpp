// Placeholder bodies of the game shell's services that are not built yet.
#include "engine/shell/core/pending.h"
#include "engine/shell/shell_services.h"

VELKOR_PENDING void CreateGameEventBus() { VELKOR_PENDING_BODY(CreateGameEventBus); }
VELKOR_PENDING void PublishScene(int arg0) { VELKOR_PENDING_BODY(PublishScene, arg0); }
VELKOR_PENDING void RemoveScreenMessageSubscription() {
  VELKOR_PENDING_BODY(RemoveScreenMessageSubscription);
}
VELKOR_PENDING void DestroyGameEventBus() { VELKOR_PENDING_BODY(DestroyGameEventBus); }

VELKOR_PENDING void SetUpRecording() { VELKOR_PENDING_BODY(SetUpRecording); }
VELKOR_PENDING void EndRecording() { VELKOR_PENDING_BODY(EndRecording); }

VELKOR_PENDING bool CreateSetupDirectory(const char* arg0) {
  VELKOR_PENDING_BODY(CreateSetupDirectory, arg0);
  return true;
}
VELKOR_PENDING bool InstallGameData() {
  VELKOR_PENDING_BODY(InstallGameData);
  return true;
}

VELKOR_PENDING void sub_46830_main_loop() { VELKOR_PENDING_BODY(sub_46830_main_loop); }
