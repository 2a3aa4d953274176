// StartNetwork and StopNetwork with a running NetThread.
#include <atomic>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/shell/core/program_clock.h"
#include "tests/net/net_test_fixture.h"
#include "tests/support/fake_peer.h"

namespace {

// Runs the network as a client with NetThread cycle steps swapped for counting or probing hooks,
// and checks what StartNetwork and StopNetwork do to it: the cycle runs until the stop and not
// after, fault settings and thread start and stop reach the logs, a join from inside the thread
// fails, and the stop completes a waiting receive while later commands complete at once.
class StartStopTest : public NetStateTest {
 protected:
  static NetStartInputs ClientInputs() {
    NetStartInputs inputs;
    inputs.isClient = true;
    inputs.serverAddress = "127.0.0.1";
    inputs.controlPort = 1;
    inputs.dataPort = 0;
    return inputs;
  }
  // Waits (at most 3 s) until done() holds.
  static bool WaitFor(const std::function<bool()>& done) {
    // Polls every millisecond and returns false 3000 ms after the start rather than hanging the
    // test.
    const uint64_t deadline = ProgramMillis() + 3000;
    while (!done()) {
      if (ProgramMillis() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST_F(StartStopTest, NetThreadRunsTheCycleStepsUntilStopped) {
  std::atomic<int> connects{0};
  std::atomic<int> sessionPolls{0};
  std::atomic<int> ctrlPolls{0};
  ThreadSteps().connectToServer = [&connects](NetworkClass&) { ++connects; };
  ThreadSteps().pollSessions = [&sessionPolls](NetworkClass&) { ++sessionPolls; };
  ThreadSteps().pollCtrlSocket = [&ctrlPolls](NetworkClass&) { ++ctrlPolls; };
  NetLogEnabled = true;
  NetStartInputs inputs = ClientInputs();
  // A stall of 300 ms every 10 messages turns the fault settings on, which the NETFAULT line in
  // the default-named log must then report.
  inputs.fault.stall = 300;
  inputs.fault.stallEvery = 10;
  StartNetwork(inputs);
  EXPECT_TRUE(ActiveFaultSettings.on);
  ASSERT_TRUE(ActiveTransport());
  EXPECT_TRUE(WaitFor([&] { return sessionPolls > 3; }));
  StopNetwork();
  EXPECT_EQ(ActiveTransport(), nullptr);
  // Sampled after the stop: the count must not move in the next 20 ms, so no cycle runs past
  // StopNetwork.
  const int polls = sessionPolls;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(sessionPolls, polls);
  EXPECT_GE(connects.load(), polls);  // no control connection: asked for in every cycle
  EXPECT_EQ(ctrlPolls.load(), polls);
  const std::string firstLog = ReadFileBytes(kDefaultNetworkLogName);
  EXPECT_NE(firstLog.find("|NETFAULT: delay=0ms jitter=0ms stall=300ms every 10 messages\n"),
            std::string::npos);
  const std::string log = ReadFileBytes(NetworkLogName());
  EXPECT_NE(log.find("|NetThread: started\n"), std::string::npos);
  EXPECT_NE(log.find("|NetThread: stopped\n"), std::string::npos);
}

TEST_F(StartStopTest, JoiningFromNetThreadIsADeadlockError) {
  std::atomic<int> code{0};
  // This hook runs on NetThread itself, so JoinThread there should throw std::system_error; its
  // code is kept for the main thread.
  ThreadSteps().pollSessions = [&code](NetworkClass& transport) {
    try {
      transport.JoinThread();
    } catch (const std::system_error& e) {
      code = e.code().value();
    }
  };
  StartNetwork(ClientInputs());
  EXPECT_TRUE(WaitFor([&code] { return code != 0; }));
  StopNetwork();
  EXPECT_EQ(code.load(), static_cast<int>(std::errc::resource_deadlock_would_occur));
}

TEST_F(StartStopTest, StopCompletesWaitingCommandsAndLaterCallsCompleteAtOnce) {
  StartNetwork(ClientInputs());
  uint8_t buffer[16];
  NCB receive{};
  receive.command = kNcbReceive;
  receive.buffer = buffer;
  receive.length = sizeof buffer;
  auto [engineEnd, peer] = FakePeer::Pair();
  // A live session keyed by the receive NCB whose peer sends nothing, so the receive stays pending
  // until the stop.
  PutSession(&receive,
             std::make_shared<TcpSession>(std::move(engineEnd), "127.0.0.2", 4000, &receive));
  CallNetbios(&receive);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(NcbCompletion(&receive), kNrcPending);  // a live session with nothing queued
  StopNetwork();
  EXPECT_EQ(NcbCompletion(&receive), kNrcSessionClosed);
  EXPECT_EQ(NcbRetcode(&receive), kNrcSessionClosed);
  EXPECT_TRUE(FindSession(&receive)->IsAlive());  // sessions keep their sockets

  struct Case {
    uint8_t command;
    uint8_t result;
  };
  // With the network stopped, each command completes with session closed inside CallNetbios
  // itself.
  for (const Case c : {Case{kNcbProbe, kNrcSessionClosed}, Case{kNcbReceive, kNrcSessionClosed},
                       Case{kNcbCall, kNrcSessionClosed}, Case{kNcbSend, kNrcSessionClosed}}) {
    NCB ncb{};
    ncb.command = c.command;
    ncb.cmd_cplt = kNrcPending;
    CallNetbios(&ncb);
    EXPECT_EQ(ncb.cmd_cplt, c.result) << int{c.command};
  }
  // Cancel finds its target through buffer: the target becomes cancelled, the cancel itself
  // reports session closed, and no command is left pending.
  NCB target{};
  target.cmd_cplt = kNrcPending;
  NCB cancel{};
  cancel.command = kNcbCancel;
  cancel.buffer = reinterpret_cast<uint8_t*>(&target);
  CallNetbios(&cancel);
  EXPECT_EQ(target.cmd_cplt, kNrcCancelled);
  EXPECT_EQ(cancel.cmd_cplt, kNrcSessionClosed);
  EXPECT_TRUE(CopyPendingCommands().empty());
}

}  // namespace
