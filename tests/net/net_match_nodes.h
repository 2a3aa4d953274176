#pragma once
// Test-node processes on loopback for the process tests: a node in its own working folder
// driven line by line, a match of a host and joiners that reach it by 127.0.0.2, and the
// network game level in every node (joins, turns through the token holder, their agreement).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

inline bool Contains(const std::string& text, const std::string& part) {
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
    std::string text;
    for (const std::filesystem::path& part : LogParts()) {
      text += ReadFileBytes(part);
    }
    return text;
  }
  // Copies the log's parts into the current folder (a test's working folder outlives the
  // node's), each named `as` + "-" + its own name; the names of the copies.
  std::vector<std::string> KeepLog(const std::string& as) const {
    std::vector<std::string> kept;
    for (const std::filesystem::path& part : LogParts()) {
      const std::string copy = as + "-" + part.filename().string();
      std::error_code error;
      std::filesystem::copy_file(part, copy, std::filesystem::copy_options::overwrite_existing,
                                 error);
      if (!error) {
        kept.push_back(copy);
      }
    }
    return kept;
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
  // The files of the log that exist, the rotated older parts first.
  std::vector<std::filesystem::path> LogParts() const {
    const std::filesystem::path name = LogName();
    std::vector<std::filesystem::path> parts;
    for (int part = 3; part >= 0; --part) {
      const std::filesystem::path file =
          dir_.path() /
          (part == 0 ? name
                     : std::filesystem::path(name.stem().string() + "." + std::to_string(part) +
                                             name.extension().string()));
      if (std::filesystem::exists(file)) {
        parts.push_back(file);
      }
    }
    return parts;
  }

  TempDir dir_;
  ChildProcess process_;
  int32_t port_ = -1;

 public:
  std::string logName_;
};

inline std::string Name(int slot) { return "GLOA21" + std::to_string(slot); }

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

// What PlayLobby asks of the nodes besides the start's gate.
struct LobbyPlan {
  int leaveSlot = -1, leaveFrame = -1;  // that slot's node asks to leave in that frame
  // That slot's node is killed once the log of every other node holds killOnLine (the lobby
  // in the state the loss should find); it never starts the match itself.
  int killSlot = -1;
  std::string killOnLine;
  int hostPauseMs = 5, pauseMs = 5;  // between the frames of the host and of the others
};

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
  // it printed them.
  std::vector<std::vector<Turn>> PlayTurns(int turns, int pauseMs, int leaveSlot = -1,
                                           int leaveTurn = -1, int killSlot = -1) {
    for (int s = 0; s < Count(); ++s) {
      const int leave = s == leaveSlot ? leaveTurn : -1;
      EXPECT_TRUE(SlotNode(s).process().WriteLine("TURNS " + std::to_string(turns) + " " +
                                                  std::to_string(pauseMs) + " " +
                                                  std::to_string(leave)));
    }
    return ReadTurns(killSlot, [] { std::this_thread::sleep_for(std::chrono::seconds(1)); });
  }
  // How a node's lobby ended: "STARTED", "LOBBYLEFT" or "LOBBYTIMEOUT" with the line's words.
  struct LobbyEnd {
    std::string kind;
    std::string colours, present;  // one digit per slot
    int level = -1, frame = -1, players = -1;
    Clock::time_point at;
  };
  // The level the host's lobby asks for; the joiners ask for the lowest, 50.
  static constexpr int kHostLevel = 57;
  // Every node runs the lobby at once (see the node's LOBBY command), then the level's turns.
  // Each node's turns; lobbyEnds_ holds how the lobbies ended.
  std::vector<std::vector<Turn>> PlayLobby(int players, int turns, int minFrames,
                                           const LobbyPlan& plan = {}) {
    // More players than slots: the node to be killed never starts the match, so the kill
    // comes first however slow the machine.
    constexpr int kNeverStarts = 9;
    for (int s = 0; s < Count(); ++s) {
      const int needed = s == plan.killSlot ? kNeverStarts : players;
      const int leave = s == plan.leaveSlot ? plan.leaveFrame : -1;
      const int level = s == 0 ? kHostLevel : 50;
      const int pause = s == 0 ? plan.hostPauseMs : plan.pauseMs;
      EXPECT_TRUE(SlotNode(s).process().WriteLine(
          "LOBBY " + std::to_string(needed) + " " + std::to_string(level) + " " +
          std::to_string(turns) + " " + std::to_string(minFrames) + " " + std::to_string(leave) +
          " " + std::to_string(pause)));
    }
    return ReadTurns(plan.killSlot, [&] { AwaitLogLine(plan.killOnLine, plan.killSlot); });
  }
  // Waits until the log of every node but the one of slot `except` holds `line`; a minute
  // without it fails the test.
  void AwaitLogLine(const std::string& line, int except) {
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    for (int s = 0; s < Count(); ++s) {
      while (s != except && !Contains(SlotNode(s).Log(), line)) {
        if (Clock::now() > deadline) {
          ADD_FAILURE() << "slot " << s << " never logged " << line;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  // Reads every node's lines up to its "TURNS" answer, killing the node of killSlot once
  // `awaitKill` returns. The lines are read as they come: a node whose output pipe filled up
  // would stop in the middle of a turn and hold up the whole ring.
  std::vector<std::vector<Turn>> ReadTurns(int killSlot, const std::function<void()>& awaitKill) {
    std::vector<std::vector<Turn>> played(Count());
    lobbyEnds_.assign(Count(), LobbyEnd{});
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
          in >> word;
          if (word != "TURN") {
            LobbyEnd& end = lobbyEnds_[s];
            int slot = -1;
            end.kind = word;
            end.at = Clock::now();
            if (word == "STARTED") {
              in >> slot >> end.colours >> end.present >> end.level >> end.frame >> end.players;
            } else if (word == "LOBBYLEFT") {
              in >> slot >> end.frame;
            } else {
              in >> end.frame;
            }
            continue;
          }
          int t = 0;
          Turn turn;
          turn.at = Clock::now();
          in >> t >> turn.hash >> turn.holder;
          played[s].push_back(turn);
        }
      });
    }
    killedSlot_ = killSlot;
    if (killSlot >= 0) {
      awaitKill();
      killedAt_ = Clock::now();
      SlotNode(killSlot).process().Kill();
    }
    for (std::thread& reader : readers) {
      reader.join();
    }
    for (int s = 0; s < Count(); ++s) {
      EXPECT_EQ(hung[s], 0) << "slot " << s << " hangs";
    }
    played_ = played;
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
    if (HasFailure()) {
      PrintRepair(played, survivors);
    }
  }
  // What each survivor played last and how its lobby ended, and what its log tells of the
  // repair; its whole log is kept in the test's working folder.
  void PrintRepair(const std::vector<std::vector<Turn>>& played,
                   const std::vector<int>& survivors) {
    explained_ = true;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (int s : survivors) {
      if (static_cast<std::size_t>(s) < lobbyEnds_.size() && !lobbyEnds_[s].kind.empty()) {
        std::printf("slot %d: lobby ended %s in its frame %d\n", s, lobbyEnds_[s].kind.c_str(),
                    lobbyEnds_[s].frame);
      }
      const std::vector<Turn>& mine = played[s];
      for (std::size_t t = mine.size() > 5 ? mine.size() - 5 : 0; t < mine.size(); ++t) {
        std::printf("slot %d turn %zu: %lu holder %d\n", s, t + 1, mine[t].hash, mine[t].holder);
      }
      for (const std::string& kept : SlotNode(s).KeepLog(test + "-slot" + std::to_string(s))) {
        std::printf("slot %d: its log is kept as %s\n", s, kept.c_str());
      }
      const std::vector<std::string> lines = SplitLines(SlotNode(s).Log());
      for (const std::string& line : lines) {
        for (const char* mark : kRepairMarks) {
          if (Contains(line, mark)) {
            std::printf("slot %d: %s\n", s, line.c_str());
            break;
          }
        }
      }
      constexpr std::size_t kLastLines = 30;
      std::printf("slot %d: the last %zu lines of its log:\n", s, kLastLines);
      for (std::size_t k = lines.size() > kLastLines ? lines.size() - kLastLines : 0;
           k < lines.size(); ++k) {
        std::printf("slot %d: %s\n", s, lines[k].c_str());
      }
    }
    std::fflush(stdout);
  }
  // A failure that ended a test before it explained itself (a fatal assertion) is explained
  // here, for every node that was not killed.
  void TearDown() override {
    if (!HasFailure() || explained_ || slotNode_.empty()) {
      return;
    }
    std::vector<int> survivors;
    for (int s = 0; s < Count(); ++s) {
      if (s != killedSlot_ && slotNode_[s] >= 0) {
        survivors.push_back(s);
      }
    }
    played_.resize(Count());
    PrintRepair(played_, survivors);
  }

  // The lines of a node's log that tell of a repair.
  static constexpr const char* kRepairMarks[] = {"PEERGONE",
                                                 "SEEDSURV",
                                                 "SILENT",
                                                 "TAKEOVER",
                                                 "CALLREJ",
                                                 "STUCK",
                                                 "Error code",
                                                 "SLOTSTATE",
                                                 "setListen",
                                                 "AcceptPeer",
                                                 "ConnectDataToPeer",
                                                 "CALL_ACCEPT",
                                                 "LISTEN_ACCEPT",
                                                 "PollSessions: timeout",
                                                 "REWIRE",
                                                 "SLOTFREE",
                                                 "LOBBY",
                                                 "ROSTER: ",
                                                 "PollCtrlSocket",
                                                 "ConnectToServer"};

  Clock::time_point killedAt_;
  int killedSlot_ = -1;
  std::vector<int> slotNode_;
  std::vector<LobbyEnd> lobbyEnds_;
  std::vector<std::vector<Turn>> played_;  // what the last play read
  bool explained_ = false;
};
