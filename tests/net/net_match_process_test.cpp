// Whole matches of test-node processes on loopback: a host and three joiners that reach it
// by 127.0.0.2 register names, pair calls with listens through the control server, move
// data both ways, and survive the loss of the host (killed, or stopped for 6 s).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/wire_format.h"
#include "tests/net/net_match_nodes.h"
#include "tests/support/fake_peer.h"
#include "tests/support/net_requests.h"

namespace {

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
  // The node's network clock counts whole milliseconds: a message that came in late in one
  // is due 200 ticks on, which can be up to a millisecond before 200 ms have passed.
  constexpr auto kLeastHold = std::chrono::milliseconds(200) - std::chrono::milliseconds(1);
  for (int i = 0; i < 12; ++i) {
    Node(1).Issue("RECEIVE C");
    const auto sent = std::chrono::steady_clock::now();
    Node(0).Issue("SEND L1 " + std::to_string(100 + i) + " " + std::to_string(i));
    const Done got = Node(1).Wait("C");
    const auto held = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(got.done);
    ASSERT_EQ(got.cplt, 0);
    EXPECT_EQ(got.length, 100 + i);  // in order: each SEND has its own size
    EXPECT_GT(held, kLeastHold) << i;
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
