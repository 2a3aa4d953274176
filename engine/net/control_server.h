#pragma once
// The control server: the node-name registry, the pairing of CALLs with LISTENs and the
// roster broadcast, served to the control clients of a match on the server node's
// NetThread.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/framing.h"
#include "engine/net/heartbeat.h"
#include "engine/net/name_registry.h"
#include "engine/net/roster.h"
#include "engine/net/socket_io.h"

class NetworkClass;
struct PendingConnection;
struct UnpackedMessage;

// One accepted control connection.
struct CtrlClient {
  OwnedSocket socket;
  RecvState recv;
  std::string address;  // as seen on the connection
  uint32_t tcpPort = 0;
  int32_t dataPort = 0;     // 0 until a message of type 4, 17, 18 or 20 told it
  LinkTimes link;           // lastHeard and lastPing
  bool sendFailed = false;  // dropped at the end of the pass
};

// Answers of the server that carry no port of their own.
inline constexpr int32_t kServerAnswerPort = -10;
inline constexpr int32_t kAddressAnswerIndex = -1;
inline constexpr int32_t kHostPresentIndex = -777;
inline constexpr std::size_t kCallAcceptPayloadSize = 68;
inline constexpr std::size_t kListenAcceptPayloadSize = 120;
inline constexpr std::size_t kListenAcceptAddressOffset = 49;
inline constexpr std::size_t kListenAcceptPortOffset = 116;
inline constexpr std::size_t kMaxRosterEntries = 8;
// The CALLREJ list of armed rows stays well inside a log line's 40,960 bytes.
inline constexpr std::size_t kMaxCallRejListBytes = 40000;

// A control connection handed over by ClassifyConnections with its first message.
void AcceptCtrl(NetworkClass& transport, PendingConnection&& connection,
                const UnpackedMessage& first);
// Step 4 of every cycle: reads, answers and watches every control client.
void PollCtrlClients(NetworkClass& transport);
// One message from the control client (address, port) whose socket is given.
void HandleServerMessage(NetworkClass& transport, const UnpackedMessage& m,
                         const std::string& address, int32_t port, Socket socket);
bool SendToCtrlClient(const std::string& message, const std::string& address, int32_t port);
// On a server node: rebuilds the roster from the registry and broadcasts it.
void SendRoster(NetworkClass& transport);
// The first kMaxRosterEntries registrations as roster entries, sorted by name.
std::vector<RosterEntry> BuildRosterEntries(const NameRegistry& registry);

// The server's tables (NetThread only; tests read them between cycles).
NameRegistry& ServerNameRegistry();
ServerListenTable& ServerListens();
std::size_t CtrlClientCount();
// Appends the socket of every control client (NetThread's rest watches them).
void AppendCtrlClientSockets(std::vector<Socket>& sockets);

// Closes every control client and forgets every name and row (the network stopped).
void ResetControlServer();
