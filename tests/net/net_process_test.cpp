// Real node processes on one machine: port clashes, one log per working folder, a peer
// that is killed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/framing.h"
#include "engine/net/transport.h"
#include "engine/net/wire_format.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_peer.h"
#include "tests/support/temp_dir.h"

namespace {

// A test node started in its own working folder.
struct Node {
  Node(const std::vector<std::string>& args) : process(NET_TEST_NODE_PATH, args, dir.str()) {}

  // The data port it printed, or -1.
  int32_t Port() {
    const std::optional<std::string> line = process.ReadLine(10000);
    if (!line || line->rfind("PORT ", 0) != 0) {
      return -1;
    }
    return std::stoi(line->substr(5));
  }
  std::string Log(int32_t namedPort) const {
    return ReadFileBytes(dir.path() / ("net_messages_log1_" + std::to_string(namedPort) + ".txt"));
  }

  TempDir dir;
  ChildProcess process;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(NodeProcesses, TwoServersOnOnePortEachLogInTheirOwnFolder) {
  const int32_t port = FreeTcpPort();
  const std::string portText = std::to_string(port);
  Node first({"server", portText, "--network_debug"});
  ASSERT_TRUE(first.process.started());
  ASSERT_EQ(first.Port(), port);
  Node second({"server", portText, "--network_debug"});
  const int32_t fallback = second.Port();
  EXPECT_GT(fallback, 0);
  EXPECT_NE(fallback, port);

  first.process.CloseStdin();
  second.process.CloseStdin();
  EXPECT_EQ(first.process.Wait(), 0);
  EXPECT_EQ(second.process.Wait(), 0);

  const std::string firstLog = first.Log(port);
  const std::string secondLog = second.Log(port);  // named after the configured port
  EXPECT_TRUE(Contains(firstLog, "|NetworkClass: ctrl listen on port " + portText + "\n"));
  EXPECT_FALSE(Contains(firstLog, "FATAL"));
  EXPECT_TRUE(
      Contains(secondLog, "|NetworkClass: FATAL - cannot listen on control port " + portText));
  EXPECT_TRUE(
      Contains(secondLog, "|PeerListen: using data port " + std::to_string(fallback) + "\n"));
  EXPECT_FALSE(Contains(secondLog, "ctrl listen"));
  for (const Node* node : {&first, &second}) {
    EXPECT_TRUE(Contains(ReadFileBytes(node->dir.path() / "net_messages_log1.txt"), "|NETFAULT: "));
    EXPECT_TRUE(Contains(node->Log(port), "|NetThread: stopped\n"));
  }
}

TEST(NodeProcesses, SendingToAKilledPeerFailsWithoutKillingTheSender) {
  Node node({"server", std::to_string(FreeTcpPort())});
  const int32_t port = node.Port();
  ASSERT_GT(port, 0);
  FakePeer link = FakePeer::Connect(port);
  ASSERT_TRUE(link.valid());
  const std::string message = PackTransportMessage(MESS_CLIENT_GET_IP, 1, 2);
  ASSERT_TRUE(SendFrame(link.fd(), message));
  node.process.Kill();
  EXPECT_EQ(node.process.Wait(), 128 + SIGKILL);
  bool failed = false;
  for (int i = 0; i < 200 && !failed; ++i) {
    failed = !SendFrame(link.fd(), message);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(failed);  // and the test process is still here: no SIGPIPE
}

// Every allowed waiting connection opens with a data hello nobody claims, followed at once
// by a flood of empty frames (4 bytes each). The node keeps each hello and leaves the flood
// as raw bytes, about what it read; cut into 32-byte messages it cost nine times that.
TEST(NodeProcesses, WaitingConnectionsFloodedWithEmptyFramesStayCheap) {
  Node node({"server", std::to_string(FreeTcpPort())});
  const int32_t port = node.Port();
  ASSERT_GT(port, 0);
  const long before = node.process.PeakResidentKib();
  ASSERT_GT(before, 0);
  const std::string flood =
      FrameOf(PackTransportMessage(MESS_DATA_HELLO, 0, 1)) + std::string(kMaxReadPerCall, '\0');
  std::vector<FakePeer> peers;
  std::size_t flooded = 0;
  for (std::size_t i = 0; i < kMaxPendingConnections; ++i) {
    peers.push_back(FakePeer::Connect(port));
    ASSERT_TRUE(peers.back().valid());
    flooded += peers.back().SendWhatFits(flood);
  }
  // Nobody claims the hellos: every connection goes at its deadline, read by then.
  for (FakePeer& peer : peers) {
    EXPECT_TRUE(peer.WaitClosed(kFirstMessageDeadlineMs + 5000));
  }
  const long after = node.process.PeakResidentKib();
  std::printf(
      "flooded %zu KiB in all; node peak resident %ld KiB before, %ld KiB after "
      "(+%ld KiB)\n",
      flooded / 1024, before, after, after - before);
  const long allowanceKib = (2 * static_cast<long>(flooded / 1024) + 4096) * kSanitizerMemoryFactor;
  EXPECT_LT(after - before, allowanceKib);
}

}  // namespace
