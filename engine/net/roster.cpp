#include "engine/net/roster.h"

#include <cstring>
#include <mutex>

#include "engine/net/net.h"

std::string NodeNamePrefix = "TESTER";

namespace {

struct RosterState {
  std::mutex lock;  // RosterLock
  std::vector<RosterEntry> entries;
};

RosterState& State() {
  static RosterState state;
  return state;
}

// The leading characters of a roster name up to its first NUL or blank, at most 16.
std::string_view LeadingName(const RosterEntry& entry) {
  std::size_t length = 0;
  while (length < sizeof entry.name && entry.name[length] != '\0' && entry.name[length] != ' ') ++length;
  return {entry.name, length};
}

// The slot named by the digits after the prefix, or -1 when they are no slot number.
int SlotFromDigits(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > 7) return -1;  // no slot; also keeps long digit runs from overflowing
  }
  return value;
}

}  // namespace

std::vector<RosterEntry> InstallRoster(std::vector<RosterEntry> roster) {
  RosterState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.entries.swap(roster);
  return roster;
}

std::vector<RosterEntry> CopyRoster() {
  RosterState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.entries;
}

int32_t CountRosterSlots(const std::vector<RosterEntry>& roster, std::string_view prefix, uint8_t slots[8]) {
  std::memset(slots, 0, 8);
  if (roster.empty()) return -1;
  int32_t marked = 0;
  for (const RosterEntry& entry : roster) {
    const std::string_view name = LeadingName(entry);
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const int slot = SlotFromDigits(name.substr(prefix.size()));
    if (slot < 0 || slots[slot]) continue;
    slots[slot] = 1;
    ++marked;
  }
  return marked;
}

int32_t RosterSlots(uint8_t slots[8]) { return CountRosterSlots(CopyRoster(), NodeNamePrefix, slots); }
