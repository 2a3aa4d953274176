#pragma once
// The services of the multiplayer network that the rest of the engine calls: the NetBIOS
// entry, the start and stop of the network layer, the roster query, the connection
// notices and the message log.
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/net/connection_notices.h"
#include "engine/net/message_log.h"
#include "engine/net/ncb.h"

// Fills the network layer's slots of the floor tables (NetServices); the game's start-up
// runs it.
void InstallNetServices();

// The fault-injection options of the data sessions (--net_delay, --net_jitter,
// --net_stall, --net_stall_every).
struct NetFaultSettings {
  int32_t delay = 0;       // ms added to every received data message
  int32_t jitter = 0;      // ms, a further 0..jitter per message
  int32_t stall = 0;       // ms added to every stallEvery-th message
  int32_t stallEvery = 0;  // messages
  bool on = false;         // delay > 0, jitter > 0, or stall > 0 and stallEvery > 0
};
// What StartNetwork copied; read by the data sessions on NetThread.
extern NetFaultSettings ActiveFaultSettings;

// What StartNetwork needs from the game's options and settings.
struct NetStartInputs {
  bool isServer = false;  // NetServerFlag
  bool isClient = false;  // NetClientFlag
  std::string serverAddress = "127.0.0.1";
  int32_t controlPort = 0;
  int32_t dataPort = 0;
  NetFaultSettings fault;  // "on" is worked out by StartNetwork
  // The game's NetServerFlag: a take-over of the control server sets it.
  std::atomic<uint8_t>* serverFlag = nullptr;
};

// The NetBIOS entry: never blocks; the result arrives in the NCB. Main thread.
void CallNetbios(NCB* ncb);

// Creates the transport and starts NetThread (std::system_error when no thread can be
// made). A transport still running is stopped first.
void StartNetwork(const NetStartInputs& inputs);
// Joins NetThread, closes the listening and control sockets, completes every command
// still pending with 0x0A and frees the transport. Data sessions keep their sockets. Every
// line of the message log is written by the time it returns.
void StopNetwork();

// Which player slots (0..7) have a member in the roster; -1 for an empty roster.
int32_t RosterSlots(uint8_t slots[8]);

// Shutdown of the game-level network blocks: waits for each player NCB and the main NCB
// while the network game is active, then clears the network-active flag.
void ShutdownNetworkNcbs();
// Waits until the NCB's completion byte is no longer 0xFF; the completion code.
uint8_t WaitNcbComplete(NCB* ncb, const char* label);

// Hangs up the slot's session; for the own slot every other slot's too, and deletes the
// own node name.
void HangUpSlot(int32_t slot);
// The lobby's choice byte of a slot (signed; -1 when the slot chose nothing): it selects the
// slot's wizard name in a network game.
int8_t LobbyChoiceByte(int32_t slot);

// --- The game-level session as the turn input uses it (main thread only).

// The session's slot table: this program's slot (-1 before joining) and the slot that holds
// the token of the packet exchange.
struct NetSlotTableRecord {
  int16_t ownSlot = -1;
  int16_t tokenHolder = 0;
};
extern NetSlotTableRecord NetSlotTable;
// Recomputes the connected flags of the slots and the slot count.
void UpdateSlotStates();
// One exchange of the 8 per-slot records of `recordSize` bytes through the token holder: on
// return every slot's record holds what the holder distributed, this program's own unchanged.
void ExchangePlayerPackets(uint8_t* records, uint32_t recordSize);
// The repair after player `slot` left during a level (new token holder, hang-ups).
void HandlePlayerLeft(int32_t slot);
