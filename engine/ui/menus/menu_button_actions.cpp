// What each front-end button does: its action code mapped to a screen, a panel or a lobby
// request.
#include <cstdint>

#include "engine/shell/core/game_state.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

namespace {

// The quit panel: OK ends the front end with the local player leaving, cancel only closes it.
bool RunQuitPanel(MenuButton& button) {
  const int16_t answer = UpdateMenuButton(button.panel);
  if (answer == 1) {
    FrontEndDone = 1;
    LocalPlayerRecord().byte_0x004_2BE0_11234 = 1;
    return true;
  }
  if (answer == 2) {
    button.result = 0;
    return true;
  }
  return false;
}

}  // namespace

bool RunMenuButtonAction(uint32_t action, MenuButton& button) {
  switch (action) {
    case kActionLevelMap:
      LevelSelectScreen(&button);
      return true;
    case kActionQuit:
      return RunQuitPanel(button);
    case kActionLanguage:
      LanguageScreen(&button);
      return true;
    case kActionLoadCampaign:
      return LoadCampaignScreen(button) != 0;
    case kActionSaveCampaign:
      return SaveCampaignScreen(button) != 0;
    case kActionPlayerName:
      return EnterPlayerName(button) != 0;
    case kActionControlMode:
      return ChooseControlMode(button) != 0;
    case kActionKeys:
      button.result = KeyRedefinitionScreen();
      return true;
    case kActionLobbyPreviousColour:
    case kActionLobbyNextColour:
    case kActionLobbyLeave:
    case kActionLobbyPreviousLevel:
    case kActionLobbyNextLevel:
    case kActionLobbyStart:
      RunLobbyAction(action);
      return true;
    case kActionMultiplayer:
      return JoinSession(button) != 0;
    default:
      return true;
  }
}
