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

// Swaps in a new roster under RosterLock and returns the one it replaces.
std::vector<RosterEntry> InstallRoster(std::vector<RosterEntry> roster);
std::vector<RosterEntry> CopyRoster();
// Installs roster, then completes with 0x0A every pending command that waits for a member
// the old roster had and this one has not (after RosterLock is released).
void InstallRosterReleasingDropped(const std::vector<RosterEntry>& roster);
// "name@address:port " for every entry, as the ROSTER log lines show them.
std::string RosterText(const std::vector<RosterEntry>& roster);

// The node-name prefix of the running match ("TESTER" until the game level sets it); main
// thread only.
extern std::string NodeNamePrefix;

// Marks slots[v] for every roster member named prefix + decimal digits of value v <= 7,
// each slot once; returns the number of slots marked, or -1 for an empty roster.
int32_t CountRosterSlots(const std::vector<RosterEntry>& roster, std::string_view prefix,
                         uint8_t slots[8]);
