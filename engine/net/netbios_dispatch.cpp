#include "engine/net/netbios_dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/net/control_link.h"
#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/net_names.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"
#include "engine/net/wire_format.h"

namespace {

constexpr int32_t kMaxCommandIndex = 1000000;

std::atomic<int32_t> CommandCounter{0};
int32_t NameNumberCounter = 0;  // main thread only

struct PendingList {
  std::mutex lock;  // the pending-commands lock: always the outer lock
  std::vector<PendingCommand> commands;
};

PendingList& Pending() {
  static PendingList list;
  return list;
}

struct NodeNames {
  std::mutex lock;
  std::string own;
  std::string pending;
};

NodeNames& Names() {
  static NodeNames names;
  return names;
}

// Adds one issue of a command. Older entries of the same NCB stand for issues that are
// over (the game reuses an NCB only once its last command completed), so they go: the
// list stays as small as the number of NCBs however long a match runs.
void Track(NCB* ncb, uint8_t command, int32_t commandIndex, int32_t kind,
           std::string request = {}) {
  PendingList& list = Pending();
  std::lock_guard<std::mutex> guard(list.lock);
  std::erase_if(list.commands, [ncb](const PendingCommand& c) { return c.ncb == ncb; });
  list.commands.push_back({ncb, command, NetNow(), CommandBudgetMs(command), commandIndex, kind, 0,
                           std::move(request)});
}

// The commands whose running out of time does something while they are pending.
bool TimedCommand(uint8_t command) {
  return command == kNcbCall || command == kNcbHangUp || command == kNcbAddName;
}

// Requests whose payload is the NCB's 16-byte name field.
std::string NameRequest(int32_t type, const NCB& ncb, int32_t commandIndex, int32_t dataPort) {
  return PackMessage(type, PackNcb(ncb), commandIndex, dataPort, ncb.name, kNcbNameSize);
}

// Requests whose payload is the whole NCB image (LISTEN, CALL).
std::string SessionRequest(int32_t type, const NCB& ncb, int32_t commandIndex, int32_t dataPort) {
  const NcbImage image = MakeNcbImage(ncb);
  return PackMessage(type, PackNcb(ncb), commandIndex, dataPort, image.data(), kNcbImageSize);
}

NCB* CancelTarget(const NCB* ncb) { return reinterpret_cast<NCB*>(ncb->buffer); }

// After StopNetwork nothing would ever complete a command: finish it at once.
void CompleteWithoutTransport(NCB* ncb) {
  if (ncb->command == kNcbCancel) {
    if (NCB* target = CancelTarget(ncb)) {
      CompleteNcb(target, kNrcCancelled);
    }
  }
  CompleteNcb(ncb, kNrcSessionClosed);
}

void IssueCancel(NCB* ncb, int32_t index, int32_t dataPort) {
  if (NCB* target = CancelTarget(ncb)) {
    CompleteNcb(target, kNrcCancelled);
  }
  SetNcbLsn(ncb, 0);
  CompleteNcb(ncb, kNrcOk);
  Track(ncb, kNcbCancel, index, kKindNone);
  SendToServer(NameRequest(MESS_CLIENT_CANCEL, *ncb, index, dataPort));
  // kept: the NCB carrying the CANCEL, not its target: a cancelled LISTEN stays armed.
  DisarmListen(ncb);
  RemoveSession(ncb);
}

void IssueCall(NCB* ncb, int32_t index, int32_t dataPort) {
  SetNcbRetcode(ncb, kNrcPending);
  SetNcbLsn(ncb, kLsnCalling);
  SetNcbCompletion(ncb, kNrcPending);
  const std::string request = SessionRequest(MESS_CLIENT_MESSAGE_CALL, *ncb, index, dataPort);
  Track(ncb, kNcbCall, index, kKindCallSent, request);
  SendToServer(request);
}

void IssueAddName(NCB* ncb, int32_t index, int32_t dataPort) {
  SetNcbRetcode(ncb, kNrcPending);
  ncb->num = static_cast<uint8_t>(NameNumberCounter + 2);
  ++NameNumberCounter;
  SetNcbCompletion(ncb, kNrcPending);
  SetPendingNodeName(std::string(TrimmedName(ncb->name)));
  const std::string request = NameRequest(MESS_CLIENT_TESTADDNAME, *ncb, index, dataPort);
  Track(ncb, kNcbAddName, index, kKindAddNameSent, request);
  SendToServer(request);
}

void IssueDeleteName(NCB* ncb, int32_t index, int32_t dataPort) {
  SetNcbRetcode(ncb, kNrcPending);  // cmd_cplt stays as the game set it (0: complete at once)
  const std::string name(TrimmedName(ncb->name));
  {
    NodeNames& names = Names();
    std::lock_guard<std::mutex> guard(names.lock);
    if (names.own == name) {
      names.own.clear();
    }
    if (names.pending == name) {
      names.pending.clear();
    }
  }
  Track(ncb, kNcbDeleteName, index, kKindNone);
  SendToServer(NameRequest(MESS_CLIENT_DELETE, *ncb, index, dataPort));
  ClearReceiveQueues();
}

// Reusable record for serving RECEIVEs, one per thread that serves them.
UnpackedMessage& DeliveryScratch() {
  static thread_local std::unique_ptr<UnpackedMessage> scratch =
      std::make_unique<UnpackedMessage>();
  return *scratch;
}

// Copies a queued message into a waiting RECEIVE's buffer and completes it.
void Deliver(const PendingCommand& c, const UnpackedMessage& m) {
  NCB* ncb = c.ncb;
  const uint32_t size = m.type == MESS_REJECTED ? 0 : m.payloadLength;
  const uint32_t capacity = ncb->length;
  if (size > capacity) {
    // kept: the rest of the message is lost.
    std::memcpy(ncb->buffer, m.payload, std::min(capacity, kMaxPayloadLength));
    CompleteNcb(ncb, kNrcIncomplete);
    NetTrace("Pass1: RECEIVE idx=%d size=%u > buf=%u BUFLEN name=[%.16s] call=[%.16s]\n",
             c.commandIndex, size, capacity, ncb->name, ncb->callname);
    return;
  }
  std::memcpy(ncb->buffer, m.payload, size);
  ncb->length = static_cast<uint16_t>(size);
  CompleteNcb(ncb, kNrcOk);
  NetTrace("Pass1: RECEIVE idx=%d DELIVERED size=%u from=[%.16s] to=[%.16s]\n", c.commandIndex,
           size, m.ncb.name, m.ncb.callname);
}

// A waiting RECEIVE gets the oldest message of its session, or 0x0A when it has no live
// session; true when it completed. Under the pending-commands lock, so that NetThread and
// the issuing thread never both serve one RECEIVE.
// kept: 0x0A even with messages still queued on a dead one.
bool ServeReceive(const PendingCommand& c) {
  if (c.command != kNcbReceive || !NcbPending(c.ncb) || !c.ncb->buffer) {
    return false;
  }
  const std::shared_ptr<TcpSession> session = FindSession(c.ncb);
  if (!session || !session->IsAlive()) {
    CompleteNcb(c.ncb, kNrcSessionClosed);
    NetTrace("Pass1: RECEIVE idx=%d no live session name=[%.16s] call=[%.16s] deadPeer=%d\n",
             c.commandIndex, c.ncb->name, c.ncb->callname, session ? 1 : 0);
    return true;
  }
  std::string queued;
  if (!session->TakeOldestReceived(queued)) {
    return false;
  }
  UnpackedMessage& message = DeliveryScratch();
  UnpackLeavingTail(queued, message);  // Deliver copies no byte past the payload
  Deliver(c, message);
  return true;
}

// Pass1: every waiting RECEIVE is served.
void DeliverReceives(std::vector<PendingCommand>& commands, std::vector<int32_t>& finished) {
  for (const PendingCommand& c : commands) {
    if (ServeReceive(c)) {
      finished.push_back(c.commandIndex);
    }
  }
}

// A RECEIVE whose message NetThread already queued (or whose session is gone) completes as
// it is issued: in a ring turn the holder's later receives find their records waiting, and
// handing each to NetThread and back cost two thread wake-ups. One still waiting is served
// by NetThread once its session's socket has data, which wakes it anyway.
void IssueReceive(NCB* ncb, int32_t index) {
  MarkNcbPending(ncb);
  PendingList& list = Pending();
  std::lock_guard<std::mutex> guard(list.lock);
  std::erase_if(list.commands, [ncb](const PendingCommand& c) { return c.ncb == ncb; });
  const PendingCommand command{ncb,   kNcbReceive,         NetNow(), CommandBudgetMs(kNcbReceive),
                               index, kKindReceiveWaiting, 0,        {}};
  if (!ServeReceive(command)) {
    list.commands.push_back(command);
  }
}

void ExpireCall(PendingCommand& c, NetMillis now, std::vector<int32_t>& finished) {
  if (c.retries >= kMaxCallRetries) {
    SetNcbCompletion(c.ncb, kNrcSessionClosed);  // retcode stays 0xFF
    finished.push_back(c.commandIndex);
    return;
  }
  c.kind = kKindCallSent;
  c.start = now;
  ++c.retries;
  SendToServer(c.request);
}

void ExpireHangUp(const PendingCommand& c, std::vector<int32_t>& finished) {
  SetNcbLsn(c.ncb, 0);
  RemoveSession(c.ncb);
  DisarmListen(c.ncb);
  SetNcbCompletion(c.ncb, kNrcOk);
  finished.push_back(c.commandIndex);
}

void ExpireAddName(PendingCommand& c, NetMillis now, std::vector<int32_t>& finished) {
  if (c.kind == kKindNameGranted || c.kind == kKindNameRefused) {
    CompleteNcb(c.ncb, c.kind == kKindNameGranted ? kNrcOk : kNrcNameInUse);
    finished.push_back(c.commandIndex);
    return;
  }
  // kept: asked again for as long as the server stays silent.
  c.start = now;
  SendToServer(c.request);
}

// Pass2: commands whose budget ran out.
void ExpireCommands(std::vector<PendingCommand>& commands, NetMillis now,
                    std::vector<int32_t>& finished) {
  for (PendingCommand& c : commands) {
    const bool complete = !NcbPending(c.ncb);
    if (complete && c.command != kNcbListen && c.command != kNcbReceive) {
      continue;
    }
    if (now - c.start < c.budget) {
      continue;
    }
    switch (c.command) {
      case kNcbCall:
        ExpireCall(c, now, finished);
        break;
      case kNcbHangUp:
        ExpireHangUp(c, finished);
        break;
      case kNcbAddName:
        ExpireAddName(c, now, finished);
        break;
      case kNcbReceive:
        if (complete) {
          finished.push_back(c.commandIndex);
        }
        break;
      default:
        break;  // LISTEN never times out
    }
  }
}

// Pass3: finished entries go, and so does every complete one but LISTEN.
void DropFinished(std::vector<PendingCommand>& commands, const std::vector<int32_t>& finished) {
  std::erase_if(commands, [&finished](const PendingCommand& c) {
    if (std::find(finished.begin(), finished.end(), c.commandIndex) != finished.end()) {
      return true;
    }
    return c.command != kNcbListen && !NcbPending(c.ncb);
  });
}

// Pass4: an armed NCB whose session died (or fell silent) reads 0x0A; one whose session
// lives again reads 0.
void WatchArmedSessions(NetMillis now) {
  for (NCB* ncb : CopyArmedListens()) {
    const uint8_t lsn = NcbLsn(ncb);
    const uint8_t before = NcbCompletion(ncb);
    if (lsn == 0 || before == kNrcPending) {
      continue;
    }
    const std::shared_ptr<TcpSession> session = FindSession(ncb);
    const bool alive =
        session && session->IsAlive() && now - session->link.lastHeard < kSessionSilenceLimitMs;
    uint8_t after = before;
    if (alive && before == kNrcSessionClosed) {
      after = kNrcOk;
      SetNcbCompletion(ncb, after);
    } else if (!alive && before != kNrcSessionClosed) {
      after = kNrcSessionClosed;
      CompleteNcb(ncb, after);
      NetTrace("Pass4: CLOSED name=[%.16s] lsn=%d\n", ncb->name, lsn);
    }
    NetTrace("Pass4: lsn=%d name=[%.16s] alive=%d cplt %02X\xE2\x86\x92%02X\n", lsn, ncb->name,
             alive ? 1 : 0, before, after);
  }
}

// While the control connection is unconfirmed: an address poll every 250 ms. With no
// connection SendToServer drops it.
// kept: it still uses up a command index.
void PollServerAddress(NetworkClass& transport) {
  if (transport.serverConfirmed.load()) {
    return;
  }
  const NetMillis now = NetNow();
  if (transport.lastAddressPoll != kNeverMs &&
      now - transport.lastAddressPoll < kAddressPollGapMs) {
    return;
  }
  transport.lastAddressPoll = now;
  SendToServer(PackTransportMessage(MESS_CLIENT_GET_IP, NextCommandIndex(), transport.dataPort));
}

}  // namespace

NetMillis CommandBudgetMs(uint8_t command) {
  switch (command) {
    case kNcbCancel:
      return 10000;
    case kNcbProbe:
      return 200;
    case kNcbCall:
      return 1000;
    case kNcbListen:
      return 200;
    case kNcbHangUp:
      return 40;
    case kNcbSend:
      return 5000;
    case kNcbReceive:
      return 10000;
    case kNcbAddName:
      return 1000;
    case kNcbDeleteName:
      return 100;
    default:
      return 0;
  }
}

int32_t NextCommandIndex() {
  int32_t current = CommandCounter.load();
  int32_t next = 0;
  do {
    next = current >= kMaxCommandIndex ? 0 : current + 1;
  } while (!CommandCounter.compare_exchange_weak(current, next));
  return next;
}

void CallNetbios(NCB* ncb) {
  NetworkClass* transport = ActiveTransport();
  if (!transport) {
    CompleteWithoutTransport(ncb);
    return;
  }
  const int32_t index = NextCommandIndex();
  const int32_t dataPort = transport->dataPort;
  // Each command is tracked before its request leaves, so an answer can never arrive for
  // a command the list does not hold yet.
  switch (const uint8_t command = ncb->command) {
    case kNcbCancel:
      IssueCancel(ncb, index, dataPort);
      break;
    case kNcbProbe:
      CompleteNcb(ncb, kNrcInvalidCommand);
      Track(ncb, command, index, kKindNone);
      break;
    case kNcbCall:
      IssueCall(ncb, index, dataPort);
      break;
    case kNcbListen:
      MarkNcbPending(ncb);
      NetTrace("ListenNetwork: name=[%.16s] call=[%.16s]\n", ncb->name, ncb->callname);
      Track(ncb, command, index, kKindListenArmed);
      SendToServer(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, *ncb, index, dataPort));
      ArmListen(ncb);
      break;
    case kNcbHangUp:
      SetNcbCompletion(ncb, kNrcPending);  // retcode untouched
      Track(ncb, command, index, kKindNone);
      break;
    case kNcbSend:
      MarkNcbPending(ncb);
      Track(ncb, command, index, kKindNone);
      SendNetwork(ncb, index);
      break;
    case kNcbReceive:
      IssueReceive(ncb, index);
      break;
    case kNcbAddName:
      IssueAddName(ncb, index, dataPort);
      break;
    case kNcbDeleteName:
      IssueDeleteName(ncb, index, dataPort);
      break;
    default:
      break;  // no command the game issues
  }
  if (TimedCommand(ncb->command)) {
    // NetThread may be resting until a later time: it must see this one's limit.
    transport->WakeNetThread();
  }
}

void SendNetwork(NCB* ncb, int32_t commandIndex) {
  const std::shared_ptr<TcpSession> session = FindSession(ncb);
  if (!session || !session->IsAlive()) {
    NetTrace("SendNetwork: no live session name=[%.16s] call=[%.16s] deadPeer=%d\n", ncb->name,
             ncb->callname, session ? 1 : 0);
    SetNcbCompletion(ncb, kNrcSessionClosed);  // retcode stays 0xFF
    return;
  }
  const NetworkClass* transport = ActiveTransport();
  const int32_t dataPort = transport ? transport->dataPort : 0;
  const std::string message = PackMessage(MESS_DIRECT_SEND, PackNcb(*ncb), commandIndex, dataPort,
                                          ncb->buffer, ncb->length);
  if (session->Send(message)) {
    CompleteNcb(ncb, kNrcOk);
    NetTrace("SendNetwork: sent size=%u name=[%.16s] call=[%.16s] \xE2\x86\x92 %s:%d\n",
             ncb->length, ncb->name, ncb->callname, session->peerAddress.c_str(),
             static_cast<int>(session->peerPort));
    return;
  }
  NetTrace("SendNetwork: TCP send failed for name=[%.16s]\n", ncb->name);
  session->MarkDead();
  SetNcbCompletion(ncb, kNrcSessionClosed);  // retcode stays 0xFF
}

void CompletePendingCommands(NetworkClass& transport) {
  PollServerAddress(transport);
  PendingList& list = Pending();
  std::lock_guard<std::mutex> guard(list.lock);
  const NetMillis now = NetNow();
  std::vector<int32_t> finished;
  DeliverReceives(list.commands, finished);
  ExpireCommands(list.commands, now, finished);
  DropFinished(list.commands, finished);
  WatchArmedSessions(now);
}

NetMillis NextCommandDeadline() {
  PendingList& list = Pending();
  std::lock_guard<std::mutex> guard(list.lock);
  NetMillis next = kNoDeadlineMs;
  for (const PendingCommand& c : list.commands) {
    if (TimedCommand(c.command) && NcbPending(c.ncb)) {
      next = std::min(next, c.start + c.budget);
    }
  }
  return next;
}

void ReleaseCommandsForPeer(std::string_view nameField) {
  const std::string_view name = TrimBlanksAndNuls(UpToNul(nameField.substr(0, kNcbNameSize)));
  if (name.empty()) {
    return;
  }
  PendingList& list = Pending();
  std::lock_guard<std::mutex> guard(list.lock);
  for (const PendingCommand& c : list.commands) {
    if (!NcbPending(c.ncb) || TrimmedName(c.ncb->callname) != name) {
      continue;
    }
    CompleteNcb(c.ncb, kNrcSessionClosed);
    NetTrace("PEERGONE: released a pending command waiting for [%.*s]\n",
             static_cast<int>(name.size()), name.data());
  }
}

bool WithPendingCommand(int32_t commandIndex, const std::function<void(PendingCommand&)>& fn) {
  PendingList& list = Pending();
  std::lock_guard<std::mutex> guard(list.lock);
  for (PendingCommand& c : list.commands) {
    if (c.commandIndex != commandIndex) {
      continue;
    }
    fn(c);
    return true;
  }
  return false;
}

bool SetPendingCommandKind(int32_t commandIndex, int32_t kind) {
  return WithPendingCommand(commandIndex, [kind](PendingCommand& c) { c.kind = kind; });
}

std::vector<PendingCommand> CopyPendingCommands() {
  PendingList& list = Pending();
  std::lock_guard<std::mutex> guard(list.lock);
  return list.commands;
}

void ClearPendingCommands() {
  PendingList& list = Pending();
  std::lock_guard<std::mutex> guard(list.lock);
  list.commands.clear();
}

void FailPendingCommands() {
  PendingList& list = Pending();
  std::lock_guard<std::mutex> guard(list.lock);
  for (const PendingCommand& c : list.commands) {
    if (NcbPending(c.ncb)) {
      CompleteNcb(c.ncb, kNrcSessionClosed);
    }
  }
  list.commands.clear();
}

std::string OwnNodeName() {
  NodeNames& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  return names.own;
}

void SetOwnNodeName(std::string name) {
  NodeNames& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  names.own = std::move(name);
}

std::string PendingNodeName() {
  NodeNames& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  return names.pending;
}

void SetPendingNodeName(std::string name) {
  NodeNames& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  names.pending = std::move(name);
}

namespace net_testing {

void SetCommandIndex(int32_t value) { CommandCounter.store(value); }

void ResetDispatcher() {
  ClearPendingCommands();
  CommandCounter.store(0);
  NameNumberCounter = 0;
  SetOwnNodeName({});
  SetPendingNodeName({});
}

}  // namespace net_testing
