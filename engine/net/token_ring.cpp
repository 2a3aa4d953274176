// The token ring: every turn's records go to the token holder and come back from it as one
// array; the star mends itself when a peer vanishes, leaves or the control server moves.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/net/control_link.h"
#include "engine/net/message_log.h"
#include "engine/net/net_game.h"
#include "engine/net/transport.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"

namespace {

// Gates every NetworkLog trace in this file on the network_debug option.
bool Debug() { return CommandLineOptions.network_debug != 0; }

// Per slot: the "connected" state the last SENDTO line named (-1: none yet).
int32_t SendToLogged[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

// RewireToServer keeps time in hundredths of a second (NetNow() / 10), so 100 is one second of
// grace.
constexpr NetMillis kRewireHysteresisHundredths = 100;
constexpr int8_t kLowestCopiedValue = 50;

// Finds the lowest slot marked 1, skipping except; pass -1 to skip nothing. Returns -1 when no
// slot qualifies.
int32_t LowestSurvivor(const uint8_t survivors[8], int32_t except) {
  for (int32_t j = 0; j < 8; ++j) {
    if (j != except && survivors[j] == 1) {
      return j;
    }
  }
  return -1;
}

// Copies the record into the first staging block and points the NCB at it, then blocks until
// NetThread completes the SEND. size must fit the NCB's 16-bit length, and callers keep it at
// kChunkBytes or less.
bool SendSlotRecord(int32_t slot, const uint8_t* src, uint32_t size) {
  NCB* ncb = SlotNcb(slot);
  uint8_t* staging = NetworkBlocks.staging[0];
  std::memcpy(staging, src, size);
  ncb->buffer = staging;
  ncb->length = static_cast<uint16_t>(size);
  ncb->command = kNcbSend;
  SetNcbCompletion(ncb, 0);  // NetThread may be watching it
  IssueNcb(ncb);
  WaitNcbComplete(ncb, "send packet");
  return NcbCompletion(ncb) == kNrcOk;
}

void WriteErrorText(const char* command, int32_t code) {
  std::snprintf(SharedText(), 4096, "Error code (%s) : %d", command, code);
}

// What differs between a level's and the lobby's repair after a player left.
struct LeaveRepair {
  const char* sendStateLine;
  const char* listenLabel;
  const char* callLabel;
  void (*hangUp)(int32_t slot);
};

// s is the slot that left. If it is not the token holder it is only hung up. If it is this node,
// it first sends the survivor table to every connected slot. Otherwise this node takes the leaving
// holder's table, or its own seed when that link is gone, and then passes the token to the lowest
// survivor.
void RepairAfterLeave(int32_t s, const LeaveRepair& repair) {
  NetSlotTableRecord& t = NetSlotTable;
  if (!NetNcbsReady || !t.joined || !ValidSlot(s) || !ValidSlot(t.tokenHolder)) {
    return;
  }
  // One deadline covers every wait below: the table receive, the server link, each LISTEN and
  // every CALL retry.
  const NetMillis deadline = NetNow() + kNetGameWaitLimitMs;
  uint8_t survivors[8] = {};
  if (s != t.tokenHolder) {
    repair.hangUp(s);
    return;
  }
  if (s == t.ownSlot) {
    for (int32_t k = 0; k < 8; ++k) {
      survivors[k] = t.connected[k] == 1 ? 1 : 0;
    }
    for (int32_t k = 0; k < 8; ++k) {
      if (survivors[k]) {
        NetTrace("%s", repair.sendStateLine);
        SendToSlot(k, survivors, sizeof survivors);
      }
    }
    repair.hangUp(s);
    return;
  }
  SeedSurvivors(survivors, s);
  if (t.connected[t.tokenHolder] == 1) {
    // This overwrites the seeded table with the one the leaving holder sent.
    ReceiveFromSlot(SlotNcb(t.tokenHolder), survivors, sizeof survivors, deadline);
  }
  repair.hangUp(s);
  const int32_t next = LowestSurvivor(survivors, -1);
  if (next < 0) {
    return;
  }
  // Clearing the new holder's own entry keeps it out of the LISTEN loop below.
  survivors[next] = 0;
  t.tokenHolder = static_cast<int16_t>(next);
  if (!WaitForServerLink(deadline)) {
    return;
  }
  // If this node becomes the holder it listens on each other survivor in turn. A LISTEN still
  // pending at the deadline is cancelled, and other failures leave an error text.
  if (next == t.ownSlot) {
    for (int32_t k = 0; k < 8; ++k) {
      if (k == t.ownSlot || survivors[k] != 1) {
        continue;
      }
      ListenSlot(k);
      const uint8_t code = WaitNcbCompleteUntil(SlotNcb(k), repair.listenLabel, deadline);
      if (code == kNrcPending) {
        CancelSlot(k);
      } else if (code != kNrcOk) {
        WriteErrorText("LISTEN", code);
      }
    }
    return;
  }
  CallSlot(next);
  uint8_t code = WaitNcbCompleteUntil(SlotNcb(next), repair.callLabel, deadline);
  // Failed CALLs repeat until one succeeds. A call still pending, or any failure once the deadline
  // has passed, cancels the NCB and gives up.
  while (code != kNrcOk) {
    if (code == kNrcPending || NetNow() >= deadline) {
      CancelSlot(next);
      return;
    }
    WriteErrorText("CALL", code);
    CallSlot(next);
    code = WaitNcbCompleteUntil(SlotNcb(next), repair.callLabel, deadline);
  }
}

}  // namespace

// Only a client waits. A server, or no transport at all, returns true at once. The client polls in
// 1 ms pauses until the server is confirmed and the control socket is open.
bool WaitForServerLink(NetMillis deadline) {
  const NetworkClass* transport = ActiveTransport();
  // A node that took the server over counts as confirmed at once, but its own control
  // connection to itself opens only in NetThread's next cycle; what it sends before is lost.
  while (transport != nullptr && transport->isClient &&
         (!transport->serverConfirmed.load() || !CtrlSocketOpen())) {
    if (NetNow() >= deadline) {
      return false;
    }
    PauseForCompletion(1);
  }
  return true;
}

void SendToSlot(int32_t slot, const uint8_t* src, uint32_t size) {
  if (!NetNcbsReady || !ValidSlot(slot)) {
    return;
  }
  const NetSlotTableRecord& t = NetSlotTable;
  // The SENDTO line is written only when a slot's connected state changes, so a steady slot logs
  // once.
  const int32_t connected = t.connected[slot] == 1 ? 1 : 0;
  if (Debug() && SendToLogged[slot] != connected) {
    SendToLogged[slot] = connected;
    const NCB* ncb = SlotNcb(slot);
    NetworkLog("SENDTO: slot %d %s (size=%u lsn=%d name=[%.16s] call=[%.16s])\n", slot,
               connected ? "is written to" : "is SKIPPED - not connected", size, NcbLsn(ncb),
               ncb->name, ncb->callname);
  }
  if (!connected) {
    return;
  }
  // Splits into kChunkBytes records: 2*kChunkBytes+10 bytes goes as two full SENDs and one of 10.
  // A failed chunk stops the rest, and the last chunk's result is not checked.
  while (size > kChunkBytes) {
    if (!SendSlotRecord(slot, src, kChunkBytes)) {
      return;
    }
    src += kChunkBytes;
    size -= kChunkBytes;
  }
  SendSlotRecord(slot, src, size);
}

// Returns true when there is nothing to wait for (slot not connected or NCBs not ready) or when
// the receive ended, successfully or not. It returns false only when the NCB is still pending,
// which means the deadline passed or lost() reported the session gone.
bool ReceiveFromSlotChunked(int32_t slot, uint8_t* dst, uint32_t size, NetMillis deadline,
                            SessionLostCheck lost) {
  if (!NetNcbsReady || !ValidSlot(slot) || NetSlotTable.connected[slot] != 1) {
    return true;
  }
  NCB* ncb = SlotNcb(slot);
  while (size > kChunkBytes) {
    if (ReceiveFromSlot(ncb, dst, kChunkBytes, deadline, lost) !=
        static_cast<int32_t>(kChunkBytes)) {
      // A short chunk ends the transfer early; only a still-pending NCB counts as a timeout.
      return NcbCompletion(ncb) != kNrcPending;
    }
    dst += kChunkBytes;
    size -= kChunkBytes;
  }
  ReceiveFromSlot(ncb, dst, size, deadline, lost);
  return NcbCompletion(ncb) != kNrcPending;
}

void ExchangePlayerPackets(uint8_t* records, uint32_t recordSize) {
  if (NetSessionOverrides.exchangePlayerPackets.IsSet()) {
    NetSessionOverrides.exchangePlayerPackets(records, recordSize);
    return;
  }
  NetSlotTableRecord& t = NetSlotTable;
  CheckPeersGone();
  // In the lobby the ring is first rewired to the roster's server, so the exchange below uses the
  // current holder.
  if (!NetGameHooks.inLevel() && t.joined) {
    RewireToServer();
  }
  if (!NetNcbsReady || !ValidSlot(t.ownSlot) || !ValidSlot(t.tokenHolder)) {
    return;
  }
  // Each slot's record sits at recordSize * slot. With recordSize 100 and 4 slots, whole is 400
  // bytes.
  const int32_t count = std::clamp<int32_t>(t.exchangeCount, 0, 8);
  const uint32_t whole = recordSize * static_cast<uint32_t>(count);
  // The holder gathers each peer's record into its place, then sends the whole array back to every
  // peer.
  if (t.ownSlot == t.tokenHolder) {
    for (int32_t i = 0; i < count; ++i) {
      if (i == t.ownSlot) {
        continue;
      }
      // A peer that stays connected and sends nothing is given up at the holder, so the
      // others are not held for ever; the next exchange repairs its slot.
      const NetMillis deadline = NetNow() + kNetGameWaitLimitMs;
      if (!ReceiveFromSlotChunked(i, records + recordSize * i, recordSize, deadline)) {
        if (Debug()) {
          NetworkLog("SILENT: slot %d sent nothing for %lds, hanging it up\n", i,
                     static_cast<long>(kNetGameWaitLimitMs / 1000));
        }
        CancelSlot(i);
        HangUpNcb(i);
      }
    }
    for (int32_t i = 0; i < count; ++i) {
      if (i == t.ownSlot) {
        continue;
      }
      NetTrace("Send State 3\n");
      SendToSlot(i, records, whole);
    }
    return;
  }
  NetTrace("Send State 4\n");
  uint8_t* own = records + recordSize * t.ownSlot;
  // The copy is restored after the receive, because the holder's array would otherwise replace
  // this node's own record with the copy the holder holds of it.
  std::vector<uint8_t> kept(own, own + recordSize);
  SendToSlot(t.tokenHolder, own, recordSize);
  // A non-holder waits while its session with the holder lives; once that is gone the slot
  // is put down, and the next exchange repairs the ring.
  if (!ReceiveFromSlotChunked(t.tokenHolder, records, whole, kNeverMs, TransportSessionLost)) {
    CancelSlot(t.tokenHolder);
    HangUpNcb(t.tokenHolder);
  }
  std::memcpy(own, kept.data(), recordSize);
}

// Starts from the roster when it has at least one member, else from the connected table. The
// leaving slot is cleared before the own slot is set, so this node always stays a survivor, even
// when leaving is its own slot.
void SeedSurvivors(uint8_t survivors[8], int32_t leaving) {
  const NetSlotTableRecord& t = NetSlotTable;
  uint8_t slots[8] = {};
  const int32_t members = RosterSlots(slots);
  for (int32_t k = 0; k < 8; ++k) {
    survivors[k] = members >= 1 ? (slots[k] ? 1 : 0) : (t.connected[k] == 1 ? 1 : 0);
  }
  if (leaving >= 0 && leaving <= 7) {
    survivors[leaving] = 0;
  }
  if (ValidSlot(t.ownSlot)) {
    survivors[t.ownSlot] = 1;
  }
  if (Debug()) {
    NetworkLog("SEEDSURV: leaving=%d roster=%d survivors=[%d%d%d%d%d%d%d%d]\n", leaving, members,
               survivors[0], survivors[1], survivors[2], survivors[3], survivors[4], survivors[5],
               survivors[6], survivors[7]);
  }
}

void CheckPeersGone() {
  NetSlotTableRecord& t = NetSlotTable;
  if (!NetNcbsReady) {
    return;
  }
  const int32_t count = std::clamp<int32_t>(t.slotCount, 0, 8);
  for (int32_t i = 0; i < count; ++i) {
    // Only a change since the last call is handled; previousConnected is updated for every slot
    // seen, so each drop is acted on once. A drop from 0xFF is not treated as a vanish.
    if (t.connected[i] == t.previousConnected[i]) {
      continue;
    }
    if (t.connected[i] == 0 && t.previousConnected[i] != 0xFF) {
      CancelSlot(i);
      HangUpNcb(i);
      PeerGoneMarks[i] = 1;
      if (LobbyRecord* records = LobbyRecords()) {
        records[i].present = 1;
        records[i].request = kLobbyLeave;
      }
      if (t.joined) {
        // kept: the vanished slot is hung up a second time.
        HangUpSlot(i);
        D41A0_0.array_0x2BDE[i].byte_0x006_2BE4_11236 = 0;
        if (Debug()) {
          NetworkLog("PEERGONE: player %d vanished (token holder was %d)\n", i, t.tokenHolder);
        }
        // If the vanished slot held the token, the lowest other survivor takes it; with none left
        // the holder stays as it was. The new holder then listens on the other survivors, and
        // everyone else calls it.
        if (i == t.tokenHolder) {
          uint8_t survivors[8];
          SeedSurvivors(survivors, i);
          const int32_t next = LowestSurvivor(survivors, i);
          if (next >= 0) {
            t.tokenHolder = static_cast<int16_t>(next);
          }
          if (Debug()) {
            NetworkLog("PEERGONE: token moves to %d (I am %d)\n", t.tokenHolder, t.ownSlot);
          }
          // The control server may be moving too: a LISTEN or CALL sent while its link is
          // down would be lost.
          WaitForServerLink(NetNow() + kNetGameWaitLimitMs);
          if (t.tokenHolder == t.ownSlot) {
            for (int32_t k = 0; k < 8; ++k) {
              if (k != t.ownSlot && k != i && survivors[k]) {
                ListenSlot(k);
              }
            }
          } else {
            CallSlot(t.tokenHolder);
          }
        }
      }
      NetGameHooks.castleTakeDown(i);
      // Slot 0 reopens the freed slot so that a newcomer can join there.
      if (t.joined && t.ownSlot == 0 && i != 0) {
        if (Debug()) {
          NetworkLog("SLOTFREE: listening again on slot %d for a newcomer\n", i);
        }
        ListenSlot(i);
      }
    }
    t.previousConnected[i] = t.connected[i];
  }
}

// The server is the lowest roster slot. The first call only records it. Later calls rewire only
// when the server slot changes, or when the same slot has been unreachable for at least one
// second. Example: recorded at 500, unreachable at 560, nothing is done; at 600 it rewires again.
void RewireToServer() {
  NetSlotTableRecord& t = NetSlotTable;
  uint8_t slots[8] = {};
  if (!NetNcbsReady || RosterSlots(slots) < 1 || !ValidSlot(t.ownSlot)) {
    return;
  }
  int32_t s = 0;
  while (s < 8 && !slots[s]) {
    ++s;
  }
  if (s == 8) {
    return;
  }
  const NetMillis now = NetNow() / 10;
  if (t.rewireSlot == -1) {
    t.rewireSlot = s;
    t.rewireTime = now;
    return;
  }
  const bool ok = s == t.ownSlot || t.connected[s] == 1;
  if (s == t.rewireSlot && (ok || now - t.rewireTime < kRewireHysteresisHundredths)) {
    return;
  }
  t.rewireSlot = s;
  t.rewireTime = now;
  if (Debug()) {
    NetworkLog("REWIRE: server is now slot %d, I am %d (%s)\n", s, t.ownSlot,
               s == t.ownSlot ? "listening for the rest" : "calling it");
  }
  for (int32_t j = 0; j < 8; ++j) {
    if (j == t.ownSlot || slots[j]) {
      continue;
    }
    // Non-roster slots that are connected or have a completion code set are cancelled, hung up and
    // marked disconnected.
    if (t.connected[j] == 1 || NcbCompletion(SlotNcb(j)) != 0) {
      if (Debug()) {
        NetworkLog("REWIRE: slot %d is nobody now, putting it down\n", j);
      }
      CancelSlot(j);
      HangUpNcb(j);
      t.connected[j] = 0;
    }
  }
  if (t.tokenHolder != s) {
    if (Debug()) {
      NetworkLog("REWIRE: token moves from %d to %d\n", t.tokenHolder, s);
    }
    LobbyRecord* records = LobbyRecords();
    const int32_t old = t.tokenHolder;
    // The old holder's colours always move to the new holder. value is read as a signed byte, so
    // 200 (-56) is not carried over.
    if (records != nullptr && ValidSlot(old) && records[old].present) {
      std::memcpy(records[s].colours, records[old].colours, sizeof records[s].colours);
      // kept: the value is carried over only from 50 up.
      if (static_cast<int8_t>(records[old].value) >= kLowestCopiedValue) {
        records[s].value = records[old].value;
      }
    }
    t.tokenHolder = static_cast<int16_t>(s);
  }
  // mend: the connected table is the frame's, taken before the exchange; a CALL or LISTEN
  // that completed since (or while being cancelled) has opened the session, and a new one on
  // its NCB lost it: the peers then exchanged on different sessions and played apart.
  if (s == t.ownSlot) {
    for (int32_t j = 0; j < 8; ++j) {
      if (j != t.ownSlot && t.connected[j] != 1) {
        CancelSlot(j);
        if (!SlotSessionOpen(SlotNcb(j))) {
          ListenSlot(j);
        }
      }
    }
  } else if (t.connected[s] != 1) {
    CancelSlot(s);
    if (!SlotSessionOpen(SlotNcb(s))) {
      CallSlot(s);
    }
  }
}

// A peer slot is cancelled and hung up, and a holder listens on it again; for its own slot the
// node hangs up fully.
void HangUpPeer(int32_t slot) {
  NetSlotTableRecord& t = NetSlotTable;
  if (slot == t.ownSlot) {
    HangUpSlot(slot);
    return;
  }
  CancelSlot(slot);
  HangUpNcb(slot);
  if (t.tokenHolder == t.ownSlot) {
    ListenSlot(slot);
  }
}

// An installed override replaces the whole repair. Otherwise a leaving player is hung up with
// HangUpSlot.
void HandlePlayerLeft(int32_t slot) {
  if (NetSessionOverrides.handlePlayerLeft.IsSet()) {
    NetSessionOverrides.handlePlayerLeft(slot);
    return;
  }
  RepairAfterLeave(slot, {"Send State 1\n", "player left: LISTEN for the next peer",
                          "player left: CALL to the new token holder", HangUpSlot});
}

// Same repair as a player leaving, but a peer's slot is reopened by HangUpPeer.
void HandlePeerChange(int32_t slot) {
  RepairAfterLeave(slot, {"Send State 2\n", "peer change: LISTEN for the next peer",
                          "peer change: CALL to the new token holder", HangUpPeer});
}
