#pragma once
// The front end's screens share these: the button records the main menu, the level map and
// the lobby are made of, the menu input sampled once per frame, and the menu picture sets
// of DATA/SCREENS/HSCREEN0.DAT with their drawing helpers.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/shell/core/floor_hook.h"

// --- Buttons.

// The sliding panel some buttons open (a name field, a confirmation, a list).
struct MenuButtonPanel {
  int16_t x = 0;
  int16_t y = 0;
  uint32_t clearedOnUse = 0;
  int16_t size = 0;        // the full height
  int16_t slide = 0;       // the current height
  int16_t titleText = -1;  // a GameText number, -1 none
  int16_t result = 0;      // 1 OK, 2 cancel, 0 none yet
  uint8_t style = 3;       // 1 and 2 one button, 3 OK and cancel
};

// One button of the main menu, the level map or the lobby; a list ends at a record whose x
// and y are both 0.
struct MenuButton {
  uint32_t action = 0;  // the code RunMenuButtonAction maps to a screen or panel
  int32_t result = 0;   // 0 running or left for a level, 1 and 2 back to the menu
  uint16_t pressed = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t w = 0;
  int16_t h = 0;
  uint16_t spareText = 0;
  uint8_t secondSprite = 0;
  uint8_t hoverSprite = 0;
  uint8_t kind = 0;  // kind 11 is the button Escape presses
  uint8_t enabled = 0;
  uint8_t highlighted = 0;
  uint8_t mapFlag = 0;  // also the step counter of actions that run over several frames
  MenuButtonPanel panel;
};

// A help line of the main menu: a dotted arrow from the line start to the line end, then the
// text in a text box; the table ends at a record whose text x is 0.
struct MenuHelpLine {
  int16_t text = 0;
  int16_t textX = 0;
  int16_t textY = 0;
  int16_t lineStartX = 0;
  int16_t lineStartY = 0;
  int16_t spare = 0;
  int16_t lineEndX = 0;
  int16_t lineEndY = 0;
  uint8_t unread = 0;
  uint8_t buttonKind = 0;
};

// --- Menu input, sampled once per front-end frame by ReadMenuInput.

struct MenuKeyPress {
  uint8_t scanCode = 0;
  uint8_t character = 0;
};
extern uint8_t MenuButtons;   // bit 0 left click, bit 1 right click
extern int16_t MenuPointerX;  // 640 x 480 space
extern int16_t MenuPointerY;
extern MenuKeyPress MenuKey;
void ReadMenuInput();
// MenuButtons = 0, both click latches and both held words of the pointer layer cleared.
void ClearMenuInput();

// --- Menu picture sets and drawing helpers.

// The cached reader of one screen data file, open from the first piece read until
// CloseScreenDataFile (later reads need no path): reads `length` bytes at `offset` into the
// start of `destination`, never more than it holds, and unpacks an RNC piece in place when it
// unpacks within `destination`; a piece that would unpack past it stays as read, with a log
// line. Returns the running offset (offset + length); 0 when the file cannot be opened, the
// destination then keeping its bytes.
int ReadScreenChunk(const char* path, std::span<uint8_t> destination, uint32_t offset,
                    uint32_t length);
// Closes the cached screen data file; nothing when none is open.
void CloseScreenDataFile();
// Loads menu screen `screen`'s palette, picture, sprites and fonts (mode 8: the 640 x 480
// menu mode; other modes only clear the screen).
void LoadMenuPictureSet(uint8_t mode, uint8_t screen);
// A map animation record: the time of its last step, its place and its frame.
struct MenuAnimationRecord {
  uint32_t time = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t frame = 0;
};
bool StepMenuAnimation(int16_t xOffset, int16_t yOffset, MenuAnimationRecord& record, int16_t first,
                       int16_t last);
// A Bresenham stepper between two points.
struct LineStepRecord {
  int16_t ax = 0;
  int16_t ay = 0;
  int16_t xStep = 0;
  int16_t yStep = 0;
  int16_t targetX = 0;
  int16_t targetY = 0;
  int16_t error = 0;
  int16_t zero = 0;
  uint8_t xDirection = 0;
  uint8_t yDirection = 0;
};
int InitLineStep(LineStepRecord& record, int16_t targetX, int16_t targetY, int16_t startX,
                 int16_t startY, int16_t stepX, int16_t stepY);
int StepLine(int16_t& x, int16_t& y, LineStepRecord& record);
// A looping sprite animation.
struct MenuSpriteLoop {
  uint32_t time = 0;
  int16_t frame = 0;
  uint8_t first = 0;
  uint8_t last = 0;
};
void StepMenuSprite(MenuSpriteLoop& record, int16_t x, int16_t y);
void DrawMapSprite1280(int16_t x, int16_t y);
void DrawDirectionArrow(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dotSprite);
// Expands the mirror-coded quarter `source` (`bytes` long) into the 640 x 480 ScreenBuffer.
void ExpandSymmetricPicture(const uint8_t* source, std::size_t bytes);
// Hundredths of a second since the game's main started.
uint32_t MenuTime();

// --- The screens.

// The out-of-game menus and intros of one match; returns when a level is to be played or
// the local quit flag is set.
void MenusAndIntros(bool skipMenus);
// Prints the start-up banner lines.
void PrintStartupBanner();

// Switch to the 640 x 480 menu mode and back to 320 x 200.
int EnterMenuScreenMode();
void LeaveMenuScreenMode();
// State 4 of the front end: returns when FrontEndDone is set.
void MainMenuScreen();
// The main menu's animated sprites and highlighted buttons.
void DrawMenuAnimations();
// The level selection map; `button` the main-menu button that called it, null without one.
// Returns 1.
int LevelSelectScreen(MenuButton* button);
// The result panel of `level` on the map; nothing for a negative number.
void DrawLevelResultPanel(int16_t level);

// One frame of a button list; true when an action asks to leave the main menu.
int MainMenuButtons();
// The main menu's help line starts over: cycling from its first record, the step timer now.
void ResetMenuHelpLine();
void LobbyButtons();
// True when `action` has finished this frame (the button is released).
bool RunMenuButtonAction(uint32_t action, MenuButton& button);
// Steps the button's sliding panel; the panel's result once it has slid closed, else 0.
int16_t UpdateMenuButton(MenuButtonPanel& panel);
// Draws the panel at `height` and tests its buttons: 1 OK, 2 cancel, 0 none.
int16_t DrawMenuButtonPanel(int16_t x, int16_t y, int16_t height, MenuButtonPanel& panel,
                            const char* caption, uint8_t kind);
int EnterPlayerName(MenuButton& button);
int ChooseControlMode(MenuButton& button);

// The multiplayer lobby: the session number, then the lobby until the match starts or the
// player leaves.
int JoinSession(MenuButton& button);
bool LobbyScreen();
bool LobbyFrame();
void DimPortraitPalette(int k);
void RestorePortraitPalette(int k);
void DrawNetworkResetFrame();
// Gives the network level the lobby's data and its reset frame (the game's start-up).
void InstallLobbyNetHooks();
// Fills the slots of UiServices the menus offer the floors below (the language screen).
void InstallMenuServices();

// The intro, the logo and the cut-scenes.
void IntroScreen(int variant);
void LogoScreen();
void PlayLevelCutScene();
void ReplayIntroPart(int variant);
// Campaign saves, keys, credits and the multiplayer result.
int NewCampaign(MenuButton* button);
int SaveCampaignScreen(MenuButton& button);
int LoadCampaignScreen(MenuButton& button);
int KeyRedefinitionScreen();
// The language screen; `button` the main-menu button that called it (its result becomes 1),
// null without one. Writes CONFIG.DAT when it closes. Returns 1.
int LanguageScreen(MenuButton* button);
void EndCreditsScreen();
void NetworkResultScreen();

// --- The main menu's tables (the front end's static data).

// The action codes buttons carry: the 1995 front end's routine numbers, kept as opaque codes.
enum MenuAction : uint32_t {
  kActionLevelMap = 0x258350,
  kActionQuit = 0x258980,
  kActionLanguage = 0x2589E0,
  kActionLoadCampaign = 0x2590F0,
  kActionSaveCampaign = 0x259730,
  kActionPlayerName = 0x259E00,
  kActionControlMode = 0x25A160,
  kActionKeys = 0x25A610,
  kActionLobbyPreviousColour = 0x25DBF0,
  kActionLobbyNextColour = 0x25DC40,
  kActionLobbyLeave = 0x25DCA0,
  kActionLobbyPreviousLevel = 0x25DCF0,
  kActionLobbyNextLevel = 0x25DD30,
  kActionLobbyStart = 0x25DDA0,
  kActionMultiplayer = 0x25EE80,
};

// An animated sprite of the main menu: the time of its last frame step (hundredths), its
// place, its current frame and its frame range.
struct MenuSpriteAnim {
  uint32_t time = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t frame = 0;
  int8_t first = 0;
  int8_t last = 0;
};
inline constexpr int kMainMenuAnimations = 4;
extern MenuSpriteAnim MainMenuAnimations[kMainMenuAnimations];
// The nine main-menu buttons and the end record.
inline constexpr int kMainMenuButtons = 9;
extern MenuButton MainMenuButtonList[kMainMenuButtons + 1];
// The nine help lines and the end record.
extern const MenuHelpLine MainMenuHelpLines[kMainMenuButtons + 1];
// The buttons and animations as the front end's data starts them.
void ResetMainMenuTables();

// What tests steer of the front end: its input, its clock, the screen data file, the menu
// mode and the screens the main menu runs. A set hook replaces the service; empty, the service does
// its own work.
struct FrontEndHooks {
  FloorHook<void()> readMenuInput{"MenuHooks.readMenuInput", kTestStandIn};
  FloorHook<void()> clearMenuInput{"MenuHooks.clearMenuInput", kTestStandIn};
  FloorHook<uint32_t()> menuTime{"MenuHooks.menuTime", kTestStandIn};
  FloorHook<void(uint8_t, uint8_t)> loadMenuPictureSet{"MenuHooks.loadMenuPictureSet",
                                                       kTestStandIn};
  FloorHook<int(const char*, std::span<uint8_t>, uint32_t, uint32_t)> readScreenChunk{
      "MenuHooks.readScreenChunk", kTestStandIn};
  FloorHook<void()> closeScreenDataFile{"MenuHooks.closeScreenDataFile", kTestStandIn};
  FloorHook<int()> enterMenuScreenMode{"MenuHooks.enterMenuScreenMode", kTestStandIn};
  FloorHook<void()> leaveMenuScreenMode{"MenuHooks.leaveMenuScreenMode", kTestStandIn};
  // The main menu's per-frame buttons and the level map it hands over to.
  FloorHook<int()> mainMenuButtons{"MenuHooks.mainMenuButtons", kTestStandIn};
  FloorHook<int(MenuButton*)> levelSelectScreen{"MenuHooks.levelSelectScreen", kTestStandIn};
};
extern FrontEndHooks MenuHooks;
