// Two game nodes, a host and a joiner on loopback, reach the lobby from the main menu's
// buttons of an automated run, agree on their colours and the level, and the host starts the
// match in both.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/fake_peer.h"
#include "tests/support/temp_dir.h"

namespace {

struct Started {
  std::string word;
  int slot = -1, level = 0, players = 0;
  std::string colours;
};

Started ReadEnd(ChildProcess& node) {
  Started s;
  std::istringstream in(node.ReadLine(60000).value_or(""));
  in >> s.word >> s.slot >> s.level >> s.players >> s.colours;
  return s;
}

int PortOf(ChildProcess& node) {
  const std::string line = node.ReadLine(10000).value_or("");
  return line.rfind("PORT ", 0) == 0 ? std::stoi(line.substr(5)) : -1;
}

TEST(LobbyProcessTest, HostAndJoinerStartTheSameMatchFromTheMainMenu) {
  TempDir hostDir, joinerDir;
  const int port = FreeTcpPort();
  ChildProcess host(LOBBY_TEST_NODE_PATH, {"server", std::to_string(port)}, hostDir.str());
  ASSERT_EQ(PortOf(host), port);
  ChildProcess joiner(LOBBY_TEST_NODE_PATH, {"client", "127.0.0.2", std::to_string(port), "0"},
                      joinerDir.str());
  ASSERT_GT(PortOf(joiner), 0);
  ASSERT_TRUE(host.WriteLine("GO"));
  ASSERT_TRUE(joiner.WriteLine("GO"));
  const Started hostEnd = ReadEnd(host);
  const Started joinerEnd = ReadEnd(joiner);
  host.CloseStdin();
  joiner.CloseStdin();
  EXPECT_EQ(host.Wait(20000), 0);
  EXPECT_EQ(joiner.Wait(20000), 0);
  ASSERT_EQ(hostEnd.word, "STARTED");
  ASSERT_EQ(joinerEnd.word, "STARTED");
  EXPECT_NE(hostEnd.slot, joinerEnd.slot);
  EXPECT_EQ(hostEnd.level, 50);
  EXPECT_EQ(joinerEnd.level, 50);
  EXPECT_EQ(hostEnd.players, 2);
  EXPECT_EQ(joinerEnd.players, 2);
  EXPECT_EQ(hostEnd.colours, joinerEnd.colours) << "the holder's colours on both";
  EXPECT_NE(hostEnd.colours[0], hostEnd.colours[1]) << "two players, two colours";
}

}  // namespace
