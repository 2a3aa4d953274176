#pragma once
// The network game level's own steps: the slot operations, the bounded waits, the transfers
// of the token ring and its repairs. Main thread only; the seam is net.h.
#include <cstdint>
#include <string>

#include "engine/net/ncb.h"
#include "engine/net/net.h"
#include "engine/net/net_clock.h"

// Every wait of the game level that a lost peer could make endless gives up after this.
inline constexpr NetMillis kNetGameWaitLimitMs = 30000;
// The joiner's CALL to slot 0 during a reset.
inline constexpr NetMillis kJoinCallLimitMs = 12000;
// The largest piece a transfer sends or receives at once.
inline constexpr uint32_t kChunkBytes = 61440;

// Issues ncb through the hooks' NetBIOS entry (CallNetbios when it is empty).
void IssueNcb(NCB* ncb);
// Whether the session an NCB waits on is gone (no wait outlives it).
using SessionLostCheck = bool (*)(const NCB* ncb);
// WaitNcbComplete that gives up at `deadline` (NetNow), or once `lost` says the session is
// gone, leaving the NCB pending; kNeverMs never gives up.
uint8_t WaitNcbCompleteUntil(NCB* ncb, const char* label, NetMillis deadline,
                             SessionLostCheck lost = nullptr);
// True when the transport runs and holds no live session for the NCB.
bool TransportSessionLost(const NCB* ncb);
// Blocks until NetThread completes any command or `ms` pass.
void PauseForCompletion(int32_t ms);

// The shared 4,096-byte text buffer (the process's first text buffer, or a buffer of this
// layer's own before the process buffers exist).
char* SharedText();
// The node name of a slot: prefix + decimal slot.
std::string NodeName(int32_t slot);
// A 16-byte name field: text blank-padded to 15 characters, then NUL.
void FillNameField(char field[16], const std::string& text);
bool ValidSlot(int32_t slot);
// Whether a slot NCB holds an open session now: the rule of the connected table.
bool SlotSessionOpen(const NCB* ncb);
NCB* SlotNcb(int32_t slot);
LobbyRecord* LobbyRecords();

void CallSlot(int32_t slot);
int32_t ListenSlot(int32_t slot);
void CancelSlot(int32_t slot);
void DeleteNodeName(NCB* ncb);
// RECEIVE of n bytes into dst through the receive staging buffer: the bytes received, or
// the negated completion code; at `deadline` the RECEIVE is cancelled and -0x0B returned.
int32_t ReceiveFromSlot(NCB* ncb, uint8_t* dst, uint32_t n, NetMillis deadline = kNeverMs,
                        SessionLostCheck lost = nullptr);
// HANG UP on the slot's NCB, waited for, lsn cleared.
void HangUpNcb(int32_t slot);

void SendToSlot(int32_t slot, const uint8_t* src, uint32_t size);
// false when a piece failed or the deadline passed.
bool ReceiveFromSlotChunked(int32_t slot, uint8_t* dst, uint32_t size,
                            NetMillis deadline = kNeverMs, SessionLostCheck lost = nullptr);
void CheckPeersGone();
void RewireToServer();
void SeedSurvivors(uint8_t survivors[8], int32_t leaving);
void HandlePeerChange(int32_t slot);
void HangUpPeer(int32_t slot);
// Waits, until `deadline`, for the control connection a LISTEN or CALL needs; false when
// it did not come back.
bool WaitForServerLink(NetMillis deadline);
// The colour a lobby request gives slot k: steps from `from` by `step` (+1 or -1, wrapping
// within 0..7), at least once and at most 8 times, until no other present slot has it.
uint8_t StepToFreeColour(const LobbyRecord records[8], const uint8_t colours[8], int32_t k,
                         int32_t from, int32_t step);
