/*
 * Serves a match's control clients from one static state: the accepted connections under a
 * recursive lock, the name registry and the table of armed LISTEN rows. AcceptCtrl adds a
 * connection and handles its first message. PollCtrlClients then reads every client each cycle and
 * passes each message to HandleServerMessage, which grants names, arms and cancels LISTENs, pairs
 * CALLs with them and answers address requests. Each registry change is followed by SendRoster,
 * which rebuilds the roster and broadcasts it. A failed send only marks its client;
 * PollCtrlClients drops marked, closed and silent clients.
 */
#include "engine/net/control_server.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "engine/net/control_link.h"
#include "engine/net/message_log.h"
#include "engine/net/net_names.h"
#include "engine/net/netbios_dispatch.h"
#include "engine/net/transport.h"
#include "engine/net/wire_format.h"

namespace {

// The lock is recursive because PollCtrlClients and AcceptCtrl hold it while the handlers they
// call, and SendRoster, take it again on the same thread.
struct ServerState {
  std::recursive_mutex clientsLock;  // CtrlClientsLock
  std::vector<std::unique_ptr<CtrlClient>> clients;
  NameRegistry registry;
  ServerListenTable listens;
  // The message being handled by PollCtrlClients: one record reused (61 KB).
  std::unique_ptr<UnpackedMessage> scratch = std::make_unique<UnpackedMessage>();
};

ServerState& State() {
  static ServerState state;
  return state;
}

// The 16-byte name field a name request carries in its payload.
const char* PayloadNameField(const UnpackedMessage& m) {
  // Reads the start of the request's payload as the name field; PayloadName keeps what comes
  // before its first NUL.
  return reinterpret_cast<const char*>(m.payload);
}

std::string PayloadName(const UnpackedMessage& m) {
  return std::string(UpToNul(NameField(PayloadNameField(m))));
}

// Copies text into a fixed field, at most size - 1 characters, the rest NUL.
void PutText(uint8_t* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  // With size 64 and a 70-character text, 63 characters are copied and byte 63 stays NUL, so the
  // field always ends in a NUL; size must be at least 1.
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Sends on the client's socket; a failure marks it for dropping at the end of the pass.
bool SendOnClient(CtrlClient& client, const std::string& message, bool log) {
  // A client that failed a send is not sent to again: every send would wait out the limit.
  if (!client.socket.valid() || client.sendFailed) {
    return false;
  }
  if (log) {
    LogPackedNetMessage(kCtrlTxTag, client.address, static_cast<uint32_t>(client.dataPort),
                        message);
  }
  if (SendFrame(client.socket.get(), message)) {
    return true;
  }
  // The second loop of PollCtrlClients drops clients by this mark, and the mark keeps later
  // broadcasts from trying this socket again.
  client.sendFailed = true;
  return false;
}

CtrlClient* ClientBySocket(Socket socket) {
  for (auto& c : State().clients) {
    if (c->socket.get() == socket) {
      return c.get();
    }
  }
  return nullptr;
}

// The server end of this node's own control connection, or none.
CtrlClient* OwnControlClient() {
  const Socket own = CtrlSocketForReading();
  if (own == kInvalidSocket) {
    return nullptr;
  }
  const std::string address = LocalAddressText(own);
  const int32_t port = BoundPort(own);
  for (auto& c : State().clients) {
    if (c->address == address && static_cast<int32_t>(c->tcpPort) == port) {
      return c.get();
    }
  }
  return nullptr;
}

// Matches both the address and the data port. A client whose data port is still 0 matches only a
// lookup for port 0, and the first match in list order wins.
CtrlClient* ClientByIdentity(std::string_view address, int32_t port) {
  for (auto& c : State().clients) {
    if (c->address == address && c->dataPort == port) {
      return c.get();
    }
  }
  return nullptr;
}

void ReplyToSender(const std::string& message, const std::string& address, int32_t port,
                   Socket socket) {
  // Without a socket, the reply goes by identity through SendToCtrlClient. With one, it goes
  // straight on that socket, skipping a client already marked as failed. A socket not in the list
  // still gets the frame, but a failure on it marks nothing.
  if (socket == kInvalidSocket) {
    SendToCtrlClient(message, address, port);
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(State().clientsLock);
  CtrlClient* client = ClientBySocket(socket);
  if (client != nullptr && client->sendFailed) {
    return;
  }
  LogPackedNetMessage(kCtrlTxTag, address, static_cast<uint32_t>(port), message);
  if (!SendFrame(socket, message) && client != nullptr) {
    client->sendFailed = true;
  }
}

std::string HostPresent(const NetworkClass& transport) {
  // A GIVE_IP answer with index kHostPresentIndex carrying the server's data port, sent once the
  // host name is registered.
  return PackTransportMessage(MESS_SERVER_GIVE_IP, kHostPresentIndex, transport.dataPort);
}

void HandleNameRequest(NetworkClass& transport, const UnpackedMessage& m,
                       const std::string& address, int32_t port, Socket socket) {
  ServerState& state = State();
  const std::string name = PayloadName(m);
  const bool hostName = IsHostName(PayloadNameField(m));
  const std::string granted =
      PackTransportMessage(MESS_SERVER_TESTADDNAME_OK, m.commandIndex, kServerAnswerPort);
  const std::string refused =
      PackTransportMessage(MESS_SERVER_TESTADDNAME_REJECT, m.commandIndex, kServerAnswerPort);
  // mend: the data port alone let any client that announced the host's port take the host
  // name; the host's own client always connects through loopback.
  if (hostName && (m.senderDataPort != transport.dataPort || !IsLoopbackAddress(address))) {
    // A host name is granted only when the sender's data port equals the server's own and the
    // connection comes from a loopback address. The same port from any other address is refused.
    NetTrace("NAME: [%.15s] belongs to the host, refusing it to %s:%d\n", name.c_str(),
             address.c_str(), m.senderDataPort);
    ReplyToSender(refused, address, port, socket);
    return;
  }
  // A free name is registered, granted and followed by a new roster. A host name also sets
  // hostNameRegistered and sends the host-present notice to every client. A refusal from
  // RegisterName changes nothing.
  if (state.registry.FindRegisteredName(name).empty()) {
    if (!state.registry.RegisterName(name, address, m.senderDataPort)) {
      ReplyToSender(refused, address, port, socket);
      return;
    }
    ReplyToSender(granted, address, port, socket);
    SendRoster(transport);
    if (hostName) {
      transport.hostNameRegistered = true;
      std::lock_guard<std::recursive_mutex> guard(state.clientsLock);
      const std::string present = HostPresent(transport);
      for (auto& c : state.clients) {
        SendOnClient(*c, present, true);
      }
    }
    return;
  }
  // A taken name is granted again only to the address and data port that hold it, without a new
  // roster; anyone else is refused.
  const bool same = state.registry.IsSameRegistration(name, address, m.senderDataPort);
  ReplyToSender(same ? granted : refused, address, port, socket);
}

bool MatchCall(const WireNcb& call) {
  ServerState& state = State();
  const std::string listener(UpToNul(NameField(call.callname)));
  const std::string caller(UpToNul(NameField(call.name)));
  // A second of -1 marks a name with no registration; both the called listener and the caller must
  // be registered.
  if (state.registry.LookupNodeAddress(listener).second == -1) {
    NetTrace("CALLREJ: no address for the listener [%.16s] (caller [%.16s])\n", listener.c_str(),
             caller.c_str());
    return false;
  }
  if (state.registry.LookupNodeAddress(caller).second == -1) {
    NetTrace("CALLREJ: no address for the caller [%.16s] (listener [%.16s])\n", caller.c_str(),
             listener.c_str());
    return false;
  }
  // kept: the row stays armed and its listener is not compared with the called name.
  if (state.listens.ServerListenIndexOf(caller) >= 0) {
    return true;
  }
  std::string armed;
  for (const ServerListen& row : state.listens.rows()) {
    std::string item = "[" + std::string(TrimBlanksAndNuls(row.expectedCaller)) + "->" +
                       std::string(TrimBlanksAndNuls(row.listener)) + "] ";
    // The list stops before the item that would pass the limit. With 39,990 bytes listed and a
    // 20-byte item next, only "..." is added, so the text stays near 40,000 bytes.
    if (armed.size() + item.size() > kMaxCallRejListBytes) {
      armed += "...";
      break;
    }
    armed += item;
  }
  NetTrace("CALLREJ: nobody is listening for [%.16s]; armed listens: %s\n", caller.c_str(),
           armed.empty() ? "none" : armed.c_str());
  return false;
}

void HandleCall(NetworkClass& transport, const UnpackedMessage& m, const std::string& address,
                int32_t port, Socket socket) {
  ServerState& state = State();
  const auto [listenerAddress, listenerPort] =
      state.registry.LookupNodeAddress(UpToNul(NameField(m.ncb.callname)));
  if (!MatchCall(m.ncb)) {
    ReplyToSender(
        PackMessage(MESS_SERVER_CALL_REJECT, m.ncb, m.commandIndex, kServerAnswerPort, nullptr, 0),
        address, port, socket);
    return;
  }
  std::string given = listenerAddress;
  if (listenerAddress == "127.0.0.1" || listenerAddress == "::1") {
    // The listener registered from this machine: the caller reaches it by the address it
    // reached the server by.
    std::lock_guard<std::recursive_mutex> guard(state.clientsLock);
    if (CtrlClient* caller = ClientByIdentity(address, port)) {
      const std::string local = LocalAddressText(caller->socket.get());
      // An empty or unspecified local address keeps the loopback address the listener registered
      // with.
      if (!local.empty() && local != "0.0.0.0") {
        given = local;
      }
    }
  }
  // The caller's CALL_ACCEPT payload holds the listener's address as 64 NUL-padded bytes, then its
  // data port in the 4 bytes at offset 64, 68 bytes in all.
  uint8_t accept[kCallAcceptPayloadSize] = {};
  PutText(accept, 64, given);
  std::memcpy(accept + 64, &listenerPort, sizeof listenerPort);
  ReplyToSender(PackMessage(MESS_SERVER_CALL_ACCEPT, m.ncb, m.commandIndex, kServerAnswerPort,
                            accept, sizeof accept),
                address, port, socket);

  // The listener's LISTEN_ACCEPT payload holds the CALL's payload (at most kNcbImageSize bytes),
  // then the caller's address at offset 49 and its data port at offset 116, inside 120 bytes.
  uint8_t announce[kListenAcceptPayloadSize] = {};
  std::memcpy(announce, m.payload, std::min<std::size_t>(m.payloadLength, kNcbImageSize));
  PutText(announce + kListenAcceptAddressOffset, 64, address);
  std::memcpy(announce + kListenAcceptPortOffset, &m.senderDataPort, sizeof m.senderDataPort);
  const std::string message = PackMessage(MESS_SERVER_LISTEN_ACCEPT, m.ncb, m.commandIndex,
                                          transport.controlPort, announce, sizeof announce);
  std::lock_guard<std::recursive_mutex> guard(state.clientsLock);
  // kept: without a client to carry it the listener is not told; it binds the caller's
  // connection by its armed LISTEN.
  if (CtrlClient* listener = ClientByIdentity(listenerAddress, listenerPort)) {
    SendOnClient(*listener, message, false);
  }
}

// DELETE and CANCEL act only on the sender's own names.
bool OwnedBySender(const std::string& name, const std::string& address, int32_t port,
                   const char* what) {
  if (State().registry.IsSameRegistration(name, address, port)) {
    return true;
  }
  NetTrace("NAME: [%.15s] is not registered to %s:%d, ignoring its %s\n", name.c_str(),
           address.c_str(), port, what);
  return false;
}

// Removes a lost client; its names go with it unless another live client has its identity.
void DropClient(NetworkClass& transport, std::size_t index) {
  ServerState& state = State();
  // The entry is moved out before the erase so its address and data port can still be compared
  // once it has left the list. Callers hold clientsLock and do not advance their index, since the
  // next client shifts into this slot.
  std::unique_ptr<CtrlClient> gone = std::move(state.clients[index]);
  state.clients.erase(state.clients.begin() + static_cast<std::ptrdiff_t>(index));
  // mend: a stale or rogue connection that shares a live node's identity no longer takes
  // that node's names with it.
  if (ClientByIdentity(gone->address, gone->dataPort) != nullptr) {
    return;
  }
  bool removed = false;
  // This is a copy, walked from the back, because UnregisterName changes the registry during the
  // loop.
  const std::vector<Registration> entries = state.registry.entries();
  for (auto r = entries.rbegin(); r != entries.rend(); ++r) {
    if (r->address != gone->address || r->dataPort != gone->dataPort) {
      continue;
    }
    // mend: the rows expecting the lost node as caller went too, among them the host's
    // LISTEN for that slot, which the host does not send again: every later CALL for the
    // slot was refused for the rest of the match. A lost node takes only its own LISTENs.
    state.listens.DisarmListensOf(r->name);
    removed = state.registry.UnregisterName(r->name) || removed;
  }
  if (removed) {
    SendRoster(transport);
  }
}

}  // namespace

NameRegistry& ServerNameRegistry() { return State().registry; }
ServerListenTable& ServerListens() { return State().listens; }

std::size_t CtrlClientCount() {
  std::lock_guard<std::recursive_mutex> guard(State().clientsLock);
  return State().clients.size();
}

bool SendToCtrlClient(const std::string& message, const std::string& address, int32_t port) {
  ServerState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.clientsLock);
  CtrlClient* client = ClientByIdentity(address, port);
  // An unknown identity falls back to the first client at the same address in list order. On a
  // machine with several clients, that is the earliest accepted one still connected.
  if (client == nullptr) {
    // kept: a client at the same address stands in for one whose data port is not known.
    for (auto& c : state.clients) {
      if (c->address == address) {
        client = c.get();
        break;
      }
    }
  }
  if (client == nullptr) {
    NetTrace("SendToCtrlClient: no client %s:%d\n", address.c_str(), port);
    return false;
  }
  if (client->sendFailed) {
    return false;
  }
  LogPackedNetMessage(kCtrlTxTag, address, static_cast<uint32_t>(port), message);
  if (SendFrame(client->socket.get(), message)) {
    return true;
  }
  client->sendFailed = true;
  return false;
}

std::vector<RosterEntry> BuildRosterEntries(const NameRegistry& registry) {
  std::vector<RosterEntry> entries;
  for (const Registration& r : registry.entries()) {
    // Only the first kMaxRosterEntries registrations in registry order are taken, before the sort,
    // so which names make the roster does not depend on their spelling.
    if (entries.size() == kMaxRosterEntries) {
      break;
    }
    RosterEntry e{};
    const std::string_view name = TrimBlanksAndNuls(r.name);
    // Names are trimmed and cut to 15 characters, and addresses to 63. Because e{} leaves the rest
    // zero, both fields end in NUL.
    std::memcpy(e.name, name.data(), std::min<std::size_t>(name.size(), 15));
    std::memcpy(e.address, r.address.data(), std::min<std::size_t>(r.address.size(), 63));
    e.dataPort = r.dataPort;
    entries.push_back(e);
  }
  // stable_sort keeps registry order among entries whose 16 name bytes compare equal.
  std::stable_sort(entries.begin(), entries.end(), [](const RosterEntry& a, const RosterEntry& b) {
    return std::strncmp(a.name, b.name, 16) < 0;
  });
  return entries;
}

void SendRoster(NetworkClass& transport) {
  // Only the server node broadcasts; on any other node the call does nothing.
  if (!transport.isServer.load()) {
    return;
  }
  ServerState& state = State();
  std::vector<RosterEntry> entries = BuildRosterEntries(state.registry);
  // The roster is numbered and installed on this node before any client hears of it. The number is
  // noted for the own client only when the send to it succeeds.
  const RosterNumber number = NumberNewRoster();
  InstallRosterReleasingDropped(entries, number);
  const std::string message = PackTransportMessage(
      MESS_SERVER_ROSTER, static_cast<int32_t>(entries.size()), transport.dataPort, entries.data(),
      static_cast<uint32_t>(entries.size() * sizeof(RosterEntry)));
  {
    std::lock_guard<std::recursive_mutex> guard(state.clientsLock);
    const CtrlClient* own = OwnControlClient();
    for (auto& c : state.clients) {
      if (SendOnClient(*c, message, false) && c.get() == own) {
        NoteRosterSentToOwnClient(number);
      }
    }
  }
  NetTrace("ROSTER: %d member(s) sent: %s\n", static_cast<int>(entries.size()),
           RosterText(entries).c_str());
}

void HandleServerMessage(NetworkClass& transport, const UnpackedMessage& m,
                         const std::string& address, int32_t port, Socket socket) {
  ServerState& state = State();
  switch (m.type) {
    case MESS_CLIENT_TESTADDNAME:
      HandleNameRequest(transport, m, address, port, socket);
      break;
    case MESS_CLIENT_MESSAGE_LISTEN: {
      NcbImage image{};
      std::memcpy(image.data(), m.payload, kNcbImageSize);
      state.listens.ArmServerListen(image);
      break;
    }
    case MESS_CLIENT_MESSAGE_CALL:
      HandleCall(transport, m, address, port, socket);
      break;
    case MESS_CLIENT_CANCEL: {
      const std::string name = PayloadName(m);
      // An empty name is ignored, and only the sender's own name disarms its rows.
      if (!name.empty() && OwnedBySender(name, address, port, "CANCEL")) {
        state.listens.DisarmServerListens(name);
      }
      break;
    }
    case MESS_CLIENT_DELETE: {
      // mend: the receive queues are the deleting node's own, which it clears itself; here
      // they held the server node's data from every other peer.
      const std::string name = PayloadName(m);
      if (!OwnedBySender(name, address, port, "DELETE")) {
        break;
      }
      // The host flag is cleared before the name leaves the registry, and a roster follows the
      // removal.
      if (IsHostName(PayloadNameField(m))) {
        transport.hostNameRegistered = false;
      }
      state.registry.UnregisterName(name);
      SendRoster(transport);
      break;
    }
    case MESS_CLIENT_GET_IP: {
      // The answer is the sender's address as the server sees it, with its NUL. It is addressed by
      // the data port in the message rather than by the port argument.
      const std::string text = address + '\0';
      SendToCtrlClient(
          PackTransportMessage(MESS_SERVER_GIVE_IP, kAddressAnswerIndex, m.senderDataPort,
                               text.data(), static_cast<uint32_t>(text.size())),
          address, m.senderDataPort);
      if (transport.hostNameRegistered.load()) {
        SendToCtrlClient(HostPresent(transport), address, m.senderDataPort);
      }
      break;
    }
    default:
      break;
  }
}

void AcceptCtrl(NetworkClass& transport, PendingConnection&& connection,
                const UnpackedMessage& first) {
  ServerState& state = State();
  auto client = std::make_unique<CtrlClient>();
  client->socket = std::move(connection.socket);
  client->recv = std::move(connection.recv);
  client->address = connection.peerAddress;
  client->tcpPort = connection.peerPort;
  NoteTraffic(client->link, NetNow());
  const int32_t type = first.type;
  if (type == MESS_CLIENT_TESTADDNAME || type == MESS_HEARTBEAT || type == MESS_CLIENT_GET_IP ||
      type == MESS_HEARTBEAT_ACK) {
    // Only these four types are taken to carry the sender's data port. After any other first
    // message, it stays 0 until a later GET_IP or TESTADDNAME sets it.
    client->dataPort = first.senderDataPort;
  }
  if (transport.hostNameRegistered.load()) {
    // This is sent before the client joins the list, so it goes out without clientsLock.
    SendOnClient(*client, HostPresent(transport), true);
  }
  // The reference stays valid after the move into the vector, since the client lives on the heap
  // owned by its unique_ptr.
  CtrlClient& added = *client;
  {
    std::lock_guard<std::recursive_mutex> guard(state.clientsLock);
    state.clients.push_back(std::move(client));
    NetTrace("AcceptCtrl: client %s:%d\n", added.address.c_str(), static_cast<int>(added.tcpPort));
    SendRoster(transport);
    // A first HEARTBEAT is acknowledged and a first HEARTBEAT_ACK needs nothing. Anything else is
    // handled like a later message, with the TCP port standing in when the message gives data port
    // 0.
    if (type == MESS_HEARTBEAT) {
      SendOnClient(added, BuildHeartbeatAck(transport.dataPort), true);
    } else if (type != MESS_HEARTBEAT_ACK) {
      const int32_t port =
          first.senderDataPort != 0 ? first.senderDataPort : static_cast<int32_t>(added.tcpPort);
      HandleServerMessage(transport, first, added.address, port, added.socket.get());
    }
  }
}

void PollCtrlClients(NetworkClass& transport) {
  ServerState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.clientsLock);
  if (state.clients.empty()) {
    return;
  }
  const NetMillis now = NetNow();
  // scratch is reused for each message, so m holds only the message unpacked last.
  UnpackedMessage& m = *state.scratch;
  for (std::size_t i = 0; i < state.clients.size();) {
    CtrlClient& c = *state.clients[i];
    const bool open = transport.reads.Read(c.recv, c.socket.get());
    // Each client gets a fresh HeartbeatAnswers each pass, so several HEARTBEATs read together get
    // only the acknowledgements that Due allows.
    HeartbeatAnswers answers;
    while (!c.recv.messages.empty()) {
      const std::string message = std::move(c.recv.messages.front());
      c.recv.messages.pop_front();
      Unpack(message, m);
      LogNetMessage(kCtrlRxTag, c.address, static_cast<uint32_t>(c.dataPort), m);
      NoteTraffic(c.link, now);
      if (m.type == MESS_HEARTBEAT) {
        if (answers.Due()) {
          SendOnClient(c, BuildHeartbeatAck(transport.dataPort), true);
        }
        continue;
      }
      if (m.type == MESS_CLIENT_GET_IP || m.type == MESS_CLIENT_TESTADDNAME) {
        // GET_IP and TESTADDNAME update the client's data port, so later replies and DropClient
        // use the port it last announced.
        c.dataPort = m.senderDataPort;
      }
      // Until a data port is known, the message's own sender port stands in for the client's.
      HandleServerMessage(transport, m, c.address, c.dataPort != 0 ? c.dataPort : m.senderDataPort,
                          c.socket.get());
    }
    if (open) {
      const HeartbeatVerdict verdict = ApplyHeartbeatRule(LinkKind::kControl, c.link, now);
      if (verdict == HeartbeatVerdict::kProbe) {
        SendOnClient(c, BuildHeartbeat(transport.dataPort), true);
      }
      // A kGone verdict falls through to the disconnected trace and the drop, like a closed
      // connection; i is not advanced after a drop.
      if (verdict != HeartbeatVerdict::kGone) {
        ++i;
        continue;
      }
      NetTrace("PollCtrlClients: client %s:%d silent for %ld ms - dropping it\n", c.address.c_str(),
               static_cast<int>(c.tcpPort), static_cast<long>(now - c.link.lastHeard));
    }
    NetTrace("PollCtrlClients: client %s:%d disconnected\n", c.address.c_str(),
             static_cast<int>(c.tcpPort));
    DropClient(transport, i);
  }
  // mend: a client that does not read made every later broadcast wait out the send limit;
  // it goes now rather than after its heartbeats stop.
  for (std::size_t i = 0; i < state.clients.size();) {
    CtrlClient& c = *state.clients[i];
    if (!c.sendFailed) {
      ++i;
      continue;
    }
    NetTrace("PollCtrlClients: client %s:%d stopped taking messages - dropping it\n",
             c.address.c_str(), static_cast<int>(c.tcpPort));
    DropClient(transport, i);
  }
}

void AppendCtrlClientSockets(std::vector<Socket>& sockets) {
  ServerState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.clientsLock);
  for (const std::unique_ptr<CtrlClient>& client : state.clients) {
    sockets.push_back(client->socket.get());
  }
}

void ResetControlServer() {
  ServerState& state = State();
  std::lock_guard<std::recursive_mutex> guard(state.clientsLock);
  state.clients.clear();
  state.registry.Clear();
  state.listens.Clear();
}
