// The lobby's buttons and the names of the network levels, as the front end's data holds them.
#include <algorithm>
#include <iterator>
#include <string>

#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menu_button_list.h"

namespace {

// Colour arrows beside the portrait, level arrows beside the level strip, leave (the button
// Escape presses) and start at the foot.
const MenuButton kInitialLobbyButtons[kLobbyButtons + 1] = {
    EnabledMenuButton(kActionLobbyPreviousColour, 160, 280, 40, 40, 1, 2, 20),
    EnabledMenuButton(kActionLobbyNextColour, 416, 280, 40, 40, 3, 4, 21),
    EnabledMenuButton(kActionLobbyLeave, 581, 427, 52, 44, 5, 6, kEscapeButtonKind),
    EnabledMenuButton(kActionLobbyPreviousLevel, 222, 10, 20, 20, 7, 8, 22),
    EnabledMenuButton(kActionLobbyNextLevel, 359, 10, 20, 20, 9, 10, 23),
    EnabledMenuButton(kActionLobbyStart, 8, 427, 52, 44, 11, 12, 24),
    MenuButton{},
};

const char* const kLevelNames[] = {"Thrull",      "Keevur",  "Braak",   "Trapox",
                                   "Hibren Zhor", "Jinople", "Dethrem", "Canquin",
                                   "Zephulum",    "Verune",  "0"};

}  // namespace

MenuButton LobbyButtonList[kLobbyButtons + 1] = {kInitialLobbyButtons[0], kInitialLobbyButtons[1],
                                                 kInitialLobbyButtons[2], kInitialLobbyButtons[3],
                                                 kInitialLobbyButtons[4], kInitialLobbyButtons[5],
                                                 kInitialLobbyButtons[6]};

void ResetLobbyButtons() {
  std::copy(std::begin(kInitialLobbyButtons), std::end(kInitialLobbyButtons), LobbyButtonList);
}

const char* LobbyLevelName(int level) {
  const int index = level - kFirstLobbyLevel;
  if (index < 0 || index >= static_cast<int>(std::size(kLevelNames))) {
    return "";
  }
  return kLevelNames[index];
}

std::string LobbyLevelLine(int level) {
  return std::to_string(level - (kFirstLobbyLevel - 1)) + ". " + LobbyLevelName(level);
}
