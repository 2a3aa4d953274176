#pragma once
// What the game shell uses of the screens subsystem: screen, palette, pointer, panels.
#include <cstddef>
#include <cstdint>

#include "engine/shell/core/game_options.h"
#include "engine/shell/core/in_game_help.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/game_frame_output.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/draw/title_screen.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_modes.h"
#include "engine/ui/output/screen_output.h"

// Fills the table of what the floors below call of the screens (UiServices); the game's
// start-up runs it.
void InstallUiServices();

// The help-on default of the in-game panels: set by ResetGamePanels when there is help to
// show (the help's HelpReady).
extern uint8_t& PanelHelpOnDefault;
// Cleared at shutdown: the pointer is no longer set up.
extern uint8_t PointerReady;
// Queues command `code` with argument `arg` in the local player's input packet, when the
// command may take the place of what the packet holds (engine/ui/ingame/command_posting.h).
void PostPlayerCommand(int16_t code, uint8_t arg);

// The external controller: set up flag, mode and its state counter (mode 9).
extern uint8_t ExternalControlSetUp;
extern uint16_t ExternalControlMode;
extern uint32_t ExternalControlStateCounter;
// The device data block of the external controllers.
struct ExternalControlStateRecord {
  uint32_t InputFlags =
      0;  // 1 left / 2 right click latch, 4 left / 8 right held, 0x10 spell-panel key
  uint16_t MoveBits = 0;  // 1 forward, 2 back, 4 left, 8 right key held
  int32_t pointerX = 0, pointerY = 0, pressX = 0, pressY = 0;
  int32_t headYaw = 0, headPitch = 0, headRoll = 0;
  int32_t snapshotYaw = 0, snapshotPitch = 0, snapshotRoll = 0;
  uint16_t DeviceReady = 0;
  uint16_t vioParameters[2] = {};  // the two numbers of the "vio" word
};
extern ExternalControlStateRecord ExternalControlState;
// Sets up the controller of `mode` (7 mouse, 1 vio, 2 VFX1, 6 extern) and makes it the
// control mode: 1 when a device was set up, else 0xFFFF.
uint16_t InitExternalControl(uint8_t mode);

// Steady-clock time at process start in 100-ns units (the film player's clock).
extern int64_t ProcessStartTime;

// Clears the in-game help's state and starts its pages afresh (start-up, help switched on).
void ResetGamePanels();
// Puts the first pointer sprite of the active sprite set up as the pointer.
void SetFirstPointerSprite();

// --- What the level's sound cues use of the in-game screens.

// The announcement switch: when on, the objective message shows as the countdown runs out.
bool AnnouncementSwitchOn();
// Sets the in-game panel's message id and panel kind.
void SetGamePanelMessage(uint16_t message, uint8_t panelKind);
// Closes the current in-game panel and resets its record.
void CloseGamePanel();
// The level-end display state (8 while the end speech starts).
void SetLevelEndDisplayState(uint8_t state);
// The objective display mode; 2 keeps the announcement from restarting after the end speech.
uint8_t ObjectiveDisplayMode();
// The help entries and flags the renderer registers drawn things with.
InGameHelpAccess InGameHelp();
// Makes `entry` the help page shown next, whatever its priority.
void ForceHelpEntry(int16_t entry);
// An objective was met: while help is on, every objective page (help entry kind 7) comes to the
// top priority, so that the next page chosen tells what is to do now.
void RaiseObjectiveHelpEntries();
// --- What the main loop and the game frame use of the front end and the in-game screens.

// The state of the front end's machine (4 main menu, 5 leave); persists across matches.
extern uint32_t FrontEndStep;
// The match number the front end counts (the network debug log names it).
extern int32_t FrontEndMatchNumber;
// Set when the front end is to return to the main loop: a level was chosen or the player quits.
extern uint16_t FrontEndDone;
// 1 until the first MenusAndIntros returns: the main menu shows instead of the level map.
extern uint8_t MainMenuFirstVisit;
// The 1995 command word "level"'s number; 0..127 makes the level map return it at once.
extern int8_t CommandLineLevel;
// The number of the "reglevel" word, which the level map plays under --mode_test_regressions 0.
extern int32_t RegLevelNumber;
// 1 skips the options-file step and the intro on the next front-end call ("skipscreens", the
// configuration's skipped intro); the front end forces it with skipped menus and auto tests.
extern uint8_t SkipScreens;
// Flags the level choice sets per level: 0x04 finished before (no spell-level update),
// 0x10 an open bonus level branches off it, 0x20 level 24; 0x80 reload the save on a
// restart. The game shell keeps 0x01, 0x02 and 0x40 between matches.
inline uint8_t& LevelChoiceFlags = LevelRunFlags;  // one byte, kept in the core
// The frame rate the front-end menus present at (0 = no limit).
extern uint8_t MenuFrameRateLimit;

// Sets the game pointer in all its copies (16-bit; negative values become 0) and moves the
// system pointer there.
void SetPointerPosition(int x, int y);
// The in-game frame: external controller poll, keyboard/mouse/options into the local
// packet, the 3D view or the map with the HUD and dialogs of the local player's menu state
// (engine/ui/ingame/game_frame_draw.h), the debug overlay, the output of the finished frame.
void PollExternalControl();
void HandleInGameInput(uint16_t ticks);
void DrawGameFrame();
void DrawDebugScreen();
// The in-game panels and help of a frame with the help option on: panel update, closing,
// tooltips, help text and page choice, and the help entries' animation.
void UpdateHelpAndPanels();
// Frames the in-game draw has drawn under --test_renderers (the renderer test counts them).
int32_t DrawnFrameCount();
// Game text `index` (0-470) of the loaded language; "" for another number or before a
// language is loaded.
const char* GameText(int index);
// The colour number 1-7 of player slot 0-7 (by the chosen colour in a multiplayer game), 0
// for a slot or colour outside the table.
uint8_t PlayerColourIndex(int slot);

// --- What the turn input uses of the in-game screens.

struct PlayerRecord;
// Copies the text (cut to 48 characters) into the local player's message line with its kind
// and duration.
void ShowPlayerMessage(const char* text, uint8_t kind, uint16_t duration);
// Sets the record's menu state and runs the transition for the local player (pointer,
// panels, option words, sound when `withSound`); `scale` is the 2D scale of the panels.
void SetPlayerMenuState(PlayerRecord& record, uint16_t newState, bool withSound, uint8_t scale);
// Queries the free space of the current drive; on failure the local player's status byte
// becomes 2.
void CheckDiskSpace();
// Places the pointer over the selected spell of the spell panel (the local player's record in
// the spell menus only).
void PlacePointerOnSpell(PlayerRecord& record);
// The control mode moves the pointer itself (mouse 7, and the head trackers 1 and 2).
bool PointerDrivenControl();
// The HUD's scale: 1 in the reference layout (320 x 200, 640 x 480 or ScreenMode 1), else the
// low byte of the gameUiScale setting as the settings loader left it.
uint8_t UiScale();

// The front-end parts of a 1995 save game that the test save restores: the name of save
// slot `slot` (0-7, 20 bytes), the two level-choice tables (500 and 100 bytes), the finished
// levels (the level-choice rows before the end row: the first `count` finished, the others
// open; the index of the last finished row, -1 when none), the level-choice counters, and the
// level-path view of the slot.
void SetSaveSlotName(int slot, const char* name20);
void RestoreLevelChoiceTables(const uint8_t* table500, const uint8_t* table100);
int32_t MarkFinishedLevels(int32_t count);
void ResetLevelChoiceState();
void ShowSavedLevelChoice(int slot);
// The palette handler's mode byte, cleared at every level start.
extern uint8_t PaletteMode;
// The 320 x 200 work screen of the 2D drawing, cleared at every level start.
extern uint8_t LowResWorkScreen[64000];
