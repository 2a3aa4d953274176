#include "engine/net/data_sessions.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/net/connection_notices.h"
#include "engine/net/message_log.h"
#include "engine/net/net_names.h"
#include "engine/net/outgoing_connect.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"
#include "engine/net/wire_format.h"

namespace {

struct SessionsState {
  // The fault state and the note counter are shared by all sessions and never reset while
  // the process runs (tests reset them).
  uint32_t faultSeed = kFaultSeedStart;
  int32_t stallCounter = 0;
  int32_t notes = 0;
  NetMillis lastParkLine = kNeverMs;
  std::mutex announcedLock;
  std::map<const NCB*, std::string> announced;
  // The message being handled: one record reused (61 KB). NetThread only.
  std::unique_ptr<UnpackedMessage> scratch = std::make_unique<UnpackedMessage>();
};

SessionsState& State() {
  static SessionsState state;
  return state;
}

void PeerLost(NetworkClass& transport, TcpSession& session) {
  NotifyConnection(false, session.peerAddress, session.peerPort,
                   IsSelfAddress(session.peerAddress, session.peerPort, transport.dataPort));
  session.MarkDead();
  session.ClearReceived();
  if (session.ncb != nullptr) {
    CompleteNcb(session.ncb, kNrcSessionClosed);
  }
}

// mend: a stranger could bind a free LISTEN by name and queue data without limit; a peer
// whose unread messages pass the limits loses the session.
void CutOff(NetworkClass& transport, TcpSession& session) {
  NetTrace(
      "PollSessions: peer %s:%d sent more than the game takes (%zu messages, %zu bytes unread, "
      "at most %zu and %zu) - closing the session\n",
      session.peerAddress.c_str(), static_cast<int>(session.peerPort), session.UnreadMessages(),
      session.UnreadBytes(), kMaxUnreadMessages, kMaxUnreadBytes);
  PeerLost(transport, session);
  session.Close();
  session.Retire();
}

// False when the session was cut off for holding too much.
bool HandleSessionMessage(NetworkClass& transport, TcpSession& session, std::string message,
                          NetMillis now, HeartbeatAnswers& answers) {
  SessionsState& state = State();
  UnpackedMessage& m = *state.scratch;
  NoteTraffic(session.link, now);
  UnpackLeavingTail(message, m);  // only the header and the log's preview are read
  LogNetMessage(kDataRxTag, session.peerAddress, session.peerPort, m);
  switch (m.type) {
    case MESS_DIRECT_SEND: {
      const uint32_t size = m.payloadLength;
      const std::size_t n = session.QueueReceived(std::move(message));
      if (n == 0) {
        CutOff(transport, session);
        return false;
      }
      NetTrace("PollSessions: queued DIRECT_SEND size=%u (queue=%zu)\n", size, n);
      if (n > 1 && state.notes < kMaxQueueDepthNotes) {
        ++state.notes;
        NetTrace(
            "PollSessions: NOTE data queue depth %zu for peer %s:%d - receives now run one turn "
            "behind\n",
            n, session.peerAddress.c_str(), static_cast<int>(session.peerPort));
      }
      break;
    }
    case MESS_HEARTBEAT:
      if (answers.Due()) {
        session.Send(BuildHeartbeatAck(transport.dataPort));
        NetTrace("PollSessions: HEARTBEAT \xE2\x86\x92 ACK\n");
      }
      break;
    case MESS_HEARTBEAT_ACK:
      NetTrace("PollSessions: HEARTBEAT_ACK\n");
      break;
    default:
      break;
  }
  return true;
}

// Moves what the fault injection releases at now to received; false when the session was
// cut off for holding too much.
bool ReleaseHeldMessages(NetworkClass& transport, TcpSession& session, NetMillis now,
                         std::deque<std::string>& received) {
  std::deque<std::string> arrived;
  arrived.swap(session.recv.messages);
  for (std::string& message : arrived) {
    const NetMillis d = NextFaultDelay(ActiveFaultSettings);
    if (!session.Hold(std::move(message), now + d)) {
      CutOff(transport, session);
      return false;
    }
  }
  // Strictly in arrival order: a short hold waits behind a longer one before it.
  for (std::string message; session.TakeReleased(now, message);) {
    received.push_back(std::move(message));
  }
  return true;
}

void PollSession(NetworkClass& transport, TcpSession& session, NetMillis now) {
  const bool open = transport.reads.Read(session.recv, session.socket());
  std::deque<std::string> received;
  if (!ActiveFaultSettings.on) {
    received.swap(session.recv.messages);
  } else if (!ReleaseHeldMessages(transport, session, now, received)) {
    return;
  }
  HeartbeatAnswers answers;
  for (std::string& message : received) {
    if (!HandleSessionMessage(transport, session, std::move(message), now, answers)) {
      return;
    }
  }
  // A Close from the main thread while this poll ran: the session is over, not lost.
  if (!session.IsAlive()) {
    return;
  }
  if (!open) {
    NetTrace("PollSessions: peer %s:%d disconnected\n", session.peerAddress.c_str(),
             static_cast<int>(session.peerPort));
    PeerLost(transport, session);
    session.Retire();
    return;
  }
  const NetMillis silence = now - session.link.lastHeard;
  switch (ApplyHeartbeatRule(LinkKind::kData, session.link, now)) {
    case HeartbeatVerdict::kQuiet:
      break;
    case HeartbeatVerdict::kProbe:
      session.Send(BuildHeartbeat(transport.dataPort));
      NetTrace("PollSessions: HEARTBEAT probe silence=%ldms\n", static_cast<long>(silence));
      break;
    case HeartbeatVerdict::kGone:
      NetTrace("PollSessions: timeout %ldms peer=%s:%d\n", static_cast<long>(silence),
               session.peerAddress.c_str(), static_cast<int>(session.peerPort));
      PeerLost(transport, session);
      session.Close();
      session.Retire();
      break;
  }
}

}  // namespace

NetMillis NextFaultDelay(const NetFaultSettings& fault) {
  SessionsState& state = State();
  NetMillis d = fault.delay;
  if (fault.jitter > 0) {
    state.faultSeed = state.faultSeed * 1103515245u + 12345u;
    d += ((state.faultSeed >> 16) & 0x7FFF) % (static_cast<uint32_t>(fault.jitter) + 1);
  }
  if (fault.stall > 0 && fault.stallEvery > 0 && ++state.stallCounter >= fault.stallEvery) {
    state.stallCounter = 0;
    d += fault.stall;
    NetTrace("NETFAULT: stalling a message by %dms (retransmit-like)\n", fault.stall);
  }
  return d;
}

bool ConnectDataToPeer(NetworkClass& transport, NCB* ncb, const std::string& address,
                       int64_t port) {
  OwnedSocket socket = OpenTcpSocket();
  if (!socket.valid()) {
    return false;
  }
  SetNoDelay(socket.get());
  NetTrace("ConnectDataToPeer: %s:%ld for ncb=[%.16s]\n", address.c_str(), static_cast<long>(port),
           ncb->name);
  int err = 0;
  ConnectStart start = StartConnect(socket.get(), address, port, err);
  if (start == ConnectStart::kInProgress) {
    // mend: a blocking connect to an unreachable peer held NetThread for minutes, and every
    // other session timed out meanwhile.
    const int ready = WaitConnectFinished(socket.get(), kDataConnectLimitMs);
    err = ready > 0 ? ConnectOutcome(socket.get()) : (ready == 0 ? ETIMEDOUT : LastSocketError());
    start = err == 0 ? ConnectStart::kConnected : ConnectStart::kFailed;
  }
  if (start == ConnectStart::kFailed) {
    NetTrace("ConnectDataToPeer: failed err=%d\n", err);
    return false;
  }
  const uint32_t peerPort = static_cast<uint32_t>(port);
  auto session = std::make_shared<TcpSession>(std::move(socket), address, peerPort, ncb);
  PutSession(ncb, session);
  NotifyConnection(true, address, peerPort, IsSelfAddress(address, peerPort, transport.dataPort));
  session->Send(PackMessage(MESS_DATA_HELLO, PackNcb(*ncb), 0, transport.dataPort, nullptr, 0));
  return true;
}

bool AcceptPeer(NetworkClass& transport, PendingConnection& connection,
                const UnpackedMessage& hello) {
  SessionsState& state = State();
  const uint32_t peerPort =
      hello.senderDataPort != 0 ? static_cast<uint32_t>(hello.senderDataPort) : connection.peerPort;
  const std::string_view caller = TrimmedName(hello.ncb.name);
  NCB* chosen = nullptr;
  NCB* fallback = nullptr;
  VisitArmedListens([&](NCB* listen) {
    const bool byName = !caller.empty() && caller == TrimmedName(listen->callname);
    const std::shared_ptr<TcpSession> live = FindSession(listen);
    if (live && live->IsAlive()) {
      return true;
    }
    // mend: without the caller's name a connection took the first marked LISTEN from any
    // address; now only from the address the server announced for its caller.
    // mend: a hello that names its caller took another caller's marked LISTEN when none was
    // armed for it yet (peers on one machine share the announced address), so the LISTEN's
    // own caller was never bound and the two ends disagreed on who they were talking to; it
    // now waits, parked, for the LISTEN of its own name.
    if (fallback == nullptr && caller.empty() && NcbLsn(listen) != 0 &&
        AnnouncedCaller(listen) == connection.peerAddress) {
      fallback = listen;
    }
    if (byName) {
      chosen = listen;
      return false;
    }
    return true;
  });
  NCB* const target = chosen != nullptr ? chosen : fallback;
  if (target == nullptr) {
    const NetMillis now = NetNow();
    if (NetLogEnabled.load() && now - state.lastParkLine >= 1000) {
      state.lastParkLine = now;
      const std::string name(caller);
      NetTrace("AcceptPeer: nobody listening for caller [%s] yet, connection parked\n",
               name.c_str());
    }
    return false;
  }
  auto session = std::make_shared<TcpSession>(std::move(connection.socket), connection.peerAddress,
                                              peerPort, target);
  session->recv = std::move(connection.recv);
  PutSession(target, session);
  NotifyConnection(true, connection.peerAddress, peerPort,
                   IsSelfAddress(connection.peerAddress, peerPort, transport.dataPort));
  {
    std::lock_guard<std::mutex> guard(state.announcedLock);
    state.announced.erase(target);
  }
  SetNcbLsn(target, kLsnOpen);
  SetNcbCompletion(target, kNrcOk);
  NetTrace(
      "AcceptPeer: data connection from %s:%d, session listenNCB=%p name=[%.16s] "
      "call=[%.16s]\n",
      connection.peerAddress.c_str(), static_cast<int>(peerPort), static_cast<void*>(target),
      target->name, target->callname);
  return true;
}

void PollSessions(NetworkClass& transport) {
  const std::vector<std::shared_ptr<TcpSession>> sessions = SnapshotSessions();
  if (sessions.empty()) {
    return;
  }
  const NetMillis now = NetNow();
  for (const std::shared_ptr<TcpSession>& session : sessions) {
    if (session->IsAlive()) {
      PollSession(transport, *session, now);
    } else {
      session->Retire();
    }
  }
}

void RememberAnnouncedCaller(const NCB* listen, std::string address) {
  SessionsState& state = State();
  std::lock_guard<std::mutex> guard(state.announcedLock);
  state.announced[listen] = std::move(address);
}

std::string AnnouncedCaller(const NCB* listen) {
  SessionsState& state = State();
  std::lock_guard<std::mutex> guard(state.announcedLock);
  const auto found = state.announced.find(listen);
  return found == state.announced.end() ? std::string() : found->second;
}

namespace net_testing {
void ResetDataSessions() {
  SessionsState& state = State();
  state.faultSeed = kFaultSeedStart;
  state.stallCounter = 0;
  state.notes = 0;
  state.lastParkLine = kNeverMs;
  std::lock_guard<std::mutex> guard(state.announcedLock);
  state.announced.clear();
}
}  // namespace net_testing
