// The lobby in every node of a match of test-node processes: colours and the level from the
// token holder, the start in one exchange on every node, then the level's turns; and the
// lobby's repairs when the host is killed or a player leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "tests/net/net_match_nodes.h"

namespace {

class LobbyTest : public RingTest {
 protected:
  // The slots' lobbies all started alike: colour table, present slots, level, player count
  // and (unless the ring broke meanwhile) the frame of the start.
  void ExpectStartedAlike(const std::vector<int>& slots, bool sameFrame) {
    const LobbyEnd& first = lobbyEnds_[slots[0]];
    for (int s : slots) {
      const LobbyEnd& end = lobbyEnds_[s];
      ASSERT_EQ(end.kind, "STARTED") << "slot " << s;
      EXPECT_EQ(end.colours, first.colours) << "slot " << s;
      EXPECT_EQ(end.present, first.present) << "slot " << s;
      EXPECT_EQ(end.level, kHostLevel) << "slot " << s;
      EXPECT_EQ(end.players, first.players) << "slot " << s;
      if (sameFrame) {
        EXPECT_EQ(end.frame, first.frame) << "slot " << s;
      }
    }
    std::set<char> colours;
    for (std::size_t k = 0; k < first.present.size() && k < first.colours.size(); ++k) {
      if (first.present[k] == '1') {
        EXPECT_TRUE(colours.insert(first.colours[k]).second) << "colour of slot " << k << " twice";
      }
    }
  }
  // The survivors' logs tell the host's loss and the token's move to slot 1.
  void ExpectHostLossLines(const std::vector<int>& survivors) {
    for (int s : survivors) {
      const std::string log = SlotNode(s).Log();
      EXPECT_TRUE(Contains(log, "PEERGONE: player 0 vanished (token holder was 0)")) << s;
      EXPECT_TRUE(Contains(log, "PEERGONE: token moves to 1 (I am " + std::to_string(s) + ")"))
          << s;
      EXPECT_TRUE(Contains(log, "SEEDSURV: leaving=0")) << s;
    }
  }
};

// The colours every node shows: each joins (the holder steps down from slot - 1 to a free
// colour, slot 0 from 0), then even slots ask for the next free colour and odd slots for the
// previous one, all served by the holder in slot order within one exchange; with 7 players
// or more the holder serves no colour step.
TEST_F(LobbyTest, TwoFourAndEightNodesAgreeOnColoursAndLevelAndStartInOneFrame) {
  struct Case {
    int nodes;
    const char* colours;
  } cases[] = {{2, "05000000"}, {4, "04670000"}, {8, "76512340"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes);
    nodes_.clear();
    JoinAll(c.nodes);
    ASSERT_FALSE(HasFatalFailure());
    const auto played = PlayLobby(c.nodes, 300, 0);
    std::vector<int> slots(c.nodes);
    for (int s = 0; s < c.nodes; ++s) {
      slots[s] = s;
    }
    ExpectStartedAlike(slots, true);
    EXPECT_EQ(lobbyEnds_[0].colours, c.colours);
    EXPECT_EQ(lobbyEnds_[0].present, std::string(c.nodes, '1') + std::string(8 - c.nodes, '0'));
    EXPECT_EQ(lobbyEnds_[0].players, c.nodes);
    ExpectAgree(played, slots, 0, 300);
    if (HasFailure()) {
      PrintRepair(played, slots);
      return;
    }
  }
}

// The host is the control server too: the survivors' lobby waits for the server to move,
// the token goes to the lowest survivor, and the lobby re-wires to the new server's slot.
// The new holder starts once every survivor is back in the star; all start in one exchange,
// so their turns agree from the first.
TEST_F(LobbyTest, AHostKilledInTheLobbyLeavesTheLowestSurvivorHoldingAndStarting) {
  JoinAll(4);
  ASSERT_FALSE(HasFatalFailure());
  // The host is killed once every survivor shows the colours of all four players' choices.
  const std::string chosen = "04670000";
  LobbyPlan plan;
  plan.killSlot = 0;
  plan.killOnLine = "colours=" + chosen + "\n";
  const auto played = PlayLobby(3, 200, 0, plan);
  const std::vector<int> survivors{1, 2, 3};
  ExpectStartedAlike(survivors, false);
  EXPECT_EQ(lobbyEnds_[1].colours, chosen) << "the colours chosen before the loss";
  EXPECT_EQ(lobbyEnds_[1].present, "01110000");
  EXPECT_EQ(lobbyEnds_[1].players, 4) << "the highest present slot + 1";
  for (int s : survivors) {
    if (lobbyEnds_[s].kind.empty()) {
      continue;  // ExpectStartedAlike named it
    }
    std::printf("slot %d: lobby %s %.1f s after the loss, in its lobby frame %d\n", s,
                lobbyEnds_[s].kind.c_str(),
                std::chrono::duration<double>(lobbyEnds_[s].at - killedAt_).count(),
                lobbyEnds_[s].frame);
    EXPECT_LE(lobbyEnds_[s].at - killedAt_, std::chrono::seconds(20)) << s;
  }
  ExpectAgree(played, survivors, 0, 200);
  for (int s : survivors) {
    ASSERT_FALSE(played[s].empty()) << s;
    EXPECT_EQ(played[s].back().holder, 1) << s;
  }
  ExpectHostLossLines(survivors);
  for (int s : survivors) {
    EXPECT_TRUE(
        Contains(SlotNode(s).Log(), "REWIRE: server is now slot 1, I am " + std::to_string(s) +
                                        (s == 1 ? " (listening for the rest)" : " (calling it)")))
        << s;
  }
  if (HasFailure()) {
    PrintRepair(played, survivors);
  }
}

// A player who leaves the lobby deletes its node name at the host's control server; the
// host's records queued from the other players stay, so the lobby and the level go on
// without a slot given up as silent. The host draws its frames slowest, and the leaver is
// the last to get the host's array: the others' next records wait at the host when the
// leaver's name is deleted.
TEST_F(LobbyTest, ALobbyLeaveKeepsTheHostsQueuedRecords) {
  JoinAll(4);
  ASSERT_FALSE(HasFatalFailure());
  const auto start = Clock::now();
  LobbyPlan plan;
  plan.leaveSlot = 3;
  plan.leaveFrame = 10;
  plan.hostPauseMs = 50;
  plan.pauseMs = 0;
  const auto played = PlayLobby(3, 200, 0, plan);
  EXPECT_EQ(lobbyEnds_[3].kind, "LOBBYLEFT");
  EXPECT_TRUE(played[3].empty());
  const std::vector<int> stayed{0, 1, 2};
  ExpectStartedAlike(stayed, true);
  EXPECT_EQ(lobbyEnds_[0].present, "11100000");
  EXPECT_EQ(lobbyEnds_[0].players, 3);
  EXPECT_LE(lobbyEnds_[0].at - start, std::chrono::seconds(20));
  ExpectAgree(played, stayed, 0, 200);
  EXPECT_FALSE(Contains(SlotNode(0).Log(), "SILENT"));
  if (HasFailure()) {
    PrintRepair(played, stayed);
  }
}

}  // namespace
