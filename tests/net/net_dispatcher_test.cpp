// The NetBIOS dispatcher: what each command sends and sets, and the completion passes,
// with the test playing the control server on the control connection.
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/wire_format.h"
#include "tests/net/net_test_fixture.h"
#include "tests/support/fake_peer.h"

namespace {

class DispatcherTest : public NetStateTest {
 protected:
  DispatcherTest() {
    InstallTransportForTests(std::make_unique<NetworkClass>(false, true, "127.0.0.1", 0, 1));
    transport().serverConfirmed = true;  // no address polls unless a test wants them
    auto [engineEnd, peer] = FakePeer::Pair();
    InstallCtrlSocket(std::move(engineEnd));
    server_ = std::move(peer);
  }

  NetworkClass& transport() { return *ActiveTransport(); }
  void Cycle() { CompletePendingCommands(transport()); }
  void CycleAt(NetMillis at) {
    clock_.Set(at);
    Cycle();
  }
  // The next request the server got, or null when none came within a short wait.
  std::unique_ptr<UnpackedMessage> Request(int timeoutMs = 500) {
    return server_.NextUnpacked(timeoutMs);
  }
  bool NoRequest() { return Request(50) == nullptr; }

  static NCB MakeNcb(uint8_t command, const char* name = "GLOA211        ",
                     const char* callname = "GLOA210        ") {
    NCB ncb{};
    ncb.command = command;
    std::memset(ncb.name, ' ', 16);
    std::memset(ncb.callname, ' ', 16);
    std::memcpy(ncb.name, name, std::strlen(name));
    std::memcpy(ncb.callname, callname, std::strlen(callname));
    return ncb;
  }

  // A live session for ncb whose peer end the test holds.
  FakePeer OpenSession(NCB& ncb) {
    auto [engineEnd, peer] = FakePeer::Pair();
    PutSession(&ncb, std::make_shared<TcpSession>(std::move(engineEnd), "127.0.0.2", 4100, &ncb));
    return std::move(peer);
  }

  FakePeer server_;
};

std::string DirectSend(std::string_view payload) {
  return PackMessage(MESS_DIRECT_SEND, TransportWireNcb(), 3, 4100, payload.data(),
                     static_cast<uint32_t>(payload.size()));
}

TEST_F(DispatcherTest, EachCommandSendsItsRequestAndSetsItsFields) {
  struct Case {
    const char* what;
    uint8_t command;
    int32_t type;  // 0: nothing goes to the server
    std::size_t payloadSize;
    uint8_t retcode, lsn, cmdCplt;
  };
  const Case cases[] = {
      {"CALL", kNcbCall, MESS_CLIENT_MESSAGE_CALL, kNcbImageSize, 0xFF, 232, 0xFF},
      {"LISTEN", kNcbListen, MESS_CLIENT_MESSAGE_LISTEN, kNcbImageSize, 0xFF, 0, 0xFF},
      {"ADD NAME", kNcbAddName, MESS_CLIENT_TESTADDNAME, 16, 0xFF, 0, 0xFF},
      {"DELETE NAME", kNcbDeleteName, MESS_CLIENT_DELETE, 16, 0xFF, 0, 0x00},
      {"CANCEL", kNcbCancel, MESS_CLIENT_CANCEL, 16, 0x00, 0, 0x00},
      {"probe", kNcbProbe, 0, 0, 0x03, 0, 0x03},
      {"HANG UP", kNcbHangUp, 0, 0, 0x00, 0, 0xFF},
      {"RECEIVE", kNcbReceive, 0, 0, 0xFF, 0, 0xFF},
      {"SEND without a session", kNcbSend, 0, 0, 0xFF, 0, 0x0A},
  };
  int32_t expectedIndex = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NCB ncb = MakeNcb(c.command);
    CallNetbios(&ncb);
    const std::vector<PendingCommand> pending = CopyPendingCommands();
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(pending.back().commandIndex, expectedIndex);
    if (c.type != 0) {
      const auto m = Request();
      ASSERT_TRUE(m);
      EXPECT_EQ(m->type, c.type);
      EXPECT_EQ(m->commandIndex, expectedIndex);
      EXPECT_EQ(m->senderDataPort, transport().dataPort);
      EXPECT_EQ(m->payloadLength, c.payloadSize);
      EXPECT_EQ(m->ncb.command, c.command);
      EXPECT_EQ(m->ncb.cmd_cplt, c.cmdCplt);
      const NcbImage image = MakeNcbImage(ncb);
      const void* expectedPayload =
          c.payloadSize == kNcbImageSize ? static_cast<const void*>(image.data()) : ncb.name;
      EXPECT_EQ(std::memcmp(m->payload, expectedPayload, c.payloadSize), 0);
    }
    EXPECT_TRUE(NoRequest());
    EXPECT_EQ(ncb.retcode, c.retcode);
    EXPECT_EQ(ncb.lsn, c.lsn);
    EXPECT_EQ(ncb.cmd_cplt, c.cmdCplt);
    ++expectedIndex;
    ClearPendingCommands();
  }
  // ADD NAME numbers names from 2 on.
  NCB first = MakeNcb(kNcbAddName);
  NCB second = MakeNcb(kNcbAddName);
  CallNetbios(&first);
  CallNetbios(&second);
  EXPECT_EQ(first.num, 3);  // the ADD NAME of the table took 2
  EXPECT_EQ(second.num, 4);
}

TEST_F(DispatcherTest, IndexesStartAtOneAndWrapAfterAMillion) {
  NCB ncb = MakeNcb(kNcbAddName);
  CallNetbios(&ncb);
  EXPECT_EQ(Request()->commandIndex, 1);
  net_testing::SetCommandIndex(999999);
  std::vector<int32_t> seen;
  for (int i = 0; i < 3; ++i) {
    CallNetbios(&ncb);
    seen.push_back(Request()->commandIndex);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1000000, 0, 1}));
}

TEST_F(DispatcherTest, AddressPollEveryQuarterSecondWhileUnconfirmed) {
  transport().serverConfirmed = false;
  CycleAt(0);
  const auto poll = Request();
  ASSERT_TRUE(poll);
  EXPECT_EQ(poll->type, MESS_CLIENT_GET_IP);
  EXPECT_EQ(poll->ncb.command, kTransportNcbCommand);
  EXPECT_EQ(poll->commandIndex, 1);
  EXPECT_EQ(poll->payloadLength, 0u);
  CycleAt(249);
  EXPECT_TRUE(NoRequest());
  CycleAt(250);
  EXPECT_EQ(Request()->commandIndex, 2);
  // Without a control connection the poll is dropped but still uses an index (kept).
  CloseCtrlSocket();
  CycleAt(500);
  NCB ncb = MakeNcb(kNcbProbe);
  CallNetbios(&ncb);
  EXPECT_EQ(CopyPendingCommands().back().commandIndex, 4);
}

TEST_F(DispatcherTest, ReceivesDeliverInOrderOrFailWithoutALiveSession) {
  uint8_t buffer[64];
  auto receive = [&buffer](NCB& ncb, uint16_t size) {
    ncb = MakeNcb(kNcbReceive);
    ncb.buffer = buffer;
    ncb.length = size;
    std::memset(buffer, 0, sizeof buffer);
    CallNetbios(&ncb);
  };
  NCB ncb{};
  // No session at all.
  receive(ncb, 10);
  Cycle();
  EXPECT_EQ(ncb.cmd_cplt, kNrcSessionClosed);
  EXPECT_EQ(ncb.retcode, kNrcSessionClosed);

  // A live session with nothing queued: still waiting.
  NCB slot = MakeNcb(kNcbReceive);
  FakePeer peer = OpenSession(slot);
  receive(slot, 10);
  Cycle();
  EXPECT_EQ(slot.cmd_cplt, kNrcPending);

  // 20 bytes into a 10-byte buffer: the first 10 and 0x06; the next message is whole.
  const std::shared_ptr<TcpSession> session = FindSession(&slot);
  session->QueueReceived(DirectSend("ABCDEFGHIJKLMNOPQRST"));
  session->QueueReceived(DirectSend("next"));
  Cycle();
  EXPECT_EQ(slot.cmd_cplt, kNrcIncomplete);
  EXPECT_EQ(slot.retcode, kNrcIncomplete);
  EXPECT_EQ(slot.length, 10);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 11), std::string("ABCDEFGHIJ\0", 11));
  receive(slot, 64);
  Cycle();
  EXPECT_EQ(slot.cmd_cplt, kNrcOk);
  EXPECT_EQ(slot.retcode, kNrcOk);
  EXPECT_EQ(slot.length, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "next");

  // A dead session fails the RECEIVE although a message waits (kept).
  session->QueueReceived(DirectSend("late"));
  session->MarkDead();
  receive(slot, 64);
  Cycle();
  EXPECT_EQ(slot.cmd_cplt, kNrcSessionClosed);
  EXPECT_EQ(session->ReceivedCount(), 1u);
  EXPECT_TRUE(CopyPendingCommands().empty());
}

TEST_F(DispatcherTest, AddNameCompletesAtItsBudgetByTheServersAnswer) {
  struct Case {
    const char* what;
    int32_t answer;  // kind the control client records; 0: none
    uint8_t result;
  };
  const Case cases[] = {{"granted", kKindNameGranted, kNrcOk},
                        {"refused", kKindNameRefused, kNrcNameInUse}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock_.Set(0);
    NCB ncb = MakeNcb(kNcbAddName);
    CallNetbios(&ncb);
    const int32_t index = Request()->commandIndex;
    EXPECT_EQ(PendingNodeName(), "GLOA211");
    EXPECT_TRUE(SetPendingCommandKind(index, c.answer));
    CycleAt(999);
    EXPECT_EQ(ncb.cmd_cplt, kNrcPending);
    CycleAt(1000);
    EXPECT_EQ(ncb.cmd_cplt, c.result);
    EXPECT_EQ(ncb.retcode, c.result);
    EXPECT_TRUE(NoRequest());
    EXPECT_TRUE(CopyPendingCommands().empty());
  }
  // Unanswered: asked again every second with its own index (kept: for ever).
  clock_.Set(0);
  NCB ncb = MakeNcb(kNcbAddName);
  CallNetbios(&ncb);
  const int32_t index = Request()->commandIndex;
  for (NetMillis at = 1000; at <= 20000; at += 1000) {
    CycleAt(at);
    const auto again = Request();
    ASSERT_TRUE(again) << at;
    EXPECT_EQ(again->type, MESS_CLIENT_TESTADDNAME);
    EXPECT_EQ(again->commandIndex, index);
  }
  EXPECT_EQ(ncb.cmd_cplt, kNrcPending);
}

TEST_F(DispatcherTest, RefusedCallIsSentEightTimesMoreThenFails) {
  NCB ncb = MakeNcb(kNcbCall);
  CallNetbios(&ncb);
  const int32_t index = Request()->commandIndex;
  int resent = 0;
  for (NetMillis at = 100; at <= 12000; at += 100) {
    SetPendingCommandKind(index, kKindCallRefused);
    CycleAt(at);
    while (const auto m = server_.NextUnpacked(5)) {
      EXPECT_EQ(m->type, MESS_CLIENT_MESSAGE_CALL);
      EXPECT_EQ(m->commandIndex, index);
      ++resent;
    }
    if (ncb.cmd_cplt != kNrcPending) {
      EXPECT_EQ(at, 9000);
      break;
    }
  }
  EXPECT_EQ(resent, 8);
  EXPECT_EQ(ncb.cmd_cplt, kNrcSessionClosed);
  EXPECT_EQ(ncb.retcode, kNrcPending);
}

// The game gives up a command while NetThread sends it again at its budget (the lobby's
// re-wiring cancels the CALL a new server refused, a join gives up an unanswered ADD NAME)
// and issues the next one on the NCB: the request goes out again as it was issued, and
// NetThread reads nothing of the NCB the game now writes (ThreadSanitizer reports any read).
TEST_F(DispatcherTest, ACommandGivenUpWhileItIsSentAgainGoesOutAsIssued) {
  const struct {
    const char* what;
    uint8_t command;
  } cases[] = {{"CALL", kNcbCall}, {"ADD NAME", kNcbAddName}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clock_.Set(0);
    NCB ncb = MakeNcb(c.command);
    CallNetbios(&ncb);
    const std::optional<std::string> issued = server_.NextMessage(500);
    ASSERT_TRUE(issued);
    // The game learns of the resend through nothing that orders the two threads, as when
    // they meet by chance.
    std::atomic<bool> resent{false};
    std::thread netThread([&] {
      CycleAt(1000);
      resent.store(true, std::memory_order_relaxed);
    });
    while (!resent.load(std::memory_order_relaxed)) {
      std::this_thread::yield();
    }
    NCB cancel = MakeNcb(kNcbCancel);
    cancel.buffer = reinterpret_cast<uint8_t*>(&ncb);
    CallNetbios(&cancel);
    std::memcpy(ncb.callname, "GLOA219         ", 16);
    ncb.command = kNcbCall;
    CallNetbios(&ncb);
    netThread.join();
    EXPECT_EQ(server_.NextMessage(500), issued);
    EXPECT_EQ(Request()->type, MESS_CLIENT_CANCEL);
    const auto next = Request();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->type, MESS_CLIENT_MESSAGE_CALL);
    EXPECT_EQ(std::string(next->ncb.callname, 7), "GLOA219");
    ClearPendingCommands();  // the NCB goes with this case
  }
}

TEST_F(DispatcherTest, ListenAndReceiveNeverTimeOut) {
  uint8_t buffer[8];
  NCB listen = MakeNcb(kNcbListen);
  NCB receive = MakeNcb(kNcbReceive, "GLOA212        ");
  receive.buffer = buffer;
  receive.length = sizeof buffer;
  FakePeer peer = OpenSession(receive);
  CallNetbios(&listen);
  CallNetbios(&receive);
  for (NetMillis at = 0; at <= 60000; at += 4000) {
    // Keep the session heard from, as its poll would.
    FindSession(&receive)->link.lastHeard = at;
    CycleAt(at);
  }
  EXPECT_EQ(listen.cmd_cplt, kNrcPending);
  EXPECT_EQ(receive.cmd_cplt, kNrcPending);
  EXPECT_EQ(CopyPendingCommands().size(), 2u);
  EXPECT_TRUE(IsArmed(&listen));
}

TEST_F(DispatcherTest, HangUpClosesTheSessionAfterFortyMilliseconds) {
  NCB ncb = MakeNcb(kNcbHangUp);
  ncb.lsn = kLsnOpen;
  ArmListen(&ncb);
  FakePeer peer = OpenSession(ncb);
  CallNetbios(&ncb);
  CycleAt(39);
  EXPECT_EQ(ncb.cmd_cplt, kNrcPending);
  EXPECT_TRUE(FindSession(&ncb));
  CycleAt(40);
  EXPECT_EQ(ncb.cmd_cplt, kNrcOk);
  EXPECT_EQ(ncb.lsn, 0);
  EXPECT_FALSE(FindSession(&ncb));
  EXPECT_FALSE(IsArmed(&ncb));
  EXPECT_TRUE(peer.WaitClosed());
}

// NetThread rests until the next time limit: each command whose limit does something must
// name it and end a rest already under way, and a command without one must not.
TEST_F(DispatcherTest, TimedCommandsWakeNetThreadAndSetItsNextDeadline) {
  auto woken = [this] {
    pollfd signal{transport().WakeSignal(), POLLIN, 0};
    const bool readable = poll(&signal, 1, 0) == 1;
    if (readable) {
      transport().DrainWakeSignal();
    }
    return readable;
  };
  struct Case {
    uint8_t command;
    NetMillis deadlineAfter;  // after the issue; -1: none
  };
  const Case cases[] = {{kNcbCall, 1000},  {kNcbHangUp, 40}, {kNcbAddName, 1000}, {kNcbListen, -1},
                        {kNcbReceive, -1}, {kNcbSend, -1},   {kNcbDeleteName, -1}};
  ASSERT_NE(transport().WakeSignal(), kInvalidSocket);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    ClearPendingCommands();
    woken();
    uint8_t buffer[8] = {};
    NCB ncb = MakeNcb(c.command);
    ncb.buffer = buffer;
    ncb.length = sizeof buffer;
    FakePeer peer = OpenSession(ncb);
    clock_.Set(5000);
    CallNetbios(&ncb);
    EXPECT_EQ(woken(), c.deadlineAfter >= 0);
    EXPECT_EQ(NextCommandDeadline(), c.deadlineAfter >= 0 ? 5000 + c.deadlineAfter : kNoDeadlineMs);
    if (c.deadlineAfter >= 0) {
      // Once complete, its limit no longer counts.
      CompleteNcb(&ncb, kNrcOk);
      EXPECT_EQ(NextCommandDeadline(), kNoDeadlineMs);
    }
    RemoveSession(&ncb);
    while (Request(5)) {
    }
  }
  // The earliest of several.
  ClearPendingCommands();
  clock_.Set(100);
  NCB call = MakeNcb(kNcbCall);
  CallNetbios(&call);
  clock_.Set(200);
  NCB hangUp = MakeNcb(kNcbHangUp, "GLOA213        ");
  CallNetbios(&hangUp);
  EXPECT_EQ(NextCommandDeadline(), 240);
}

TEST_F(DispatcherTest, SessionWatchMarksSilentSessionsAndClearsTheMarkOnRevival) {
  NCB ncb = MakeNcb(kNcbListen);
  ncb.lsn = kLsnOpen;
  ncb.cmd_cplt = kNrcOk;
  ArmListen(&ncb);
  FakePeer peer = OpenSession(ncb);
  const std::shared_ptr<TcpSession> session = FindSession(&ncb);
  CycleAt(4999);
  EXPECT_EQ(ncb.cmd_cplt, kNrcOk);
  CycleAt(5000);
  EXPECT_EQ(ncb.cmd_cplt, kNrcSessionClosed);
  EXPECT_EQ(ncb.retcode, kNrcSessionClosed);
  NoteTraffic(session->link, 5001);
  CycleAt(5002);
  EXPECT_EQ(ncb.cmd_cplt, kNrcOk);
  // A dead session is closed whatever its activity; an unopened NCB (lsn 0) is left alone.
  session->MarkDead();
  NCB idle = MakeNcb(kNcbListen);
  idle.cmd_cplt = kNrcOk;
  ArmListen(&idle);
  CycleAt(5003);
  EXPECT_EQ(ncb.cmd_cplt, kNrcSessionClosed);
  EXPECT_EQ(idle.cmd_cplt, kNrcOk);
}

TEST_F(DispatcherTest, CancelCompletesItsTargetAndLeavesAListenArmed) {
  NCB listen = MakeNcb(kNcbListen);
  CallNetbios(&listen);
  Request();
  NCB cancel = MakeNcb(kNcbCancel, "GLOA210        ");
  cancel.buffer = reinterpret_cast<uint8_t*>(&listen);
  CallNetbios(&cancel);
  EXPECT_EQ(Request()->type, MESS_CLIENT_CANCEL);
  EXPECT_EQ(listen.cmd_cplt, kNrcCancelled);
  EXPECT_EQ(listen.retcode, kNrcCancelled);
  EXPECT_EQ(cancel.cmd_cplt, kNrcOk);
  EXPECT_TRUE(IsArmed(&listen));
}

TEST_F(DispatcherTest, DeleteNameForgetsTheNamesAndEmptiesTheQueues) {
  SetOwnNodeName("GLOA211");
  SetPendingNodeName("GLOA211");
  NCB slot = MakeNcb(kNcbSend);
  FakePeer peer = OpenSession(slot);
  FindSession(&slot)->QueueReceived(DirectSend("queued"));
  NCB other = MakeNcb(kNcbDeleteName, "GLOA219        ");
  CallNetbios(&other);
  EXPECT_EQ(OwnNodeName(), "GLOA211");
  NCB del = MakeNcb(kNcbDeleteName);
  CallNetbios(&del);
  EXPECT_EQ(OwnNodeName(), "");
  EXPECT_EQ(PendingNodeName(), "");
  EXPECT_EQ(FindSession(&slot)->ReceivedCount(), 0u);
}

TEST_F(DispatcherTest, EachIssueReplacesTheNcbsEarlierEntry) {
  uint8_t data[4] = {1, 2, 3, 4};
  NCB ncb = MakeNcb(kNcbSend);
  ncb.buffer = data;
  ncb.length = sizeof data;
  FakePeer peer = OpenSession(ncb);
  CallNetbios(&ncb);
  EXPECT_EQ(ncb.cmd_cplt, kNrcOk);
  const auto sent = peer.NextUnpacked();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->type, MESS_DIRECT_SEND);
  EXPECT_EQ(std::memcmp(sent->payload, data, 4), 0);

  // Long after the SEND the slot NCB carries a CALL: one CALL goes out, not a second one
  // at once with the SEND's index.
  clock_.Set(6000);
  ncb.command = kNcbCall;
  CallNetbios(&ncb);
  const auto call = Request();
  ASSERT_TRUE(call);
  Cycle();
  EXPECT_TRUE(NoRequest());
  EXPECT_EQ(ncb.cmd_cplt, kNrcPending);

  // A HANG UP still waits its 40 ms.
  ncb.command = kNcbHangUp;
  CallNetbios(&ncb);
  CycleAt(6039);
  EXPECT_EQ(ncb.cmd_cplt, kNrcPending);
  CycleAt(6040);
  EXPECT_EQ(ncb.cmd_cplt, kNrcOk);

  // However many SENDs a match makes, the list holds one entry per NCB.
  NCB other = MakeNcb(kNcbSend);
  for (int i = 0; i < 100000; ++i) {
    other.command = kNcbSend;
    CallNetbios(&other);
  }
  EXPECT_LE(CopyPendingCommands().size(), 2u);
  Cycle();
  EXPECT_TRUE(CopyPendingCommands().empty());
}

// Eight session slots re-arm their RECEIVEs and a slot without a session re-issues its
// SEND 400,000 times in all, interleaved: the list still holds one entry per NCB, the
// latest, and one cycle then delivers to all eight.
TEST_F(DispatcherTest, ManyReissuesLeaveOneEntryPerNcb) {
  constexpr int kSlots = 8;
  constexpr int kRounds = 400000 / (kSlots + 1);
  uint8_t buffers[kSlots][64] = {};
  NCB slots[kSlots];
  std::vector<FakePeer> peers;
  for (int i = 0; i < kSlots; ++i) {
    slots[i] = MakeNcb(kNcbReceive);
    peers.push_back(OpenSession(slots[i]));
  }
  NCB sender = MakeNcb(kNcbSend);
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kSlots; ++i) {
      slots[i].command = kNcbReceive;
      slots[i].buffer = buffers[i];
      slots[i].length = sizeof buffers[i];
      CallNetbios(&slots[i]);
    }
    sender.command = kNcbSend;
    CallNetbios(&sender);
  }
  const std::vector<PendingCommand> pending = CopyPendingCommands();
  std::vector<const NCB*> owners;
  for (const PendingCommand& entry : pending) {
    owners.push_back(entry.ncb);
  }
  std::sort(owners.begin(), owners.end());
  EXPECT_EQ(std::adjacent_find(owners.begin(), owners.end()), owners.end());
  EXPECT_LE(pending.size(), std::size_t{kSlots + 1});
  for (const NCB& slot : slots) {
    EXPECT_NE(std::find(owners.begin(), owners.end(), &slot), owners.end());
  }

  for (NCB& slot : slots) {
    FindSession(&slot)->QueueReceived(DirectSend("delivered"));
  }
  Cycle();
  for (int i = 0; i < kSlots; ++i) {
    EXPECT_EQ(slots[i].cmd_cplt, kNrcOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffers[i]), slots[i].length), "delivered");
  }
  for (const PendingCommand& entry : CopyPendingCommands()) {
    EXPECT_EQ(entry.ncb, &sender);
  }
}

TEST_F(DispatcherTest, SendOnADeadOrFailingSession) {
  uint8_t data[3] = {9, 8, 7};
  NCB ncb = MakeNcb(kNcbSend);
  ncb.buffer = data;
  ncb.length = 3;
  FakePeer peer = OpenSession(ncb);
  peer.Close();
  // The first send may still land in the socket buffer; a closed peer fails within a few.
  for (int i = 0; i < 50 && ncb.cmd_cplt != kNrcSessionClosed; ++i) {
    CallNetbios(&ncb);
  }
  EXPECT_EQ(ncb.cmd_cplt, kNrcSessionClosed);
  EXPECT_EQ(ncb.retcode, kNrcPending);
  EXPECT_FALSE(FindSession(&ncb)->IsAlive());
}

TEST_F(DispatcherTest, ReleaseCommandsForPeerCompletesOnlyPendingCommandsForThatName) {
  struct Case {
    const char* callname;
    bool complete;
    uint8_t expected;
  };
  const Case cases[] = {
      {"GLOA212        ", false, kNrcSessionClosed},
      {"GLOA212\0       ", false, kNrcSessionClosed},  // trailing NULs and blanks count as nothing
      {"GLOA213        ", false, kNrcPending},
      {"GLOA2121       ", false, kNrcPending},
      {"GLOA212        ", true, kNrcOk},
  };
  std::vector<NCB> ncbs(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ncbs[i] = MakeNcb(kNcbCall, "GLOA211        ", "");
    std::memcpy(ncbs[i].callname, cases[i].callname, 15);
    CallNetbios(&ncbs[i]);
    if (cases[i].complete) {
      CompleteNcb(&ncbs[i], kNrcOk);
    }
  }
  ReleaseCommandsForPeer(std::string_view("GLOA212\0garbage!", 16));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ncbs[i].cmd_cplt, cases[i].expected) << i;
  }
  ReleaseCommandsForPeer(std::string_view("   \0", 4));  // an empty name releases nothing
  EXPECT_EQ(ncbs[2].cmd_cplt, kNrcPending);
}

}  // namespace
