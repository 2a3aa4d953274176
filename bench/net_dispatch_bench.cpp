// One completion cycle delivering 8 RECEIVEs, after a long match of SENDs and without it:
// finished commands must not pile up in the pending list.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/net/net.h"
#include "engine/net/netbios_dispatch.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"
#include "engine/net/wire_format.h"
#include "tests/support/fake_peer.h"

namespace {

// Installs a test transport and pairs each of the eight NCBs with a TcpSession over one end of a
// fake peer; the other ends stay in peers for the fixture's lifetime.
struct EightSlots {
  EightSlots() {
    InstallTransportForTests(std::make_unique<NetworkClass>(false, true, "127.0.0.1", 0, 1));
    for (int i = 0; i < 8; ++i) {
      auto [engineEnd, peer] = FakePeer::Pair();
      PutSession(&ncbs[i],
                 std::make_shared<TcpSession>(std::move(engineEnd), "127.0.0.2", 4000, &ncbs[i]));
      peers.push_back(std::move(peer));
    }
  }
  // Tears down in reverse of setup: pending commands are dropped first, then the sessions, then
  // the transport itself.
  ~EightSlots() {
    ClearPendingCommands();
    CloseAllSessions();
    InstallTransportForTests(nullptr);
  }

  // Queues the message on each NCB's session before issuing its RECEIVE, then runs one completion
  // pass over all eight; every NCB reads into the same shared buffer.
  void ReceiveAll(const std::string& message) {
    for (NCB& ncb : ncbs) {
      FindSession(&ncb)->QueueReceived(message);
      ncb.command = kNcbReceive;
      ncb.buffer = buffer;
      ncb.length = sizeof buffer;
      CallNetbios(&ncb);
    }
    CompletePendingCommands(*ActiveTransport());
  }

  NCB ncbs[8] = {};
  uint8_t buffer[1024];
  std::vector<FakePeer> peers;
};

void RunCycles(benchmark::State& state, int sendsBefore) {
  EightSlots slots;
  NCB sender{};
  // The same zeroed sender NCB is reused for every SEND, so only the number of earlier commands
  // differs between the two benchmarks.
  for (int i = 0; i < sendsBefore; ++i) {
    sender.command = kNcbSend;
    CallNetbios(&sender);
  }
  const std::string payload(80, 'd');
  const std::string message = PackTransportMessage(MESS_DIRECT_SEND, 1, 4000, payload.data(), 80);
  for (auto _ : state) {
    slots.ReceiveAll(message);
    benchmark::DoNotOptimize(slots.ncbs[7].cmd_cplt);
  }
  // The size of the pending list left after the last cycle; comparing it across the two runs shows
  // whether the earlier SENDs are still held.
  state.counters["pending"] = static_cast<double>(CopyPendingCommands().size());
}

void BM_CycleAfterManySends(benchmark::State& state) { RunCycles(state, 400000); }
BENCHMARK(BM_CycleAfterManySends);

void BM_CycleReceivesAlone(benchmark::State& state) { RunCycles(state, 0); }
BENCHMARK(BM_CycleReceivesAlone);

}  // namespace
