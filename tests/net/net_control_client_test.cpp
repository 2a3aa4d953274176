// The control client: the server's answers, the election of a new server, the take-over,
// and connects that never hold NetThread, with the test playing the server.
#include <sys/socket.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/control_client.h"
#include "engine/net/data_sessions.h"
#include "engine/net/outgoing_connect.h"
#include "engine/net/wire_format.h"
#include "tests/net/net_test_fixture.h"
#include "tests/support/fake_peer.h"
#include "tests/support/net_requests.h"

namespace {

// Each test starts with a client-only node installed as the active transport and marked as having
// a confirmed server. Its control socket is one end of a socket pair whose other end is server_,
// so whatever the client sends its server can be read from server_, and closing server_ looks to
// the node like losing the server.
class ControlClientTest : public NetStateTest {
 protected:
  ControlClientTest() {
    NetLogEnabled = true;
    InstallTransportForTests(std::make_unique<NetworkClass>(false, true, "127.0.0.1", 0, 1));
    node().serverConfirmed = true;
    auto [engineEnd, peer] = FakePeer::Pair();
    InstallCtrlSocket(std::move(engineEnd));
    server_ = std::move(peer);
  }
  // Clears the connect-wait hook a test may install (NeverConnects below), so it does not carry
  // over into later tests.
  ~ControlClientTest() override { SetConnectWaitForTests(nullptr); }

  NetworkClass& node() { return *ActiveTransport(); }
  // Feeds message to the client as if it had arrived on the control connection: it is unpacked
  // into a fresh UnpackedMessage and passed to HandleClient.
  void Handle(const std::string& message) {
    auto m = std::make_unique<UnpackedMessage>();
    Unpack(message, *m);
    HandleClient(node(), *m);
  }
  // Issues ncb and returns the command index of the request the server got.
  int32_t Issue(NCB& ncb) {
    // If no request reaches server_ in time the expectation fails and -1 is returned, which
    // matches no pending command.
    CallNetbios(&ncb);
    auto request = server_.NextUnpacked(500);
    EXPECT_NE(request, nullptr);
    return request ? request->commandIndex : -1;
  }
  // Scans a copy of the pending commands; -1 means none has that index, for example after the
  // command was cleared or never issued.
  int32_t KindOf(int32_t index) {
    for (const PendingCommand& c : CopyPendingCommands()) {
      if (c.commandIndex == index) {
        return c.kind;
      }
    }
    return -1;
  }

  FakePeer server_;
};

// Lays out a CALL_ACCEPT payload: the address bytes from offset 0, cut to size, and the port as
// four bytes at offset 64 only when the payload reaches 68 bytes. A 64-character address fills
// bytes 0 to 63 with no NUL, and a size of 67 carries the address but no port.
std::string CallAccept(const NCB& call, int32_t index, std::string_view address, int64_t port,
                       uint32_t size = 68) {
  std::string payload(size, '\0');
  std::memcpy(payload.data(), address.data(), std::min<std::size_t>(address.size(), size));
  if (size >= 68) {
    const int32_t p = static_cast<int32_t>(port);
    std::memcpy(payload.data() + 64, &p, 4);
  }
  return PackMessage(MESS_SERVER_CALL_ACCEPT, PackNcb(call), index, kServerAnswerPort,
                     payload.data(), size);
}

TEST_F(ControlClientTest, NameAnswersSetTheKindAndTheNodesOwnName) {
  struct Case {
    int32_t type;
    int32_t kind;
    const char* own;
  };
  for (const Case c : {Case{MESS_SERVER_TESTADDNAME_OK, kKindNameGranted, "GLOA211"},
                       Case{MESS_SERVER_TESTADDNAME_REJECT, kKindNameRefused, ""}}) {
    SCOPED_TRACE(c.type);
    net_testing::ResetDispatcher();
    NCB add = MakeNamedNcb(kNcbAddName, "GLOA211", "");
    const int32_t index = Issue(add);
    EXPECT_EQ(PendingNodeName(), "GLOA211");
    // An answer under an index no command has must leave the add-name command as sent and the
    // node's name untouched.
    Handle(PackTransportMessage(c.type, index + 7, kServerAnswerPort));  // nobody's index
    EXPECT_EQ(KindOf(index), kKindAddNameSent);
    // The answer under the real index decides: OK grants GLOA211 as the node's own name, REJECT
    // leaves it empty, and either way the pending name is cleared.
    Handle(PackTransportMessage(c.type, index, kServerAnswerPort));
    EXPECT_EQ(KindOf(index), c.kind);
    EXPECT_EQ(OwnNodeName(), c.own);
    EXPECT_EQ(PendingNodeName(), "");
  }
  EXPECT_TRUE(TextContains(NetLogText(), "NAMES: this node is [GLOA211]\n"));
}

TEST_F(ControlClientTest, ACallAcceptOpensTheSessionBeforeItCompletesTheCall) {
  OwnedSocket listener = ListenOnLoopback(0);
  const int32_t port = BoundPort(listener.get());
  const int32_t refusing = FreeTcpPort();
  const std::string longAddress(64, '1');
  struct Case {
    const char* what;
    std::string address;
    int64_t port;
    uint32_t size;
    bool session;
    uint8_t lsn;
  };
  // Whatever the payload, the CALL completes with kNrcOk and is marked accepted. Only the first
  // case, a readable address with a port that a listener answers, also opens a session. A port of
  // 0 or a payload too short for the port leaves the lsn at kLsnCalling; an unterminated address,
  // a port above 65535 or a refused connect still give kLsnOpen but no session.
  const Case cases[] = {
      {"a listener", "127.0.0.1", port, 68, true, kLsnOpen},
      {"port 0", "127.0.0.1", 0, 68, false, kLsnCalling},
      {"67 bytes", "127.0.0.1", port, 67, false, kLsnCalling},
      {"an address without its NUL", longAddress, port, 68, false, kLsnOpen},
      {"port 70,000", "127.0.0.1", 70000, 68, false, kLsnOpen},
      {"a refusing peer", "127.0.0.1", refusing, 68, false, kLsnOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NCB call = MakeNamedNcb(kNcbCall, "GLOA211", "GLOA210");
    const int32_t index = Issue(call);
    Handle(CallAccept(call, index, c.address, c.port, c.size));
    EXPECT_EQ(NcbCompletion(&call), kNrcOk);
    EXPECT_EQ(NcbRetcode(&call), kNrcOk);
    EXPECT_EQ(NcbLsn(&call), c.lsn);
    EXPECT_EQ(KindOf(index), kKindCallAccepted);
    EXPECT_EQ(FindSession(&call) != nullptr, c.session);
    // The NCB counts as armed exactly when its lsn reads kLsnOpen, across all six cases.
    EXPECT_EQ(IsArmed(&call), c.lsn == kLsnOpen);
    // Each case cleans up its session, armed listens and pending commands, so the next Issue and
    // KindOf see nothing left over.
    RemoveSession(&call);
    ClearArmedListens();
    ClearPendingCommands();
  }
  // An answer for no command opens nothing.
  NCB stray = MakeNamedNcb(kNcbCall, "GLOA211", "GLOA210");
  // Index 999 belongs to no command, so this accept, the reject and the name answer below must
  // neither open a session nor leave a pending command behind.
  Handle(CallAccept(stray, 999, "127.0.0.1", port));
  EXPECT_EQ(FindSession(&stray), nullptr);
  for (const int32_t type : {MESS_SERVER_CALL_REJECT, MESS_SERVER_TESTADDNAME_OK}) {
    Handle(PackTransportMessage(type, 999, kServerAnswerPort));
  }
  EXPECT_TRUE(CopyPendingCommands().empty());
}

TEST_F(ControlClientTest, AListenAcceptMarksTheFirstListenForThatCallerByAllSixteenBytes) {
  // Four listens are armed in this order: one for another caller, one whose callname differs only
  // in being shorter, and two identical ones for GLOA211; only the first of the identical pair may
  // take the accept.
  NCB other = MakeNamedNcb(kNcbListen, "GLOA210", "GLOA212");
  NCB shorter = MakeNamedNcb(kNcbListen, "GLOA210", "GLOA21");
  NCB first = MakeNamedNcb(kNcbListen, "GLOA210", "GLOA211");
  NCB second = MakeNamedNcb(kNcbListen, "GLOA210", "GLOA211");
  for (NCB* n : {&other, &shorter, &first, &second}) {
    ArmListen(n);
  }
  const NCB call = MakeNamedNcb(kNcbCall, "GLOA211", "GLOA210");
  std::string payload(120, '\0');
  std::memcpy(payload.data() + 49, "127.0.0.2", 9);
  const int32_t port = 4101;
  std::memcpy(payload.data() + 116, &port, 4);
  const std::string announce =
      PackMessage(MESS_SERVER_LISTEN_ACCEPT, PackNcb(call), 5, 0, payload.data(), 120);
  Handle(announce);
  EXPECT_EQ(NcbLsn(&first), kLsnOpen);
  // The second identical listen keeps lsn 0 because the first match takes the accept and the
  // search stops there.
  EXPECT_EQ(NcbLsn(&second), 0);
  // GLOA21 padded with spaces differs from GLOA211 in the seventh byte, so comparing all sixteen
  // bytes rejects it.
  EXPECT_EQ(NcbLsn(&shorter), 0);
  EXPECT_EQ(AnnouncedCaller(&first), "127.0.0.2");
  const std::string log = NetLogText();
  EXPECT_TRUE(TextContains(log,
                           "setListen: candidate name=[GLOA210        ] call=[GLOA212        ] NO "
                           "MATCH\n"));
  EXPECT_TRUE(
      TextContains(log, "setListen: MATCH name=[GLOA210        ] call=[GLOA211        ] lsn=20\n"));
  EXPECT_TRUE(TextContains(log, "HandleClient: LISTEN_ACCEPT caller=127.0.0.2:4101\n"));
  // With no armed listens left, the same announcement finds no candidate at all.
  ClearArmedListens();
  Handle(announce);
  EXPECT_TRUE(TextContains(NetLogText(), "setListen: NO MATCH\n"));
}

// Ten entries are built but only eight are kept, in payload order, so GLOA217 ends up last and
// GLOA218 and GLOA219 are dropped.
TEST_F(ControlClientTest, ARosterIsReadAsAtMostEightAndADroppedMemberReleasesItsWaiters) {
  RosterBuilder ten;
  for (int i = 0; i < 10; ++i) {
    ten.Add("GLOA21" + std::to_string(i), "127.0.0.1", 4100 + i);
  }
  std::string payload = ten.Payload();
  // Names and addresses that fill their fields end in a forced NUL.
  std::memset(payload.data(), 'N', 16);
  std::memset(payload.data() + 16, 'A', 64);
  Handle(PackTransportMessage(MESS_SERVER_ROSTER, 10, 0, payload.data(),
                              static_cast<uint32_t>(payload.size())));
  std::vector<RosterEntry> roster = CopyRoster();
  ASSERT_EQ(roster.size(), 8u);
  EXPECT_EQ(std::string(roster[0].name), std::string(15, 'N'));
  EXPECT_EQ(std::string(roster[0].address), std::string(63, 'A'));
  EXPECT_EQ(std::string(roster[7].name), "GLOA217");

  // GLOA213 is in the first roster but not in the next one, so dropping it must release this
  // waiting CALL with kNrcSessionClosed.
  NCB waiting = MakeNamedNcb(kNcbCall, "GLOA210", "GLOA213");
  Issue(waiting);
  RosterBuilder fewer;
  fewer.Add("GLOA211", "127.0.0.1", 4101);
  Handle(fewer.Message(0));
  EXPECT_EQ(CopyRoster().size(), 1u);
  EXPECT_EQ(NcbCompletion(&waiting), kNrcSessionClosed);
  // An empty roster message empties the roster.
  Handle(RosterBuilder().Message(0));
  EXPECT_TRUE(CopyRoster().empty());
  EXPECT_TRUE(
      TextContains(NetLogText(), "ROSTER: 1 member(s) received: GLOA211@127.0.0.1:4101 \n"));
}

// On a server node the client reads back the server's broadcasts, possibly after the server
// made a newer one: an echo older than the installed roster changes nothing, while a roster
// from another node's server always counts.
TEST_F(ControlClientTest, AnEchoOfAnOlderBroadcastNeverReplacesTheNewerRoster) {
  const RosterBuilder before = RosterBuilder().Add("GLOA210", "127.0.0.1", 4100);
  // after is a copy of before with the joiner GLOA211 added, so it is the newer, larger roster.
  const RosterBuilder after = RosterBuilder(before).Add("GLOA211", "127.0.0.2", 4101);
  NCB listen = MakeNamedNcb(kNcbListen, "GLOA210", "GLOA211");
  // The listen waits for GLOA211, the member that only the newer roster holds.
  Issue(listen);
  // The server's two broadcasts, both sent to this node's own client.
  for (const RosterBuilder* made : {&before, &after}) {
    const RosterNumber number = NumberNewRoster();
    ASSERT_TRUE(InstallRosterReleasingDropped(made->entries(), number));
    NoteRosterSentToOwnClient(number);
  }
  // The echo of before is older than the installed after: the roster keeps both members and the
  // listen for GLOA211 stays pending.
  Handle(before.Message(0));
  EXPECT_EQ(CopyRoster().size(), 2u);
  EXPECT_TRUE(NcbPending(&listen));
  // The echo of after brings nothing new, so the size stays at two.
  Handle(after.Message(0));
  EXPECT_EQ(CopyRoster().size(), 2u);
  EXPECT_TRUE(
      TextContains(NetLogText(), "ROSTER: older than the roster this node has, not installed\n"));

  // No echo on its way: a roster without the joiner means it left.
  Handle(before.Message(0));
  EXPECT_EQ(CopyRoster().size(), 1u);
  EXPECT_EQ(NcbCompletion(&listen), kNrcSessionClosed);
}

TEST(ElectionTest, TheFirstSurvivorInRosterOrderTakesOverAndTheOthersFollowIt) {
  const std::vector<RosterEntry> three = RosterBuilder()
                                             .Add("GLOA210", "127.0.0.1", 3030)
                                             .Add("GLOA211", "127.0.0.1", 4101)
                                             .Add("GLOA212", "127.0.0.1", 4102)
                                             .entries();
  const std::vector<RosterEntry> onlyServer =
      RosterBuilder().Add("GLOA210", "127.0.0.1", 3030).entries();
  const std::vector<RosterEntry> apart =
      RosterBuilder().Add("GLOA210", "127.0.0.1", 3030).Add("GLOA211", "192.0.2.9", 4101).entries();
  struct Case {
    const char* what;
    const std::vector<RosterEntry>* roster;
    const char* serverAddress;
    const char* own;
    Election::Outcome outcome;
    const char* lost;
    const char* successor;
    const char* followAddress;
    int32_t followPort;
  };
  const std::vector<RosterEntry> none;
  const Case cases[] = {
      {"the next node takes over", &three, "127.0.0.1", "GLOA211", Election::kBecomeServer,
       "GLOA210", "GLOA211", "", 0},
      {"the third follows it", &three, "127.0.0.1", "GLOA212", Election::kFollow, "GLOA210",
       "GLOA211", "127.0.0.1", 4101},
      {"an unnamed node follows", &three, "127.0.0.1", "", Election::kFollow, "GLOA210", "GLOA211",
       "127.0.0.1", 4101},
      {"no roster", &none, "127.0.0.1", "GLOA211", Election::kStayPut, "", "", "", 0},
      {"only the lost server", &onlyServer, "127.0.0.1", "GLOA211", Election::kNobodyLeft,
       "GLOA210", "", "", 0},
      {"the host reached by 127.0.0.2", &three, "127.0.0.2", "GLOA212", Election::kFollow,
       "GLOA210", "GLOA211", "127.0.0.1", 4101},
      {"the host reached from another machine", &three, "192.0.2.4", "GLOA212", Election::kFollow,
       "GLOA210", "GLOA211", "192.0.2.4", 4101},
      {"a successor on a third machine", &apart, "192.0.2.4", "GLOA212", Election::kFollow,
       "GLOA210", "GLOA211", "192.0.2.9", 4101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Election e = ElectSuccessor(*c.roster, c.serverAddress, 3030, c.own);
    EXPECT_EQ(e.outcome, c.outcome);
    EXPECT_EQ(e.lostServer, c.lost);
    EXPECT_EQ(std::string(e.successor.name), c.successor);
    EXPECT_EQ(e.followAddress, c.followAddress);
    EXPECT_EQ(e.followPort, c.followPort);
  }
}

TEST_F(ControlClientTest, TheSuccessorBecomesServerWithTheSurvivorsRegistered) {
  // The lost server GLOA210 sits first, this node GLOA211 second at its own data port, and GLOA212
  // third on another address, so this node is the successor.
  InstallRoster(RosterBuilder()
                    .Add("GLOA210", "127.0.0.1", 1)
                    .Add("GLOA211", "127.0.0.1", node().dataPort)
                    .Add("GLOA212", "127.0.0.2", 4102)
                    .entries());
  SetOwnNodeName("GLOA211");
  // The takeover reports through serverFlag by storing 1 into it.
  std::atomic<uint8_t> flag{0};
  node().serverFlag = &flag;
  // Closing the server's end and polling the control socket is how the node finds out that its
  // server is gone.
  server_.Close();
  PollCtrlSocket(node());
  EXPECT_FALSE(CtrlSocketOpen());
  EXPECT_TRUE(node().isServer.load());
  EXPECT_EQ(flag.load(), 1);
  EXPECT_TRUE(node().hostNameRegistered.load());
  EXPECT_EQ(node().controlPort, node().dataPort);
  EXPECT_EQ(node().serverAddress, "127.0.0.1");
  const std::vector<Registration>& names = ServerNameRegistry().entries();
  ASSERT_EQ(names.size(), 2u);
  // The survivors are registered in roster order with names padded to fifteen characters, each
  // with its roster address; the lost server's name is not among them.
  EXPECT_EQ(names[0].name, "GLOA211        ");
  EXPECT_EQ(names[1].name, "GLOA212        ");
  EXPECT_EQ(names[1].address, "127.0.0.2");
  EXPECT_EQ(CopyRoster().size(), 2u);
  EXPECT_TRUE(TextContains(NetLogText(),
                           "TAKEOVER: server [GLOA210] is gone, [GLOA211] takes over on "
                           "127.0.0.1:" +
                               std::to_string(node().dataPort) + "\n"));

  // Now the server itself: losing its own control connection elects nobody.
  auto [engineEnd, peer] = FakePeer::Pair();
  InstallCtrlSocket(std::move(engineEnd));
  // Emptying the registry first means any registration the next poll made would show up.
  ServerNameRegistry().Clear();
  peer.Close();
  PollCtrlSocket(node());
  // The node is already the server, so losing its own control connection starts no election and
  // registers nobody.
  EXPECT_TRUE(ServerNameRegistry().entries().empty());
}

TEST_F(ControlClientTest, AFollowerConnectsToItsNewServerAndRegistersItsNameAgain) {
  // newServer listens on the port the roster gives the successor GLOA211, and this node is
  // GLOA212, third in the roster, so it follows GLOA211 there.
  OwnedSocket newServer = ListenOnLoopback(0);
  const int32_t newPort = BoundPort(newServer.get());
  InstallRoster(RosterBuilder()
                    .Add("GLOA210", "127.0.0.1", 1)
                    .Add("GLOA211", "127.0.0.1", newPort)
                    .Add("GLOA212", "127.0.0.1", node().dataPort)
                    .entries());
  SetOwnNodeName("GLOA212");
  server_.Close();
  PollCtrlSocket(node());
  // The name is re-registered only once the new control connection is up, so the request waits for
  // now.
  EXPECT_TRUE(ReRegisterPending());
  EXPECT_EQ(node().controlPort, newPort);
  // ConnectToServer never blocks; each call moves the connect along, and WaitReadable gives the
  // listener up to 5 per try to see it, for at most 100 tries.
  for (int i = 0; i < 100 && !CtrlSocketOpen(); ++i) {
    ConnectToServer(node());
    WaitReadable(newServer.get(), 5);
  }
  ASSERT_TRUE(CtrlSocketOpen());
  // The first request on the new connection is the name registration, carrying this node's data
  // port and its 16-byte name field.
  FakePeer accepted(OwnedSocket(::accept(newServer.get(), nullptr, nullptr)));
  auto request = accepted.NextUnpacked(1000);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->type, MESS_CLIENT_TESTADDNAME);
  EXPECT_EQ(request->senderDataPort, node().dataPort);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(request->payload), 16),
            NodeNameField("GLOA212"));
  // The pending re-registration is cleared once the request has gone out.
  EXPECT_FALSE(ReRegisterPending());
  EXPECT_TRUE(TextContains(NetLogText(), "TAKEOVER: registering [GLOA212] with the new server\n"));
}

// Installed through SetConnectWaitForTests: it returns 0 for every socket, which the test below
// uses as a connect that never completes.
int NeverConnects(Socket, int) { return 0; }

TEST_F(ControlClientTest, ConnectsNeverWaitRefusalsRetryAndAHangingConnectIsAbandoned) {
  // Nothing listens on this free port, so all 21 attempts are refused, each returns at once, and
  // the socket stays closed.
  CloseCtrlSocket();
  node().controlPort = FreeTcpPort();
  ConnectToServer(node());
  for (int i = 0; i < 20; ++i) {
    ConnectToServer(node());
  }
  EXPECT_FALSE(CtrlSocketOpen());
  // Once a listener exists on the same port, the retried connects succeed.
  OwnedSocket listener = ListenOnLoopback(node().controlPort);
  ASSERT_TRUE(listener.valid());
  for (int i = 0; i < 100 && !CtrlSocketOpen(); ++i) {
    ConnectToServer(node());
    WaitReadable(listener.get(), 5);
  }
  EXPECT_TRUE(CtrlSocketOpen());
  EXPECT_TRUE(TextContains(NetLogText(), "ConnectToServer: connected to 127.0.0.1:" +
                                             std::to_string(node().controlPort) + "\n"));

  // A connect that never completes: the cycle goes on serving a session's heartbeats.
  CloseCtrlSocket();
  SetConnectWaitForTests(NeverConnects);
  NCB ncb = MakeNamedNcb(kNcbListen, "GLOA211", "GLOA210");
  auto [engineEnd, peer] = FakePeer::Pair();
  // A session with a heartbeat already queued shows that the cycle still serves sessions while the
  // control connect hangs.
  PutSession(&ncb, std::make_shared<TcpSession>(std::move(engineEnd), "127.0.0.2", 4100, &ncb));
  ASSERT_TRUE(peer.Send(PackTransportMessage(MESS_HEARTBEAT, 0, 4100)));
  // The connect the cycle starts at 10 is still waited on at 2009 and is given up at 2010, 2000
  // later; the cycle after that starts a new one.
  clock_.Set(10);
  RunNetCycle(node());
  auto ack = peer.NextUnpacked(500);
  ASSERT_NE(ack, nullptr);
  EXPECT_EQ(ack->type, MESS_HEARTBEAT_ACK);
  EXPECT_FALSE(CtrlSocketOpen());
  clock_.Set(2009);
  RunNetCycle(node());
  clock_.Set(2010);
  RunNetCycle(node());  // abandoned
  RunNetCycle(node());  // and tried afresh
  EXPECT_FALSE(CtrlSocketOpen());
  // The listener saw the first connection (closed since), the abandoned one and the fresh one.
  std::vector<bool> closed;
  for (int i = 0; i < 3; ++i) {
    ASSERT_GT(WaitReadable(listener.get(), 1000), 0);
    FakePeer accepted(OwnedSocket(::accept(listener.get(), nullptr, nullptr)));
    closed.push_back(accepted.WaitClosed(i < 2 ? 1000 : 50));
  }
  EXPECT_EQ(closed, (std::vector<bool>{true, true, false}));
}

}  // namespace
