#pragma once
// The membership roster the control server last broadcast (every node keeps a copy).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
struct RosterEntry {
  char name[16];     // trimmed registered name, at most 15 characters, NUL-padded
  char address[64];  // at most 63 characters, NUL-padded
  int32_t dataPort;
};
#pragma pack(pop)
static_assert(sizeof(RosterEntry) == 84);

// Rosters are numbered in the order this process makes or receives them. The numbers stay
// in the process: peers see the same roster messages as ever.
using RosterNumber = uint64_t;

// Swaps in a new roster as the newest one under RosterLock and returns the one it replaces
// (a reset, and tests).
std::vector<RosterEntry> InstallRoster(std::vector<RosterEntry> roster);
std::vector<RosterEntry> CopyRoster();
// A number above every roster made or received so far.
RosterNumber NumberNewRoster();
// Installs roster unless the installed one has a higher number, then completes with 0x0A
// every pending command that waits for a member the old roster had and this one has not
// (after RosterLock is released). False, changing nothing, for an older roster.
bool InstallRosterReleasingDropped(const std::vector<RosterEntry>& roster, RosterNumber number);

// A server node's own control client reads back every roster its server broadcast, and may
// read one after the server made a newer one. The server notes the number of each roster it
// sent on that connection; the client takes the numbers back in the same order.
void NoteRosterSentToOwnClient(RosterNumber number);
// The number of a roster the control client received: that of the broadcast it echoes, or a
// new one for a roster from another node's server.
RosterNumber NumberReceivedRoster();
// The control connection closed or was made afresh: no echo is on its way any more.
void ForgetOwnClientRosters();
// "name@address:port " for every entry, as the ROSTER log lines show them.
std::string RosterText(const std::vector<RosterEntry>& roster);

// The node-name prefix of the running match ("TESTER" until the game level sets it); main
// thread only.
extern std::string NodeNamePrefix;

// Marks slots[v] for every roster member named prefix + decimal digits of value v <= 7,
// each slot once; returns the number of slots marked, or -1 for an empty roster.
int32_t CountRosterSlots(const std::vector<RosterEntry>& roster, std::string_view prefix,
                         uint8_t slots[8]);
