// The game-level session: slots and node names, joining a match, the lobby's exchange, the
// connected table, hang-ups and the shutdown of the slot NCBs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/net/message_log.h"
#include "engine/net/net_game.h"
#include "engine/net/net_names.h"
#include "engine/net/netbios_dispatch.h"
#include "engine/net/roster.h"
#include "engine/net/session.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"

// Zero until the slot NCBs are ready; ShutdownNetworkNcbs returns at once and
// ResetNetworkGameState returns -1 while it is zero, and shutdown sets it back to zero.
uint8_t NetNcbsReady = 0;
NetworkBlocksRecord NetworkBlocks;
NetGameHooksRecord NetGameHooks;
NetSessionOverridesRecord NetSessionOverrides;
NetSlotTableRecord NetSlotTable;
// Per slot: when a slot's leave request is processed with its mark set, the mark is cleared
// instead of calling HandlePeerChange, so that leave gets no HandlePeerChange call.
uint8_t PeerGoneMarks[8] = {};

namespace {

constexpr std::size_t kSharedTextBytes = ProcessBuffersRecord::kTextBufferBytes;
// The node-name prefix keeps room for the slot digit within the 15 characters of a name.
constexpr std::size_t kMaxPrefixChars = 14;
constexpr int32_t kLobbyPaletteFirst = 134;
constexpr int32_t kLobbyPaletteEntries = 14;
constexpr int8_t kLowestLevelValue = 50;

bool Debug() { return CommandLineOptions.network_debug != 0; }

// snprintf truncates to the buffer size and always terminates; DeleteNodeName later reads the name
// back from this buffer.
void PutSharedText(const std::string& text) {
  std::snprintf(SharedText(), kSharedTextBytes, "%s", text.c_str());
}

// Waits for a reset's command, drawing a front-end frame per round; false once the deadline
// has passed.
bool WaitDrawingFrames(NCB* ncb, NetMillis deadline) {
  // Pending is checked again after the frame so a completion during drawing ends without a pause;
  // the deadline is tested only while still pending, so a completion after the deadline still
  // returns true.
  while (NcbPending(ncb)) {
    NetGameHooks.drawNetworkResetFrame();
    if (!NcbPending(ncb)) {
      break;
    }
    if (NetNow() > deadline) {
      return false;
    }
    PauseForCompletion(1);
  }
  return true;
}

// The name search: the own slot, or -1.
int32_t ClaimNodeName() {
  // Tries NodeName(0), NodeName(1), ... in turn (never past slot 7) and keeps the first name the
  // server adds: with prefix "ab", "ab0" rejected leads to "ab1". A server that never answers ends
  // the whole search with -1 rather than moving to the next slot.
  for (int32_t k = 0; k < NetSlotTable.slotCount && k < 8; ++k) {
    NCB* ncb = SlotNcb(k);
    const std::string name = NodeName(k);
    PutSharedText(name);
    FillNameField(ncb->name, name);
    ncb->command = kNcbAddName;
    SetNcbCompletion(ncb, 0);  // NetThread may be watching it
    IssueNcb(ncb);
    const NetMillis start = NetNow();
    NetMillis lastLine = start;
    while (NcbPending(ncb)) {
      NetGameHooks.drawNetworkResetFrame();
      const NetMillis now = NetNow();
      // Both this test and the give-up test below measure from start against the same limit, so
      // the WAITING line is written at most once, in the round that gives up.
      if (now - lastLine >= kNetGameWaitLimitMs && NcbPending(ncb)) {
        lastLine = now;
        if (Debug()) {
          NetworkLog("WAITING: add name [%.16s] not answered for %lds\n", ncb->name,
                     static_cast<long>((now - start) / 1000));
        }
      }
      // The server never answered: give the name up rather than wait for ever.
      if (now - start >= kNetGameWaitLimitMs && NcbPending(ncb)) {
        CancelSlot(k);
        return -1;
      }
      PauseForCompletion(1);
    }
    // Any other completion (the name is taken, for one) moves on to the next slot's name.
    if (NcbCompletion(ncb) == kNrcOk) {
      return k;
    }
  }
  return -1;
}

// -1 when no record is present; NetworkGetState adds one to get the player count, so gaps count:
// records 0 and 3 present gives 4.
int32_t HighestPresent(const LobbyRecord* records) {
  int32_t highest = -1;
  for (int32_t k = 0; k < 8; ++k) {
    if (records[k].present) {
      highest = k;
    }
  }
  return highest;
}

}  // namespace

// Falls back to a static buffer of the same size when the process's first text buffer is not
// allocated.
char* SharedText() {
  static char own[kSharedTextBytes];
  return ProcessBuffers.textBuffers[0] ? ProcessBuffers.textBuffers[0] : own;
}

// The prefix is cut to 14 characters in ResetNetworkGameState, so a prefix plus one slot digit
// fits the 15 name characters.
std::string NodeName(int32_t slot) { return NodeNamePrefix + std::to_string(slot); }

// Pads the first kNcbNameSize-1 bytes with spaces, copies at most that many bytes of text over
// them and terminates the last byte: "ab0" becomes "ab0", then spaces, then NUL.
void FillNameField(char field[16], const std::string& text) {
  std::memset(field, ' ', kNcbNameSize - 1);
  std::memcpy(field, text.data(), std::min(text.size(), kNcbNameSize - 1));
  field[kNcbNameSize - 1] = '\0';
}

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < 8; }

// Open means a session number was assigned and the last command either succeeded or is still
// running.
bool SlotSessionOpen(const NCB* ncb) {
  return NcbLsn(ncb) != 0 && (NcbCompletion(ncb) == kNrcOk || NcbCompletion(ncb) == kNrcIncomplete);
}

NCB* SlotNcb(int32_t slot) { return NetworkBlocks.slotNcbs[slot]; }

LobbyRecord* LobbyRecords() { return NetGameHooks.lobby ? NetGameHooks.lobby->records : nullptr; }

// The game thread clears an NCB's completion byte through SetNcbCompletion like every other
// write of it: NetThread's session watch reads the byte of a session's NCB at any time.
void IssueNcb(NCB* ncb) {
  // A set hook replaces CallNetbios for every NCB this file issues.
  if (NetGameHooks.netbios.IsSet()) {
    NetGameHooks.netbios(ncb);
  } else {
    CallNetbios(ncb);
  }
}

// Issues the CALL without waiting; callers wait or cancel.
void CallSlot(int32_t slot) {
  NCB* ncb = SlotNcb(slot);
  ncb->command = kNcbCall;
  FillNameField(ncb->callname, NodeName(slot));
  ncb->rto = 0;
  ncb->sto = 0;
  SetNcbCompletion(ncb, 0);  // NetThread may be watching it
  IssueNcb(ncb);
}

// A LISTEN already pending is left alone, so calling this again does not issue a second one. The
// result is the NCB's completion code negated, read after any issue.
int32_t ListenSlot(int32_t slot) {
  NCB* ncb = SlotNcb(slot);
  if (!NcbPending(ncb)) {
    ncb->command = kNcbListen;
    const std::string name = NodeName(slot);
    FillNameField(ncb->callname, name);
    PutSharedText(name);
    ncb->rto = 0;
    ncb->sto = 0;
    SetNcbCompletion(ncb, 0);  // NetThread may be watching it
    IssueNcb(ncb);
    ncb->buffer = nullptr;
  }
  return -static_cast<int32_t>(NcbCompletion(ncb));
}

// The CANCEL goes through the main NCB, whose buffer points at the NCB to cancel; both are waited
// for, repeating until the target is no longer pending. Nothing happens when the target is idle or
// there is no main NCB.
void CancelSlot(int32_t slot) {
  NCB* ncb = SlotNcb(slot);
  NCB* main = NetworkBlocks.mainNcb;
  if (!NcbPending(ncb) || main == nullptr) {
    return;
  }
  main->command = kNcbCancel;
  main->buffer = reinterpret_cast<uint8_t*>(ncb);
  SetNcbCompletion(main, 0);  // NetThread may be watching it
  IssueNcb(main);
  do {
    WaitNcbComplete(main, "cancel: main NCB");
    WaitNcbComplete(ncb, "cancel: the NCB being cancelled");
  } while (NcbPending(ncb));
}

// The name comes from the shared text, so callers write NodeName(own) there first, as the abort
// path and HangUpSlot do.
void DeleteNodeName(NCB* ncb) {
  const std::string_view text = UpToNul(std::string_view(SharedText(), kNcbNameSize - 1));
  FillNameField(ncb->name, std::string(text));
  ncb->command = kNcbDeleteName;
  SetNcbCompletion(ncb, 0);  // NetThread may be watching it
  IssueNcb(ncb);
  WaitNcbComplete(ncb, "delete name");
}

// Returns the received length, -kNrcPending when the deadline passed, or another completion code
// negated; n is capped at kChunkBytes before the RECEIVE is issued.
int32_t ReceiveFromSlot(NCB* ncb, uint8_t* dst, uint32_t n, NetMillis deadline,
                        SessionLostCheck lost) {
  uint8_t* staging = NetworkBlocks.staging[1];
  n = std::min(n, kChunkBytes);
  ncb->buffer = staging;
  ncb->length = static_cast<uint16_t>(n);
  ncb->command = kNcbReceive;
  SetNcbCompletion(ncb, 0);  // NetThread may be watching it
  IssueNcb(ncb);
  const uint8_t code = WaitNcbCompleteUntil(ncb, "receive packet", deadline, lost);
  if (code == kNrcPending) {
    return -kNrcPending;
  }
  if (code != kNrcOk) {
    return -static_cast<int32_t>(code);
  }
  // mend: the requested count was copied whatever arrived, so a short record carried the
  // staging buffer's older bytes (another peer's record); what did not arrive is zero.
  const uint32_t arrived = std::min<uint32_t>(ncb->length, n);
  std::memcpy(dst, staging, arrived);
  std::memset(dst + arrived, 0, n - arrived);
  return ncb->length;
}

// Clearing the session number after the wait makes SlotSessionOpen report the slot closed.
void HangUpNcb(int32_t slot) {
  NCB* ncb = SlotNcb(slot);
  ncb->command = kNcbHangUp;
  SetNcbCompletion(ncb, 0);  // NetThread may be watching it
  IssueNcb(ncb);
  WaitNcbComplete(ncb, "hang up");
  SetNcbLsn(ncb, 0);
}

void ShutdownNetworkNcbs() {
  if (!NetNcbsReady) {
    return;
  }
  // mend: a LISTEN nobody answered (or a RECEIVE) never completes by itself, so the waits
  // below never ended; what is still pending is cancelled first.
  for (int32_t slot = 0; slot < 8; ++slot) {
    if (SlotNcb(slot) != nullptr) {
      CancelSlot(slot);
    }
  }
  // Second pass: every cancel has been issued above, so each wait here ends.
  for (int32_t slot = 0; slot < 8; ++slot) {
    if (SlotNcb(slot) != nullptr) {
      WaitNcbComplete(SlotNcb(slot), "shutdown: player NCB");
    }
  }
  if (NetworkBlocks.mainNcb != nullptr) {
    WaitNcbComplete(NetworkBlocks.mainNcb, "shutdown: main NCB");
  }
  NetNcbsReady = 0;
}

// Returns the claimed slot or -1; refuses when the NCBs are not ready or a match is already
// joined. Every NCB is waited idle before sessions, listens and commands are cleared, and only
// then is a name claimed.
int32_t ResetNetworkGameState() {
  NetSlotTableRecord& t = NetSlotTable;
  if (!NetNcbsReady || t.joined) {
    return -1;
  }
  t.slotCount = 8;
  t.joined = 0;
  t.abort = 0;
  // The prefix is the shared text up to its NUL, at most 14 characters.
  NodeNamePrefix = std::string(
      UpToNul(std::string_view(SharedText(), kSharedTextBytes)).substr(0, kMaxPrefixChars));
  std::fill(std::begin(t.connected), std::end(t.connected), 0);
  // 0xFF matches none of the states 0, 1 and 2 that UpdateSlotStates writes to connected.
  std::fill(std::begin(t.previousConnected), std::end(t.previousConnected), 0xFF);
  for (int32_t slot = 0; slot < 8; ++slot) {
    WaitNcbComplete(SlotNcb(slot), "join: player NCB before add name");
  }
  WaitNcbComplete(NetworkBlocks.mainNcb, "join: main NCB before add name");
  CloseAllSessions();
  ClearArmedListens();
  ClearPendingCommands();
  NetTrace("ResetNetworkGameState: cleared sessions/connections/commands for new match\n");
  t.tokenHolder = 0;
  t.rewireSlot = -1;
  t.rewireTime = 0;
  t.ownSlot = -1;

  int32_t own = ClaimNodeName();
  if (own < 0) {
    return -1;
  }
  // Every other slot NCB takes the claimed name and its number, so its CALL or LISTEN goes out
  // under the node's own name.
  for (int32_t slot = 0; slot < 8; ++slot) {
    if (slot != own) {
      std::memcpy(SlotNcb(slot)->name, SlotNcb(own)->name, kNcbNameSize);
      SlotNcb(slot)->num = SlotNcb(own)->num;
    }
  }
  // The test option sets the own slot to 1 whichever name was claimed, which takes the calling
  // path below.
  if (CommandLineOptions.test_network_chng1) {
    own = 1;
  }
  t.ownSlot = static_cast<int16_t>(own);
  // Slot 0 hosts: one LISTEN per other slot and it holds the token. Any other slot CALLs slot 0
  // and waits up to kJoinCallLimitMs, aborting on timeout.
  if (own == 0) {
    for (int32_t slot = 1; slot < 8; ++slot) {
      ListenSlot(slot);
    }
    t.tokenHolder = 0;
  } else {
    CallSlot(0);
    if (!WaitDrawingFrames(SlotNcb(0), NetNow() + kJoinCallLimitMs)) {
      CancelSlot(0);
      t.abort = 1;
    }
  }
  // On abort every other slot is cancelled and the claimed name deleted, leaving the node outside
  // any match.
  if (t.abort) {
    for (int32_t slot = 0; slot < 8; ++slot) {
      if (slot != own) {
        CancelSlot(slot);
      }
    }
    PutSharedText(NodeName(own));
    DeleteNodeName(SlotNcb(own));
    t.ownSlot = -1;
    return -1;
  }
  UpdateSlotStates();
  t.joined = 1;
  return own;
}

// The override replaces all of this. Hanging up a peer slot closes that session only; hanging up
// the own slot leaves the match: every other slot is cancelled and hung up, the name deleted and
// joined cleared.
void HangUpSlot(int32_t slot) {
  if (NetSessionOverrides.hangUpSlot.IsSet()) {
    NetSessionOverrides.hangUpSlot(slot);
    return;
  }
  if (!ValidSlot(slot) || SlotNcb(slot) == nullptr) {
    return;
  }
  NetSlotTableRecord& t = NetSlotTable;
  if (slot != t.ownSlot) {
    CancelSlot(slot);
    HangUpNcb(slot);
    return;
  }
  for (int32_t i = 0; i < 8; ++i) {
    if (i != slot) {
      CancelSlot(i);
      HangUpNcb(i);
    }
  }
  PutSharedText(NodeName(slot));
  DeleteNodeName(SlotNcb(slot));
  t.joined = 0;
}

int8_t LobbyChoiceByte(int32_t slot) {
  if (!ValidSlot(slot) || NetGameHooks.lobby == nullptr) {
    return -1;
  }
  return static_cast<int8_t>(NetGameHooks.lobby->LobbyColourTable[slot]);
}

// State per slot: 2 for the own slot, 1 for an open session, 0 otherwise; with network debug the
// SLOTSTATE line is logged only when a slot's state or completion code changes.
void UpdateSlotStates() {
  if (NetSessionOverrides.updateSlotStates.IsSet()) {
    NetSessionOverrides.updateSlotStates();
    return;
  }
  NetSlotTableRecord& t = NetSlotTable;
  const int32_t count = std::clamp<int32_t>(t.slotCount, 0, 8);
  for (int32_t i = 0; i < count; ++i) {
    const NCB* ncb = SlotNcb(i);
    uint8_t value = 0;
    if (i == t.ownSlot) {
      value = 2;
    } else if (ncb != nullptr && SlotSessionOpen(ncb)) {
      value = 1;
    }
    if (Debug() && i != t.ownSlot && ncb != nullptr &&
        (t.loggedConnected[i] != value || t.loggedCompletion[i] != NcbCompletion(ncb))) {
      t.loggedConnected[i] = value;
      t.loggedCompletion[i] = NcbCompletion(ncb);
      NetworkLog(
          "SLOTSTATE: slot %d connected=%d lsn=%d cplt=0x%02X cmd=0x%02X name=[%.16s] "
          "call=[%.16s]\n",
          i, value, NcbLsn(ncb), NcbCompletion(ncb), ncb->command, ncb->name, ncb->callname);
    }
    t.connected[i] = value;
  }
  // exchangeCount takes slotCount unclamped, while the loop above stops at 8.
  t.exchangeCount = t.slotCount;
}

// Steps before testing, so the starting colour itself is never the first choice; & 7 wraps both
// ways: from 0 with step -1 gives 7. When all eight tries are taken, the loop has stepped back to
// from & 7 and returns it.
uint8_t StepToFreeColour(const LobbyRecord records[8], const uint8_t colours[8], int32_t k,
                         int32_t from, int32_t step) {
  int32_t colour = from & 7;
  for (int32_t n = 0; n < 8; ++n) {
    colour = (colour + step) & 7;
    bool taken = false;
    for (int32_t j = 0; j < 8; ++j) {
      taken = taken || (j != k && records[j].present && colours[j] == colour);
    }
    if (!taken) {
      break;
    }
  }
  return static_cast<uint8_t>(colour);
}

// Returns 1 when the lobby or a slot is invalid, when the own slot leaves or when a start is
// accepted; otherwise 0. After the exchange the token holder's colour row decides for every node.
uint8_t NetworkGetState() {
  LobbyData* lobby = NetGameHooks.lobby;
  NetSlotTableRecord& t = NetSlotTable;
  if (lobby == nullptr || !ValidSlot(lobby->LobbySlot) || !ValidSlot(t.tokenHolder)) {
    return 1;
  }
  LobbyRecord* records = lobby->records;
  const int32_t own = lobby->LobbySlot;
  const int32_t holder = t.tokenHolder;
  records[own].present = 1;
  UpdateSlotStates();
  // Only slots 0 to 2 are traced.
  for (int32_t i = 0; i < 3 && NetNcbsReady; ++i) {
    const NCB* ncb = SlotNcb(i);
    NetTrace("NetworkGetState: %d %p lsn=%d cplt=%s\n", i, static_cast<const void*>(ncb),
             NcbLsn(ncb), NcbCompletion(ncb) == 0 ? "ok" : "pending");
  }
  // The whole record array is exchanged, with the size of one record per player.
  ExchangePlayerPackets(reinterpret_cast<uint8_t*>(records), sizeof(LobbyRecord));

  // mend: the colour bytes index portraits and palette colours; one outside 0..7 keeps the
  // slot's colour. Every node sees the same holder bytes, so all keep alike.
  uint8_t colours[8];
  for (int32_t j = 0; j < 8; ++j) {
    const uint8_t sent = records[holder].colours[j];
    colours[j] = sent < 8 ? sent : lobby->LobbyColourTable[j];
  }
  for (int32_t k = 0; k < 8; ++k) {
    std::memcpy(records[k].colours, colours, sizeof colours);
  }
  std::memcpy(lobby->LobbyColourTable, colours, sizeof colours);

  uint8_t result = 0;
  const bool holding = own == holder;
  const bool fewerThanSeven = lobby->LobbyPlayerCount < 7;
  for (int32_t k = 0; k < 8; ++k) {
    LobbyRecord& record = records[k];
    if (!record.present) {
      continue;
    }
    switch (record.request) {
      case kLobbyLeave:
        if (lobby->menuPalette != nullptr) {
          std::memset(lobby->menuPalette + kLobbyPaletteFirst * 3, 0, kLobbyPaletteEntries * 3);
          NetGameHooks.setPalette(lobby->menuPalette);
        }
        record.present = 0;
        // The mark is consumed here so this leave skips HandlePeerChange.
        if (PeerGoneMarks[k]) {
          PeerGoneMarks[k] = 0;
        } else {
          HandlePeerChange(k);
        }
        if (k == own) {
          result = 1;
        }
        break;
      case kLobbyJoin:
        if (holding) {
          // Only the holder assigns: the joiner gets the first colour not used by another present
          // slot, stepping down from k-1 (from 0 for slot 0); slot 3 tries 1, 0, 7, 6 and so on.
          records[holder].colours[k] =
              StepToFreeColour(records, records[holder].colours, k, k > 0 ? k - 1 : 0, -1);
        }
        break;
      case kLobbyPreviousColour:
      case kLobbyNextColour:
        // Colour changes are honoured only by the holder and only while fewer than seven players
        // are counted.
        if (holding && fewerThanSeven) {
          records[holder].colours[k] =
              StepToFreeColour(records, records[holder].colours, k, records[holder].colours[k],
                               record.request == kLobbyNextColour ? 1 : -1);
        }
        break;
      case kLobbyStart: {
        // mend: the value becomes the level number; a lobby never sends one below 50.
        const int8_t level = static_cast<int8_t>(records[holder].value);
        if (level < kLowestLevelValue) {
          if (Debug()) {
            NetworkLog("LOBBY: start with level value %d ignored\n", level);
          }
          break;
        }
        GameModeFlags[0] |= 0x10;
        D41A0_0.LevelIndex_0xc = static_cast<uint16_t>(own);
        CurrentLevelNumber = level;
        // Player count is the highest present slot plus one, as in the HighestPresent example.
        D41A0_0.NumberOfPlayers_0xe = static_cast<int16_t>(HighestPresent(records) + 1);
        // The holder cancels what is still pending on every other slot, which includes the LISTENs
        // slot 0 issued for empty slots.
        if (holding) {
          for (int32_t slot = 0; slot < 8; ++slot) {
            if (slot != own) {
              CancelSlot(slot);
            }
          }
        }
        lobby->FrontEndDone = 1;
        result = 1;
        break;
      }
      case kLobbySetValue:
        if (static_cast<int8_t>(record.value) < kLowestLevelValue) {
          if (Debug()) {
            NetworkLog("LOBBY: level value %d of slot %d ignored\n",
                       static_cast<int8_t>(record.value), k);
          }
          break;
        }
        // A valid value from any present slot is copied to the own record; slots later in the loop
        // overwrite earlier ones.
        records[own].value = record.value;
        break;
      default:
        break;
    }
  }
  // The own request is cleared after processing so the next exchange does not repeat it.
  records[own].request = 0;
  lobby->LobbyColour = records[holder].colours[own];
  int16_t present = 0;
  for (int32_t k = 0; k < 8; ++k) {
    present = static_cast<int16_t>(present + (records[k].present ? 1 : 0));
  }
  // The count is recomputed from presence after leaves were applied, which feeds the
  // fewer-than-seven test of the next call.
  lobby->LobbyPlayerCount = present;
  return result;
}
