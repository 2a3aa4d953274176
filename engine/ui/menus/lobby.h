#pragma once
// The multiplayer lobby's own pieces: its buttons and their requests, the level names, the
// wizard portrait and its fades, and the automation of test runs.
#include <cstdint>
#include <string>

#include "engine/net/net.h"
#include "engine/ui/menus/menus.h"

// The lobby data the network level exchanges: the one the network hooks name.
LobbyData& ActiveLobby();

// The menu picture (640 x 480) into ScreenBuffer, when one is loaded.
void CopyMenuPictureToScreen();

// The lobby's buttons and the end record.
inline constexpr int kLobbyButtons = 6;
extern MenuButton LobbyButtonList[kLobbyButtons + 1];
// The lobby's buttons as the front end's data starts them.
void ResetLobbyButtons();
// Turns a lobby button's action into the own record's request.
void RunLobbyAction(uint32_t action);

// The level numbers of a network match and their names (an empty or "0" name ends the list).
inline constexpr int kFirstLobbyLevel = 50;
inline constexpr int kLastLobbyLevel = 59;
const char* LobbyLevelName(int level);
// The level as the lobby shows it: its number counted from the first network level, and its
// name ("1. " and the name of level 50).
std::string LobbyLevelLine(int level);

// The wizard portrait: 1 load, 2 fading out, 3 fading in, 4 shown, 5 reset.
enum PortraitStep : int16_t {
  kPortraitLoad = 1,
  kPortraitFadeOut = 2,
  kPortraitFadeIn = 3,
  kPortraitShown = 4,
  kPortraitReset = 5,
};
extern int16_t PortraitState;
extern uint16_t PortraitFade;
// One frame of the portrait's state.
void StepPortrait(LobbyData& lobby);

// One lobby frame of the automated run (--auto_test); the counters start over with
// ResetLobbyAutomation.
void StepLobbyAutomation(LobbyData& lobby);
void ResetLobbyAutomation();
