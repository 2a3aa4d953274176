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
#include "engine/net/net_clock.h"
#include "engine/shell/core/floor_hook.h"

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

// --- The network game level (main thread only).

// Set when every network block exists (the network-active flag); start-up sets it.
extern uint8_t NetNcbsReady;
// The network blocks of the start-up: the main NCB and, in a network game, two staging
// buffers and a buffer and an NCB per player slot, all zero-filled.
struct NetworkBlocksRecord {
  static constexpr uint32_t kBufferBytes = 61440;
  NCB* mainNcb = nullptr;
  uint8_t* staging[2] = {};  // send, receive
  uint8_t* slotBuffers[8] = {};
  NCB* slotNcbs[8] = {};
};
extern NetworkBlocksRecord NetworkBlocks;

// One slot's record of the lobby, exchanged every lobby frame as it stands.
#pragma pack(push, 1)
struct LobbyRecord {
  uint8_t present;     // 1 while a player occupies the slot
  uint8_t colours[8];  // colour of every slot; only the token holder's copy counts
  uint8_t request;     // kLobby... below
  uint8_t value;       // the level number of the match (signed)
};
#pragma pack(pop)
static_assert(sizeof(LobbyRecord) == 11);
inline constexpr uint8_t kLobbyLeave = 1;
inline constexpr uint8_t kLobbyJoin = 2;  // the holder gives the slot a free colour
inline constexpr uint8_t kLobbyPreviousColour = 3;
inline constexpr uint8_t kLobbyNextColour = 4;
inline constexpr uint8_t kLobbyStart = 5;
inline constexpr uint8_t kLobbySetValue = 6;

// The front end's lobby data the network level reads and writes.
struct LobbyData {
  LobbyRecord records[8] = {};
  int16_t LobbySlot = -1;  // own slot in the lobby, -1 when joining failed
  int16_t LobbyPlayerCount = 0;
  uint16_t LobbyColour = 0;
  int16_t FrontEndDone = 0;  // the lobby's start flag
  uint8_t LobbySession = 0;
  uint8_t LobbyColourTable[8] = {};
  uint8_t* menuPalette = nullptr;  // 768 bytes of 6-bit components
};

// What the network level needs from the floors above it; the top floor fills it, tests fake
// it. An empty netbios slot issues through CallNetbios.
struct NetGameHooksRecord {
  LobbyData* lobby = nullptr;
  FloorHook<void()> drawNetworkResetFrame{"NetGameHooks.drawNetworkResetFrame"};
  FloorHook<void(const uint8_t* palette)> setPalette{"NetGameHooks.setPalette"};
  FloorHook<void(int slot)> castleTakeDown{"NetGameHooks.castleTakeDown"};
  FloorHook<bool()> inLevel{"NetGameHooks.inLevel"};  // InLevelFlag
  FloorHook<void(NCB* ncb)> netbios{"NetGameHooks.netbios", kTestStandIn};
};
extern NetGameHooksRecord NetGameHooks;

// The session services the turn code and the main loop call, replaced for a scope by the
// tests of those callers (ScopedHook); empty: the services run.
struct NetSessionOverridesRecord {
  FloorHook<void()> updateSlotStates{"NetSessionOverrides.updateSlotStates", kTestStandIn};
  FloorHook<void(uint8_t* records, uint32_t recordSize)> exchangePlayerPackets{
      "NetSessionOverrides.exchangePlayerPackets", kTestStandIn};
  FloorHook<void(int32_t slot)> handlePlayerLeft{"NetSessionOverrides.handlePlayerLeft",
                                                 kTestStandIn};
  FloorHook<void(int32_t slot)> hangUpSlot{"NetSessionOverrides.hangUpSlot", kTestStandIn};
};
extern NetSessionOverridesRecord NetSessionOverrides;

// Shutdown of the game-level network blocks: cancels what is still pending on a slot, waits
// for each player NCB and the main NCB while the network game is active, then clears the
// network-active flag.
void ShutdownNetworkNcbs();
// Waits until the NCB's completion byte is no longer 0xFF; the completion code. It spins a
// moment, then sleeps until NetThread completes a command.
uint8_t WaitNcbComplete(NCB* ncb, const char* label);

// Hangs up the slot's session; for the own slot every other slot's too, and deletes the
// own node name.
void HangUpSlot(int32_t slot);
// The lobby's choice byte of a slot (signed; -1 for a slot outside 0..7): the slot's colour
// in the lobby, which selects the slot's wizard name in a network game.
int8_t LobbyChoiceByte(int32_t slot);

// The session's slot table.
struct NetSlotTableRecord {
  int16_t ownSlot = -1;
  int16_t tokenHolder = 0;
  int16_t slotCount = 8;
  int16_t exchangeCount = 8;
  uint8_t connected[8] = {};  // 0 not connected, 1 connected, 2 this program
  uint8_t previousConnected[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t joined = 0;
  uint8_t abort = 0;
  int32_t rewireSlot = -1;
  NetMillis rewireTime = 0;
  int32_t loggedConnected[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint8_t loggedCompletion[8] = {};
};
extern NetSlotTableRecord NetSlotTable;
// Slots that CheckPeersGone handled, so that the lobby's leave does not repair them again.
extern uint8_t PeerGoneMarks[8];

// Joins a new match: the own slot, or -1.
int32_t ResetNetworkGameState();
// One lobby frame's exchange; 1 when the own player left or the match starts.
uint8_t NetworkGetState();
// Recomputes the connected flags of the slots and the slot count.
void UpdateSlotStates();
// One exchange of the 8 per-slot records of `recordSize` bytes through the token holder: on
// return every slot's record holds what the holder distributed, this program's own unchanged.
void ExchangePlayerPackets(uint8_t* records, uint32_t recordSize);
// The repair after player `slot` left during a level (new token holder, hang-ups).
void HandlePlayerLeft(int32_t slot);
