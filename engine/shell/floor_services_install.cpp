#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/save_game.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

void InstallFloorServices() {
  InstallPlatformServices();
  InstallActorServices();
  InstallRenderServices();
  InstallUiServices();
  InstallNetServices();
  ShellServices.saveGame.Set(SaveGame);
  ShellServices.loadGame.Set(LoadGame);
  ShellServices.publishScene.Set(PublishScene);
  ShellServices.publishResolution.Set(PublishResolution);
  ShellServices.writeBufferBmp.Set(WriteBufferBmp);
  ShellServices.writePaletteBmp.Set(WritePaletteBmp);
  ShellServices.recordingIsPlaying.Set(RecordingIsPlaying);
  ShellServices.recordingIsRecording.Set(RecordingIsRecording);
}
