// The transport object on loopback: listening ports and their fall-backs, and the
// classification of new connections by their first message.
#include <sys/socket.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/wire_format.h"
#include "engine/shell/core/program_clock.h"
#include "tests/net/net_test_fixture.h"
#include "tests/support/fake_peer.h"

namespace {

// Flushes the network log before reading, so the text includes every line written so far; the file
// is looked up under the current log name, which a new transport may just have set.
std::string LogText() {
  FlushNetworkLog();
  return ReadFileBytes(NetworkLogName());
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The base constructor runs first and resets the state, which turns logging off; enabling it here
// afterwards lets every test in this fixture inspect the log.
class TransportTest : public NetStateTest {
 protected:
  TransportTest() { NetLogEnabled = true; }
};

// The address argument does not matter for a server: it reports the loopback address, confirms
// itself, and one listening socket serves both control and data on the given port.
TEST_F(TransportTest, AServerListensOnceAndNamesItsLogAfterThatPort) {
  const int32_t port = FreeTcpPort();
  NetworkClass server(true, true, "ignored", 7, port);
  EXPECT_EQ(server.dataPort, port);
  EXPECT_EQ(server.serverAddress, "127.0.0.1");
  EXPECT_TRUE(server.serverConfirmed);
  EXPECT_NE(server.CtrlListenSocket(), kInvalidSocket);
  EXPECT_EQ(server.DataListenSocket(), server.CtrlListenSocket());
  EXPECT_EQ(BoundPort(server.CtrlListenSocket()), port);
  EXPECT_EQ(NetworkLogName(), "net_messages_log1_" + std::to_string(port) + ".txt");
  EXPECT_TRUE(Contains(
      LogText(), "NetworkClass: one port " + std::to_string(port) + " for control and data\n"));
}

// The same client setup is tried with three spellings of a local address; in each, the data
// listener binds an OS-chosen port instead of the one given, while the log file still carries the
// given port.
TEST_F(TransportTest, ALocalClientOnTheControlPortTakesAnOsPortButKeepsItsLogName) {
  const int32_t port = FreeTcpPort();
  for (const char* address : {"127.0.0.1", "127.0.0.2", "localhost"}) {
    SCOPED_TRACE(address);
    NetworkClass client(false, true, address, port, port);
    EXPECT_FALSE(client.serverConfirmed);
    EXPECT_EQ(client.CtrlListenSocket(), kInvalidSocket);
    EXPECT_GT(client.dataPort, 0);
    EXPECT_NE(client.dataPort, port);
    EXPECT_EQ(BoundPort(client.DataListenSocket()), client.dataPort);
    EXPECT_EQ(NetworkLogName(), "net_messages_log1_" + std::to_string(port) + ".txt");
    EXPECT_TRUE(Contains(LogText(),
                         "PeerListen: using data port " + std::to_string(client.dataPort) + "\n"));
  }
}

// Each case asks for a port that cannot be bound, and expects the exact logged line plus a working
// data listener on some other port.
TEST_F(TransportTest, UnusablePortsFallBackAndMessagesAnnounceTheNewPort) {
  const int32_t busy = FreeTcpPort();
  // The holder occupies the busy port for the whole loop, so both busy cases find it taken.
  const OwnedSocket holder = ListenOnLoopback(busy);
  ASSERT_TRUE(holder.valid());
  struct Case {
    const char* what;
    bool isServer;
    int32_t port;
    const char* expectedLine;
  };
  const std::string busyText = std::to_string(busy);
  const Case cases[] = {
      {"busy data port", false, busy, "PeerListen: data port %d unavailable (err=98)"},
      {"data port above 65,535", false, 70000, "PeerListen: data port %d unavailable (err=22)"},
      {"busy server port", true, busy, "NetworkClass: FATAL - cannot listen on control port %d"},
      {"server port above 65,535", true, 70000,
       "NetworkClass: FATAL - cannot listen on control port %d"},
      {"server port 0", true, 0, "NetworkClass: FATAL - cannot listen on control port %d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Client cases pass 1 as the last port, server cases pass the tested port twice; the logged
    // line names the tested port in both.
    auto transport = std::make_unique<NetworkClass>(c.isServer, true, "127.0.0.1", c.port,
                                                    c.isServer ? c.port : 1);
    char line[160];
    std::snprintf(line, sizeof line, c.expectedLine, c.port);
    EXPECT_TRUE(Contains(LogText(), line)) << LogText();
    const int32_t newPort = transport->dataPort;
    // The fallback must be a real bound port other than the one asked for, and no control listener
    // exists afterwards, even in the server cases.
    EXPECT_GT(newPort, 0);
    EXPECT_NE(newPort, c.port);
    EXPECT_EQ(BoundPort(transport->DataListenSocket()), newPort);
    EXPECT_EQ(transport->CtrlListenSocket(), kInvalidSocket);

    // With this transport active, an add-name request sent over the fake control link shows which
    // data port the node announces to others; it must be the fallback port.
    InstallTransportForTests(std::move(transport));
    // The engine end becomes the control socket, and the test reads the request from the other
    // end.
    auto [engineEnd, server] = FakePeer::Pair();
    InstallCtrlSocket(std::move(engineEnd));
    NCB ncb{};
    ncb.command = kNcbAddName;
    CallNetbios(&ncb);
    const auto request = server.NextUnpacked();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->senderDataPort, newPort);
    // Removing the transport before the next case means each case's request comes from its own
    // transport.
    InstallTransportForTests(nullptr);
  }
}

// A server transport driven cycle by cycle, with fake steps for the hand-overs.
class ClassifyTest : public TransportTest {
 protected:
  // port_ is declared before transport_, so it is already set when the transport's constructor
  // uses it.
  ClassifyTest() : port_(FreeTcpPort()), transport_(true, true, "", port_, port_) {
    // Stands in for the hand-over to the control server: it records the first message's type and
    // keeps the connection, so its socket stays open for the test.
    ThreadSteps().acceptCtrl = [this](NetworkClass&, PendingConnection&& connection,
                                      const UnpackedMessage& first) {
      ctrlTypes_.push_back(first.type);
      handedOver_.push_back(std::move(connection));
    };
    // Counts every offer of a data hello; returning false leaves the connection waiting, as if no
    // listener had claimed it yet.
    ThreadSteps().acceptPeer = [this](NetworkClass&, PendingConnection& connection,
                                      const UnpackedMessage& hello) {
      ++peerOffers_;
      EXPECT_EQ(hello.type, MESS_DATA_HELLO);
      if (!claimHello_) {
        return false;
      }
      handedOver_.push_back(std::move(connection));
      return true;
    };
  }

  // Accept takes in new sockets and ClassifyConnections reads and routes them; with acceptOnly_
  // set, sent bytes stay unread in the sockets.
  void Cycle() {
    transport_.Accept();
    if (!acceptOnly_) {
      transport_.ClassifyConnections();
    }
  }
  // Cycles (real time, at most 2 s) until done() holds.
  bool CycleUntil(const std::function<bool()>& done) {
    const uint64_t deadline = ProgramMillis() + 2000;
    for (;;) {
      Cycle();
      if (done()) {
        return true;
      }
      if (ProgramMillis() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Waits for the exact count, so it also serves to wait until connections have gone.
  bool CycleUntilPending(std::size_t count) {
    return CycleUntil([this, count] { return transport_.PendingConnectionCount() == count; });
  }

  FakePeer Connect() { return FakePeer::Connect(port_); }

  int32_t port_;
  NetworkClass transport_;
  std::vector<int32_t> ctrlTypes_;
  // Holding the handed-over connections keeps their sockets open until the test ends.
  std::vector<PendingConnection> handedOver_;
  int peerOffers_ = 0;
  bool claimHello_ = false;
  bool acceptOnly_ = false;  // cycles accept but read nothing
};

// Each control type arrives as a whole first frame, a whole second frame and three stray bytes;
// only the first is classified, and the rest travels with the connection.
TEST_F(ClassifyTest, ControlTypesGoToTheControlServerWithTheirRemainingBytes) {
  const std::string second = PackTransportMessage(MESS_HEARTBEAT, 0, 1);
  for (int32_t type : {4, 7, 8, 13, 14, 17, 18, 20}) {
    SCOPED_TRACE(type);
    ctrlTypes_.clear();
    handedOver_.clear();
    FakePeer peer = Connect();
    ASSERT_TRUE(
        peer.SendBytes(FrameOf(PackTransportMessage(type, 1, 2)) + FrameOf(second) + "xyz"));
    ASSERT_TRUE(CycleUntil([this] { return !ctrlTypes_.empty(); }));
    EXPECT_EQ(ctrlTypes_, std::vector<int32_t>{type});
    ASSERT_EQ(handedOver_.size(), 1u);
    const PendingConnection& handed = handedOver_.front();
    EXPECT_TRUE(handed.socket.valid());
    EXPECT_EQ(handed.peerAddress, "127.0.0.1");
    // Only the first message was framed; the new owner's first read frames the rest.
    EXPECT_TRUE(handed.recv.messages.empty());
    EXPECT_EQ(handed.recv.bytes, FrameOf(second) + "xyz");
    // Reading from a copy shows the new owner frames the heartbeat from the carried bytes and
    // keeps "xyz" as an incomplete frame.
    RecvState owner = handed.recv;
    EXPECT_TRUE(TcpRecvBuf(owner, handed.socket.get()));
    EXPECT_EQ(std::vector<std::string>(owner.messages.begin(), owner.messages.end()),
              std::vector<std::string>{second});
    EXPECT_EQ(owner.bytes, "xyz");
    // A handed-over connection no longer counts as pending.
    EXPECT_EQ(transport_.PendingConnectionCount(), 0u);
  }
}

// Each group of four zero bytes is one empty frame, so 20000 of them follow the hello, then two
// bytes of an unfinished frame.
TEST_F(ClassifyTest, AWaitingHelloKeepsOnlyItselfFramedAndHandsOnEveryByte) {
  constexpr std::size_t kEmptyFrames = 20000;
  FakePeer peer = Connect();
  ASSERT_TRUE(peer.SendBytes(FrameOf(PackTransportMessage(MESS_DATA_HELLO, 0, 5)) +
                             std::string(4 * kEmptyFrames, '\0') + "xy"));
  std::size_t heldWhileWaiting = 0;
  ThreadSteps().acceptPeer = [&](NetworkClass&, PendingConnection& connection,
                                 const UnpackedMessage& hello) {
    EXPECT_EQ(hello.type, MESS_DATA_HELLO);
    heldWhileWaiting = std::max(heldWhileWaiting, connection.recv.messages.size());
    // Refusing the first two offers keeps the connection waiting for at least three cycles, long
    // enough to see whether any later frame gets framed meanwhile.
    if (++peerOffers_ < 3) {
      return false;
    }
    handedOver_.push_back(std::move(connection));
    return true;
  };
  ASSERT_TRUE(CycleUntil([this] { return !handedOver_.empty(); }));
  EXPECT_EQ(heldWhileWaiting, 0u);  // the hello itself was taken out; nothing else was framed
  PendingConnection& handed = handedOver_.front();
  const uint64_t deadline = ProgramMillis() + 2000;
  // The owner frames the remaining bytes itself, reading until all 20000 empty frames are in or
  // two seconds pass.
  while (handed.recv.messages.size() < kEmptyFrames && ProgramMillis() < deadline) {
    WaitReadable(handed.socket.get(), 50);
    ASSERT_TRUE(TcpRecvBuf(handed.recv, handed.socket.get()));
  }
  EXPECT_EQ(handed.recv.messages.size(), kEmptyFrames);
  EXPECT_EQ(handed.recv.bytes, "xy");
}

// A bad frame length in the same read as a whole first message: the stream after it
// cannot be followed, so the connection goes instead of being handed on.
TEST_F(ClassifyTest, ABadLengthAfterAWholeFirstMessageClosesTheConnection) {
  // Read as a frame length, these four bytes give 4294967295, far above the logged maximum of
  // 61573.
  const std::string badLength("\xFF\xFF\xFF\xFF", 4);
  const std::string heartbeat = FrameOf(PackTransportMessage(MESS_HEARTBEAT, 0, 1));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"control message", FrameOf(PackTransportMessage(MESS_CLIENT_GET_IP, 1, 2)) + badLength},
      {"data hello", FrameOf(PackTransportMessage(MESS_DATA_HELLO, 0, 2)) + badLength + "more"},
      {"after further frames", FrameOf(PackTransportMessage(MESS_CLIENT_TESTADDNAME, 1, 2)) +
                                   heartbeat + heartbeat + badLength},
  };
  // Hellos would be claimed if offered, so the zero offer count shows the bad length closes the
  // connection before any offer.
  claimHello_ = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePeer peer = Connect();
    ASSERT_TRUE(peer.SendBytes(c.bytes));
    // Each cycle waits up to 1 ms to see the peer's end close.
    ASSERT_TRUE(CycleUntil([&peer] { return peer.WaitClosed(1); }));
    EXPECT_EQ(transport_.PendingConnectionCount(), 0u);
  }
  EXPECT_TRUE(ctrlTypes_.empty());
  EXPECT_EQ(peerOffers_, 0);
  EXPECT_TRUE(handedOver_.empty());
  EXPECT_TRUE(Contains(LogText(), "TcpRecvBuf: FATAL bad frame len=4294967295 (max=61573)"));
}

TEST_F(ClassifyTest, AHelloWaitsForItsListenerOneMessagePerCycle) {
  FakePeer peer = Connect();
  ASSERT_TRUE(peer.Send(PackTransportMessage(MESS_DATA_HELLO, 0, 5)));
  ASSERT_TRUE(CycleUntil([this] { return peerOffers_ > 0; }));
  for (int i = 0; i < 5; ++i) {
    Cycle();
  }
  // One offer from the cycle that first read the hello, plus one for each of the five extra
  // cycles.
  EXPECT_EQ(peerOffers_, 6);  // once per cycle
  EXPECT_EQ(transport_.PendingConnectionCount(), 1u);
  claimHello_ = true;
  // One millisecond short of the five-second limit, a claim still hands the connection over.
  clock_.Set(4999);
  Cycle();
  EXPECT_EQ(transport_.PendingConnectionCount(), 0u);
  ASSERT_EQ(handedOver_.size(), 1u);
  EXPECT_TRUE(handedOver_.front().socket.valid());
}

TEST_F(ClassifyTest, UnclaimedHellosAndSilentConnectionsGoAtFiveSeconds) {
  FakePeer hello = Connect();
  FakePeer silent = Connect();
  ASSERT_TRUE(hello.Send(PackTransportMessage(MESS_DATA_HELLO, 0, 5)));
  ASSERT_TRUE(
      CycleUntil([this] { return peerOffers_ > 0 && transport_.PendingConnectionCount() == 2; }));
  // At 4999 both are kept, at 5000 both are dropped: the limit is reached at exactly 5000 ms of
  // the manual clock, which started at 0.
  clock_.Set(4999);
  Cycle();
  EXPECT_EQ(transport_.PendingConnectionCount(), 2u);
  clock_.Set(5000);
  Cycle();
  EXPECT_EQ(transport_.PendingConnectionCount(), 0u);
  EXPECT_TRUE(hello.WaitClosed());
  EXPECT_TRUE(silent.WaitClosed());
  const std::string log = LogText();
  EXPECT_TRUE(Contains(
      log, "Accept: nobody claimed the data connection from 127.0.0.1 in 5000 ms, dropping it\n"));
  EXPECT_TRUE(
      Contains(log, "Accept: connection from 127.0.0.1 said nothing in 5000 ms, dropping it\n"));
  EXPECT_TRUE(handedOver_.empty());
}

// A roster message and a frame that fails to unpack are both logged as MESS_UNKNOWN; the other
// cases log their own type name.
TEST_F(ClassifyTest, ForeignOrBrokenFirstMessagesAreDroppedAtOnce) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"roster", FrameOf(PackTransportMessage(MESS_SERVER_ROSTER, 0, 1)), "MESS_UNKNOWN"},
      {"data before hello", FrameOf(PackTransportMessage(MESS_DIRECT_SEND, 0, 1)),
       "MESS_DIRECT_SEND"},
      {"rejected message", FrameOf("too short"), "MESS_UNKNOWN"},
      {"server answer", FrameOf(PackTransportMessage(MESS_SERVER_GIVE_IP, -1, 1)),
       "MESS_SERVER_GIVE_IP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePeer peer = Connect();
    ASSERT_TRUE(peer.SendBytes(c.bytes));
    ASSERT_TRUE(CycleUntil([&peer] { return peer.WaitClosed(1); }));
    EXPECT_TRUE(Contains(LogText(), std::string("opened with ") + c.logged + ", dropping it\n"));
  }
  // The clock never moved, so these drops come from the message itself and not from the time
  // limit.
  EXPECT_EQ(clock_.Now(), 0);
  EXPECT_TRUE(ctrlTypes_.empty());
  EXPECT_EQ(peerOffers_, 0);
}

// A peer that closes before sending anything leaves a log line about waiting, but never the
// "dropping it" line the other drops write.
TEST_F(ClassifyTest, APeerThatClosesBeforeSpeakingIsDroppedSilently) {
  FakePeer peer = Connect();
  ASSERT_TRUE(CycleUntilPending(1));
  peer.Close();
  ASSERT_TRUE(CycleUntilPending(0));
  const std::string log = LogText();
  EXPECT_TRUE(Contains(log, "waiting for its first message"));
  EXPECT_FALSE(Contains(log, "dropping it"));
}

// At the cap a newcomer takes the place of the oldest idle waiting connection, so a pile
// of silent (or stuck, or unclaimed) connections renewed every few seconds cannot keep a
// joiner out.
TEST_F(ClassifyTest, AtMostSixtyFourConnectionsWaitAndTheOldestIdleOneMakesRoom) {
  const std::string hello = FrameOf(PackTransportMessage(MESS_DATA_HELLO, 0, 5));
  struct Case {
    const char* what;
    // What waiting connection i has sent before the newcomer arrives.
    std::function<std::string(std::size_t)> sent;
    // Whether they were read: unread bytes waiting in a socket are not idle.
    bool read;
    int closed;  // the index of the connection that makes room; -1: the newcomer is refused
  };
  // From the cases: a half-sent first frame still counts as idle; connections waiting for their
  // listener are passed over while a silent one exists (index 2), but the oldest goes when all are
  // waiting; unread bytes make none idle, so the newcomer is refused.
  const Case cases[] = {
      {"all silent", [](std::size_t) { return std::string(); }, true, 0},
      {"the oldest stuck in its first frame",
       [](std::size_t i) { return i == 0 ? std::string("\0\0", 2) : ""; }, true, 0},
      {"the two oldest wait for their listener",
       [&](std::size_t i) { return i < 2 ? hello : std::string(); }, true, 2},
      {"all wait for their listener", [&](std::size_t) { return hello; }, true, 0},
      {"all have sent bytes not read yet", [](std::size_t) { return std::string(1, '\0'); }, false,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FakePeer> peers;
    // Connect in batches the listen backlog (16) can hold, accepting in between.
    while (peers.size() < kMaxPendingConnections) {
      // Batches of eight stay under the listen backlog of 16, and each batch is accepted before
      // the next connects.
      for (int i = 0; i < 8 && peers.size() < kMaxPendingConnections; ++i) {
        peers.push_back(Connect());
      }
      ASSERT_TRUE(CycleUntilPending(peers.size()));
    }
    // In the unread case, reading is turned off before the bytes are sent, so they stay in the
    // sockets.
    acceptOnly_ = !c.read;
    const int offersBefore = peerOffers_;
    int hellos = 0;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      const std::string bytes = c.sent(i);
      hellos += bytes == hello ? 1 : 0;
      if (!bytes.empty()) {
        ASSERT_TRUE(peers[i].SendBytes(bytes));
      }
    }
    // Let the cycles read what they sent: each hello is offered once read, and a few more
    // cycles take in the rest.
    if (c.read) {
      // Waits until each hello has been offered once, then twenty more cycles read whatever else
      // was sent.
      ASSERT_TRUE(CycleUntil([&] { return peerOffers_ - offersBefore >= hellos; }));
      for (int i = 0; i < 20; ++i) {
        Cycle();
      }
    }

    FakePeer newcomer = Connect();
    // The newcomer opens with a control message, so room made for it shows up as a hand-over to
    // the control step.
    ASSERT_TRUE(newcomer.SendBytes(FrameOf(PackTransportMessage(MESS_CLIENT_GET_IP, 1, 2))));
    // Clearing here means only the newcomer's hand-over is counted.
    ctrlTypes_.clear();
    handedOver_.clear();
    if (c.closed < 0) {
      ASSERT_TRUE(CycleUntil([&newcomer] { return newcomer.WaitClosed(1); }));
      EXPECT_EQ(transport_.PendingConnectionCount(), kMaxPendingConnections);
      EXPECT_TRUE(Contains(LogText(), "connections already wait for their first message\n"));
    } else {
      ASSERT_TRUE(CycleUntil([this] { return !ctrlTypes_.empty(); }));
      EXPECT_EQ(ctrlTypes_, std::vector<int32_t>{MESS_CLIENT_GET_IP});
      // From 64 waiting, one closes (63), the newcomer joins (64) and is handed over at once,
      // leaving 63.
      EXPECT_EQ(transport_.PendingConnectionCount(), kMaxPendingConnections - 1);
      EXPECT_TRUE(Contains(LogText(), "closing the oldest idle one from 127.0.0.1:"));
    }
    for (std::size_t i = 0; i < peers.size(); ++i) {
      const bool madeRoom = static_cast<int>(i) == c.closed;
      // Only the connection that made room is given a full second to see its close; every other
      // one must still be open after 1 ms.
      EXPECT_EQ(peers[i].WaitClosed(madeRoom ? 1000 : 1), madeRoom) << i;
    }
    acceptOnly_ = false;
    peers.clear();
    // Once the test ends are closed, moving past the first-message limit drops the unclaimed
    // hellos as well, so the next case starts with no pending connections.
    clock_.Advance(kFirstMessageDeadlineMs);  // unclaimed hellos go too
    ASSERT_TRUE(CycleUntilPending(0));
  }
}

}  // namespace
