// Whole matches of test-node processes on loopback: a host and three joiners that reach it
// by 127.0.0.2 register names, pair calls with listens through the control server, move
// data both ways, and survive the loss of the host (killed, or stopped for 6 s).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/wire_format.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_peer.h"
#include "tests/support/net_requests.h"
#include "tests/support/temp_dir.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// What a WAIT answered.
struct Done {
  bool done = false;
  int cplt = -1, retcode = -1, lsn = -1;
  long length = -1;
  unsigned long crc = 0;
};

// A test node in its own working folder, driven line by line.
class MatchNode {
 public:
  explicit MatchNode(std::vector<std::string> args)
      : process_(NET_TEST_NODE_PATH, Debug(args), dir_.str()) {
    const std::optional<std::string> line = process_.ReadLine(10000);
    if (line && line->rfind("PORT ", 0) == 0) {
      port_ = std::stoi(line->substr(5));
    }
  }
  int32_t port() const { return port_; }
  ChildProcess& process() { return process_; }

  std::string Ask(const std::string& line, int timeoutMs = 10000) {
    if (!process_.WriteLine(line)) {
      return "";
    }
    return process_.ReadLine(timeoutMs).value_or("");
  }
  void Issue(const std::string& line) { EXPECT_EQ(Ask(line).rfind("ISSUED", 0), 0u) << line; }
  Done Wait(const std::string& ncb, int timeoutMs = 5000) {
    std::istringstream in(Ask("WAIT " + ncb + " " + std::to_string(timeoutMs), timeoutMs + 5000));
    std::string word, id;
    Done d;
    in >> word >> id;
    if (word != "DONE") {
      return d;
    }
    d.done = true;
    in >> d.cplt >> d.retcode >> d.lsn >> d.length >> d.crc;
    return d;
  }
  // Polls STATUS or ROSTER until the answer starts with expected, within timeoutMs.
  bool AwaitAnswer(const std::string& question, const std::string& expected, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Ask(question).rfind(expected, 0) == 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The whole log, its rotated older parts first.
  std::string Log() const {
    const std::filesystem::path name = LogName();
    std::string text;
    for (int part = 3; part >= 1; --part) {
      const std::filesystem::path rotated =
          dir_.path() /
          (name.stem().string() + "." + std::to_string(part) + name.extension().string());
      if (std::filesystem::exists(rotated)) {
        text += ReadFileBytes(rotated);
      }
    }
    return text + ReadFileBytes(dir_.path() / name);
  }

 private:
  static std::vector<std::string> Debug(std::vector<std::string> args) {
    args.push_back("--network_debug");
    return args;
  }
  std::string LogName() const {
    // The log is named after the configured port: the server's, or 0 for the joiners.
    return logName_;
  }

  TempDir dir_;
  ChildProcess process_;
  int32_t port_ = -1;

 public:
  std::string logName_;
};

std::string Name(int slot) { return "GLOA21" + std::to_string(slot); }

// A host and three joiners with names, a full roster and a session from each joiner to the
// host ("L<k>" on the host, "C" on joiner k).
class MatchTest : public ::testing::Test {
 protected:
  // The host and the joiners, running, without names yet.
  void StartNodes(const std::vector<std::string>& faults = {}) {
    StartHost(faults);
    for (int k = 1; k < joiners_ + 1 && !HasFatalFailure(); ++k) {
      StartJoiner(faults);
    }
  }
  // The host on a port that was free a moment ago. Another program (or an outgoing
  // connection's own port) can take it first; the host then listens elsewhere, and is
  // started again on another free port.
  void StartHost(const std::vector<std::string>& faults = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int32_t port = FreeTcpPort();
      std::vector<std::string> hostArgs{"server", std::to_string(port)};
      hostArgs.insert(hostArgs.end(), faults.begin(), faults.end());
      auto host = std::make_unique<MatchNode>(hostArgs);
      if (host->port() == port) {
        host->logName_ = "net_messages_log1_" + std::to_string(port) + ".txt";
        nodes_.push_back(std::move(host));
        return;
      }
    }
    FAIL() << "no free port for the host in five attempts";
  }
  // A joiner that reaches the host by 127.0.0.2.
  void StartJoiner(const std::vector<std::string>& faults = {}) {
    std::vector<std::string> args{"client", "127.0.0.2", std::to_string(Node(0).port()), "0"};
    args.insert(args.end(), faults.begin(), faults.end());
    nodes_.push_back(std::make_unique<MatchNode>(args));
    nodes_.back()->logName_ = "net_messages_log1_0.txt";
    ASSERT_GT(nodes_.back()->port(), 0);
  }
  // Node k's name request, sent as soon as its control connection is up, so that it is the
  // first message the server reads from it (as a game's is).
  void Register(int k) {
    ASSERT_TRUE(
        Node(k).AwaitAnswer("STATUS", "STATUS " + std::to_string(k == 0 ? 1 : 0) + " 1", 5000));
    Node(k).Issue("ADDNAME N " + Name(k));
    const Done d = Node(k).Wait("N");
    ASSERT_TRUE(d.done);
    EXPECT_EQ(d.cplt, 0) << k;
  }
  void StartMatch(const std::vector<std::string>& faults = {}) {
    StartNodes(faults);
    if (HasFatalFailure()) {
      return;
    }
    for (int k = 0; k < Count(); ++k) {
      Register(k);
      if (HasFatalFailure()) {
        return;
      }
    }
    for (int k = 0; k < Count(); ++k) {
      ASSERT_TRUE(Node(k).AwaitAnswer("ROSTER", "ROSTER " + std::to_string(Count()), 5000));
    }
    for (int k = 1; k < Count(); ++k) {
      Pair(0, "L" + std::to_string(k), k, "C");
    }
  }
  // Listener l listens for caller c; both NCBs complete with 0 and lsn 20.
  void Pair(int l, const std::string& listenNcb, int c, const std::string& callNcb) {
    Node(l).Issue("LISTEN " + listenNcb + " " + Name(l) + " " + Name(c));
    Node(c).Issue("CALL " + callNcb + " " + Name(c) + " " + Name(l));
    for (auto [node, ncb] : {std::pair{c, callNcb}, std::pair{l, listenNcb}}) {
      const Done d = Node(node).Wait(ncb, 10000);
      ASSERT_TRUE(d.done) << ncb;
      EXPECT_EQ(d.cplt, 0) << ncb;
      EXPECT_EQ(d.lsn, 20) << ncb;
    }
  }
  // count SENDs of sizes spread over 1..61,440 from a to b, each on the NCB of its session;
  // every one arrives whole.
  void Exchange(int a, const std::string& ncbA, int b, const std::string& ncbB, int count) {
    for (int i = 0; i < count; ++i) {
      const long size = count == 1 ? 61440 : 1 + static_cast<long>(i) * 61439 / (count - 1);
      Node(b).Issue("RECEIVE " + ncbB);
      Node(a).Issue("SEND " + ncbA + " " + std::to_string(size) + " " + std::to_string(i));
      const Done sent = Node(a).Wait(ncbA);
      const Done got = Node(b).Wait(ncbB);
      ASSERT_TRUE(sent.done && got.done) << i;
      ASSERT_EQ(sent.cplt, 0) << i;
      ASSERT_EQ(got.cplt, 0) << i;
      ASSERT_EQ(got.length, size) << i;
      ASSERT_EQ(got.crc, sent.crc) << i;
    }
  }
  // One turn of the star, as the game plays it: each joiner sends the host its record, the
  // host sends each joiner the records of all; every transfer arrives whole. The waits
  // allow for a host that a flood keeps busy.
  void PlayTurn(int turn) {
    constexpr int kWaitMs = 60000;
    for (int k = 1; k < Count(); ++k) {
      const std::string listen = "L" + std::to_string(k);
      const std::string seed = std::to_string(turn * 8 + k);
      struct Leg {
        int from, to;
        std::string fromNcb, toNcb;
        long size;
      };
      for (const Leg& leg : {Leg{k, 0, "C", listen, 10}, Leg{0, k, listen, "C", 80}}) {
        Node(leg.to).Issue("RECEIVE " + leg.toNcb);
        Node(leg.from).Issue("SEND " + leg.fromNcb + " " + std::to_string(leg.size) + " " + seed);
        const Done sent = Node(leg.from).Wait(leg.fromNcb, kWaitMs);
        const Done got = Node(leg.to).Wait(leg.toNcb, kWaitMs);
        ASSERT_TRUE(sent.done && got.done) << turn << " " << k;
        ASSERT_EQ(sent.cplt, 0) << turn << " " << k;
        ASSERT_EQ(got.cplt, 0) << turn << " " << k;
        ASSERT_EQ(got.length, leg.size) << turn << " " << k;
        ASSERT_EQ(got.crc, sent.crc) << turn << " " << k;
      }
    }
  }
  // Plays turns until over is set (the load beside the match has ended), then three more;
  // the number played meanwhile.
  int PlayTurnsThrough(const std::atomic<bool>& over) {
    int turn = 0;
    for (; !over && !HasFatalFailure(); ++turn) {
      PlayTurn(turn);
    }
    for (int more = 0; more < 3 && !HasFatalFailure(); ++more) {
      PlayTurn(turn + more);
    }
    return turn;
  }
  // No node took the host for lost: the host still serves, the joiners still follow it.
  void ExpectHostInPlace() {
    EXPECT_TRUE(Node(0).AwaitAnswer("STATUS", "STATUS 1 1 GLOA210", 10000));
    for (int k = 1; k < Count(); ++k) {
      EXPECT_TRUE(Node(k).AwaitAnswer("STATUS", "STATUS 0 1 " + Name(k), 10000)) << k;
      EXPECT_FALSE(Contains(Node(k).Log(), "TAKEOVER")) << k;
    }
  }
  // Issues a RECEIVE on every joiner's session to the host, to see how the host's loss ends it.
  void ReceiveFromHost() {
    for (int k = 1; k < Count(); ++k) {
      Node(k).Issue("RECEIVE C");
    }
  }
  // The close is read from the return code. The completion byte of the session's NCB is
  // also its live mark afterwards: when the host's loss releases the RECEIVE while the data
  // session is still within its 5 s of silence, the session watch sets the byte back to 0
  // until the silence ends a few milliseconds later, and a loaded machine can read it then.
  void ExpectReceivesClosed(int timeoutMs) {
    for (int k = 1; k < Count(); ++k) {
      const Done d = Node(k).Wait("C", timeoutMs);
      ASSERT_TRUE(d.done) << k;
      EXPECT_EQ(d.retcode, 0x0A) << k;
      EXPECT_TRUE(d.cplt == 0x0A || d.cplt == 0) << k << " " << d.cplt;
      if (d.retcode != 0x0A) {
        // What the node saw of its session and its waiting commands.
        std::istringstream log(Node(k).Log());
        for (std::string line; std::getline(log, line);) {
          if (Contains(line, "Pass") || Contains(line, "PollSessions: t") ||
              Contains(line, "disconn")) {
            std::printf("%s\n", line.c_str());
          }
        }
      }
    }
  }
  // Joiner 1 now serves, 2 and 3 follow it; a new pair of 2 and 3 moves data.
  void ExpectTakeOver() {
    EXPECT_TRUE(Node(1).AwaitAnswer("STATUS", "STATUS 1 1 GLOA211", 8000));
    for (int k = 2; k < Count(); ++k) {
      EXPECT_TRUE(Node(k).AwaitAnswer("STATUS", "STATUS 0 1", 8000)) << k;
      EXPECT_TRUE(Node(k).AwaitAnswer("ROSTER", "ROSTER 3 GLOA211@", 8000)) << k;
    }
    EXPECT_TRUE(Contains(Node(1).Log(),
                         "|TAKEOVER: server [GLOA210] is gone, [GLOA211] takes over on 127.0.0.1:" +
                             std::to_string(Node(1).port()) + "\n"));
    EXPECT_TRUE(Contains(Node(2).Log(),
                         "|TAKEOVER: server [GLOA210] is gone, following [GLOA211] to 127.0.0.1:" +
                             std::to_string(Node(1).port()) + "\n"));
    EXPECT_TRUE(Contains(Node(3).Log(), "|TAKEOVER: registering [GLOA213] with the new server\n"));
    Pair(2, "M", 3, "M");
    Exchange(2, "M", 3, "M", 5);
    Exchange(3, "M", 2, "M", 5);
  }

  int Count() const { return static_cast<int>(nodes_.size()); }
  MatchNode& Node(int k) { return *nodes_[static_cast<std::size_t>(k)]; }

  int joiners_ = 3;
  std::vector<std::unique_ptr<MatchNode>> nodes_;
};

TEST_F(MatchTest, FourNodesPairThroughTheServerAndMoveDataBothWays) {
  StartMatch();
  Exchange(0, "L1", 1, "C", 200);
  Exchange(1, "C", 0, "L1", 200);
  for (int k = 2; k < Count(); ++k) {
    Exchange(0, "L" + std::to_string(k), k, "C", 3);
    Exchange(k, "C", 0, "L" + std::to_string(k), 3);
  }
  for (int k = 1; k < Count(); ++k) {
    Node(k).Issue("HANGUP C");
    EXPECT_EQ(Node(k).Wait("C").cplt, 0);
  }
  const std::string hostLog = Node(0).Log();
  EXPECT_TRUE(Contains(hostLog, "|NAMES: +[GLOA210        ] 127.0.0.1:"));
  EXPECT_TRUE(Contains(hostLog, "|AcceptPeer: data connection from 127.0.0.1:"));
  EXPECT_TRUE(
      Contains(Node(1).Log(), "|HandleClient: CALL_ACCEPT peer=[GLOA210        ] 127.0.0.2:" +
                                  std::to_string(Node(0).port()) + "\n"));
}

// As the game's lobby does, the host listens for every slot before anybody joins; then each
// joiner registers and calls. A joiner's registration leaves the host's LISTEN for it
// waiting: it completes with the joiner's call, and the LISTENs of the empty slots wait on.
TEST_F(MatchTest, TheHostsListensWaitThroughJoinersRegisteringAndCompleteWithTheirCalls) {
  StartHost();
  ASSERT_NO_FATAL_FAILURE(Register(0));
  for (int k = 1; k <= 7; ++k) {
    Node(0).Issue("LISTEN L" + std::to_string(k) + " " + Name(0) + " " + Name(k));
  }
  for (int k = 1; k <= joiners_; ++k) {
    SCOPED_TRACE(k);
    const std::string listen = "L" + std::to_string(k);
    ASSERT_NO_FATAL_FAILURE(StartJoiner());
    ASSERT_NO_FATAL_FAILURE(Register(k));
    EXPECT_FALSE(Node(0).Wait(listen, 0).done) << "ended by the registration alone";
    Node(k).Issue("CALL C " + Name(k) + " " + Name(0));
    const Done call = Node(k).Wait("C", 10000);
    ASSERT_TRUE(call.done);
    EXPECT_EQ(call.cplt, 0);
    EXPECT_EQ(call.lsn, 20);
    const Done d = Node(0).Wait(listen, 10000);
    ASSERT_TRUE(d.done);
    EXPECT_EQ(d.cplt, 0);
    EXPECT_NE(d.lsn, 0);
    EXPECT_NE(d.retcode, 0x0A) << "released as if the joiner had left";
    Exchange(0, listen, k, "C", 2);
    Exchange(k, "C", 0, listen, 2);
  }
  for (int k = Count(); k <= 7; ++k) {
    EXPECT_FALSE(Node(0).Wait("L" + std::to_string(k), 0).done) << k;
  }
}

TEST_F(MatchTest, AKilledHostIsReplacedByTheNextMemberAndTheOthersFollow) {
  StartMatch();
  Exchange(0, "L1", 1, "C", 5);
  ReceiveFromHost();
  Node(0).process().Kill();
  EXPECT_EQ(Node(0).process().Wait(), 128 + SIGKILL);
  ExpectReceivesClosed(2000);
  ExpectTakeOver();
}

TEST_F(MatchTest, AHostStoppedForSixSecondsIsReplacedAndEndsAloneWhenItResumes) {
  StartMatch();
  ReceiveFromHost();
  Node(0).process().Signal(SIGSTOP);
  ExpectReceivesClosed(8000);
  ExpectTakeOver();
  Node(0).process().Signal(SIGCONT);
  // Its clients and sessions went silent or closed while it slept: it drops them all.
  EXPECT_TRUE(Node(0).AwaitAnswer("ROSTER", "ROSTER 0", 10000))
      << Node(0).Ask("ROSTER") << Node(0).Log();
}

// A stranger binds the host's LISTEN for a free slot by that slot's name and sends it the
// largest messages while nobody receives. The host cuts the session off at its limit and
// says whom it cut off; its memory grows by that limit, not by the flood; the match beside
// it goes on.
TEST_F(MatchTest, AStrangerFloodingAFreeListenIsCutOffAndTheMatchGoesOn) {
  StartMatch();
  Node(0).Issue("LISTEN L4 " + Name(0) + " " + Name(4));
  const long before = Node(0).process().PeakResidentKib();
  ASSERT_GT(before, 0);
  FakePeer stranger = FakePeer::ConnectFrom("127.0.0.3", Node(0).port());
  ASSERT_TRUE(stranger.valid());
  const WireNcb call = PackNcb(MakeNamedNcb(kNcbCall, Name(4), Name(0)));
  ASSERT_TRUE(stranger.Send(PackMessage(MESS_DATA_HELLO, call, 0, 4114, nullptr, 0)));
  const Done bound = Node(0).Wait("L4", 10000);
  ASSERT_TRUE(bound.done);
  EXPECT_EQ(bound.cplt, 0);

  constexpr int kFlood = 1000;
  const std::string payload(kMaxPayloadLength, 's');
  const std::string big =
      PackMessage(MESS_DIRECT_SEND, call, 0, 4114, payload.data(), kMaxPayloadLength);
  std::atomic<int> sent{0};
  std::atomic<bool> over{false};
  std::thread flood([&] {
    while (sent < kFlood && stranger.Send(big)) {
      ++sent;
    }
    over = true;
  });
  const int turns = PlayTurnsThrough(over);
  flood.join();
  EXPECT_TRUE(stranger.WaitClosed(10000));
  EXPECT_LT(sent.load(), kFlood);
  const long after = Node(0).process().PeakResidentKib();
  std::printf(
      "%d of %d messages of %u bytes went out before the host cut the stranger off, %d turns "
      "played meanwhile; host peak resident %ld KiB before, %ld KiB after (+%ld KiB)\n",
      sent.load(), kFlood, kMaxPayloadLength, turns, before, after, after - before);
  EXPECT_LT(after - before, 8 * 1024 * kSanitizerMemoryFactor);
  const Done cut = Node(0).Wait("L4", 10000);
  EXPECT_EQ(cut.cplt, 0x0A);
  EXPECT_TRUE(Contains(Node(0).Log(),
                       "|PollSessions: peer 127.0.0.3:4114 sent more than the game takes ("));
  ExpectHostInPlace();
}

// 48 connections flood the host with 10,000 heartbeats each, with the message log on,
// while the match plays its turns: every turn's data arrives, and no joiner takes the host
// for lost.
TEST_F(MatchTest, FortyEightHeartbeatFloodsLeaveTheHostInPlaceAndEveryTurnDelivered) {
  StartMatch();
  constexpr int kConnections = 48;
  constexpr int kBeats = 10000;
  // Each connection's heartbeats, then an address request: its answer tells that the host
  // has read them all.
  struct Flood {
    FakePeer peer;
    std::string bytes;
    std::size_t sent = 0;
    bool answered = false;
  };
  std::vector<Flood> floods(kConnections);
  for (int i = 0; i < kConnections; ++i) {
    Flood& f = floods[static_cast<std::size_t>(i)];
    const std::string beat = FrameOf(PackTransportMessage(MESS_HEARTBEAT, 0, 4200 + i));
    f.bytes.reserve(beat.size() * kBeats + 100);
    for (int b = 0; b < kBeats; ++b) {
      f.bytes += beat;
    }
    f.bytes += FrameOf(PackTransportMessage(MESS_CLIENT_GET_IP, 1, 4200 + i));
    f.peer = FakePeer::ConnectFrom("127.0.0.4", Node(0).port());
    ASSERT_TRUE(f.peer.valid());
  }
  // The floods go out as fast as the host takes them, and what comes back is read as it
  // comes, until every connection has its answer or a generous bound ran out.
  std::atomic<bool> over{false};
  bool answered = false;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration took{};
  std::thread flooder([&] {
    const auto bound = start + std::chrono::minutes(10);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < bound) {
      done = true;
      bool moved = false;
      for (Flood& f : floods) {
        const std::size_t before = f.sent;
        f.sent += f.peer.SendWhatFits(std::string_view(f.bytes).substr(f.sent));
        for (const std::string& m : f.peer.TakeArrived()) {
          int32_t header[3] = {};  // payloadLength, type, commandIndex
          std::memcpy(header, m.data(), std::min(m.size(), sizeof header));
          f.answered = f.answered || (header[1] == MESS_SERVER_GIVE_IP && header[2] == -1);
          moved = true;
        }
        moved = moved || f.sent != before;
        done = done && f.answered;
      }
      if (!moved) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    took = std::chrono::steady_clock::now() - start;
    answered = done;
    over = true;
  });
  const int turns = PlayTurnsThrough(over);
  flooder.join();
  std::printf("%d x %d heartbeats read in %.1f s; %d turns played meanwhile\n", kConnections,
              kBeats, std::chrono::duration<double>(took).count(), turns);
  EXPECT_TRUE(answered);
  ExpectHostInPlace();
}

// Two nodes with fault injection on both: the host and one joiner.
class FaultMatchTest : public MatchTest {
 protected:
  FaultMatchTest() { joiners_ = 1; }
};

TEST_F(FaultMatchTest, ADelayHoldsEveryMessageBackAndStallsKeepTheOrder) {
  StartMatch({"--net_delay", "200", "--net_stall", "100", "--net_stall_every", "10"});
  for (int i = 0; i < 12; ++i) {
    Node(1).Issue("RECEIVE C");
    const auto sent = std::chrono::steady_clock::now();
    Node(0).Issue("SEND L1 " + std::to_string(100 + i) + " " + std::to_string(i));
    const Done got = Node(1).Wait("C");
    const auto held = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(got.done);
    ASSERT_EQ(got.cplt, 0);
    EXPECT_EQ(got.length, 100 + i);  // in order: each SEND has its own size
    EXPECT_GE(held, std::chrono::milliseconds(200)) << i;
  }
  EXPECT_TRUE(
      Contains(Node(1).Log(), "|NETFAULT: stalling a message by 100ms (retransmit-like)\n"));
}

TEST_F(FaultMatchTest, ADelayOfFiveSecondsLosesThePeerOnBothSides) {
  StartMatch({"--net_delay", "5000"});
  Node(1).Issue("RECEIVE C");
  Node(0).Issue("RECEIVE L1");
  EXPECT_EQ(Node(1).Wait("C", 9000).cplt, 0x0A);
  EXPECT_EQ(Node(0).Wait("L1", 9000).cplt, 0x0A);
}

// A rogue at a live host tries what a hostile client could; the host and its joiner keep
// their names and their session.
TEST_F(FaultMatchTest, ARogueClientCannotTakeNamesOrSessionsOrStopTheHost) {
  StartMatch();
  const int32_t port = Node(0).port();
  const std::string hostPort = std::to_string(port);
  auto rogue = [&](const std::string& first) {
    FakePeer peer = FakePeer::ConnectFrom("127.0.0.2", port);
    EXPECT_TRUE(peer.valid());
    EXPECT_TRUE(peer.Send(first));
    return peer;
  };
  {
    FakePeer named = rogue(NameRequest(MESS_CLIENT_TESTADDNAME, "GLOA210", 1, port));
    bool refused = false;
    while (auto answer = named.NextUnpacked(2000)) {
      if (answer->type == MESS_SERVER_TESTADDNAME_REJECT) {
        refused = true;
        break;
      }
    }
    EXPECT_TRUE(refused);
    for (int32_t type : {MESS_CLIENT_DELETE, MESS_CLIENT_CANCEL}) {
      EXPECT_TRUE(named.Send(NameRequest(type, "GLOA211", 2, 4101)));
    }
    for (int i = 0; i < 1000; ++i) {
      named.Send(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, "R", "X" + std::to_string(i), 3, 4109));
    }
    named.Send(NameRequestWithField(MESS_CLIENT_TESTADDNAME, std::string(1000, 'Z'), 4, 4109));
    // The connection stays open until the host has read it all: what comes with a close is
    // not handled.
    for (int i = 0; i < 150 && !Contains(Node(0).Log(), "[ZZZZZZZZZZZZZZZZ]"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // The joiner's identity announced, then the connection closed.
  const auto roster = Node(0).Ask("ROSTER");
  const std::size_t at = roster.find("GLOA211@");
  ASSERT_NE(at, std::string::npos) << roster;
  const std::string joinerPort = roster.substr(roster.find(':', at) + 1);
  {
    FakePeer twin = FakePeer::Connect(port);
    twin.Send(PackTransportMessage(MESS_CLIENT_GET_IP, 5, std::stoi(joinerPort)));
  }
  {
    const NCB nameless = MakeNamedNcb(kNcbCall, "", "");
    FakePeer hello = rogue(PackMessage(MESS_DATA_HELLO, PackNcb(nameless), 0, 4109, nullptr, 0));
    FakePeer data = rogue(PackMessage(MESS_DIRECT_SEND, PackNcb(nameless), 0, 4109, "x", 1));
    EXPECT_TRUE(data.WaitClosed(2000));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(
      Node(0).AwaitAnswer("ROSTER", "ROSTER 2 GLOA210@127.0.0.1:" + hostPort + " GLOA211@", 3000))
      << Node(0).Ask("ROSTER");
  Exchange(0, "L1", 1, "C", 3);
  Exchange(1, "C", 0, "L1", 3);
  const std::string log = Node(0).Log();
  EXPECT_TRUE(Contains(log, "|NAME: [GLOA211        ] is not registered to 127.0.0.2:" + hostPort +
                                ", ignoring its DELETE\n"));
  EXPECT_TRUE(Contains(log, "|LISTEN: table full (64 rows)"));
}

// The network game level in every node: joining under node names, turns through the token
// holder, and the ring's repair when a player leaves.
class RingTest : public MatchTest {
 protected:
  // n nodes start together and join; slotNode_[s] is the node that got slot s.
  void JoinAll(int n, const std::vector<std::string>& faults = {}) {
    joiners_ = n - 1;
    StartNodes(faults);
    ASSERT_FALSE(HasFatalFailure());
    JoinStarted();
  }
  // The started nodes join at once; the host (slot 0) then has a session with every other.
  void JoinStarted() {
    const int n = Count();
    for (int k = 0; k < n; ++k) {
      ASSERT_TRUE(Node(k).process().WriteLine("JOIN GLOA21"));
    }
    slotNode_.assign(8, -1);
    for (int k = 0; k < n; ++k) {
      const std::string line = Node(k).process().ReadLine(60000).value_or("");
      ASSERT_EQ(line.rfind("JOINED ", 0), 0u) << k << " " << line;
      const int slot = std::stoi(line.substr(7));
      ASSERT_TRUE(slot >= 0 && slot < n) << k << " " << slot;
      ASSERT_EQ(slotNode_[slot], -1) << "slot " << slot << " twice";
      slotNode_[slot] = k;
    }
    const std::string all = "SLOTS 2" + std::string(n - 1, '1');
    ASSERT_TRUE(SlotNode(0).AwaitAnswer("SLOTS", all, 20000)) << SlotNode(0).Ask("SLOTS");
  }
  MatchNode& SlotNode(int slot) { return Node(slotNode_[slot]); }

  using Clock = std::chrono::steady_clock;
  struct Turn {
    unsigned long hash = 0;
    int holder = -1;
    Clock::time_point at;  // when the test read its line
  };
  // Every node plays `turns` turns at once (the one of slot leaveSlot asks to leave at
  // leaveTurn; the one of killSlot is killed a second after the start); each node's turns as
  // it printed them. The nodes' lines are read as they come: a node whose output pipe filled
  // up would stop in the middle of a turn and hold up the whole ring.
  std::vector<std::vector<Turn>> PlayTurns(int turns, int pauseMs, int leaveSlot = -1,
                                           int leaveTurn = -1, int killSlot = -1) {
    for (int s = 0; s < Count(); ++s) {
      const int leave = s == leaveSlot ? leaveTurn : -1;
      EXPECT_TRUE(SlotNode(s).process().WriteLine("TURNS " + std::to_string(turns) + " " +
                                                  std::to_string(pauseMs) + " " +
                                                  std::to_string(leave)));
    }
    std::vector<std::vector<Turn>> played(Count());
    std::vector<int> hung(Count(), 0);
    std::vector<std::thread> readers;
    for (int s = 0; s < Count(); ++s) {
      if (s == killSlot) {
        continue;
      }
      readers.emplace_back([this, s, &played, &hung] {
        for (;;) {
          const std::optional<std::string> line = SlotNode(s).process().ReadLine(120000);
          if (!line) {
            hung[s] = 1;
            return;
          }
          if (line->rfind("TURNS ", 0) == 0) {
            return;
          }
          std::istringstream in(*line);
          std::string word;
          int t = 0;
          Turn turn;
          turn.at = Clock::now();
          in >> word >> t >> turn.hash >> turn.holder;
          played[s].push_back(turn);
        }
      });
    }
    if (killSlot >= 0) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      killedAt_ = Clock::now();
      SlotNode(killSlot).process().Kill();
    }
    for (std::thread& reader : readers) {
      reader.join();
    }
    for (int s = 0; s < Count(); ++s) {
      EXPECT_EQ(hung[s], 0) << "slot " << s << " hangs";
    }
    return played;
  }
  // The slots' arrays agree in each of turns [from, to).
  void ExpectAgree(const std::vector<std::vector<Turn>>& played, const std::vector<int>& slots,
                   int from, int to) {
    for (int t = from; t < to; ++t) {
      for (int s : slots) {
        ASSERT_LT(static_cast<std::size_t>(t), played[s].size()) << s;
        ASSERT_EQ(played[s][t].hash, played[slots[0]][t].hash) << "turn " << t + 1 << " slot " << s;
        ASSERT_EQ(played[s][t].holder, played[slots[0]][t].holder) << "turn " << t + 1;
      }
    }
  }
  // While the ring is broken each node plays on by itself, so the survivors of a loss may
  // number their turns differently once they exchange again; they end in the same exchange.
  // How many of their last turns agree, counted back from that end, and when the first of
  // those was read.
  struct Agreement {
    int turns = 0;
    Clock::time_point since;
  };
  static Agreement AgreeingTail(const std::vector<std::vector<Turn>>& played,
                                const std::vector<int>& slots) {
    Agreement a;
    for (;; ++a.turns) {
      const std::vector<Turn>& first = played[slots[0]];
      if (static_cast<std::size_t>(a.turns) >= first.size()) {
        return a;
      }
      const Turn& reference = first[first.size() - 1 - a.turns];
      for (int s : slots) {
        const std::vector<Turn>& mine = played[s];
        if (static_cast<std::size_t>(a.turns) >= mine.size()) {
          return a;
        }
        const Turn& turn = mine[mine.size() - 1 - a.turns];
        if (turn.hash != reference.hash || turn.holder != reference.holder) {
          return a;
        }
      }
      a.since = reference.at;
      for (int s : slots) {
        a.since = std::max(a.since, played[s][played[s].size() - 1 - a.turns].at);
      }
    }
  }
  // The survivors agree again within 20 s of `lost` and stay in agreement to the end, at
  // least `minTurns` turns.
  void ExpectAgreeAgain(const std::vector<std::vector<Turn>>& played,
                        const std::vector<int>& survivors, Clock::time_point lost, int minTurns) {
    const Agreement a = AgreeingTail(played, survivors);
    for (int s : survivors) {
      std::printf("slot %d played %zu turns\n", s, played[s].size());
    }
    std::printf("the last %d turns agree, from %.1f s after the loss\n", a.turns,
                std::chrono::duration<double>(a.since - lost).count());
    EXPECT_GE(a.turns, minTurns);
    EXPECT_LE(a.since - lost, std::chrono::seconds(20));
    if (!HasFailure()) {
      return;
    }
    // What each survivor played last, and what its log tells of the repair.
    for (int s : survivors) {
      const std::vector<Turn>& mine = played[s];
      for (std::size_t t = mine.size() > 5 ? mine.size() - 5 : 0; t < mine.size(); ++t) {
        std::printf("slot %d turn %zu: %lu holder %d\n", s, t + 1, mine[t].hash, mine[t].holder);
      }
      std::istringstream lines(SlotNode(s).Log());
      for (std::string line; std::getline(lines, line);) {
        for (const char* mark :
             {"PEERGONE", "SEEDSURV", "SILENT", "TAKEOVER", "CALLREJ", "completed after",
              "Error code", "SLOTSTATE", "setListen", "AcceptPeer", "ConnectDataToPeer",
              "CALL_ACCEPT", "LISTEN_ACCEPT", "PollSessions: timeout"}) {
          if (Contains(line, mark)) {
            std::printf("slot %d: %s\n", s, line.c_str());
            break;
          }
        }
      }
    }
  }

  Clock::time_point killedAt_;
  std::vector<int> slotNode_;
};

TEST_F(RingTest, TwoFourAndEightNodesAgreeOnEveryTurn) {
  for (int n : {2, 4, 8}) {
    SCOPED_TRACE(n);
    nodes_.clear();
    JoinAll(n);
    ASSERT_FALSE(HasFatalFailure());
    const auto played = PlayTurns(1000, 0);
    std::vector<int> slots(n);
    for (int s = 0; s < n; ++s) {
      slots[s] = s;
    }
    ExpectAgree(played, slots, 0, 1000);
  }
}

// The new holder listens for the survivors one at a time, so a later survivor's call (and
// its data connection) may come in while the holder still listens for an earlier one.
TEST_F(RingTest, ALeavingHolderHandsTheTokenToTheLowestSurvivor) {
  JoinAll(4);
  ASSERT_FALSE(HasFatalFailure());
  const auto played = PlayTurns(700, 2, 0, 100);
  EXPECT_EQ(played[0].size(), 100u) << "the holder stops where it left";
  ExpectAgree(played, {0, 1, 2, 3}, 0, 100);
  ExpectAgreeAgain(played, {1, 2, 3}, played[0].back().at, 500);
  EXPECT_EQ(played[1].back().holder, 1);
}

TEST_F(RingTest, ALeavingPlayerIsHungUpAndTheOthersPlayOn) {
  JoinAll(4);
  ASSERT_FALSE(HasFatalFailure());
  const auto played = PlayTurns(300, 1, 2, 100);
  EXPECT_EQ(played[2].size(), 100u);
  ExpectAgree(played, {0, 1, 3}, 0, 300);
  EXPECT_EQ(played[3].back().holder, 0);
}

// The host is the control server too: the survivors' repair waits for the server to move.
TEST_F(RingTest, AKilledHostHandsTheTokenToTheLowestSurvivor) {
  JoinAll(4);
  ASSERT_FALSE(HasFatalFailure());
  // 3,000 turns of at least 5 ms: 15 s and more, of which a few go to the repair.
  const auto played = PlayTurns(3000, 5, -1, -1, 0);
  ExpectAgreeAgain(played, {1, 2, 3}, killedAt_, 1000);
  EXPECT_EQ(played[1].back().holder, 1);
  for (int s = 1; s < 4; ++s) {
    const std::string log = SlotNode(s).Log();
    if (HasFailure()) {
      std::istringstream lines(log);
      for (std::string line; std::getline(lines, line);) {
        if (Contains(line, "STUCK") || Contains(line, "PEERGONE") || Contains(line, "TAKEOVER")) {
          std::printf("slot %d: %s\n", s, line.c_str());
        }
      }
    }
    EXPECT_TRUE(Contains(log, "PEERGONE: player 0 vanished (token holder was 0)")) << s;
    EXPECT_TRUE(Contains(log, "PEERGONE: token moves to 1 (I am " + std::to_string(s) + ")")) << s;
    EXPECT_TRUE(Contains(log, "SEEDSURV: leaving=0")) << s;
  }
}

TEST_F(RingTest, FaultsDelayTheTurnsButNotTheirAgreement) {
  JoinAll(2, {"--net_delay", "200", "--net_jitter", "50", "--net_stall", "100", "--net_stall_every",
              "10"});
  ASSERT_FALSE(HasFatalFailure());
  ExpectAgree(PlayTurns(20, 0), {0, 1}, 0, 20);
}

TEST_F(RingTest, ANodeThatDropsItsLinkFinishesOnLocalRecords) {
  StartHost();
  ASSERT_FALSE(HasFatalFailure());
  StartJoiner({"--net_kill_after", "1"});
  ASSERT_FALSE(HasFatalFailure());
  JoinStarted();
  ASSERT_FALSE(HasFatalFailure());
  const auto played = PlayTurns(300, 10);
  EXPECT_EQ(played[0].size(), 300u);
  EXPECT_EQ(played[1].size(), 300u);
  EXPECT_TRUE(Contains(Node(1).Log(), "AUTOTEST: dropping the network link now"));
}

}  // namespace
