// One turn of the token ring as a match plays it: this process is host, control server and
// token holder, and 1, 3 or 7 test-node processes joined it on loopback and play turns
// without end. An iteration is one ExchangePlayerPackets of 8 records (10-byte inputs, or
// the 2,124-byte player records); the counters give the median and 99th percentile turn, the
// turns over 2 ms, and the CPU each process spends per turn (every thread, ring blocks only)
// and how often its threads were woken.
// The references, run in blocks between blocks of ring turns so that all meet the same
// machine and left out of the timing: a raw blocking TCP ping-pong of 80 bytes with
// TCP_NODELAY between this process and a forked one (median round trip), and the ring's
// exchange on raw blocking TCP with as many forked one-thread nodes ("star": median, 99th
// percentile, turns over 2 ms). On a virtual machine a thread woken on an idle virtual CPU
// now and then starts 2-3 ms late, and one running is now and then stopped for as long; the
// star shows how much of the ring's tail that alone makes.
// Target, 8 nodes: median turn at most 60 x the ping-pong median and at most 2 ms, 99th
// percentile at most 2 ms, the host's CPU at most 0.5 ms per turn.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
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

void NoDelay(int socket) {
  const int one = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A blocking read of exactly size bytes; false when the connection ends first.
bool ReadWhole(int socket, void* bytes, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = recv(socket, static_cast<char*>(bytes) + got, size - got, 0);
    if (n <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// A listening socket on a free loopback port, whose address it writes to addr.
int LoopbackListener(sockaddr_in& addr, int backlog) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  addr = sockaddr_in{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t length = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
  listen(listener, backlog);
  return listener;
}

// A forked echo process on a blocking TCP connection; kept for the whole run so that its
// round trips can be taken between blocks of ring turns.
class PingPong {
 public:
  PingPong() {
    sockaddr_in addr{};
    const int listener = LoopbackListener(addr, 1);
    child_ = fork();
    if (child_ == 0) {
      Echo(accept(listener, nullptr, nullptr));
    }
    close(listener);
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    NoDelay(socket_);
    connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  ~PingPong() {
    close(socket_);
    waitpid(child_, nullptr, 0);
  }
  PingPong(const PingPong&) = delete;
  PingPong& operator=(const PingPong&) = delete;

  // One round trip, in µs.
  double Trip() {
    const auto start = Clock::now();
    send(socket_, bytes_, sizeof bytes_, 0);
    ReadWhole(socket_, bytes_, sizeof bytes_);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }

 private:
  static constexpr std::size_t kBytes = 80;

  [[noreturn]] static void Echo(int peer) {
    NoDelay(peer);
    char bytes[kBytes];
    while (ReadWhole(peer, bytes, kBytes) &&
           send(peer, bytes, kBytes, 0) == static_cast<ssize_t>(kBytes)) {
    }
    _exit(0);
  }

  int socket_ = -1;
  pid_t child_ = -1;
  char bytes_[kBytes] = {};
};

// The same exchange as a ring turn on raw blocking TCP, one thread per process: the host
// reads each node's record in turn and sends every node the whole array. It shows what the
// machine alone adds to a turn's tail: every wake-up of a thread on another (virtual) CPU is
// a chance to be run late, and the ring makes more of them than this.
class RawStar {
 public:
  RawStar(int nodes, uint32_t recordSize) : records_(8 * static_cast<std::size_t>(recordSize)) {
    recordSize_ = recordSize;
    sockaddr_in addr{};
    const int listener = LoopbackListener(addr, nodes);
    for (int k = 0; k < nodes; ++k) {
      const pid_t child = fork();
      if (child == 0) {
        close(listener);
        Node(addr, recordSize);
      }
      children_.push_back(child);
    }
    for (int k = 0; k < nodes; ++k) {
      const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      NoDelay(peer);
      peers_.push_back(peer);
    }
    close(listener);
  }
  ~RawStar() {
    for (const int peer : peers_) {
      close(peer);
    }
    for (const pid_t child : children_) {
      waitpid(child, nullptr, 0);
    }
  }
  RawStar(const RawStar&) = delete;
  RawStar& operator=(const RawStar&) = delete;

  // One turn, in µs.
  double Turn() {
    const auto start = Clock::now();
    for (std::size_t k = 0; k < peers_.size(); ++k) {
      ReadWhole(peers_[k], records_.data() + recordSize_ * (k + 1), recordSize_);
    }
    for (const int peer : peers_) {
      send(peer, records_.data(), records_.size(), 0);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  }

 private:
  [[noreturn]] static void Node(const sockaddr_in& addr, uint32_t recordSize) {
    const int host = socket(AF_INET, SOCK_STREAM, 0);
    NoDelay(host);
    if (connect(host, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      std::vector<uint8_t> own(recordSize, 1);
      std::vector<uint8_t> all(8 * static_cast<std::size_t>(recordSize));
      while (send(host, own.data(), own.size(), 0) == static_cast<ssize_t>(own.size()) &&
             ReadWhole(host, all.data(), all.size())) {
      }
    }
    _exit(0);
  }

  std::vector<int> peers_;
  std::vector<pid_t> children_;
  std::vector<uint8_t> records_;
  uint32_t recordSize_ = 10;
};

// What every thread of a process has used so far: on-CPU time, to the nanosecond, and the
// times a thread was put on a CPU (each wake-up is one; on a virtual machine each costs
// about as much as a turn's own work).
struct Usage {
  double seconds = 0;
  double runs = 0;
  Usage& operator+=(const Usage& other) {
    seconds += other.seconds;
    runs += other.runs;
    return *this;
  }
  Usage operator-(const Usage& other) const { return {seconds - other.seconds, runs - other.runs}; }
};

Usage UsageOf(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  Usage total;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    FILE* stat = std::fopen((task.path() / "schedstat").c_str(), "r");
    if (!stat) {
      continue;
    }
    unsigned long long ns = 0;
    unsigned long long waited = 0;
    unsigned long long runs = 0;
    if (std::fscanf(stat, "%llu %llu %llu", &ns, &waited, &runs) == 3) {
      total += {static_cast<double>(ns) / 1e9, static_cast<double>(runs)};
    }
    std::fclose(stat);
  }
  return total;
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
  Usage NodesUsage() const {
    Usage total;
    for (const auto& child : children_) {
      total += UsageOf(child->pid());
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

// RING_TURNS=<path> writes every ring turn to <path>.<nodes>.<record size>: its index, its
// start on CLOCK_MONOTONIC in seconds (what `perf sched record -k CLOCK_MONOTONIC` stamps
// events with) and its time in µs, for a look at which turns were slow and why.
void WriteTurns(const std::vector<double>& starts, const std::vector<double>& turns, int nodeCount,
                uint32_t recordSize) {
  const char* path = getenv("RING_TURNS");
  if (path == nullptr) {
    return;
  }
  const std::string name =
      std::string(path) + "." + std::to_string(nodeCount) + "." + std::to_string(recordSize);
  FILE* out = std::fopen(name.c_str(), "w");
  if (out == nullptr) {
    return;
  }
  for (std::size_t i = 0; i < turns.size(); ++i) {
    std::fprintf(out, "%zu %.6f %.1f\n", i, starts[i], turns[i]);
  }
  std::fclose(out);
}

double CountOver(const std::vector<double>& values, double limit) {
  return static_cast<double>(
      std::count_if(values.begin(), values.end(), [limit](double v) { return v > limit; }));
}

void BM_RingTurn(benchmark::State& state) {
  const int nodeCount = static_cast<int>(state.range(0));
  const uint32_t recordSize = static_cast<uint32_t>(state.range(1));
  constexpr std::size_t kBlock = 100;  // turns, then as many round trips and star turns
  constexpr double kSlowTurnUs = 2000;
  // Both forked before NetThread starts.
  PingPong pingPong;
  RawStar star(nodeCount, recordSize);
  Ring ring(nodeCount, recordSize);
  if (!ring.ok()) {
    state.SkipWithError("the test nodes did not join");
    return;
  }
  for (int i = 0; i < 200; ++i) {
    ring.Turn();  // warm
    pingPong.Trip();
    star.Turn();
  }
  std::vector<double> turns;
  std::vector<double> starts;
  std::vector<double> trips;
  std::vector<double> starTurns;
  Usage own;
  Usage nodes;
  Usage ownAtBlock;
  Usage nodesAtBlock;
  auto endBlock = [&] {
    own += UsageOf(getpid()) - ownAtBlock;
    nodes += ring.NodesUsage() - nodesAtBlock;
  };
  for (auto _ : state) {
    if (turns.size() % kBlock == 0) {
      ownAtBlock = UsageOf(getpid());
      nodesAtBlock = ring.NodesUsage();
    }
    const auto start = Clock::now();
    ring.Turn();
    const auto end = Clock::now();
    starts.push_back(std::chrono::duration<double>(start.time_since_epoch()).count());
    turns.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    if (turns.size() % kBlock == 0) {
      state.PauseTiming();
      endBlock();
      for (std::size_t i = 0; i < kBlock; ++i) {
        trips.push_back(pingPong.Trip());
      }
      for (std::size_t i = 0; i < kBlock; ++i) {
        starTurns.push_back(star.Turn());
      }
      state.ResumeTiming();
    }
  }
  if (turns.size() % kBlock != 0) {
    endBlock();
  }
  WriteTurns(starts, turns, nodeCount, recordSize);
  const double count = static_cast<double>(turns.size());
  const double median = Percentile(turns, 0.5);
  const double pingPongMedian = Percentile(trips, 0.5);
  state.counters["median_us"] = median;
  state.counters["p99_us"] = Percentile(turns, 0.99);
  state.counters["over_2ms"] = CountOver(turns, kSlowTurnUs);
  state.counters["pingpong_us"] = pingPongMedian;
  state.counters["ratio"] = pingPongMedian > 0 ? median / pingPongMedian : 0;
  state.counters["star_median_us"] = Percentile(starTurns, 0.5);
  state.counters["star_p99_us"] = Percentile(starTurns, 0.99);
  state.counters["star_over_2ms"] = CountOver(starTurns, kSlowTurnUs);
  state.counters["host_cpu_us"] = own.seconds * 1e6 / count;
  state.counters["node_cpu_us"] = nodes.seconds * 1e6 / count / nodeCount;
  state.counters["host_runs"] = own.runs / count;
  state.counters["node_runs"] = nodes.runs / count / nodeCount;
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
