// One turn of the token ring as a match plays it: this process is host, control server and
// token holder, and 1, 3 or 7 test-node processes joined it on loopback and play turns
// without end. An iteration is one ExchangePlayerPackets of 8 records (10-byte inputs, or
// the 2,124-byte player records); the counters give the median and 99th percentile turn.
// The reference of the same run: a raw blocking TCP ping-pong of 80 bytes with TCP_NODELAY
// between this process and a forked one, median round trip. Target, 8 nodes: median turn at
// most 60 x the ping-pong median and at most 2 ms.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/net_game.h"
#include "engine/net/transport.h"
#include "engine/shell/core/command_line_options.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_peer.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Median round trip (µs) of 80 bytes to a forked echo process over blocking TCP.
double PingPongMedianMicros(int rounds) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t length = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
  listen(listener, 1);
  const pid_t child = fork();
  if (child == 0) {
    const int peer = accept(listener, nullptr, nullptr);
    const int one = 1;
    setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char bytes[80];
    for (;;) {
      std::size_t got = 0;
      while (got < sizeof bytes) {
        const ssize_t n = recv(peer, bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
          _exit(0);
        }
        got += static_cast<std::size_t>(n);
      }
      if (send(peer, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        _exit(0);
      }
    }
  }
  close(listener);
  const int own = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(own, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  connect(own, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  std::vector<double> trips;
  char bytes[80] = {};
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    send(own, bytes, sizeof bytes, 0);
    std::size_t got = 0;
    while (got < sizeof bytes) {
      const ssize_t n = recv(own, bytes + got, sizeof bytes - got, 0);
      if (n <= 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  close(own);
  waitpid(child, nullptr, 0);
  return Percentile(trips, 0.5);
}

double CpuSecondsOf(pid_t pid) {
  FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!stat) {
    return 0;
  }
  char buffer[1024] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, stat);
  std::fclose(stat);
  std::string text(buffer, n);
  std::size_t at = text.rfind(')');
  unsigned long utime = 0, stime = 0;
  if (at != std::string::npos) {
    std::sscanf(text.c_str() + at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                &utime, &stime);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The host with its joined test nodes; the nodes play turns until they are killed.
class Ring {
 public:
  Ring(int nodes, uint32_t recordSize) {
    SetNetworkLogName(getenv("RING_LOG") ? getenv("RING_LOG") : (dir_.path() / "net.txt").string());
    NetLogEnabled = getenv("RING_LOG") != nullptr;
    CommandLineOptions.network_debug = NetLogEnabled ? 1 : 0;
    for (NCB*& ncb : NetworkBlocks.slotNcbs) {
      ncb = &slotNcbs_[&ncb - NetworkBlocks.slotNcbs];
    }
    NetworkBlocks.mainNcb = &mainNcb_;
    NetworkBlocks.staging[0] = staging_[0].data();
    NetworkBlocks.staging[1] = staging_[1].data();
    NetNcbsReady = 1;
    NetSlotTable = NetSlotTableRecord{};
    NetGameHooks.inLevel.Set([] { return true; });
    // A port free a moment ago; another program may take it first, then another is tried.
    for (int attempt = 0; attempt < 5 && port_ <= 0; ++attempt) {
      NetStartInputs inputs;
      inputs.isServer = inputs.isClient = true;
      inputs.controlPort = inputs.dataPort = FreeTcpPort();
      StartNetwork(inputs);
      if (ActiveTransport()->dataPort == inputs.dataPort) {
        port_ = inputs.dataPort;
      }
    }
    while (!ActiveTransport()->serverConfirmed.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::snprintf(SharedText(), 4096, "GLOA21");
    ok_ = ResetNetworkGameState() == 0;
    for (int k = 0; k < nodes && ok_; ++k) {
      children_.push_back(std::make_unique<ChildProcess>(
          NET_TEST_NODE_PATH,
          std::vector<std::string>{"client", "127.0.0.1", std::to_string(port_), "0"}, dir_.str()));
      ok_ = children_.back()->ReadLine(10000).value_or("").rfind("PORT ", 0) == 0;
      ok_ = ok_ && children_.back()->WriteLine("JOIN GLOA21");
    }
    for (auto& child : children_) {
      ok_ = ok_ && child->ReadLine(60000).value_or("").rfind("JOINED ", 0) == 0;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    int connected = 0;
    while (ok_ && connected < nodes && Clock::now() < deadline) {
      UpdateSlotStates();
      connected =
          static_cast<int>(std::count(NetSlotTable.connected, NetSlotTable.connected + 8, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ok_ = ok_ && connected == nodes;
    for (auto& child : children_) {
      ok_ = ok_ && child->WriteLine("RUN " + std::to_string(recordSize));
    }
    records_.assign(8 * static_cast<std::size_t>(recordSize), 0);
    recordSize_ = recordSize;
  }
  ~Ring() {
    children_.clear();  // killed by their ids
    StopNetwork();
    NetGameHooks.inLevel.Set(nullptr);
    NetNcbsReady = 0;
    NetworkBlocks = NetworkBlocksRecord{};
    NetSlotTable = NetSlotTableRecord{};
  }
  bool ok() const { return ok_; }
  void Turn() {
    records_[0] = 0;  // the command byte: the test nodes read 0xEE as a leave
    for (uint32_t i = 1; i < recordSize_; ++i) {
      records_[i] = static_cast<uint8_t>(i + turn_);
    }
    ++turn_;
    UpdateSlotStates();
    ExchangePlayerPackets(records_.data(), recordSize_);
  }
  double NodesCpuSeconds() const {
    double total = 0;
    for (const auto& child : children_) {
      total += CpuSecondsOf(child->pid());
    }
    return total;
  }

 private:
  TempDir dir_;
  NCB mainNcb_{};
  NCB slotNcbs_[8]{};
  std::vector<uint8_t> staging_[2] = {std::vector<uint8_t>(NetworkBlocksRecord::kBufferBytes),
                                      std::vector<uint8_t>(NetworkBlocksRecord::kBufferBytes)};
  std::vector<std::unique_ptr<ChildProcess>> children_;
  std::vector<uint8_t> records_;
  uint32_t recordSize_ = 10;
  uint32_t turn_ = 0;
  int32_t port_ = 0;
  bool ok_ = false;
};

void BM_RingTurn(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  const uint32_t recordSize = static_cast<uint32_t>(state.range(1));
  const double pingPong = PingPongMedianMicros(20000);
  Ring ring(nodes, recordSize);
  if (!ring.ok()) {
    state.SkipWithError("the test nodes did not join");
    return;
  }
  for (int i = 0; i < 200; ++i) {
    ring.Turn();  // warm
  }
  std::vector<double> turns;
  const double nodesCpu = ring.NodesCpuSeconds();
  const double ownCpu = OwnCpuSeconds();
  for (auto _ : state) {
    const auto start = Clock::now();
    ring.Turn();
    turns.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  const double count = static_cast<double>(turns.size());
  const double median = Percentile(turns, 0.5);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = Percentile(turns, 0.99);
  state.counters["pingpong_us"] = pingPong;
  state.counters["ratio"] = median / pingPong;
  state.counters["host_cpu_us"] = (OwnCpuSeconds() - ownCpu) * 1e6 / count;
  state.counters["node_cpu_us"] = (ring.NodesCpuSeconds() - nodesCpu) * 1e6 / count / nodes;
}
BENCHMARK(BM_RingTurn)
    ->Args({1, 10})
    ->Args({3, 10})
    ->Args({7, 10})
    ->Args({7, 2124})
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
