#pragma once
// The in-game keyboard and mouse: each frame the keys, the pointer and the buttons become the
// local player's requests, by its menu state: commands queued in the local packet, option
// toggles, pause and dialog handling, and the steering values of the packet. Only a few
// debugging and option switches change anything outside the packet.
#include <cstdint>

// Bits of ExternalControlState.InputFlags and MoveBits (built by PollExternalControl).
inline constexpr uint32_t kLeftClick = 0x01;
inline constexpr uint32_t kRightClick = 0x02;
inline constexpr uint32_t kLeftHeld = 0x04;
inline constexpr uint32_t kRightHeld = 0x08;
inline constexpr uint32_t kSpellPanelKeyHeld = 0x10;
inline constexpr uint16_t kMoveForward = 0x01;
inline constexpr uint16_t kMoveBack = 0x02;
inline constexpr uint16_t kMoveLeft = 0x04;
inline constexpr uint16_t kMoveRight = 0x08;

// The key of DOS scan code `scan` is held (a code of 128 or more never is).
bool KeyHeld(uint8_t scan);
// The key of KeyBindings entry `role` (0..9) is held.
bool BindingHeld(int role);
// A click (either bit) waits in InputFlags; both click bits cleared.
bool ClickPending();
void ClearClicks();
// The local player's menu state is one of those over the map (6..8).
bool LocalStateOverMap();

// Bits 0 and 1: the left and right turn keys of the previous frame.
extern uint8_t TurnKeyLatch;

// The shortcut layers by modifier (Alt, Shift, plain); a listed key is consumed even when its
// condition fails.
void HandleGlobalKeys();
// The movement bits and the hands' firing of one frame.
void PostMouseButtonCommands();
// Both turn keys pressed within one frame ask for the roll manoeuvre.
void UpdateMouseButtonLatch();
// The packet's roll and pitch from a pointer position, and the controller's two head words.
void SteerFromPointer(int x, int y);
// The spell panel's slot (0..25) under the pointer, and the level of the pop-up of the
// chosen slot under pointer x.
int SpellSlotAtPointer(int x, int y);
int SubLevelAtPointer(int x);
// Escape in flight or over the map: the quit question (or, in a confirm dialog, the quit).
void RequestQuitDialog();
// The debugging pick of the thing nearest to the wizard.
void SelectNearestThing();

// The character (letters upper case) the message panel types for DOS scan code `scan`; 0 for
// a code with none and for codes of 128 or more.
uint8_t ScanChar(uint8_t scan);
// The message panel's keys and buttons (engine/ui/ingame/message_panel.h).
void HandleMessagePanelInput();
// True when the viewer of a film or a played-back demo asks to skip it: a click, or a new
// key press that is not one of the keys that never skip. Reads and moves MenuKeyLatch; once
// it has answered true it stays true until the latch is re-armed.
bool MovieSkipRequested();
