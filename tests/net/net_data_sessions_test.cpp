// Data sessions: the caller's connect, the binding of an incoming connection to its LISTEN,
// the servicing of sessions (queueing, heartbeats, loss of the peer) and fault injection,
// with FakePeer ends and the manual clock.
#include <sys/socket.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/data_sessions.h"
#include "engine/net/outgoing_connect.h"
#include "engine/net/wire_format.h"
#include "tests/net/net_test_fixture.h"
#include "tests/support/fake_peer.h"
#include "tests/support/net_requests.h"

namespace {

std::string DirectSend(std::string_view payload) {
  return PackMessage(MESS_DIRECT_SEND, TransportWireNcb(), 0, 4100, payload.data(),
                     static_cast<uint32_t>(payload.size()));
}

// Turns on the net log so tests can assert on its exact lines, and installs a loopback transport
// as the active one that node() returns.
class DataSessionTest : public NetStateTest {
 protected:
  DataSessionTest() {
    NetLogEnabled = true;
    InstallTransportForTests(std::make_unique<NetworkClass>(false, false, "127.0.0.1", 0, 1));
  }
  // Clears the connect-wait hook so that the NeverConnects hook set by one test cannot carry over
  // into the next.
  ~DataSessionTest() override { SetConnectWaitForTests(nullptr); }

  NetworkClass& node() { return *ActiveTransport(); }

  // A data connection from address whose first message was the hello of caller.
  struct Incoming {
    PendingConnection connection;
    FakePeer peer;
    std::unique_ptr<UnpackedMessage> hello = std::make_unique<UnpackedMessage>();
  };
  // Builds a pending connection from a FakePeer pair and unpacks a DATA_HELLO whose NCB names the
  // caller. peerPort 50000 is the connection's source port, while the hello announces callerPort.
  // The first test shows that the bound session takes 4101 from the hello, not 50000.
  static Incoming Connection(const std::string& caller, const std::string& address,
                             int32_t callerPort = 4101) {
    Incoming in;
    auto [engineEnd, peer] = FakePeer::Pair();
    in.connection.socket = std::move(engineEnd);
    in.connection.peerAddress = address;
    in.connection.peerPort = 50000;
    in.peer = std::move(peer);
    const NCB call = MakeNamedNcb(kNcbCall, caller, "GLOA210");
    Unpack(PackMessage(MESS_DATA_HELLO, PackNcb(call), 0, callerPort, nullptr, 0), *in.hello);
    return in;
  }
  // AcceptPeer returns whether the connection was bound to a LISTEN. A bound connection gives up
  // its socket to the new session, and a refused one keeps it, as the first test checks through
  // socket.valid().
  bool Offer(Incoming& in) { return AcceptPeer(node(), in.connection, *in.hello); }

  // A live session for ncb; the test holds the peer's end.
  FakePeer OpenSession(NCB& ncb) {
    auto [engineEnd, peer] = FakePeer::Pair();
    PutSession(&ncb, std::make_shared<TcpSession>(std::move(engineEnd), "127.0.0.2", 4100, &ncb));
    return std::move(peer);
  }
  // Sets the manual clock first, so heartbeat, timeout and fault-delay decisions in PollSessions
  // see exactly this time.
  void PollAt(NetMillis at) {
    clock_.Set(at);
    PollSessions(node());
  }
  // One poll at the clock's time (socket pairs deliver what the peer sent at once).
  void Poll() { PollSessions(node()); }
};

// A LISTEN on GLOA210 that expects the given caller, already marked pending. Tests still call
// ArmListen when an incoming hello must be able to find it.
NCB ArmedListen(const char* caller) {
  NCB listen = MakeNamedNcb(kNcbListen, "GLOA210", caller);
  MarkNcbPending(&listen);
  return listen;
}

TEST_F(DataSessionTest,
       AHelloBindsByTheCallersNameElseANamelessOneToAMarkedListenFromTheAnnouncedAddress) {
  // Both listens are armed, but only forOne is open with an announced address. That makes forOne
  // the only candidate for a nameless hello from 127.0.0.1.
  NCB forOne = ArmedListen("GLOA211");
  NCB forTwo = ArmedListen("GLOA212");
  ArmListen(&forOne);
  ArmListen(&forTwo);
  // forOne was marked first and announced its caller at 127.0.0.1.
  SetNcbLsn(&forOne, kLsnOpen);
  RememberAnnouncedCaller(&forOne, "127.0.0.1");

  // The caller's name picks forTwo even though forOne was marked first. Binding sets completion to
  // OK and the LSN to open, leaves the retcode pending, and leaves forOne untouched.
  Incoming byName = Connection("GLOA212", "127.0.0.2");
  ASSERT_TRUE(Offer(byName));
  EXPECT_EQ(FindSession(&forTwo)->peerPort, 4101u);
  EXPECT_EQ(NcbCompletion(&forTwo), kNrcOk);
  EXPECT_EQ(NcbLsn(&forTwo), kLsnOpen);
  EXPECT_EQ(NcbRetcode(&forTwo), kNrcPending);  // kept: the retcode stays as it was
  EXPECT_TRUE(NcbPending(&forOne));

  struct Case {
    const char* what;
    const char* caller;
    const char* address;
    bool bound;
  };
  // Each case is offered in order after forTwo is bound. The repeated GLOA212 hello fails because
  // forTwo already has a session. A different name from the announced address does not fall back
  // to forOne. Only the last, nameless case binds forOne.
  const Case cases[] = {
      {"nameless from another address", "", "127.0.0.2", false},
      {"unknown name from another address", "GLOA219", "127.0.0.2", false},
      {"a second hello for a live session", "GLOA212", "127.0.0.2", false},
      {"another caller's name from the announced address", "GLOA213", "127.0.0.1", false},
      {"nameless from the announced address", "", "127.0.0.1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Incoming in = Connection(c.caller, c.address);
    EXPECT_EQ(Offer(in), c.bound);
    EXPECT_EQ(in.connection.socket.valid(), !c.bound);
  }
  EXPECT_EQ(FindSession(&forOne)->peerAddress, "127.0.0.1");
  // This line is logged by the first case, a nameless hello from an address no listen announced.
  EXPECT_TRUE(TextContains(NetLogText(),
                           "AcceptPeer: nobody listening for caller [] yet, connection parked\n"));
}

TEST_F(DataSessionTest, AnEarlyHelloBindsOnceItsListenIsArmedAndKeepsWhatFollowedIt) {
  // No listen exists yet, so the offer fails and the connection, along with its unread bytes,
  // stays with the caller for a later offer.
  Incoming in = Connection("GLOA211", "127.0.0.1");
  EXPECT_FALSE(Offer(in));
  NCB listen = ArmedListen("GLOA211");
  ArmListen(&listen);
  // Bytes that came behind the hello stay unframed in the connection until its new owner reads.
  const std::string follow = FrameOf(DirectSend("after hello"));
  // The framed DIRECT_SEND is placed in the connection's receive buffer, as if it had arrived
  // right after the hello. Once the second offer binds, the poll must frame it into the new
  // session's queue.
  in.connection.recv.bytes = follow;
  ASSERT_TRUE(Offer(in));
  Poll();
  auto session = FindSession(&listen);
  ASSERT_NE(session, nullptr);
  std::string got;
  ASSERT_TRUE(session->TakeOldestReceived(got));
  EXPECT_EQ(got, DirectSend("after hello"));
}

TEST_F(DataSessionTest, SessionsQueueWholeMessagesAnswerHeartbeatsAndProbeOncePerSilence) {
  NCB ncb = ArmedListen("GLOA211");
  FakePeer peer = OpenSession(ncb);
  auto session = FindSession(&ncb);
  // The 61440-byte payload checks that a large message is queued whole, not split across polls.
  const std::string big(61440, 'x');
  ASSERT_TRUE(peer.Send(DirectSend("one")));
  ASSERT_TRUE(peer.Send(DirectSend(big)));
  // The heartbeat is answered with an ACK and never queued, which is why the loop waits for a
  // count of 2, not 3.
  ASSERT_TRUE(peer.Send(PackTransportMessage(MESS_HEARTBEAT, 0, 4100)));
  // Up to 50 rounds of a 10 ms wait and a poll at time 100. The last data received at 100 starts
  // the silence that the probe and timeout steps below measure from.
  for (int i = 0; i < 50 && session->ReceivedCount() < 2; ++i) {
    WaitReadable(session->socket(), 10);
    PollAt(100);
  }
  ASSERT_EQ(session->ReceivedCount(), 2u);
  std::string got;
  ASSERT_TRUE(session->TakeOldestReceived(got));
  EXPECT_EQ(got, DirectSend("one"));
  ASSERT_TRUE(session->TakeOldestReceived(got));
  EXPECT_EQ(got, DirectSend(big));
  auto ack = peer.NextUnpacked(500);
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->type, MESS_HEARTBEAT_ACK);
  EXPECT_EQ(ack->senderDataPort, node().dataPort);
  const std::string log = NetLogText();
  // With two messages unread, the log notes the queue depth and warns that receives now run one
  // turn behind.
  EXPECT_TRUE(TextContains(log, "PollSessions: queued DIRECT_SEND size=61440 (queue=2)\n"));
  EXPECT_TRUE(
      TextContains(log,
                   "PollSessions: NOTE data queue depth 2 for peer 127.0.0.2:4100 - receives "
                   "now run one turn behind\n"));
  EXPECT_TRUE(TextContains(log, "PollSessions: HEARTBEAT \xE2\x86\x92 ACK\n"));

  // Silence from 100 on: one probe at 1,100 and none after it while the silence lasts.
  struct Step {
    NetMillis at;
    bool probe;
  };
  // The last receive was at 100. At 1099 there is no probe. At 1100, 1000 ms of silence, one
  // HEARTBEAT is sent. At 2100 and 4000 nothing more is sent while the silence continues.
  for (const Step s : {Step{1099, false}, Step{1100, true}, Step{2100, false}, Step{4000, false}}) {
    SCOPED_TRACE(s.at);
    PollAt(s.at);
    auto m = peer.NextUnpacked(30);
    EXPECT_EQ(m != nullptr && m->type == MESS_HEARTBEAT, s.probe);
  }
  EXPECT_TRUE(session->IsAlive());
  // The timeout is 5000 ms from the last receive at 100. The session is alive at 5099 and ends at
  // 5100. It closes its socket and sets both completion and retcode to session-closed.
  PollAt(5099);
  EXPECT_TRUE(session->IsAlive());
  PollAt(5100);
  EXPECT_FALSE(session->IsAlive());
  EXPECT_EQ(session->socket(), kInvalidSocket);
  EXPECT_TRUE(peer.WaitClosed(500));
  EXPECT_EQ(NcbCompletion(&ncb), kNrcSessionClosed);
  EXPECT_EQ(NcbRetcode(&ncb), kNrcSessionClosed);
  EXPECT_TRUE(TextContains(NetLogText(), "PollSessions: timeout 5000ms peer=127.0.0.2:4100\n"));
}

TEST_F(DataSessionTest, APeerThatClosesCompletesItsNcbAndTheSocketStaysUntilRemoved) {
  NCB ncb = ArmedListen("GLOA211");
  FakePeer peer = OpenSession(ncb);
  auto session = FindSession(&ncb);
  // Unlike a timeout, loss of the peer marks the session dead but keeps its descriptor until
  // RemoveSession, and it queues a DISCONNECTED notice for the main thread.
  peer.Close();
  Poll();
  EXPECT_FALSE(session->IsAlive());
  EXPECT_NE(session->socket(), kInvalidSocket);
  EXPECT_EQ(NcbCompletion(&ncb), kNrcSessionClosed);
  std::vector<std::string> notices;
  DrainConnectionNotices([&](const std::string& n) { notices.push_back(n); });
  EXPECT_EQ(notices, std::vector<std::string>{"DISCONNECTED TO: 127.0.0.2:4100"});
  EXPECT_TRUE(TextContains(NetLogText(), "PollSessions: peer 127.0.0.2:4100 disconnected\n"));
}

// Whatever ends a session empties its queue at once: a dead session delivers nothing.
TEST_F(DataSessionTest, AClosedTimedOutOrLostSessionFreesItsQueueAtOnce) {
  struct Case {
    const char* what;
    std::function<void(TcpSession&, FakePeer&)> end;
  };
  // The three ways a session ends: an explicit Close, a poll 5000 ms past the current clock (the
  // timeout limit the previous test shows), and the peer closing before a poll.
  const Case cases[] = {
      {"closed", [](TcpSession& session, FakePeer&) { session.Close(); }},
      {"timed out", [this](TcpSession&, FakePeer&) { PollAt(clock_.Now() + 5000); }},
      {"lost", [this](TcpSession&, FakePeer& peer) {
         peer.Close();
         Poll();
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NCB ncb = ArmedListen("GLOA211");
    FakePeer peer = OpenSession(ncb);
    auto session = FindSession(&ncb);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(peer.Send(DirectSend(std::string(1000, 'q'))));
    }
    // Three 1000-byte messages are queued before the session ends. The assertions after c.end
    // check that ending it dropped all three and their bytes.
    for (int i = 0; i < 100 && session->ReceivedCount() < 3; ++i) {
      WaitReadable(session->socket(), 10);
      Poll();
    }
    ASSERT_EQ(session->ReceivedCount(), 3u);
    c.end(*session, peer);
    EXPECT_FALSE(session->IsAlive());
    EXPECT_EQ(session->ReceivedCount(), 0u);
    EXPECT_EQ(session->UnreadBytes(), 0u);
    // Removes the table entry, so the next case opens its own session for its NCB.
    RemoveSession(&ncb);
  }
}

// A peer that sends more than the game takes (here: a LISTEN bound by a stranger, and
// nobody receiving) fills the session up to either limit and loses it with the next
// message, queued or held back by fault injection alike.
TEST_F(DataSessionTest, APeerPastFiveHundredTwelveMessagesOrFourMebibytesUnreadLosesItsSession) {
  struct Case {
    const char* what;
    std::size_t payload;
    std::size_t fit;  // messages that stay within the limits
    bool held;
  };
  // Small messages reach the message-count limit first. Maximum-size messages reach the byte limit
  // first, after kMaxUnreadBytes / kMaxMessageLength of them. The held case uses the small sizes
  // but keeps every message in fault injection.
  const Case cases[] = {
      {"small messages", 16, kMaxUnreadMessages, false},
      {"the largest messages", kMaxPayloadLength, kMaxUnreadBytes / kMaxMessageLength, false},
      {"held back", 16, kMaxUnreadMessages, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the fault settings for each case, so the held case's settings cannot affect a later
    // one.
    ActiveFaultSettings = {};
    if (c.held) {
      // The fields run delay, jitter, stall, stallEvery, on, in the order the last fault test
      // cycles through them. A delay of 1,000,000 ms keeps every message held for the whole case,
      // and held messages still count as unread.
      ActiveFaultSettings = {1000000, 0, 0, 0, true};
    }
    NCB ncb = ArmedListen("GLOA215");
    FakePeer peer = OpenSession(ncb);
    auto session = FindSession(&ncb);
    const std::string message = DirectSend(std::string(c.payload, 'f'));
    // Each message is waited for until the unread count rises by exactly one. This proves all fit
    // messages are accepted before the one that crosses the limit.
    for (std::size_t i = 0; i < c.fit; ++i) {
      ASSERT_TRUE(peer.Send(message)) << i;
      for (int w = 0; w < 100 && session->UnreadMessages() <= i; ++w) {
        WaitReadable(session->socket(), 10);
        Poll();
      }
      ASSERT_EQ(session->UnreadMessages(), i + 1);
    }
    EXPECT_TRUE(session->IsAlive());
    ASSERT_TRUE(peer.Send(message));
    for (int w = 0; w < 100 && session->IsAlive(); ++w) {
      WaitReadable(session->socket(), 10);
      Poll();
    }
    EXPECT_FALSE(session->IsAlive());
    EXPECT_EQ(session->UnreadMessages(), 0u);
    EXPECT_EQ(session->UnreadBytes(), 0u);
    EXPECT_EQ(session->socket(), kInvalidSocket);
    EXPECT_EQ(NcbCompletion(&ncb), kNrcSessionClosed);
    EXPECT_TRUE(peer.WaitClosed(2000));
    RemoveSession(&ncb);
  }
  ActiveFaultSettings = {};
  // The logged byte total comes from the small-message case: 512 messages, each of header plus 16
  // payload bytes.
  EXPECT_TRUE(TextContains(
      NetLogText(),
      "PollSessions: peer 127.0.0.2:4100 sent more than the game takes (512 messages, " +
          std::to_string(kMaxUnreadMessages * (kMessageHeaderSize + 16)) +
          " bytes unread, at most 512 and 4194304) - closing the session\n"));
}

// The main thread's close (a HANG UP or a new match) only ends the connection; the
// descriptor stays the session's until NetThread closes it, so NetThread never reads a
// descriptor that a new connection took over.
TEST_F(DataSessionTest, ASessionClosedOffNetThreadKeepsItsDescriptorUntilNetThreadClosesIt) {
  // The test holds the gate, so NetThread blocks inside its poll step just before PollSessions.
  // The running flag tells the test that the thread has reached that point.
  std::mutex gate;
  std::unique_lock<std::mutex> held(gate);
  std::atomic<bool> running{false};
  ThreadSteps().pollSessions = [&gate, &running](NetworkClass& transport) {
    running = true;
    std::lock_guard<std::mutex> pass(gate);
    PollSessions(transport);
  };
  NCB ncb = ArmedListen("GLOA211");
  FakePeer peer = OpenSession(ncb);
  auto session = FindSession(&ncb);
  const Socket fd = session->socket();
  StartNetwork(NetStartInputs{});
  for (int i = 0; i < 10000 && !running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(running);
  // Close on the main thread ends the connection, and the peer sees it closed, but the descriptor
  // number stays the same while NetThread is blocked.
  session->Close();
  EXPECT_EQ(session->socket(), fd);
  EXPECT_TRUE(peer.WaitClosed(5000));
  // Releasing the gate lets NetThread run PollSessions, which closes the descriptor and sets the
  // socket to invalid.
  held.unlock();
  for (int i = 0; i < 10000 && session->socket() != kInvalidSocket; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(session->socket(), kInvalidSocket);
  StopNetwork();
}

TEST_F(DataSessionTest, FaultsHoldMessagesBackInArrivalOrderFromTheFixedSeed) {
  {
    SCOPED_TRACE("jitter from the seed");
    // With jitter 50 and a fixed seed, the drawn delays repeat from run to run. Each of the five
    // values lies within 0 to 50.
    const NetFaultSettings jitter{0, 50, 0, 0, true};
    std::vector<NetMillis> drawn;
    for (int i = 0; i < 5; ++i) {
      drawn.push_back(NextFaultDelay(jitter));
    }
    EXPECT_EQ(drawn, (std::vector<NetMillis>{48, 43, 34, 30, 46}));
  }
  {
    SCOPED_TRACE("a delay of 200 releases at 200, not 199");
    ActiveFaultSettings = {200, 0, 0, 0, true};
    NCB ncb = ArmedListen("GLOA211");
    FakePeer peer = OpenSession(ncb);
    auto session = FindSession(&ncb);
    ASSERT_TRUE(peer.Send(DirectSend("held")));
    // The bytes are read at PollAt(0), so the 200 ms delay ends at exactly 200.
    WaitReadable(session->socket(), 500);
    PollAt(0);
    PollAt(199);
    EXPECT_EQ(session->ReceivedCount(), 0u);
    PollAt(200);
    EXPECT_EQ(session->ReceivedCount(), 1u);
    RemoveSession(&ncb);
  }
  {
    SCOPED_TRACE("every tenth message over two sessions stalls, the rest behind it waits");
    // Stall 300 ms on every tenth message, with the count shared across all sessions.
    ActiveFaultSettings = {0, 0, 300, 10, true};
    NCB a = ArmedListen("GLOA211");
    NCB b = ArmedListen("GLOA212");
    FakePeer peerA = OpenSession(a);
    FakePeer peerB = OpenSession(b);
    auto sessionA = FindSession(&a);
    auto sessionB = FindSession(&b);
    // Nine messages go through as they come; the tenth (on B) waits 300 ms, and so does the
    // eleventh behind it.
    for (int i = 0; i < 9; ++i) {
      FakePeer& peer = i % 2 == 0 ? peerA : peerB;
      ASSERT_TRUE(peer.Send(DirectSend("m" + std::to_string(i))));
      WaitReadable((i % 2 == 0 ? sessionA : sessionB)->socket(), 500);
      PollAt(1000 + i);
    }
    // m9 is the tenth message overall, so it stalls from 1010 until 1310. m10 on the same session
    // waits behind it to keep arrival order.
    ASSERT_TRUE(peerB.Send(DirectSend("m9")));
    ASSERT_TRUE(peerB.Send(DirectSend("m10")));
    WaitReadable(sessionB->socket(), 500);
    PollAt(1010);
    EXPECT_EQ(sessionA->ReceivedCount(), 5u);
    EXPECT_EQ(sessionB->ReceivedCount(), 4u);
    PollAt(1309);
    EXPECT_EQ(sessionB->ReceivedCount(), 4u);
    PollAt(1310);
    EXPECT_EQ(sessionB->ReceivedCount(), 6u);
    std::string got;
    // Skips B's four earlier messages to show that the stalled m9 comes out before m10.
    for (int i = 0; i < 4; ++i) {
      sessionB->TakeOldestReceived(got);
    }
    ASSERT_TRUE(sessionB->TakeOldestReceived(got));
    EXPECT_EQ(got, DirectSend("m9"));
    EXPECT_TRUE(
        TextContains(NetLogText(), "NETFAULT: stalling a message by 300ms (retransmit-like)\n"));
  }
}

TEST_F(DataSessionTest, FaultInjectionIsOnOnlyForADelayAJitterOrACompleteStall) {
  struct Case {
    NetFaultSettings fault;
    bool on;
  };
  // Only a nonzero delay, a nonzero jitter, or a stall together with a nonzero stallEvery turns
  // injection on. A stall length or an interval alone does not. The on flag passed in is false in
  // every case, and StartNetwork computes it afresh.
  const Case cases[] = {{{0, 0, 0, 0, false}, false},  {{1, 0, 0, 0, false}, true},
                        {{0, 1, 0, 0, false}, true},   {{0, 0, 300, 0, false}, false},
                        {{0, 0, 0, 10, false}, false}, {{0, 0, 300, 10, false}, true}};
  for (const Case& c : cases) {
    NetStartInputs inputs;
    inputs.fault = c.fault;
    StartNetwork(inputs);
    EXPECT_EQ(ActiveFaultSettings.on, c.on) << c.fault.delay << " " << c.fault.jitter << " "
                                            << c.fault.stall << " " << c.fault.stallEvery;
    StopNetwork();
  }
}

// A connect-wait hook that returns 0 every time, so the connect never completes and times out. It
// also checks that no wait asked of it is longer than kDataConnectLimitMs.
int NeverConnects(Socket, int timeoutMs) {
  EXPECT_LE(timeoutMs, kDataConnectLimitMs);
  return 0;
}

TEST_F(DataSessionTest, ACallerConnectsAndSaysHelloOrGivesUpWithoutASession) {
  OwnedSocket listener = ListenOnLoopback(0);
  const int32_t port = BoundPort(listener.get());
  NCB call = MakeNamedNcb(kNcbCall, "GLOA211", "GLOA210");
  // A real loopback listener accepts the call. The session exists right after the connect, and the
  // first message it sends is a DATA_HELLO carrying the node's data port and the calling name as a
  // 16-byte name field.
  ASSERT_TRUE(ConnectDataToPeer(node(), &call, "127.0.0.1", port));
  ASSERT_NE(FindSession(&call), nullptr);
  ASSERT_GT(WaitReadable(listener.get(), 1000), 0);
  FakePeer accepted(OwnedSocket(::accept(listener.get(), nullptr, nullptr)));
  auto hello = accepted.NextUnpacked(1000);
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->type, MESS_DATA_HELLO);
  EXPECT_EQ(hello->senderDataPort, node().dataPort);
  EXPECT_EQ(std::string(hello->ncb.name, 16), NodeNameField("GLOA211"));
  RemoveSession(&call);

  const int32_t refusing = FreeTcpPort();
  struct Case {
    const char* what;
    const char* address;
    int64_t port;
  };
  // Each case must fail without leaving a session: a port where nothing listens, the out-of-range
  // ports 0 and 70000, a host name, and an address with only three parts.
  const Case cases[] = {{"a refusing port", "127.0.0.1", refusing},
                        {"port 0", "127.0.0.1", 0},
                        {"port 70,000", "127.0.0.1", 70000},
                        {"a host name", "localhost", port},
                        {"an address without its end", "127.0.0", port}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ConnectDataToPeer(node(), &call, c.address, c.port));
    EXPECT_EQ(FindSession(&call), nullptr);
  }
  // This listener does accept connections, but the hook makes the wait report nothing ready. The
  // call fails on the time limit, logs the error, and leaves no session.
  SetConnectWaitForTests(NeverConnects);
  OwnedSocket silent = ListenOnLoopback(0);
  EXPECT_FALSE(ConnectDataToPeer(node(), &call, "127.0.0.1", BoundPort(silent.get())));
  EXPECT_EQ(FindSession(&call), nullptr);
  EXPECT_TRUE(TextContains(NetLogText(), "ConnectDataToPeer: failed err=110\n"));
}

}  // namespace
