/*
 * The NetThread side of the control link to the server. ConnectToServer opens the TCP control
 * connection over several cycles without blocking, and Connected installs the socket and, after a
 * follow, registers the node's name again. PollCtrlSocket reads messages each cycle, answers
 * heartbeats, passes the rest to HandleClient, and uses the heartbeat rule to probe a quiet server
 * or give it up. ServerLost closes the link. On a non-server node it then runs TakeOver, which
 * elects a successor from the last roster and either turns this node into the server or points
 * serverAddress at the successor for the next ConnectToServer. All of this works on one static
 * ClientState.
 */
#include "engine/net/control_client.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/net/control_link.h"
#include "engine/net/control_server.h"
#include "engine/net/data_sessions.h"
#include "engine/net/heartbeat.h"
#include "engine/net/message_log.h"
#include "engine/net/net_names.h"
#include "engine/net/netbios_dispatch.h"
#include "engine/net/outgoing_connect.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"
#include "engine/net/wire_format.h"

namespace {

// NetThread only.
struct ClientState {
  OwnedSocket connecting;  // a control connect in progress
  // When the connect in progress started; checked against kCtrlConnectLimitMs.
  NetMillis connectStarted = kNeverMs;
  RecvState recv;
  LinkTimes link;
  // Set by TakeOver when following a successor, and cleared by Connected once the name has been
  // sent.
  bool reRegisterPending = false;
  // One message object reused for every unpacked message, instead of building a new one each time.
  std::unique_ptr<UnpackedMessage> scratch = std::make_unique<UnpackedMessage>();
};

ClientState& State() {
  static ClientState state;
  return state;
}

// An address field of a server answer: at most 63 characters, whatever the field holds.
std::string AddressField(const uint8_t* field) {
  // Reads a fixed 63-byte window and stops at the first NUL, so a field with no NUL gives 63
  // characters. The caller must make sure those bytes exist.
  return std::string(UpToNul(std::string_view(reinterpret_cast<const char*>(field), 63)));
}

int32_t ReadI32(const uint8_t* at) {
  int32_t value = 0;
  // memcpy reads the unaligned payload bytes in host byte order.
  std::memcpy(&value, at, sizeof value);
  return value;
}

void Connected(NetworkClass& transport, OwnedSocket socket) {
  ClientState& state = State();
  InstallCtrlSocket(std::move(socket));
  ForgetOwnClientRosters();
  // Clears receive and link state left from an earlier connection, so stale partial data is never
  // parsed. Noting traffic now makes heartbeat silence count from this connect.
  state.recv = {};
  state.link = {};
  NoteTraffic(state.link, NetNow());
  transport.serverConfirmed = true;
  NetTrace("ConnectToServer: connected to %s:%d\n", transport.serverAddress.c_str(),
           transport.controlPort);
  const std::string own = OwnNodeName();
  // With no own name yet, the re-registration stays pending for a later connect.
  if (!state.reRegisterPending || own.empty()) {
    return;
  }
  state.reRegisterPending = false;
  char field[16] = {};
  // Left-justified and space-padded to 15 characters plus NUL. Longer names are cut to 15.
  std::snprintf(field, sizeof field, "%-15s", own.c_str());
  SendToServer(PackTransportMessage(MESS_CLIENT_TESTADDNAME, 0, transport.dataPort, field, 16));
  NetTrace("TAKEOVER: registering [%s] with the new server\n", own.c_str());
}

void HandleCallAccept(NetworkClass& transport, const UnpackedMessage& m) {
  WithPendingCommand(m.commandIndex, [&](PendingCommand& c) {
    c.kind = kKindCallAccepted;
    NCB* ncb = c.ncb;
    SetNcbRetcode(ncb, kNrcOk);
    NetTrace("HandleClient: CALL_ACCEPT idx=%d name=[%.16s]\n", m.commandIndex, ncb->name);
    // A short payload still completes the CALL with OK, but no data connection is attempted. The
    // address takes bytes 0 to 62 and the port is read from byte 64.
    if (m.payloadLength >= kCallAcceptPayloadSize) {
      const std::string address = AddressField(m.payload);
      const int32_t port = ReadI32(m.payload + 64);
      if (!address.empty() && port > 0) {
        NetTrace("HandleClient: CALL_ACCEPT peer=[%.16s] %s:%d\n", m.ncb.callname, address.c_str(),
                 port);
        // kept: a connect that fails still completes the CALL with 0 and lsn 20; its SENDs
        // then fail for want of a session.
        ConnectDataToPeer(transport, ncb, address, port);
        SetNcbLsn(ncb, kLsnOpen);
        ArmListen(ncb);
      }
    }
    // Last: the game uses the lsn and the session as soon as it sees the completion.
    SetNcbCompletion(ncb, kNrcOk);
  });
}

void HandleListenAccept(const UnpackedMessage& m) {
  NetTrace("HandleClient: LISTEN_ACCEPT callerName=[%.16s] listenerName=[%.16s]\n", m.ncb.name,
           m.ncb.callname);
  NetTrace("setListen: looking for NCB whose callName=[%.16s]\n", m.ncb.name);
  const bool full = m.payloadLength >= kListenAcceptPayloadSize;
  const std::string callerAddress =
      full ? AddressField(m.payload + kListenAcceptAddressOffset) : "";
  const int32_t callerPort = full ? ReadI32(m.payload + kListenAcceptPortOffset) : 0;
  bool matched = false;
  // The visitor returns true to keep looking and false to stop, so only the first armed listen
  // whose callname matches the caller's name is opened. With a short payload, that listen gets an
  // empty caller address.
  VisitArmedListens([&](NCB* ncb) {
    if (std::memcmp(ncb->callname, m.ncb.name, kNcbNameSize) != 0) {
      NetTrace("setListen: candidate name=[%.16s] call=[%.16s] NO MATCH\n", ncb->name,
               ncb->callname);
      return true;
    }
    SetNcbLsn(ncb, kLsnOpen);
    RememberAnnouncedCaller(ncb, callerAddress);
    NetTrace("setListen: MATCH name=[%.16s] call=[%.16s] lsn=20\n", ncb->name, ncb->callname);
    matched = true;
    return false;
  });
  if (!matched) {
    NetTrace("setListen: NO MATCH\n");
  }
  if (!callerAddress.empty() && callerPort > 0) {
    NetTrace("HandleClient: LISTEN_ACCEPT caller=%s:%d\n", callerAddress.c_str(), callerPort);
  }
}

void HandleRoster(const UnpackedMessage& m) {
  // A trailing partial entry is ignored: a payload of two and a half entries gives 2. The count is
  // also capped at kMaxRosterEntries.
  const std::size_t count =
      std::min<std::size_t>(m.payloadLength / sizeof(RosterEntry), kMaxRosterEntries);
  std::vector<RosterEntry> roster(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(&roster[i], m.payload + i * sizeof(RosterEntry), sizeof(RosterEntry));
    // Forces the last byte of each field to NUL, so every name and address ends inside its field
    // whatever the sender wrote.
    roster[i].name[15] = '\0';
    roster[i].address[63] = '\0';
  }
  const std::string text = RosterText(roster);
  const bool installed = InstallRosterReleasingDropped(roster, NumberReceivedRoster());
  NetTrace("ROSTER: %d member(s) received: %s\n", static_cast<int>(count), text.c_str());
  if (!installed) {
    NetTrace("ROSTER: older than the roster this node has, not installed\n");
  }
}

// Runs TakeOver at once on a non-server node. The next ConnectToServer then uses the address and
// port the election chose.
void ServerLost(NetworkClass& transport) {
  ClientState& state = State();
  CloseCtrlSocket();
  ForgetOwnClientRosters();
  transport.serverConfirmed = false;
  state.link = {};
  state.recv = {};
  // A server node reconnects to itself in the next cycle.
  if (!transport.isServer.load()) {
    TakeOver(transport);
  }
}

}  // namespace

bool ReRegisterPending() { return State().reRegisterPending; }

void ConnectToServer(NetworkClass& transport) {
  // An open control socket means there is nothing to do. Otherwise a connect is started when none
  // is pending. An immediate success is installed at once. An attempt still in progress is kept
  // and polled on later calls.
  if (CtrlSocketOpen()) {
    return;
  }
  ClientState& state = State();
  const NetMillis now = NetNow();
  if (!state.connecting.valid()) {
    OwnedSocket socket = OpenTcpSocket();
    if (!socket.valid()) {
      return;
    }
    SetNoDelay(socket.get());
    int err = 0;
    // mend: a blocking connect to an unreachable server held NetThread for minutes; the
    // connect now runs across cycles and every other step goes on meanwhile.
    switch (StartConnect(socket.get(), transport.serverAddress, transport.controlPort, err)) {
      case ConnectStart::kFailed:
        return;  // kept: silent, tried again next cycle
      case ConnectStart::kConnected:
        Connected(transport, std::move(socket));
        return;
      case ConnectStart::kInProgress:
        state.connecting = std::move(socket);
        state.connectStarted = now;
        break;
    }
  }
  // A zero timeout makes this a poll. While the result is 0 and the time limit has not passed, the
  // attempt is left for a later cycle.
  const int ready = WaitConnectFinished(state.connecting.get(), 0);
  if (ready == 0 && now - state.connectStarted < kCtrlConnectLimitMs) {
    return;
  }
  OwnedSocket socket = std::move(state.connecting);
  // Only a socket that is ready and whose ConnectOutcome reports 0 is installed. A timed-out or
  // failed attempt is not passed on, and the next call starts a new connect.
  if (ready > 0 && ConnectOutcome(socket.get()) == 0) {
    Connected(transport, std::move(socket));
  }
}

void PollCtrlSocket(NetworkClass& transport) {
  const Socket socket = CtrlSocketForReading();
  if (socket == kInvalidSocket) {
    return;
  }
  ClientState& state = State();
  const bool open = transport.reads.Read(state.recv, socket);
  const NetMillis now = NetNow();
  std::deque<std::string> messages;
  // Swaps the queued messages out before handling them, so the handlers work on a fixed batch.
  messages.swap(state.recv.messages);
  UnpackedMessage& m = *state.scratch;
  HeartbeatAnswers answers;
  for (const std::string& message : messages) {
    Unpack(message, m);
    LogNetMessage(kCtrlRxTag, transport.serverAddress, static_cast<uint32_t>(transport.controlPort),
                  m);
    // Every message counts as traffic for the heartbeat rule, including heartbeats and their acks.
    NoteTraffic(state.link, now);
    if (m.type == MESS_HEARTBEAT_ACK) {
      continue;
    }
    if (m.type == MESS_HEARTBEAT) {
      // The answer tracker is local to this poll, so Due() limits how many acks go out for
      // heartbeats that arrive in one batch.
      if (answers.Due()) {
        SendToServer(BuildHeartbeatAck(transport.dataPort));
      }
      continue;
    }
    HandleClient(transport, m);
  }
  // A read that found the socket closed skips the heartbeat rule and goes straight to ServerLost.
  // A kGone verdict falls through to the same path. The messages read before the close are handled
  // first either way.
  if (open) {
    const NetMillis silence = now - state.link.lastHeard;
    switch (ApplyHeartbeatRule(LinkKind::kControl, state.link, now)) {
      case HeartbeatVerdict::kQuiet:
        return;
      case HeartbeatVerdict::kProbe:
        SendToServer(BuildHeartbeat(transport.dataPort));
        return;
      case HeartbeatVerdict::kGone:
        NetTrace("PollCtrlSocket: server silent for %ld ms - treating it as gone\n",
                 static_cast<long>(silence));
        break;
    }
  }
  NetTrace("PollCtrlSocket: server disconnected\n");
  ServerLost(transport);
}

void HandleClient(NetworkClass& transport, const UnpackedMessage& m) {
  switch (m.type) {
    // Promotes the pending name only when one is waiting. The command is marked granted either
    // way.
    case MESS_SERVER_TESTADDNAME_OK: {
      const std::string pending = PendingNodeName();
      if (!pending.empty()) {
        SetOwnNodeName(pending);
        SetPendingNodeName("");
        NetTrace("NAMES: this node is [%s]\n", pending.c_str());
      }
      SetPendingCommandKind(m.commandIndex, kKindNameGranted);
      break;
    }
    case MESS_SERVER_TESTADDNAME_REJECT:
      SetPendingNodeName("");
      SetPendingCommandKind(m.commandIndex, kKindNameRefused);
      break;
    case MESS_SERVER_CALL_ACCEPT:
      HandleCallAccept(transport, m);
      break;
    case MESS_SERVER_LISTEN_ACCEPT:
      HandleListenAccept(m);
      break;
    case MESS_SERVER_CALL_REJECT:
      SetPendingCommandKind(m.commandIndex, kKindCallRefused);
      break;
    case MESS_SERVER_GIVE_IP:
      // A GIVE_IP for kHostPresentIndex is only traced. Any other index confirms the server.
      if (m.commandIndex == kHostPresentIndex) {
        NetTrace("HandleClient: server name registered\n");
      } else {
        transport.serverConfirmed = true;
        NetTrace("HandleClient: GIVE_IP \xE2\x80\x94 confirmed\n");
      }
      break;
    case MESS_SERVER_ROSTER:
      HandleRoster(m);
      break;
    default:
      break;
  }
}

// The lost server is the entry whose address and data port match the server address and control
// port. A node acting as server uses its data port as its control port, as TakeOver shows. The
// successor is the first entry in roster order not named as the lost server, or roster[0] when no
// lost server was found. For example, roster [A lost, B, C] elects B: B becomes the server, and
// every other node follows B's address and data port.
Election ElectSuccessor(const std::vector<RosterEntry>& roster, const std::string& serverAddress,
                        int32_t controlPort, const std::string& ownName) {
  Election e;
  if (roster.empty()) {
    return e;
  }
  auto name = [](const RosterEntry& r) { return std::string(UpToNul(NameField(r.name))); };
  auto address = [](const RosterEntry& r) {
    return std::string(UpToNul({r.address, sizeof r.address}));
  };
  auto lost = std::find_if(roster.begin(), roster.end(), [&](const RosterEntry& r) {
    return address(r) == serverAddress && r.dataPort == controlPort;
  });
  if (lost == roster.end()) {
    // mend: the host registers from loopback, so a node that reached it by another address
    // found no entry and elected the lost host itself; its loopback entry on the control
    // port is the lost server.
    lost = std::find_if(roster.begin(), roster.end(), [&](const RosterEntry& r) {
      return IsLoopbackAddress(address(r)) && r.dataPort == controlPort;
    });
  }
  if (lost != roster.end()) {
    e.lostServer = name(*lost);
  }
  const auto successor = std::find_if(roster.begin(), roster.end(), [&](const RosterEntry& r) {
    return e.lostServer.empty() || name(r) != e.lostServer;
  });
  if (successor == roster.end()) {
    e.outcome = Election::kNobodyLeft;
    return e;
  }
  e.successor = *successor;
  if (!ownName.empty() && name(*successor) == ownName) {
    e.outcome = Election::kBecomeServer;
    return e;
  }
  e.outcome = Election::kFollow;
  e.followAddress = address(*successor);
  e.followPort = successor->dataPort;
  // mend: a successor on the lost host's machine registered from loopback; a node on
  // another machine still reaches that machine by the address it used.
  if (IsLoopbackAddress(e.followAddress) && !IsLoopbackAddress(serverAddress)) {
    e.followAddress = serverAddress;
  }
  return e;
}

void TakeOver(NetworkClass& transport) {
  // Works on a copy, so the election and the registry rebuild both see one snapshot of the roster.
  const std::vector<RosterEntry> roster = CopyRoster();
  const Election e =
      ElectSuccessor(roster, transport.serverAddress, transport.controlPort, OwnNodeName());
  const std::string successorName(UpToNul(NameField(e.successor.name)));
  const std::string successorAddress(UpToNul({e.successor.address, sizeof e.successor.address}));
  switch (e.outcome) {
    case Election::kStayPut:
      NetTrace("TAKEOVER: server lost, but no membership is known - staying put\n");
      return;
    case Election::kNobodyLeft:
      NetTrace("TAKEOVER: server [%s] lost and nobody else is left\n", e.lostServer.c_str());
      return;
    case Election::kBecomeServer: {
      NetTrace("TAKEOVER: server [%s] is gone, [%s] takes over on %s:%d\n", e.lostServer.c_str(),
               successorName.c_str(), successorAddress.c_str(), e.successor.dataPort);
      NameRegistry& registry = ServerNameRegistry();
      registry.Clear();
      // Rebuilds the name registry from the roster without the lost server. Names are space-padded
      // to 15 characters, the same form clients send in TESTADDNAME.
      for (const RosterEntry& r : roster) {
        std::string name(UpToNul(NameField(r.name)));
        if (!e.lostServer.empty() && name == e.lostServer) {
          continue;
        }
        name.resize(15, ' ');
        registry.RegisterName(name, std::string(UpToNul({r.address, sizeof r.address})),
                              r.dataPort);
      }
      transport.isServer = true;
      if (transport.serverFlag != nullptr) {
        transport.serverFlag->store(1);
      }
      transport.hostNameRegistered = true;
      // Loopback on its own data port, so the next ConnectToServer on this node connects to its
      // own server.
      transport.serverAddress = "127.0.0.1";
      transport.controlPort = transport.dataPort;
      transport.serverConfirmed = true;
      SendRoster(transport);
      return;
    }
    case Election::kFollow:
      NetTrace("TAKEOVER: server [%s] is gone, following [%s] to %s:%d\n", e.lostServer.c_str(),
               successorName.c_str(), e.followAddress.c_str(), e.followPort);
      transport.serverAddress = e.followAddress;
      transport.controlPort = e.followPort;
      // Connected sends the own name to the new server once the connect succeeds.
      State().reRegisterPending = true;
      return;
  }
}

// Drops any connect in progress and every piece of link, receive and re-registration state.
void ResetControlClient() {
  ClientState& state = State();
  state.connecting.reset();
  state.connectStarted = kNeverMs;
  state.recv = {};
  state.link = {};
  state.reRegisterPending = false;
  ForgetOwnClientRosters();
}
