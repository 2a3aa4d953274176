/*
 * Registers sixteen of the screens subsystem's functions in the shared UiServices table, one Set
 * per entry; other code calls them through that table, as the building claims here do with
 * playerColourIndex.
 */
#include "engine/shell/core/floor_services.h"
#include "engine/ui/ui.h"

void InstallUiServices() {
  // A reference, so each Set fills the global table itself rather than a copy.
  UiServicesTable& table = UiServices;
  table.setPalette.Set(SetPalette);
  table.handlePointerEvent.Set(HandlePointerEvent);
  table.postPlayerCommand.Set(PostPlayerCommand);
  table.updateLevelPalette.Set(UpdateLevelPalette);
  table.announcementSwitchOn.Set(AnnouncementSwitchOn);
  table.setGamePanelMessage.Set(SetGamePanelMessage);
  table.closeGamePanel.Set(CloseGamePanel);
  table.setLevelEndDisplayState.Set(SetLevelEndDisplayState);
  table.objectiveDisplayMode.Set(ObjectiveDisplayMode);
  table.gameText.Set(GameText);
  table.raiseObjectiveHelpEntries.Set(RaiseObjectiveHelpEntries);
  table.playerColourIndex.Set(PlayerColourIndex);
  table.inGameHelp.Set(InGameHelp);
  table.showPlayerMessage.Set(ShowPlayerMessage);
  table.setPlayerMenuState.Set(SetPlayerMenuState);
  table.forceHelpEntry.Set(ForceHelpEntry);
}
