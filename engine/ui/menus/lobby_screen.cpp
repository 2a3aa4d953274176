// The multiplayer lobby: the session number typed on the multiplayer button, joining the
// network game, and the lobby's frames until the host starts the match or the player leaves.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/net_game.h"
#include "engine/platform/platform.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/draw/title_screen.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/ui.h"

namespace {

constexpr uint8_t kMenuMode = 8;
constexpr uint8_t kLobbyPictureSet = 7;
constexpr int64_t kMenuPointerSprite = 39;
constexpr int64_t kLobbyPointerSprite = 15;
constexpr int kFirstLobbyColourEntry = 134;
// One byte per pixel for a full 640 x 480 screen, which is 307200 bytes.
constexpr std::size_t kMenuScreenBytes = 640 * 480;

// The front end's lobby data while no test names another.
LobbyData FrontEndLobby;

// Two 6-bit R, G, B triples per wizard colour: its light and its dark shade.
constexpr uint8_t kPlayerColours[8][2][3] = {
    {{63, 16, 16}, {40, 6, 6}},  {{16, 24, 63}, {6, 10, 40}},  {{16, 56, 16}, {6, 34, 6}},
    {{63, 58, 16}, {42, 36, 6}}, {{48, 16, 56}, {28, 6, 36}},  {{16, 56, 56}, {6, 34, 34}},
    {{63, 36, 10}, {42, 20, 4}}, {{60, 60, 60}, {36, 36, 36}},
};

// What the palette of the other slots' colours was built from last frame.
uint8_t ShownColours[8] = {};
uint8_t ShownPresent[8] = {};
// -1 differs from any player count that StartLobby can set, so the first lobby frame always sets
// the palette.
int16_t ShownPlayerCount = -1;

bool AutoTest() { return CommandLineOptions.auto_test != 0; }
bool NetDebug() { return CommandLineOptions.network_debug != 0; }

// The & 7 keeps the index inside the eight records.
LobbyRecord& OwnRecord(LobbyData& lobby) { return lobby.records[lobby.LobbySlot & 7]; }

void DrawPressedAndHoveredButtons() {
  // The list ends at the record whose x and y are both 0; a pressed button shows its second sprite
  // in place of its hover sprite.
  for (const MenuButton* b = LobbyButtonList; b->x != 0 || b->y != 0; ++b) {
    if (b->pressed) {
      DrawSprite(b->x, b->y, MenuSprite(b->secondSprite), 1);
    } else if (b->highlighted) {
      DrawSprite(b->x, b->y, MenuSprite(b->hoverSprite), 1);
    }
  }
}

void DrawSessionAndLevel(const LobbyData& lobby) {
  const uint8_t text = MenuPanelTextColour();
  const uint8_t black = NearestPaletteColour(MenuPaletteOrGame(), 0, 0, 0);
  // Each black box wipes the previous text before the new text is drawn centred in it: the session
  // between x 370 and 410, the level between 246 and 354.
  FillRect(370, 14, 40, 14, black);
  DrawMenuStringCentred(std::to_string(lobby.LobbySession).c_str(), 370, 410, 18, text);
  FillRect(246, 14, 109, 14, black);
  // Read as signed, so a level value above 127 comes out negative.
  const int level = static_cast<int8_t>(lobby.records[lobby.LobbySlot & 7].value);
  DrawMenuStringCentred(LobbyLevelLine(level).c_str(), 246, 354, 14, text);
}

// The present slots' colours into the lobby's palette entries; the palette is set only when a
// colour or the player count changed.
void ShowPlayersColours(LobbyData& lobby) {
  uint8_t* palette = lobby.menuPalette;
  // The flag gathers any change across all slots before the shown copies are overwritten.
  bool changed = lobby.LobbyPlayerCount != ShownPlayerCount;
  for (int slot = 0; slot < 8; ++slot) {
    const uint8_t colour = lobby.LobbyColourTable[slot] & 7;
    const uint8_t present = lobby.records[slot].present;
    changed = changed || colour != ShownColours[slot] || present != ShownPresent[slot];
    ShownColours[slot] = colour;
    ShownPresent[slot] = present;
    // mend: the own slot was left out, so the players' list never showed the player at this
    // machine (the host saw itself missing); every present player is shown in its colour.
    if (palette == nullptr || !present) {
      // Absent slots keep whatever their palette entries held before.
      continue;
    }
    // Slot s owns entries 134 + 2s (light) and 135 + 2s (dark); for example, slot 3 writes entries
    // 140 and 141, at bytes 420 to 425.
    std::memcpy(palette + (kFirstLobbyColourEntry + 2 * slot) * 3, kPlayerColours[colour][0], 3);
    std::memcpy(palette + (kFirstLobbyColourEntry + 2 * slot + 1) * 3, kPlayerColours[colour][1],
                3);
  }
  ShownPlayerCount = lobby.LobbyPlayerCount;
  if (changed && palette != nullptr) {
    SetPalette(palette);
  }
}

void StartLobby(LobbyData& lobby) {
  // The picture set is loaded first, because menuPalette takes the MenuPalette it leaves.
  LoadMenuPictureSet(kMenuMode, kLobbyPictureSet);
  lobby.menuPalette = MenuPalette;
  lobby.LobbyPlayerCount = 0;
  lobby.FrontEndDone = 0;
  SetFirstPointerSprite();
  ClearMenuInput();
  // The records are zeroed before the own record is filled in below; the portrait reset clears the
  // area and then loads the current colour.
  std::memset(lobby.records, 0, sizeof lobby.records);
  PortraitState = kPortraitReset;
  WarpPointer(320, 240);
  MenuPointerX = 320;
  MenuPointerY = 240;
  ShownPlayerCount = -1;
  ResetLobbyButtons();
  ResetLobbyAutomation();

  LobbyRecord& own = OwnRecord(lobby);
  // The level is the current one when it is a network level, and otherwise the first network
  // level, 50.
  own.value = static_cast<uint8_t>(CurrentLevelNumber >= kFirstLobbyLevel ? CurrentLevelNumber
                                                                          : kFirstLobbyLevel);
  if (AutoTest() && CommandLineOptions.auto_test_mp_level > 0) {
    // The option counts from 1; for example, a value of 3 selects level 52.
    own.value = static_cast<uint8_t>(kFirstLobbyLevel - 1 + CommandLineOptions.auto_test_mp_level);
    NetworkLog("AUTOTEST: multiplayer level %d selected (level number %d)\n",
               CommandLineOptions.auto_test_mp_level, own.value);
  }
  own.request = kLobbyJoin;
  if (AutoTest()) {
    NetworkLog("AUTOTEST: level selection reached, myIdx=%d token=%d server=%d\n", lobby.LobbySlot,
               NetSlotTable.tokenHolder, NetSlotTable.tokenHolder == lobby.LobbySlot ? 1 : 0);
  }
}

void FinishLobby(LobbyData& lobby) {
  // Fades to black, then zeroes the palette and the screen, and passes the lobby's done flag on to
  // the front end's flag.
  FadePalette(nullptr, 16, 0, 10);
  if (MenuPalette != nullptr) {
    std::memset(MenuPalette, 0, 768);
  }
  if (ScreenBuffer != nullptr) {
    std::memset(ScreenBuffer, 0, static_cast<std::size_t>(ScreenWidth) * ScreenHeight);
  }
  PortraitFade = 0;
  if (lobby.FrontEndDone) {
    FrontEndDone = 1;
  }
}

bool DigitTyped() {
  // Only a digit character counts, and only when it does not come with the Tab, Backspace or
  // Delete scan codes.
  return MenuKey.character >= '0' && MenuKey.character <= '9' && MenuKey.scanCode != kScanTab &&
         MenuKey.scanCode != kScanBackspace && MenuKey.scanCode != kScanDelete;
}

void DrawSessionNumber(const MenuButtonPanel& panel, const LobbyData& lobby) {
  // The underscore cursor appears during every other blink period.
  const bool cursorShown = (MenuTime() / kCursorBlinkCentiseconds) % 2 == 0;
  char text[8];
  std::snprintf(text, sizeof text, "%d%s", lobby.LobbySession, cursorShown ? "_" : "");
  DrawMenuString(text, static_cast<uint16_t>(panel.x + 10), static_cast<uint16_t>(panel.y + 30),
                 MenuPanelTextColour());
}

// Always returns 1, so the button counts as handled; its result is 1 when the lobby ran and 0 when
// joining failed.
int EnterLobby(MenuButton& button) {
  ClearMenuInput();
  SetFirstPointerSprite();
  button.result = LobbyScreen() ? 1 : 0;
  return 1;
}

}  // namespace

void CopyMenuPictureToScreen() {
  // Copies only when the picture holds at least a full screen's worth of bytes.
  if (TitlePicture != nullptr && ScreenBuffer != nullptr && TitlePictureBytes >= kMenuScreenBytes) {
    std::memcpy(ScreenBuffer, TitlePicture, kMenuScreenBytes);
  }
}

LobbyData& ActiveLobby() {
  // The lobby named by the network hooks wins; without one the front end's own lobby is used.
  return NetGameHooks.lobby != nullptr ? *NetGameHooks.lobby : FrontEndLobby;
}

void InstallLobbyNetHooks() {
  NetGameHooks.lobby = &FrontEndLobby;
  NetGameHooks.drawNetworkResetFrame.Set(DrawNetworkResetFrame);
}

int JoinSession(MenuButton& button) {
  LobbyData& lobby = ActiveLobby();
  // In an automated run the session is confirmed as 0 and the lobby entered at once, once per
  // match number; later calls in the same match go through the panel.
  static int32_t confirmedMatch = -1;
  if (AutoTest() && confirmedMatch != FrontEndMatchNumber) {
    confirmedMatch = FrontEndMatchNumber;
    lobby.LobbySession = 0;
    if (NetDebug()) {
      NetworkLog("AUTOTEST: confirming session %d (match %d)\n", lobby.LobbySession,
                 FrontEndMatchNumber);
    }
    return EnterLobby(button);
  }
  MenuButtonPanel& panel = button.panel;
  const int16_t answer = UpdateMenuButton(panel);
  // An answer of 1 enters the lobby and 2 cancels with result 0; any other answer keeps the panel
  // open, so 0 is returned.
  if (answer == 1) {
    return EnterLobby(button);
  }
  if (answer == 2) {
    button.result = 0;
    return 1;
  }
  // Typing counts only once the panel has slid more than halfway open, and a single digit replaces
  // the session, so sessions run from 0 to 9.
  if (panel.slide > panel.size / 2) {
    if (panel.result == 0 && DigitTyped()) {
      lobby.LobbySession = static_cast<uint8_t>(MenuKey.character - '0');
    }
    DrawSessionNumber(panel, lobby);
  }
  return 0;
}

bool LobbyScreen() {
  LobbyData& lobby = ActiveLobby();
  // The session is written into the shared text before the network reset; for example, session 3
  // gives "GLOA23".
  std::snprintf(SharedText(), ProcessBuffersRecord::kTextBufferBytes, "GLOA%d",
                lobby.LobbySession + 20);
  lobby.LobbySlot = static_cast<int16_t>(ResetNetworkGameState());
  // A negative slot means the join failed: the menu pointer is restored and StartLobby and
  // FinishLobby are not run.
  if (lobby.LobbySlot < 0) {
    SetPointerSprite(MenuSprite(kMenuPointerSprite));
    return false;
  }
  StartLobby(lobby);
  bool firstFrame = true;
  for (;;) {
    NoteFrameStart();
    if (AutoTest()) {
      // Automation runs before the frame is drawn, so a start request enters the own record within
      // the same frame.
      StepLobbyAutomation(lobby);
    }
    if (MenuKey.scanCode == kScanF1) {
      GameOptions.help = GameOptions.help != 1 ? 1 : 0;
      ConfigDirty = 1;
    }
    if (LobbyFrame()) {
      break;
    }
    // The fade-in waits until the first frame is composed, so the palette rises over a finished
    // screen.
    if (firstFrame) {
      firstFrame = false;
      FadePalette(MenuPaletteOrGame(), 32, 0, 10);
      SetPointerSprite(MenuSprite(kLobbyPointerSprite));
    }
    PaceAndPresentFrameWithMessages(0, MenuFrameRateLimit);
    ReadMenuInput();
  }
  FinishLobby(lobby);
  return true;
}

bool LobbyFrame() {
  LobbyData& lobby = ActiveLobby();
  // Any nonzero network state ends the lobby loop before anything is drawn.
  if (NetworkGetState() != 0) {
    return true;
  }
  // The order matters: each step draws over the previous one, and the palette is set last.
  CopyMenuPictureToScreen();
  StepPortrait(lobby);
  LobbyButtons();
  DrawPressedAndHoveredButtons();
  DrawSessionAndLevel(lobby);
  ShowPlayersColours(lobby);
  return false;
}

void RunLobbyAction(uint32_t action) {
  LobbyData& lobby = ActiveLobby();
  // Out-of-range slots are ignored, so OwnRecord's mask never picks another player's record.
  if (lobby.LobbySlot < 0 || lobby.LobbySlot > 7) {
    return;
  }
  LobbyRecord& own = OwnRecord(lobby);
  const int level = static_cast<int8_t>(own.value);
  switch (action) {
    case kActionLobbyPreviousColour:
    case kActionLobbyNextColour:
      own.request = action == kActionLobbyNextColour ? kLobbyNextColour : kLobbyPreviousColour;
      // A colour change restarts the portrait's fade out from 0; after the fade, the portrait is
      // loaded in the new colour.
      PortraitFade = 0;
      PortraitState = kPortraitFadeOut;
      break;
    case kActionLobbyLeave:
      // The host keeps the lobby open while others are in it.
      // mend: ... but not against the window's close box, which left such a host's program
      // running for ever; the others take the token over as when a holder vanishes.
      if (lobby.LobbySlot != NetSlotTable.tokenHolder || lobby.LobbyPlayerCount <= 1 ||
          WindowCloseRequested != 0) {
        own.request = kLobbyLeave;
      }
      break;
    case kActionLobbyPreviousLevel:
      // The level never goes below 50.
      if (level > kFirstLobbyLevel) {
        own.value = static_cast<uint8_t>(level - 1);
        own.request = kLobbySetValue;
      }
      break;
    case kActionLobbyNextLevel: {
      const char* next = LobbyLevelName(level + 1);
      // Level 59 stops here, because the name after Verune is "0"; beyond the table the name is
      // empty.
      if (next[0] != 0 && std::strcmp(next, "0") != 0) {
        own.value = static_cast<uint8_t>(level + 1);
        own.request = kLobbySetValue;
      }
      break;
    }
    case kActionLobbyStart:
      // Any player may request the start; the token holder serves the request.
      own.request = kLobbyStart;
      break;
    default:
      break;
  }
}
