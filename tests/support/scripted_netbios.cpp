/*
 * Stands in for the NetBIOS layer of a network game. The constructor saves every global it will
 * touch, points NetworkBlocks at NCBs and staging buffers it owns, clears the slot table and gone
 * marks, and installs hooks. Those hooks count frames and palette sets, record castle take-downs,
 * report inLevel and send each NCB to Answer. Answer logs the command as one line, lets the test's
 * script claim it, and otherwise completes, fails or leaves the NCB pending according to the
 * configured answers. The destructor hands each saved hook back to Set and restores the saved
 * globals.
 */
#include "tests/support/scripted_netbios.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "engine/net/roster.h"
#include "engine/shell/core/shell_globals.h"

ScriptedNetbios::ScriptedNetbios(NetMillis start)
    : clock(start),
      ready_(NetNcbsReady),
      blocks_(NetworkBlocks),
      table_(NetSlotTable),
      lobbyHook_(NetGameHooks.lobby),
      prefix_(NodeNamePrefix),
      options_(CommandLineOptions),
      modeFlags_(GameModeFlags[0]),
      levelIndex_(D41A0_0.LevelIndex_0xc),
      players_(D41A0_0.NumberOfPlayers_0xe),
      level_(CurrentLevelNumber) {
  // Saved before the memset below clears the marks, so the destructor can copy them back.
  std::memcpy(marks_, PeerGoneMarks, sizeof marks_);
  for (int i = 0; i < 8; ++i) {
    inGame_[i] = D41A0_0.array_0x2BDE[i].byte_0x006_2BE4_11236;
  }
  // Each slot NCB is its own heap block, and SlotOf tells the slots apart by these addresses.
  for (auto& ncb : slotNcbs_) {
    ncb = std::make_unique<NCB>();
  }
  NetworkBlocksRecord blocks;
  blocks.mainNcb = &mainNcb_;
  for (int i = 0; i < 2; ++i) {
    // Zero-filled to kBufferBytes. NetworkBlocks keeps raw pointers into these buffers for as long
    // as this object lives.
    staging_[i].assign(NetworkBlocksRecord::kBufferBytes, 0);
    blocks.staging[i] = staging_[i].data();
  }
  for (int slot = 0; slot < 8; ++slot) {
    blocks.slotNcbs[slot] = slotNcbs_[slot].get();
  }
  NetworkBlocks = blocks;
  NetNcbsReady = 1;
  NetSlotTable = NetSlotTableRecord{};
  std::memset(PeerGoneMarks, 0, sizeof PeerGoneMarks);
  lobby.menuPalette = palette_;
  NetGameHooks.lobby = &lobby;
  // Set returns the hook installed before, and the destructor passes it back to Set.
  draw_ = NetGameHooks.drawNetworkResetFrame.Set([this] {
    ++frames;
    if (onFrame) {
      onFrame(frames);
    }
  });
  setPalette_ = NetGameHooks.setPalette.Set([this](const uint8_t*) { ++paletteSets; });
  castle_ = NetGameHooks.castleTakeDown.Set([this](int slot) { castlesTakenDown.push_back(slot); });
  inLevel_ = NetGameHooks.inLevel.Set([this] { return inLevel; });
  netbios_ = NetGameHooks.netbios.Set([this](NCB* ncb) { Answer(ncb); });
}

ScriptedNetbios::~ScriptedNetbios() {
  NetGameHooks.netbios.Set(std::move(netbios_));
  NetGameHooks.inLevel.Set(std::move(inLevel_));
  NetGameHooks.castleTakeDown.Set(std::move(castle_));
  NetGameHooks.setPalette.Set(std::move(setPalette_));
  NetGameHooks.drawNetworkResetFrame.Set(std::move(draw_));
  NetGameHooks.lobby = lobbyHook_;
  NetNcbsReady = ready_;
  NetworkBlocks = blocks_;
  NetSlotTable = table_;
  std::memcpy(PeerGoneMarks, marks_, sizeof marks_);
  NodeNamePrefix = prefix_;
  CommandLineOptions = options_;
  GameModeFlags[0] = modeFlags_;
  D41A0_0.LevelIndex_0xc = levelIndex_;
  D41A0_0.NumberOfPlayers_0xe = players_;
  CurrentLevelNumber = level_;
  for (int i = 0; i < 8; ++i) {
    D41A0_0.array_0x2BDE[i].byte_0x006_2BE4_11236 = inGame_[i];
  }
}

// Compares against the eight slot NCBs in turn. The main NCB, or any other pointer, gives -1.
int ScriptedNetbios::SlotOf(const NCB* ncb) const {
  for (int slot = 0; slot < 8; ++slot) {
    if (slotNcbs_[slot].get() == ncb) {
      return slot;
    }
  }
  return -1;
}

std::vector<std::string> ScriptedNetbios::CallsOf(const std::string& command) const {
  return Only({command});
}

// A call's first word is everything before its first space, so "SEND 3 12" matches {"SEND"}. For a
// line with no space, find returns npos and substr takes the whole line.
std::vector<std::string> ScriptedNetbios::Only(const std::set<std::string>& commands) const {
  std::vector<std::string> out;
  for (const std::string& call : calls) {
    if (commands.count(call.substr(0, call.find(' '))) != 0) {
      out.push_back(call);
    }
  }
  return out;
}

void ScriptedNetbios::Connect(int slot) {
  // The lsn is set before the completion, so the NCB already carries the open session when it
  // completes.
  SetNcbLsn(slotNcbs_[slot].get(), kLsnOpen);
  CompleteNcb(slotNcbs_[slot].get(), kNrcOk);
}

void ScriptedNetbios::Drop(int slot) { CompleteNcb(slotNcbs_[slot].get(), kNrcSessionClosed); }

void ScriptedNetbios::Answer(NCB* ncb) {
  // The main NCB gives -1, so a command issued through it logs as, for example, "ADD -1".
  const int slot = SlotOf(ncb);
  std::ostringstream line;
  switch (ncb->command) {
    case kNcbAddName:
      line << "ADD " << slot;
      break;
    case kNcbCall:
      line << "CALL " << slot;
      break;
    case kNcbListen:
      line << "LISTEN " << slot;
      break;
    case kNcbCancel:
      // CANCEL's buffer holds the NCB being cancelled, so the log names that NCB's slot rather
      // than the slot of the cancelling NCB.
      line << "CANCEL " << SlotOf(reinterpret_cast<const NCB*>(ncb->buffer));
      break;
    case kNcbHangUp:
      line << "HANGUP " << slot;
      break;
    case kNcbDeleteName:
      line << "DELETE " << slot;
      break;
    case kNcbSend:
      line << "SEND " << slot << " " << ncb->length;
      break;
    case kNcbReceive:
      line << "RECEIVE " << slot << " " << ncb->length;
      break;
    default:
      line << "OTHER " << int{ncb->command};
      break;
  }
  calls.push_back(line.str());
  // The command is logged before the script runs, so calls holds it even when the script answers
  // it.
  if (script && script(ncb)) {
    return;
  }
  switch (ncb->command) {
    case kNcbAddName:
      if (namesSilent.count(slot) != 0) {
        MarkNcbPending(ncb);
      } else if (namesTaken.count(slot) != 0) {
        CompleteNcb(ncb, kNrcNameInUse);
      } else {
        // The name number is the slot plus one, so slot 2 gets 3.
        ncb->num = static_cast<uint8_t>(slot + 1);
        CompleteNcb(ncb, kNrcOk);
      }
      break;
    case kNcbCall:
      if (!callResult) {
        SetNcbLsn(ncb, kLsnCalling);
        MarkNcbPending(ncb);
      } else {
        // A non-zero callResult leaves lsn 0. Only kNrcOk opens the session.
        SetNcbLsn(ncb, *callResult == kNrcOk ? kLsnOpen : 0);
        CompleteNcb(ncb, *callResult);
      }
      break;
    case kNcbListen:
      if (listenAnswers) {
        SetNcbLsn(ncb, kLsnOpen);
        CompleteNcb(ncb, kNrcOk);
      } else {
        MarkNcbPending(ncb);
      }
      break;
    case kNcbCancel: {
      NCB* target = reinterpret_cast<NCB*>(ncb->buffer);
      // Only a target that is still pending is completed as cancelled. The CANCEL itself always
      // completes with kNrcOk.
      if (NcbPending(target)) {
        CompleteNcb(target, kNrcCancelled);
      }
      CompleteNcb(ncb, kNrcOk);
      break;
    }
    case kNcbSend: {
      const uint8_t* bytes = ncb->buffer;  // a packed field: copied, never bound
      // Each send is stored as its own copy of length bytes from the buffer. A slot missing from
      // sendResult completes with kNrcOk.
      sent[slot].emplace_back(bytes, bytes + ncb->length);
      const auto result = sendResult.find(slot);
      CompleteNcb(ncb, result == sendResult.end() ? kNrcOk : result->second);
      break;
    }
    case kNcbReceive: {
      auto& queue = incoming[slot];
      if (queue.empty()) {
        MarkNcbPending(ncb);
        break;
      }
      Incoming next = std::move(queue.front());
      queue.pop_front();
      // A message is cut to the NCB's length, and length is then set to the bytes delivered. A
      // 10-byte message into a 4-byte RECEIVE gives length 4, and the other 6 bytes are dropped
      // with the popped message.
      const std::size_t n = std::min<std::size_t>(next.bytes.size(), ncb->length);
      if (n > 0) {  // an empty message has no bytes to copy (and may have no data pointer)
        std::memcpy(ncb->buffer, next.bytes.data(), n);
      }
      ncb->length = static_cast<uint16_t>(n);
      CompleteNcb(ncb, next.code);
      break;
    }
    default:
      // Every other command, HANGUP and DELETE among them, completes at once with kNrcOk.
      CompleteNcb(ncb, kNrcOk);
      break;
  }
}
