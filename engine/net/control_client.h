#pragma once
// The node's control client: the connection to the control server, the server's answers
// to the node's requests, and the take-over of the server role when the server is lost.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/net_clock.h"
#include "engine/net/roster.h"

class NetworkClass;
struct UnpackedMessage;

// A control connect still in progress is abandoned after this long and tried afresh.
inline constexpr NetMillis kCtrlConnectLimitMs = 2000;

// Step 1 of a cycle without a control connection: starts, or checks without waiting, a
// connect to serverAddress:controlPort.
void ConnectToServer(NetworkClass& transport);
// Step 5 of every cycle on a client: reads and answers the server, watches its silence.
void PollCtrlSocket(NetworkClass& transport);
// One message from the server.
void HandleClient(NetworkClass& transport, const UnpackedMessage& m);
// The server is lost and this node is not the server: elect and become or follow.
void TakeOver(NetworkClass& transport);

// What a node does when its server is lost, worked out from the last roster alone.
struct Election {
  enum Outcome { kStayPut, kNobodyLeft, kBecomeServer, kFollow };
  Outcome outcome = kStayPut;
  std::string lostServer;  // S: the lost server's roster name, or empty
  RosterEntry successor{};
  std::string followAddress;  // kFollow: where the successor is reached
  int32_t followPort = 0;
};
Election ElectSuccessor(const std::vector<RosterEntry>& roster, const std::string& serverAddress,
                        int32_t controlPort, const std::string& ownName);

bool ReRegisterPending();

// No connect in progress, nothing received, no re-registration pending (the network
// stopped).
void ResetControlClient();
