#pragma once
// The turn input: every slot's packet of a turn carried out (ProcessPlayerInputs, declared in
// shell_services.h, which GameFrame calls once per frame before the things move), the
// steering and the view that follows the wizard, the roll manoeuvre, and what the turn input
// keeps for a game run.
#include <cstdint>

struct PlayerInput;
struct PlayerRecord;
struct Thing;
struct WizardRecord;

// Advances the roll manoeuvre of the player (command 6 starts it) by one turn.
void ApplySteeringInput(PlayerRecord& record);

// What the turn input keeps for one game run; ResetTurnInputState (GameMain, first thing)
// puts it back, since the harness runs many games in one process.
struct TurnInputRunState {
  // Time bases of the network-test timers in 1/100 s since StartClock: the game's, taken at
  // its first timed turn, and the current match's; 0 = not taken yet.
  int64_t gameTimeBase = 0;
  int64_t matchTimeBase = 0;
  int32_t lastMatchNumber = -1;  // the front end's match number seen last
  bool linkDropped = false;      // --net_kill_after has acted
  bool gameLeft = false;         // --quit_after has acted
  int32_t mismatchLevel = -1;    // the level whose replay mismatch was reported
  // The low 8 bits of the pointer's x when the manoeuvre last looked (one for all slots).
  uint8_t keptPointerByte = 0;
  uint32_t movePlayerPasses = 0;  // passes of the --move_player step, every slot's
};
extern TurnInputRunState TurnRunState;
void ResetTurnInputState();

// The clock of the network-test timers: milliseconds on the scale of ProgramMillis (and of
// StartClock). Tests inject one; null puts ProgramMillis back.
using TurnInputClock = uint64_t (*)();
void SetTurnInputClock(TurnInputClock clock);

// Writes `text`, cut to the line's 48 characters, into the record's message line with its
// duration and kind.
void SetMessageLine(PlayerRecord& record, const char* text, uint16_t duration, uint16_t kind);

// Copies the local player's name (when it is set) into the record's wizard name.
void CopyLocalPlayerName(PlayerRecord& record);

// --- The parts of one slot's turn (turn_input.cpp runs them in this order) -----------------

// What one slot's turn works on: the slot, its record and packet, its wizard thing (thing 0
// when it has none) and that thing's WizardRecord, all as they were when the turn began.
struct SlotTurn {
  int slot;
  PlayerRecord& record;
  PlayerInput& packet;
  Thing* wizard;
  WizardRecord& wizardRecord;
};
// A record whose own number is the local slot: its commands act as the local player's.
bool IsLocalRecord(const PlayerRecord& record);
// The packet's command (player_commands.cpp).
void CarryOutCommand(SlotTurn& turn);
// The packet's steering into the WizardRecord, and the option steps after it
// (player_steering.cpp).
void ApplyPacketSteering(SlotTurn& turn);
// The view record that follows the wizard (not while paused).
void UpdateFollowView(SlotTurn& turn);
