// The control server: names, the pairing of CALLs with LISTENs, the roster, and the loss of
// clients, with FakePeer clients on socket pairs (or loopback TCP where the address a
// client used matters) and the manual clock.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/control_server.h"
#include "engine/net/wire_format.h"
#include "tests/net/net_test_fixture.h"
#include "tests/support/fake_peer.h"
#include "tests/support/net_requests.h"

namespace {

// Each test runs a node that is both control server and control client, so the server's own CALLs
// wait in the local dispatcher as a client's would.
class ControlServerTest : public NetStateTest {
 protected:
  ControlServerTest() {
    NetLogEnabled = true;
    // The server node is a client of itself too, so CALLs it issues wait in the dispatcher.
    InstallTransportForTests(
        std::make_unique<NetworkClass>(true, true, "127.0.0.1", 0, FreeTcpPort()));
  }

  NetworkClass& server() { return *ActiveTransport(); }
  int32_t hostPort() { return server().dataPort; }

  // A control client seen at address:tcpPort whose first message is first.
  FakePeer Attach(const std::string& first, const std::string& address = "127.0.0.1",
                  uint16_t tcpPort = 40000) {
    // The engine's end of a socket pair goes to AcceptCtrl as a pending connection that its first
    // message classifies; acceptedAt starts its silence clock at the current manual time, and the
    // other end is returned as the client.
    auto [engineEnd, peer] = FakePeer::Pair();
    PendingConnection connection;
    connection.socket = std::move(engineEnd);
    connection.peerAddress = address;
    connection.peerPort = tcpPort;
    connection.acceptedAt = NetNow();
    auto message = std::make_unique<UnpackedMessage>();
    Unpack(first, *message);
    AcceptCtrl(server(), std::move(connection), *message);
    return std::move(peer);
  }
  // A client that has registered name from address with data port port; its answers read.
  FakePeer Registered(const std::string& name, int32_t port,
                      const std::string& address = "127.0.0.1") {
    // Registers under command index 1, checks the grant, then throws away the roster and whatever
    // else followed it, so the test's later reads start clean.
    FakePeer peer = Attach(NameRequest(MESS_CLIENT_TESTADDNAME, name, 1, port), address);
    EXPECT_EQ(NextOfType(peer, MESS_SERVER_TESTADDNAME_OK)->commandIndex, 1);
    Discard(peer);
    return peer;
  }
  // Messages the peers send are only read and handled here, one poll of all control clients per
  // call.
  void Cycle() { PollCtrlClients(server()); }
  void CycleAt(NetMillis at) {
    clock_.Set(at);
    Cycle();
  }

  // Everything the peer got so far, unpacked, in order.
  static std::vector<std::unique_ptr<UnpackedMessage>> Received(FakePeer& peer) {
    std::vector<std::unique_ptr<UnpackedMessage>> all;
    // Collects messages until none arrives within 20, so each call also waits out that last 20.
    while (auto m = peer.NextUnpacked(20)) {
      all.push_back(std::move(m));
    }
    return all;
  }
  static std::vector<int32_t> TypesReceived(FakePeer& peer) {
    std::vector<int32_t> types;
    for (const auto& m : Received(peer)) {
      types.push_back(m->type);
    }
    return types;
  }
  static std::unique_ptr<UnpackedMessage> NextOfType(FakePeer& peer, int32_t type) {
    // Skips messages of other types. When the wanted one never comes, it returns an empty message
    // instead of null, so a caller can read commandIndex without crashing and its expectation
    // fails instead.
    while (auto m = peer.NextUnpacked(200)) {
      if (m->type == type) {
        return m;
      }
    }
    return std::make_unique<UnpackedMessage>();  // type 0: none came
  }
  static void Discard(FakePeer& peer) { Received(peer); }
};

// Formats each roster entry as name@address:port followed by a space, the form the expected
// strings below use.
std::string RosterNames() {
  std::string names;
  for (const RosterEntry& e : CopyRoster()) {
    names += std::string(e.name) + "@" + e.address + ":" + std::to_string(e.dataPort) + " ";
  }
  return names;
}

TEST_F(ControlServerTest, TheHostNameNeedsTheHostsPortAndLoopbackOtherNamesGoFirstCome) {
  struct Case {
    const char* what;
    const char* name;
    const char* address;
    bool hostPort;
    bool granted;
  };
  // Only GLOA210 is held for the host, and only from loopback with the host's data port; any other
  // name is granted first come, even to a client using the host's port.
  const Case cases[] = {
      {"host name from the host's client", "GLOA210", "127.0.0.1", true, true},
      {"host name from another port", "GLOA210", "127.0.0.1", false, false},
      {"host name with the host's port from afar", "GLOA210", "192.0.2.7", true, false},
      {"a joiner's name from afar", "GLOA211", "192.0.2.7", false, true},
      {"a joiner's name on the host port", "GLOA213", "127.0.0.1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetControlServer();
    server().hostNameRegistered = false;
    // The bystander is a second client that hears the broadcasts the request causes.
    FakePeer bystander = Attach(PackTransportMessage(MESS_HEARTBEAT, 0, 5555));
    auto [engineEnd, peer] = FakePeer::Pair();
    const int32_t port = c.hostPort ? hostPort() : 4100;
    auto request = std::make_unique<UnpackedMessage>();
    Unpack(NameRequest(MESS_CLIENT_TESTADDNAME, c.name, 7, port), *request);
    // The bystander's own welcome is drained before the request, so TypesReceived shows only what
    // the request produced.
    Discard(bystander);
    // The request is handled directly with the engine end as the answer socket, so the answer is
    // read from peer.
    HandleServerMessage(server(), *request, c.address, port, engineEnd.get());
    auto answer = peer.NextUnpacked(200);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->type,
              c.granted ? MESS_SERVER_TESTADDNAME_OK : MESS_SERVER_TESTADDNAME_REJECT);
    EXPECT_EQ(answer->commandIndex, 7);
    EXPECT_EQ(answer->senderDataPort, kServerAnswerPort);
    // The registry is reset for each case, so a granted name is always its first entry, index 0.
    EXPECT_EQ(ServerNameRegistry().RegistryIndexOf(c.name), c.granted ? 0 : -1);
    const bool host = c.granted && std::string(c.name) == "GLOA210";
    EXPECT_EQ(server().hostNameRegistered.load(), host);
    // Every client hears the host arrive; a granted name also changes the roster.
    std::vector<int32_t> expected;
    if (c.granted) {
      expected.push_back(MESS_SERVER_ROSTER);
    }
    if (host) {
      expected.push_back(MESS_SERVER_GIVE_IP);
    }
    EXPECT_EQ(TypesReceived(bystander), expected);
    if (!c.granted && std::string(c.name) == "GLOA210") {
      EXPECT_TRUE(
          TextContains(NetLogText(),
                       std::string("NAME: [GLOA210        ] belongs to the host, refusing it to ") +
                           c.address + ":" + std::to_string(port) + "\n"));
    }
  }
}

TEST_F(ControlServerTest, ATakenNameIsRefusedAndTheSameNodeAskingAgainGetsItWithoutARoster) {
  FakePeer first = Registered("GLOA211", 4101);
  // Another connection with another data port asks for the same name and is refused under its own
  // index.
  FakePeer second =
      Attach(NameRequest(MESS_CLIENT_TESTADDNAME, "GLOA211", 2, 4102), "127.0.0.1", 40002);
  EXPECT_EQ(NextOfType(second, MESS_SERVER_TESTADDNAME_REJECT)->commandIndex, 2);
  Discard(first);
  // The owner asking again with its data port is granted again, with no roster, since nothing
  // changed and the registry still holds one entry.
  ASSERT_TRUE(first.Send(NameRequest(MESS_CLIENT_TESTADDNAME, "GLOA211", 3, 4101)));
  Cycle();
  const auto got = Received(first);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->type, MESS_SERVER_TESTADDNAME_OK);
  EXPECT_EQ(got[0]->commandIndex, 3);
  EXPECT_EQ(ServerNameRegistry().entries().size(), 1u);
  EXPECT_EQ(ServerNameRegistry().entries()[0].dataPort, 4101);
}

TEST_F(ControlServerTest, TheRosterHoldsTheFirstEightNamesSortedAndTheRegistryStopsAtSixtyFour) {
  FakePeer listener = Attach(PackTransportMessage(MESS_HEARTBEAT, 0, 5555));
  // Names arrive out of order on ports 4100 upward, so each port in the roster shows when its name
  // arrived. GLOA213 arrives ninth (port 4108) and stays out even though it sorts third: the first
  // eight names are kept and then sorted.
  const char* names[] = {"GLOA217", "GLOA212", "GLOA218", "GLOA216", "GLOA211",
                         "GLOA215", "GLOA214", "GLOA219", "GLOA213"};
  auto request = std::make_unique<UnpackedMessage>();
  int32_t port = 4100;
  for (const char* name : names) {
    Unpack(NameRequest(MESS_CLIENT_TESTADDNAME, name, 1, port), *request);
    HandleServerMessage(server(), *request, "127.0.0.1", port, kInvalidSocket);
    ++port;
  }
  EXPECT_EQ(
      RosterNames(),
      "GLOA211@127.0.0.1:4104 GLOA212@127.0.0.1:4101 GLOA214@127.0.0.1:4106 GLOA215@127.0.0.1:4105 "
      "GLOA216@127.0.0.1:4103 GLOA217@127.0.0.1:4100 GLOA218@127.0.0.1:4102 GLOA219@127.0.0.1:4107 ");
  // Keeps the last roster broadcast the listener heard.
  std::unique_ptr<UnpackedMessage> last;
  for (auto& m : Received(listener)) {
    if (m->type == MESS_SERVER_ROSTER) {
      last = std::move(m);
    }
  }
  ASSERT_NE(last, nullptr);
  // Here the index equals the eight entries the roster holds.
  EXPECT_EQ(last->commandIndex, 8);
  EXPECT_EQ(last->senderDataPort, hostPort());
  // The payload is the roster entries byte for byte as CopyRoster stores them, 84 bytes each.
  ASSERT_EQ(last->payloadLength, 8 * 84u);
  EXPECT_EQ(std::memcmp(last->payload, CopyRoster().data(), 8 * 84), 0);

  // Fills the registry up to 64 with names N9 to N63, all on the same port.
  for (int i = static_cast<int>(std::size(names)); i < 64; ++i) {
    Unpack(NameRequest(MESS_CLIENT_TESTADDNAME, "N" + std::to_string(i), 1, port), *request);
    HandleServerMessage(server(), *request, "127.0.0.1", port, kInvalidSocket);
  }
  ASSERT_EQ(ServerNameRegistry().entries().size(), 64u);
  auto [engineEnd, peer] = FakePeer::Pair();
  Unpack(NameRequest(MESS_CLIENT_TESTADDNAME, "ONEMORE", 9, port), *request);
  // The 65th name is refused to its own socket and never registered.
  HandleServerMessage(server(), *request, "127.0.0.1", port, engineEnd.get());
  EXPECT_EQ(peer.NextUnpacked(200)->type, MESS_SERVER_TESTADDNAME_REJECT);
  EXPECT_EQ(ServerNameRegistry().RegistryIndexOf("ONEMORE"), -1);
  EXPECT_TRUE(
      TextContains(NetLogText(), "NAMES: registry full (64 names), refusing [ONEMORE        ]\n"));
}

TEST_F(ControlServerTest, CallsAreRefusedWithTheReasonOrPairedWithTheirListener) {
  FakePeer host = Registered("GLOA210", hostPort());
  FakePeer joiner = Registered("GLOA211", 4101, "192.0.2.7");
  struct Refusal {
    const char* what;
    const char* caller;
    const char* listener;
    const char* line;
  };
  // An unknown listener and an unknown caller are refused with the name that has no address. When
  // both are known but no row expects this caller, the refusal lists the armed rows.
  const Refusal refusals[] = {
      {"unknown listener", "GLOA211", "GLOA219",
       "CALLREJ: no address for the listener [GLOA219        ] (caller [GLOA211        ])\n"},
      {"unknown caller", "GLOA218", "GLOA210",
       "CALLREJ: no address for the caller [GLOA218        ] (listener [GLOA210        ])\n"},
      {"no row", "GLOA211", "GLOA210",
       "CALLREJ: nobody is listening for [GLOA211        ]; armed listens: [GLOA212->GLOA210] \n"},
  };
  // A row for somebody else, so the list of armed rows has something to show.
  ASSERT_TRUE(
      host.Send(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, "GLOA210", "GLOA212", 5, hostPort())));
  Cycle();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(
        joiner.Send(SessionRequest(MESS_CLIENT_MESSAGE_CALL, r.caller, r.listener, 6, 4101)));
    Cycle();
    auto answer = NextOfType(joiner, MESS_SERVER_CALL_REJECT);
    EXPECT_EQ(answer->commandIndex, 6);
    EXPECT_EQ(answer->senderDataPort, kServerAnswerPort);
    EXPECT_TRUE(TextContains(NetLogText(), r.line)) << NetLogText();
  }
  // With the rows cleared, the same refusal reports that no listens are armed.
  ServerListens().Clear();
  ASSERT_TRUE(joiner.Send(SessionRequest(MESS_CLIENT_MESSAGE_CALL, "GLOA211", "GLOA210", 6, 4101)));
  Cycle();
  EXPECT_TRUE(TextContains(NetLogText(), "armed listens: none\n"));
  Discard(joiner);

  Discard(host);
  ASSERT_TRUE(
      host.Send(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, "GLOA210", "GLOA211", 7, hostPort())));
  const std::string call = SessionRequest(MESS_CLIENT_MESSAGE_CALL, "GLOA211", "GLOA210", 8, 4101);
  ASSERT_TRUE(joiner.Send(call));
  Cycle();
  auto callMessage = std::make_unique<UnpackedMessage>();
  Unpack(call, *callMessage);

  // The caller learns where the listener is: "127.0.0.1" stays, as the caller's socket
  // pair has no address to offer instead.
  uint8_t accept[68] = {};
  // The CALL_ACCEPT payload is 68 bytes: the listener's address from offset 0 and its data port at
  // offset 64, the layout CallAccept in the client tests builds.
  std::memcpy(accept, "127.0.0.1", 9);
  const int32_t listenerPort = hostPort();
  std::memcpy(accept + 64, &listenerPort, 4);
  EXPECT_EQ(joiner.NextMessage(200), PackMessage(MESS_SERVER_CALL_ACCEPT, callMessage->ncb, 8,
                                                 kServerAnswerPort, accept, sizeof accept));
  // The listener learns who calls: the caller's NCB image, address and data port.
  uint8_t announce[120] = {};
  // The first 49 bytes of the CALL's payload are the caller's NCB image, followed by its address
  // at 49 and its data port at 116.
  std::memcpy(announce, callMessage->payload, 49);
  std::memcpy(announce + 49, "192.0.2.7", 9);
  const int32_t callerPort = 4101;
  std::memcpy(announce + 116, &callerPort, 4);
  // The announcement goes out with the server's control port as sender, where the caller's answer
  // carries kServerAnswerPort.
  EXPECT_EQ(host.NextMessage(200), PackMessage(MESS_SERVER_LISTEN_ACCEPT, callMessage->ncb, 8,
                                               server().controlPort, announce, sizeof announce));
  // kept: the row stays armed for the next CALL of the same caller.
  EXPECT_EQ(ServerListens().ServerListenIndexOf(NodeNameField("GLOA211").substr(0, 15)), 0);
}

TEST_F(ControlServerTest, ACallerThatReachedTheServerBySecondLoopbackAddressIsToldThatAddress) {
  // Marking the node as server gives it a real listening control socket, so a client can connect
  // over loopback TCP from a chosen address.
  server().isServer = true;
  ASSERT_TRUE(server().CtrlListenSocket() != kInvalidSocket);
  FakePeer host = Registered("GLOA210", hostPort());
  ASSERT_TRUE(
      host.Send(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, "GLOA210", "GLOA211", 1, hostPort())));
  Cycle();
  FakePeer joiner = FakePeer::Connect(server().controlPort, "127.0.0.2");
  ASSERT_TRUE(joiner.valid());
  ASSERT_TRUE(joiner.Send(NameRequest(MESS_CLIENT_TESTADDNAME, "GLOA211", 1, 4101)));
  // The connection is accepted and then classified by its first message, the name request; the
  // loop polls up to 200 times until the server counts two clients.
  for (int i = 0; i < 200 && CtrlClientCount() < 2; ++i) {
    server().Accept();
    server().ClassifyConnections();
    WaitReadable(server().CtrlListenSocket(), 5);
  }
  ASSERT_EQ(CtrlClientCount(), 2u);
  ASSERT_EQ(NextOfType(joiner, MESS_SERVER_TESTADDNAME_OK)->commandIndex, 1);
  ASSERT_TRUE(joiner.Send(SessionRequest(MESS_CLIENT_MESSAGE_CALL, "GLOA211", "GLOA210", 2, 4101)));
  std::unique_ptr<UnpackedMessage> accept;
  // Cycles until the CALL_ACCEPT arrives, dropping anything else the joiner receives meanwhile,
  // such as rosters.
  for (int i = 0; i < 100 && !accept; ++i) {
    Cycle();
    accept = joiner.NextUnpacked(10);
    if (accept && accept->type != MESS_SERVER_CALL_ACCEPT) {
      accept.reset();
    }
  }
  ASSERT_NE(accept, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(accept->payload), "127.0.0.2");
  int32_t port = 0;
  std::memcpy(&port, accept->payload + 64, 4);
  EXPECT_EQ(port, hostPort());
}

TEST_F(ControlServerTest, ASilentClientIsProbedThenDroppedWithItsNamesRowsAndWaitingCalls) {
  FakePeer host = Registered("GLOA210", hostPort());
  FakePeer joiner = Registered("GLOA211", 4101);
  ASSERT_TRUE(
      host.Send(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, "GLOA210", "GLOA211", 2, hostPort())));
  Cycle();
  // The host node's own CALL to the joiner waits in its dispatcher.
  NCB call = MakeNamedNcb(kNcbCall, "GLOA210", "GLOA211");
  CallNetbios(&call);
  ASSERT_TRUE(NcbPending(&call));
  Discard(host);
  Discard(joiner);
  // At each step the host sends a heartbeat ack, so only the joiner is silent from time 0 on. It
  // is probed once a full second of silence has passed since the previous probe, at most once per
  // poll: 999 nothing, 1000 one probe, 1999 nothing, 2000 a second, 4999 one more although three
  // seconds passed, and at 5000 it is dropped.
  struct Step {
    NetMillis at;
    int joinerProbes;
    bool joinerKept;
  };
  // The host keeps talking; the joiner is silent from 0 on.
  const Step steps[] = {{999, 0, true},  {1000, 1, true}, {1999, 0, true},
                        {2000, 1, true}, {4999, 1, true}, {5000, 0, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    ASSERT_TRUE(host.Send(PackTransportMessage(MESS_HEARTBEAT_ACK, 0, hostPort())));
    CycleAt(s.at);
    int probes = 0;
    for (const auto& m : Received(joiner)) {
      probes += m->type == MESS_HEARTBEAT ? 1 : 0;
    }
    EXPECT_EQ(probes, s.joinerProbes);
    EXPECT_EQ(ServerNameRegistry().RegistryIndexOf("GLOA211") >= 0, s.joinerKept);
  }
  EXPECT_EQ(CtrlClientCount(), 1u);
  EXPECT_TRUE(joiner.WaitClosed(200));
  const std::string log = NetLogText();
  EXPECT_TRUE(TextContains(
      log, "|PollCtrlClients: client 127.0.0.1:40000 silent for 5000 ms - dropping it\n"));
  EXPECT_TRUE(TextContains(log, "|PollCtrlClients: client 127.0.0.1:40000 disconnected\n"));
  // Dropping the joiner removes its name and releases the host's CALL waiting for it, but keeps
  // the host's row expecting GLOA211.
  ASSERT_EQ(ServerListens().rows().size(), 1u) << "the host's row for a newcomer in that slot";
  EXPECT_EQ(ServerListens().rows()[0].listener.substr(0, 7), "GLOA210");
  EXPECT_EQ(RosterNames(), "GLOA210@127.0.0.1:" + std::to_string(hostPort()) + " ");
  // The host hears a roster under index 1 that holds only itself.
  EXPECT_EQ(NextOfType(host, MESS_SERVER_ROSTER)->commandIndex, 1);
  EXPECT_EQ(NcbCompletion(&call), kNrcSessionClosed);
}

// A node lost without deleting its name (its process died after it left the lobby) takes its
// names and its own LISTENs with it, never the rows that expect it as caller: the host armed
// one for that slot, does not send it again, and a newcomer in the slot calls into it.
TEST_F(ControlServerTest, ALostNodeTakesOnlyItsOwnListensAndANewcomerCallsIntoItsSlot) {
  FakePeer host = Registered("GLOA210", hostPort());
  ASSERT_TRUE(
      host.Send(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, "GLOA210", "GLOA211", 1, hostPort())));
  {
    // The block scope closes the lost client's socket with no DELETE sent, as a dead process
    // would.
    FakePeer lost = Registered("GLOA211", 4101);
    ASSERT_TRUE(
        lost.Send(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, "GLOA211", "GLOA213", 2, 4101)));
    Cycle();
    ASSERT_EQ(ServerListens().rows().size(), 2u);
  }
  // This poll sees the close and drops the node's name and its own LISTEN for GLOA213.
  Cycle();
  EXPECT_EQ(ServerNameRegistry().RegistryIndexOf("GLOA211"), -1);
  ASSERT_EQ(ServerListens().rows().size(), 1u);
  EXPECT_EQ(ServerListens().rows()[0].listener.substr(0, 7), "GLOA210");
  EXPECT_EQ(ServerListens().rows()[0].expectedCaller.substr(0, 7), "GLOA211");

  // The newcomer registers the freed name from another data port and its CALL is paired with the
  // host's row, which was never armed again.
  FakePeer newcomer = Registered("GLOA211", 4102);
  ASSERT_TRUE(
      newcomer.Send(SessionRequest(MESS_CLIENT_MESSAGE_CALL, "GLOA211", "GLOA210", 3, 4102)));
  Cycle();
  EXPECT_EQ(NextOfType(newcomer, MESS_SERVER_CALL_ACCEPT)->commandIndex, 3);
  EXPECT_EQ(NextOfType(host, MESS_SERVER_LISTEN_ACCEPT)->commandIndex, 3);
}

// A live peer sends one heartbeat after each second of silence; a burst read at once gets
// one answer, so that a flood of them costs NetThread no flood of writes.
TEST_F(ControlServerTest, HeartbeatsReadTogetherGetOneAnswer) {
  // Attaching with a heartbeat ack as first message gets no heartbeat back; Discard then empties
  // whatever else came, so each burst's answers start from nothing.
  FakePeer peer = Attach(PackTransportMessage(MESS_HEARTBEAT_ACK, 0, 4101));
  Discard(peer);
  const std::string beat = FrameOf(PackTransportMessage(MESS_HEARTBEAT, 0, 4101));
  // Whether one heartbeat or fifty are read in one poll, exactly one ack comes back.
  for (const int burst : {1, 50, 1}) {
    SCOPED_TRACE(burst);
    std::string bytes;
    for (int i = 0; i < burst; ++i) {
      bytes += beat;
    }
    ASSERT_TRUE(peer.SendBytes(bytes));
    Cycle();
    EXPECT_EQ(TypesReceived(peer), std::vector<int32_t>{MESS_HEARTBEAT_ACK});
  }
}

TEST_F(ControlServerTest, AClosedConnectionKeepsTheNamesWhileATwinWithItsIdentityLives) {
  FakePeer joiner = Registered("GLOA211", 4101);
  // A second connection announcing the same address and data port (a reconnect, or a rogue).
  FakePeer twin = Attach(PackTransportMessage(MESS_CLIENT_GET_IP, 3, 4101), "127.0.0.1", 40001);
  twin.Close();
  // While the joiner's connection lives, closing the twin removes only the twin's client, and the
  // name stays registered.
  Cycle();
  EXPECT_EQ(CtrlClientCount(), 1u);
  EXPECT_EQ(ServerNameRegistry().RegistryIndexOf("GLOA211"), 0);
  joiner.Close();
  // Closing the last connection with that identity removes the name.
  Cycle();
  EXPECT_EQ(CtrlClientCount(), 0u);
  EXPECT_EQ(ServerNameRegistry().RegistryIndexOf("GLOA211"), -1);
}

TEST_F(ControlServerTest, DeleteAndCancelActOnlyForTheNameOwner) {
  FakePeer host = Registered("GLOA210", hostPort());
  FakePeer joiner = Registered("GLOA211", 4101);
  FakePeer stranger = Attach(PackTransportMessage(MESS_HEARTBEAT, 0, 4109), "127.0.0.2", 40009);
  ASSERT_TRUE(
      host.Send(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, "GLOA210", "GLOA211", 2, hostPort())));
  Cycle();
  // The server node's own session data must outlive anybody's DELETE.
  NCB sessionNcb = MakeNamedNcb(kNcbListen, "GLOA210", "GLOA212");
  auto [sessionEnd, sessionPeer] = FakePeer::Pair();
  auto session =
      std::make_shared<TcpSession>(std::move(sessionEnd), "127.0.0.1", 4102, &sessionNcb);
  // One queued item that no DELETE may touch; its count is checked after all the cases.
  session->QueueReceived("turn data");
  PutSession(&sessionNcb, session);

  struct Case {
    const char* what;
    FakePeer* sender;
    int32_t type;
    const char* name;
    bool rowsLeft;
    bool nameLeft;
  };
  // Only the connection that registered GLOA211 may act on it. A stranger's CANCEL and DELETE
  // change nothing. The owner's CANCEL removes the host's row that expects GLOA211 but keeps the
  // name, and its DELETE removes the name too.
  const Case cases[] = {
      {"stranger cancels the joiner's name", &stranger, MESS_CLIENT_CANCEL, "GLOA211", true, true},
      {"stranger deletes the joiner's name", &stranger, MESS_CLIENT_DELETE, "GLOA211", true, true},
      {"owner cancels", &joiner, MESS_CLIENT_CANCEL, "GLOA211", false, true},
      {"owner deletes", &joiner, MESS_CLIENT_DELETE, "GLOA211", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each sender states its own data port, 4101 for the joiner and 4109 for the stranger, the
    // ports they attached with.
    const int32_t port = c.sender == &joiner ? 4101 : 4109;
    ASSERT_TRUE(c.sender->Send(NameRequest(c.type, c.name, 4, port)));
    Cycle();
    EXPECT_EQ(!ServerListens().rows().empty(), c.rowsLeft);
    EXPECT_EQ(ServerNameRegistry().RegistryIndexOf(c.name) >= 0, c.nameLeft);
  }
  EXPECT_TRUE(
      TextContains(NetLogText(),
                   "NAME: [GLOA211        ] is not registered to 127.0.0.2:4109, ignoring its "
                   "CANCEL\n"));
  EXPECT_EQ(session->ReceivedCount(), 1u);

  // The host deletes its name: later clients hear of no host.
  ASSERT_TRUE(server().hostNameRegistered.load());
  ASSERT_TRUE(host.Send(NameRequest(MESS_CLIENT_DELETE, "GLOA210", 5, hostPort())));
  Cycle();
  // Deleting the host name clears hostNameRegistered.
  EXPECT_FALSE(server().hostNameRegistered.load());
  FakePeer late = Attach(PackTransportMessage(MESS_HEARTBEAT, 0, 4105), "127.0.0.1", 40005);
  // A client attaching now gets a roster and an ack but no GIVE_IP announcing a host.
  EXPECT_EQ(TypesReceived(late), (std::vector<int32_t>{MESS_SERVER_ROSTER, MESS_HEARTBEAT_ACK}));
}

TEST_F(ControlServerTest, AnAddressRequestGetsTheClientsAddressAndTheHostsPresence) {
  FakePeer host = Registered("GLOA210", hostPort());
  FakePeer joiner = Attach(PackTransportMessage(MESS_HEARTBEAT, 0, 4101), "127.0.0.2", 40001);
  Discard(joiner);
  ASSERT_TRUE(joiner.Send(PackTransportMessage(MESS_CLIENT_GET_IP, 12, 4101)));
  Cycle();
  const auto got = Received(joiner);
  // One request gets two answers, both GIVE_IP: the first under kAddressAnswerIndex holds the
  // client's own address with its NUL (10 bytes) and echoes its data port; the second, under
  // kHostPresentIndex, carries the host's data port as sender.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->type, MESS_SERVER_GIVE_IP);
  EXPECT_EQ(got[0]->commandIndex, kAddressAnswerIndex);
  EXPECT_EQ(got[0]->senderDataPort, 4101);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[0]->payload), got[0]->payloadLength),
            std::string("127.0.0.2", 10));
  EXPECT_EQ(got[1]->type, MESS_SERVER_GIVE_IP);
  EXPECT_EQ(got[1]->commandIndex, kHostPresentIndex);
  EXPECT_EQ(got[1]->senderDataPort, hostPort());
}

TEST_F(ControlServerTest, ListenRowsStopAtSixtyFourAndTheRefusalListIsBounded) {
  FakePeer host = Registered("GLOA210", hostPort());
  // A thousand LISTENs from one host, each for another caller, are handled in polls of a hundred.
  // Rows C0 to C63 fill the table, and C64 is the first refused and logged.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(host.Send(SessionRequest(MESS_CLIENT_MESSAGE_LISTEN, "GLOA210",
                                         "C" + std::to_string(i), 1, hostPort())));
    if (i % 100 == 99) {
      Cycle();
    }
  }
  EXPECT_EQ(ServerListens().rows().size(), kMaxServerListens);
  EXPECT_TRUE(TextContains(
      NetLogText(), "LISTEN: table full (64 rows), refusing [C64            ->GLOA210        ]\n"));
}

}  // namespace
