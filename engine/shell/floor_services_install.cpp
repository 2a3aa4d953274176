/*
 * Wires this program's implementations into the floor's hook tables. Each subsystem installs its
 * own services, then the net game hooks and ShellServices are pointed at the save and load,
 * publishing, bitmap-writing and recording functions.
 */
#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/save_game.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"

namespace {

void InstallNetGameHooks() {
  // The lobby hooks are installed first. The three hooks below are set afterwards, so they end up
  // as the last values of those hooks.
  InstallLobbyNetHooks();
  NetGameHooks.setPalette.Set(SetPalette);
  NetGameHooks.castleTakeDown.Set(CastleTakeDown);
  // Turns InLevelFlag into a bool, so any non-zero value counts as being in a level.
  NetGameHooks.inLevel.Set([] { return InLevelFlag != 0; });
}

}  // namespace

void InstallFloorServices() {
  InstallPlatformServices();
  InstallActorServices();
  InstallRenderServices();
  InstallUiServices();
  InstallMenuServices();
  InstallNetServices();
  // Runs after InstallNetServices, so any of these hooks that the net services also set end up
  // with the values given here.
  InstallNetGameHooks();
  ShellServices.saveGame.Set(SaveGame);
  ShellServices.loadGame.Set(LoadGame);
  ShellServices.publishScene.Set(PublishScene);
  ShellServices.publishResolution.Set(PublishResolution);
  ShellServices.writeBufferBmp.Set(WriteBufferBmp);
  ShellServices.writePaletteBmp.Set(WritePaletteBmp);
  ShellServices.recordingIsPlaying.Set(RecordingIsPlaying);
  ShellServices.recordingIsRecording.Set(RecordingIsRecording);
}
