#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/net/control_client.h"
#include "engine/net/control_link.h"
#include "engine/net/control_server.h"
#include "engine/net/data_sessions.h"
#include "engine/net/net.h"
#include "engine/net/netbios_dispatch.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"

NetFaultSettings ActiveFaultSettings;

namespace {

std::atomic<int> RunningNetThreads{0};
thread_local bool OnNetThread = false;

std::unique_ptr<NetworkClass>& TransportSlot() {
  static std::unique_ptr<NetworkClass> transport;
  return transport;
}

NetThreadSteps DefaultSteps() {
  NetThreadSteps steps;
  steps.connectToServer = ConnectToServer;
  steps.pollCtrlClients = PollCtrlClients;
  steps.pollCtrlSocket = PollCtrlSocket;
  steps.pollSessions = PollSessions;
  steps.acceptPeer = AcceptPeer;
  steps.acceptCtrl = AcceptCtrl;
  return steps;
}

// The rest between cycles while something is served by looking again soon rather than at a
// known time (a connect or address poll under way, connections not yet classified, messages
// held back by fault injection).
constexpr int kShortRestMs = 1;
// The longest rest otherwise: the silence rules (1 s, 5 s) and classification deadlines are
// seen at most this late; every socket and command limit ends a rest at once.
constexpr int kLongestRestMs = 10;

void AddPollFd(std::vector<pollfd>& fds, int fd) {
  if (fd >= 0) {
    fds.push_back(pollfd{fd, POLLIN, 0});
  }
}

// How long NetThread may rest after a cycle. Each wake-up costs a scheduler round, which on a
// virtual machine is most of a ring turn's CPU, so it rests until there is a reason to look.
int RestMs(NetworkClass& transport) {
  if (transport.reads.Behind()) {
    return 0;
  }
  if ((transport.isClient && !CtrlSocketOpen()) || !transport.serverConfirmed.load() ||
      ActiveFaultSettings.on || transport.PendingConnectionCount() > 0 ||
      transport.WakeSignal() == kInvalidSocket) {
    return kShortRestMs;
  }
  const NetMillis next = NextCommandDeadline();
  if (next == kNoDeadlineMs) {
    return kLongestRestMs;
  }
  return static_cast<int>(std::clamp<NetMillis>(next - NetNow(), 0, kLongestRestMs));
}

// Rests until a socket of the node has something to read, WakeNetThread is called or RestMs
// passes. The connections still waiting for their first message are not watched: while
// there are any, the rest is short.
void WaitForWork(NetworkClass& transport, std::vector<pollfd>& fds, std::vector<Socket>& clients) {
  const int restMs = RestMs(transport);
  fds.clear();
  AddPollFd(fds, transport.WakeSignal());
  AddPollFd(fds, transport.CtrlListenSocket());
  AddPollFd(fds, transport.DataListenSocket());
  AddPollFd(fds, CtrlSocketForReading());
  clients.clear();
  AppendCtrlClientSockets(clients);
  for (const Socket client : clients) {
    AddPollFd(fds, client);
  }
  for (const auto& session : SnapshotSessions()) {
    if (session->IsAlive()) {
      AddPollFd(fds, session->socket());
    }
  }
  if (poll(fds.data(), fds.size(), restMs) < 0) {
    return;
  }
  transport.reads.NoteQuiet(fds);
  if (!fds.empty() && fds.front().fd == transport.WakeSignal() && fds.front().revents != 0) {
    transport.DrainWakeSignal();
  }
}

NetFaultSettings CompleteFaultSettings(NetFaultSettings fault) {
  fault.on = fault.delay > 0 || fault.jitter > 0 || (fault.stall > 0 && fault.stallEvery > 0);
  return fault;
}

}  // namespace

NetThreadSteps& ThreadSteps() {
  static NetThreadSteps steps = DefaultSteps();
  return steps;
}

void ResetThreadSteps() { ThreadSteps() = DefaultSteps(); }

NetworkClass* ActiveTransport() { return TransportSlot().get(); }

void InstallTransportForTests(std::unique_ptr<NetworkClass> transport) {
  TransportSlot() = std::move(transport);
}

void RunNetCycle(NetworkClass& transport) {
  NetThreadSteps& steps = ThreadSteps();
  // mend: every connection was read to its fill in every cycle; a few flooding ones held
  // the cycle so long that the joiners took the server for lost.
  transport.reads.BeginCycle();
  if (transport.isClient && !CtrlSocketOpen()) {
    steps.connectToServer(transport);
  }
  transport.Accept();
  transport.ClassifyConnections();
  steps.pollCtrlClients(transport);
  if (transport.isClient) {
    steps.pollCtrlSocket(transport);
  }
  steps.pollSessions(transport);
  if (transport.isClient) {
    CompletePendingCommands(transport);
  }
  transport.reads.EndCycle();
}

bool ReadsConnectionsHere() { return OnNetThread || RunningNetThreads.load() == 0; }

void NetThread(NetworkClass& transport) {
  std::vector<pollfd> fds;
  std::vector<Socket> clients;
  OnNetThread = true;
  ++RunningNetThreads;
  NetTrace("NetThread: started\n");
  while (transport.running.load()) {
    uint8_t idle = 0;
    if (transport.cycleBusy.compare_exchange_strong(idle, 1)) {
      RunNetCycle(transport);
      transport.cycleBusy.store(0);
    }
    WaitForWork(transport, fds, clients);
  }
  NetTrace("NetThread: stopped\n");
  --RunningNetThreads;
  OnNetThread = false;
}

void StartNetwork(const NetStartInputs& inputs) {
  if (ActiveTransport()) {
    StopNetwork();
  }
  // The socket library needs no start-up here (Winsock did).
  ActiveFaultSettings = CompleteFaultSettings(inputs.fault);
  NetTrace("NETFAULT: delay=%dms jitter=%dms stall=%dms every %d messages\n",
           ActiveFaultSettings.delay, ActiveFaultSettings.jitter, ActiveFaultSettings.stall,
           ActiveFaultSettings.stallEvery);
  auto transport = std::make_unique<NetworkClass>(
      inputs.isServer, inputs.isClient, inputs.serverAddress, inputs.dataPort, inputs.controlPort);
  NetworkClass& started = *transport;
  started.serverFlag = inputs.serverFlag;
  TransportSlot() = std::move(transport);
  if (!started.running.load()) {
    started.StartThread();
  }
}

void StopNetwork() {
  std::unique_ptr<NetworkClass>& transport = TransportSlot();
  if (!transport) {
    return;
  }
  transport->JoinThread();
  transport->CloseListeners();
  CloseCtrlSocket();
  ResetControlClient();
  ResetControlServer();
  // Nothing completes a command once NetThread is gone; the game must not wait on one.
  FailPendingCommands();
  transport.reset();
  FlushNetworkLog();
}
