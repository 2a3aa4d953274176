#pragma once
// The transport object of a node: its configuration, its listening sockets, the accepted
// connections that have not said what they are yet, and the network thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/framing.h"
#include "engine/net/net_clock.h"
#include "engine/net/read_budget.h"
#include "engine/net/socket_io.h"

struct UnpackedMessage;

// An accepted connection whose kind its first message will tell.
struct PendingConnection {
  OwnedSocket socket;
  // At most the first message; whatever came after it stays unframed bytes, which the new
  // owner's first TcpRecvBuf frames.
  RecvState recv;
  std::string peerAddress;  // dotted IPv4 as the system reports it
  uint16_t peerPort = 0;    // the peer's TCP port
  NetMillis acceptedAt = 0;
};

// A connection that says nothing for this long is dropped, and so is a data hello that
// nobody claims.
inline constexpr NetMillis kFirstMessageDeadlineMs = 5000;
// At most this many connections wait to be classified; one more takes the place of the
// oldest idle one, or is accepted and closed when none is idle.
inline constexpr std::size_t kMaxPendingConnections = 64;
inline constexpr int kControlListenBacklog = 16;
inline constexpr int kDataListenBacklog = 8;

class NetworkClass {
 public:
  // Stores the configuration and opens the listening sockets; never fails (a node without
  // listeners can still call out). The message log is named after the data port.
  NetworkClass(bool isServer, bool isClient, std::string serverAddress, int32_t dataPort,
               int32_t controlPort);
  ~NetworkClass();
  NetworkClass(const NetworkClass&) = delete;
  NetworkClass& operator=(const NetworkClass&) = delete;

  // Sets running and starts NetThread; std::system_error when no thread can be made.
  void StartThread();
  // Clears running and joins NetThread; from NetThread itself std::system_error
  // (resource_deadlock_would_occur).
  void JoinThread();
  // Ends NetThread's rest at once, so that it looks again at what it must do and when: a
  // command with a time limit was issued, or the thread is to stop.
  void WakeNetThread();
  // What WakeNetThread signals (readable until NetThread drains it); kInvalidSocket when the
  // system gave none, and NetThread then rests at most a short while.
  Socket WakeSignal() const { return wake_.get(); }
  // NetThread, when its rest was ended by WakeNetThread.
  void DrainWakeSignal();

  // Opens DataListenSocket at dataPort, falling back to an OS-assigned port (written back).
  bool PeerListen(int32_t& port);
  // Accepts every waiting connection as a pending connection.
  void Accept();
  // Reads each pending connection and hands it on by its first message.
  void ClassifyConnections();
  // Closes both listening sockets.
  void CloseListeners();

  Socket CtrlListenSocket() const { return ctrlListen_.get(); }
  Socket DataListenSocket() const {
    return dataListenIsCtrl_ ? ctrlListen_.get() : dataListen_.get();
  }
  std::size_t PendingConnectionCount();

  std::string serverAddress;  // NetThread only once running (a take-over rewrites it)
  int32_t dataPort;           // fixed once constructed; sent as senderDataPort
  int32_t controlPort;
  std::atomic<bool> isServer;
  const bool isClient;
  std::atomic<bool> serverConfirmed;  // the control connection is up
  std::atomic<bool> hostNameRegistered{false};
  std::atomic<bool> running{false};
  std::atomic<uint8_t> cycleBusy{0};
  NetMillis lastAddressPoll = kNeverMs;  // NetThread only
  ReadBudget reads;                      // every read of a cycle goes through it
  // The game's network-server flag, set by a take-over; the lobby reads it.
  std::atomic<uint8_t>* serverFlag = nullptr;

 private:
  bool OpenControlListener();
  void AcceptFrom(Socket listener);
  // Closes the oldest idle pending connection; false when none is idle. Under
  // pendingLock_.
  bool MakeRoomLocked();
  // True when the connection leaves the pending list (handed on or closed).
  bool ClassifyOne(PendingConnection& connection, NetMillis now);

  OwnedSocket ctrlListen_;
  OwnedSocket dataListen_;
  OwnedSocket wake_;  // an eventfd
  bool dataListenIsCtrl_ = false;
  std::mutex pendingLock_;  // PendingConnLock
  std::vector<PendingConnection> pending_;
  // The first message of the connection being classified: one record reused throughout, as
  // a parked hello is unpacked again every cycle. NetThread only.
  std::unique_ptr<UnpackedMessage> firstMessage_;
  std::thread thread_;
  std::atomic<std::thread::id> netThreadId_{};
};

// The steps of a NetThread cycle that the control server, control client and data
// sessions provide (ConnectToServer, PollCtrlClients, PollCtrlSocket, PollSessions,
// AcceptPeer, AcceptCtrl). Tests replace them before the thread starts.
struct NetThreadSteps {
  std::function<void(NetworkClass&)> connectToServer;
  std::function<void(NetworkClass&)> pollCtrlClients;
  std::function<void(NetworkClass&)> pollCtrlSocket;
  std::function<void(NetworkClass&)> pollSessions;
  // A data hello: true when the connection was bound (taking its socket), false to park.
  std::function<bool(NetworkClass&, PendingConnection&, const UnpackedMessage& hello)> acceptPeer;
  // A control connection; it owns the connection from here on.
  std::function<void(NetworkClass&, PendingConnection&&, const UnpackedMessage& first)> acceptCtrl;
};
NetThreadSteps& ThreadSteps();
void ResetThreadSteps();

// One NetThread cycle's work, in order.
void RunNetCycle(NetworkClass& transport);
// The network thread's body: a cycle, then a rest that ends when one of the node's sockets
// has data, when WakeNetThread is called, or when the next time rule falls due.
void NetThread(NetworkClass& transport);
// True on NetThread, and on any thread while no NetThread runs: nothing else is reading
// the connections then, so a socket may be closed.
bool ReadsConnectionsHere();

// The one transport of the process, or null before StartNetwork and after StopNetwork.
NetworkClass* ActiveTransport();
// Makes transport the active one without starting NetThread (tests drive the cycles).
void InstallTransportForTests(std::unique_ptr<NetworkClass> transport);
