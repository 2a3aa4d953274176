// An idle NetThread cycle of a control server with 8 control clients and 7 data sessions
// (PollCtrlClients, then PollSessions) beside its floor, 15 recv calls that find nothing on
// the same kind of sockets; and that cycle with fault injection holding 1,000 messages
// beside the same cycle with injection off. Goals: the idle cycle within 2x of its floor,
// the held messages within 1.2x of the cycle without injection.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/control_server.h"
#include "engine/net/data_sessions.h"
#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"
#include "engine/net/wire_format.h"
#include "tests/support/fake_peer.h"
#include "tests/support/manual_clock.h"

namespace {

constexpr int kClients = 8;
constexpr int kSessions = 7;
constexpr int kHeldMessages = 1000;

// A server node with its clients and sessions, all silent. The clock stands still, so no
// heartbeat falls due and no held message is released while the benchmark runs.
struct IdleServer {
  explicit IdleServer(bool injection) : clock(0), ncbs(kSessions) {
    SetNetworkLogName("/dev/null");
    NetLogEnabled = false;
    ActiveFaultSettings = {};
    ActiveFaultSettings.delay = injection ? 1000000 : 0;
    ActiveFaultSettings.on = injection;
    server = std::make_unique<NetworkClass>(true, false, "127.0.0.1", 0, 0);
    auto first = std::make_unique<UnpackedMessage>();
    Unpack(PackTransportMessage(MESS_HEARTBEAT_ACK, 0, 4100), *first);
    for (int i = 0; i < kClients; ++i) {
      auto [engineEnd, peer] = FakePeer::Pair();
      PendingConnection connection;
      connection.socket = std::move(engineEnd);
      connection.peerAddress = "127.0.0.1";
      connection.peerPort = static_cast<uint16_t>(40000 + i);
      AcceptCtrl(*server, std::move(connection), *first);
      peers.push_back(std::move(peer));
    }
    for (int i = 0; i < kSessions; ++i) {
      auto [engineEnd, peer] = FakePeer::Pair();
      auto session =
          std::make_shared<TcpSession>(std::move(engineEnd), "127.0.0.2", 4100, &ncbs[i]);
      for (int m = i; injection && m < kHeldMessages; m += kSessions) {
        session->Hold(std::string(80, 'x'), 1000000000);
      }
      PutSession(&ncbs[i], session);
      peers.push_back(std::move(peer));
    }
  }
  ~IdleServer() {
    CloseAllSessions();
    ResetControlServer();
    ActiveFaultSettings = {};
  }
  void Cycle() {
    PollCtrlClients(*server);
    PollSessions(*server);
  }

  ManualClock clock;
  std::unique_ptr<NetworkClass> server;
  std::vector<FakePeer> peers;
  std::vector<NCB> ncbs;
};

void BM_IdleServerCycle(benchmark::State& state) {
  IdleServer idle(false);
  for (auto _ : state) {
    idle.Cycle();
  }
}
BENCHMARK(BM_IdleServerCycle);

void BM_FifteenEmptyReceives(benchmark::State& state) {
  std::vector<std::pair<OwnedSocket, FakePeer>> pairs;
  for (int i = 0; i < kClients + kSessions; ++i) {
    pairs.push_back(FakePeer::Pair());
  }
  char buffer[4096];
  for (auto _ : state) {
    for (auto& pair : pairs) {
      benchmark::DoNotOptimize(::recv(pair.first.get(), buffer, sizeof buffer, 0));
    }
  }
}
BENCHMARK(BM_FifteenEmptyReceives);

void BM_IdleCycleHolding1000Messages(benchmark::State& state) {
  IdleServer idle(true);
  for (auto _ : state) {
    idle.Cycle();
  }
}
BENCHMARK(BM_IdleCycleHolding1000Messages);

}  // namespace
