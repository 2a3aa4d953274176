// The lobby of an automated run (--auto_test): the host starts the match once the players it
// waits for are in, connected and settled.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

namespace {

// Both the frame count within the current match and the count of frames with an unchanged, large
// enough connected set must exceed 180 before the host starts the match.
constexpr int kSettledFrames = 180;
// A gate that has not changed is logged again only once 200 units of MenuTime have passed since
// its last entry; a changed gate is logged at once.
constexpr uint32_t kGateLogCentiseconds = 200;

// One frame's start conditions, compared as a whole so that the log repeats only when one of them
// flips.
struct GateState {
  bool server = false;
  bool enoughPlayers = false;
  bool peersAllIn = false;
  bool stable = false;
  bool notStarted = false;
  bool operator==(const GateState&) const = default;
};

// Every counter except startedMatch starts over with ResetLobbyAutomation; lastServer begins at -1
// so that the first frame always counts as a host change.
struct AutomationCounters {
  int32_t match = -1;
  int frames = 0;
  int stableFrames = 0;
  int lastServer = -1;
  uint8_t lastSet[8] = {};
  GateState loggedGate;
  bool gateLogged = false;
  uint32_t gateLogTime = 0;
  int32_t startedMatch = -1;
};
AutomationCounters Counters;

// A zero or negative option falls back to two players.
int NeededPlayers() {
  return CommandLineOptions.auto_test_players > 0 ? CommandLineOptions.auto_test_players : 2;
}

// The slots the network level holds connected, and the own one.
void ConnectedSet(const LobbyData& lobby, uint8_t (&set)[8]) {
  for (int slot = 0; slot < 8; ++slot) {
    // The own slot counts as connected even when the network table does not mark it.
    set[slot] = NetSlotTable.connected[slot] != 0 || slot == lobby.LobbySlot ? 1 : 0;
  }
}

bool PeersAllIn(const uint8_t (&set)[8]) {
  uint8_t members[8] = {};
  // A negative result means there is no roster, so the peers cannot all be in.
  if (RosterSlots(members) < 0) {
    return false;
  }
  for (int slot = 0; slot < 8; ++slot) {
    // Every roster member must appear in the connected set.
    if (members[slot] && !set[slot]) {
      return false;
    }
  }
  // An empty roster does not count as all in.
  return std::any_of(std::begin(members), std::end(members), [](uint8_t m) { return m != 0; });
}

void LogGate(const GateState& gate, int players) {
  const uint32_t now = MenuTime();
  // Log throttling; a changed gate or an expired interval falls through and logs at once.
  if (Counters.gateLogged && gate == Counters.loggedGate &&
      now - Counters.gateLogTime < kGateLogCentiseconds) {
    return;
  }
  Counters.gateLogged = true;
  Counters.loggedGate = gate;
  Counters.gateLogTime = now;
  NetworkLog("GATE: server=%d players=%d(%d) peersAllIn=%d stable=%d notStarted=%d\n",
             gate.server ? 1 : 0, players, NeededPlayers(), gate.peersAllIn ? 1 : 0,
             Counters.stableFrames, gate.notStarted ? 1 : 0);
}

void StartMatch(LobbyData& lobby) {
  // Setting this first makes notStarted false from the next frame on, so the start is requested
  // only once per match.
  Counters.startedMatch = FrontEndMatchNumber;
  LobbyRecord& own = lobby.records[lobby.LobbySlot & 7];
  own.request = kLobbyStart;
  own.present = 1;
  NetworkLog("AUTOTEST: host starts the level %d (match %d)\n", static_cast<int8_t>(own.value),
             FrontEndMatchNumber);
  // The colour dump is built only when network debugging is on.
  if (CommandLineOptions.network_debug) {
    std::string colours;
    for (int slot = 0; slot < 8; ++slot) {
      if (lobby.records[slot].present) {
        colours +=
            "s" + std::to_string(slot) + "=c" + std::to_string(lobby.LobbyColourTable[slot]) + " ";
      }
    }
    NetworkLog("AUTOTEST: colours %s\n", colours.c_str());
  }
}

}  // namespace

void ResetLobbyAutomation() {
  // startedMatch outlives the reset, so a lobby reopened within the same match does not start it a
  // second time.
  const int32_t startedMatch = Counters.startedMatch;
  Counters = AutomationCounters{};
  Counters.startedMatch = startedMatch;
}

void StepLobbyAutomation(LobbyData& lobby) {
  // A new match restarts the frame count, but stableFrames carries on.
  if (Counters.match != FrontEndMatchNumber) {
    Counters.match = FrontEndMatchNumber;
    Counters.frames = 0;
  }
  ++Counters.frames;
  uint8_t set[8];
  ConnectedSet(lobby, set);
  const bool peersAllIn = PeersAllIn(set);
  // The token holder is the host of the lobby: it serves the requests and starts the match.
  const int server = NetSlotTable.tokenHolder == lobby.LobbySlot ? 1 : 0;
  // Any change of host throws away the settling progress.
  if (server != Counters.lastServer) {
    Counters.lastServer = server;
    Counters.stableFrames = 0;
  }
  const int players = static_cast<int>(std::count(std::begin(set), std::end(set), 1));
  // For example, with two players needed and an unchanged set of two slots, the count grows by one
  // each frame and turns stable on the 181st such frame; any change of the set resets it to 0.
  const bool same = std::memcmp(set, Counters.lastSet, sizeof set) == 0;
  std::memcpy(Counters.lastSet, set, sizeof set);
  Counters.stableFrames = same && players >= NeededPlayers() ? Counters.stableFrames + 1 : 0;

  const bool notStarted = Counters.startedMatch != FrontEndMatchNumber;
  const bool stable = Counters.stableFrames > kSettledFrames;
  if (CommandLineOptions.network_debug) {
    LogGate({server != 0, players >= NeededPlayers(), peersAllIn, stable, notStarted}, players);
  }
  // The lobby's own player count is checked as well as the connected set.
  if (server && notStarted && lobby.LobbyPlayerCount >= NeededPlayers() && peersAllIn && stable &&
      Counters.frames > kSettledFrames) {
    StartMatch(lobby);
  }
}
