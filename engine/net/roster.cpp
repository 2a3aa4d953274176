#include "engine/net/roster.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "engine/net/net.h"
#include "engine/net/net_names.h"
#include "engine/net/netbios_dispatch.h"

std::string NodeNamePrefix = "TESTER";

namespace {

struct RosterState {
  std::mutex lock;  // RosterLock
  std::vector<RosterEntry> entries;
  RosterNumber installed = 0;  // the number of entries
  RosterNumber last = 0;       // the highest number given out
  // Numbers of the rosters sent to this node's own control client and not read back yet,
  // oldest first.
  std::deque<RosterNumber> echoes;
};

RosterState& State() {
  static RosterState state;
  return state;
}

// The leading characters of a roster name up to its first NUL or blank, at most 16.
std::string_view LeadingName(const RosterEntry& entry) {
  std::size_t length = 0;
  while (length < sizeof entry.name && entry.name[length] != '\0' && entry.name[length] != ' ') {
    ++length;
  }
  return {entry.name, length};
}

// The slot named by the digits after the prefix, or -1 when they are no slot number.
int SlotFromDigits(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return -1;
    }
    value = value * 10 + (c - '0');
    if (value > 7) {
      return -1;  // no slot; also keeps long digit runs from overflowing
    }
  }
  return value;
}

}  // namespace

std::vector<RosterEntry> InstallRoster(std::vector<RosterEntry> roster) {
  RosterState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.installed = ++state.last;
  state.entries.swap(roster);
  return roster;
}

RosterNumber NumberNewRoster() {
  RosterState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return ++state.last;
}

void NoteRosterSentToOwnClient(RosterNumber number) {
  RosterState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.echoes.push_back(number);
}

RosterNumber NumberReceivedRoster() {
  RosterState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.echoes.empty()) {
    return ++state.last;
  }
  const RosterNumber number = state.echoes.front();
  state.echoes.pop_front();
  return number;
}

void ForgetOwnClientRosters() {
  RosterState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.echoes.clear();
}

std::vector<RosterEntry> CopyRoster() {
  RosterState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.entries;
}

int32_t CountRosterSlots(const std::vector<RosterEntry>& roster, std::string_view prefix,
                         uint8_t slots[8]) {
  std::memset(slots, 0, 8);
  if (roster.empty()) {
    return -1;
  }
  int32_t marked = 0;
  for (const RosterEntry& entry : roster) {
    const std::string_view name = LeadingName(entry);
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
      continue;
    }
    const int slot = SlotFromDigits(name.substr(prefix.size()));
    if (slot < 0 || slots[slot]) {
      continue;
    }
    slots[slot] = 1;
    ++marked;
  }
  return marked;
}

int32_t RosterSlots(uint8_t slots[8]) {
  return CountRosterSlots(CopyRoster(), NodeNamePrefix, slots);
}

bool InstallRosterReleasingDropped(const std::vector<RosterEntry>& roster, RosterNumber number) {
  std::vector<RosterEntry> old = roster;
  {
    RosterState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // mend: a server node's roster has two writers, its server and its own control client
    // reading the broadcasts back; the client could read the roster from before a joiner's
    // name was granted after the server made the one with the joiner, and installing that
    // older one dropped the joiner and released the host's LISTEN for it with 0x0A. An older
    // roster now never replaces a newer one, so only a member that left is dropped.
    if (number < state.installed) {
      return false;
    }
    state.installed = number;
    state.entries.swap(old);
  }
  for (const RosterEntry& o : old) {
    const bool kept = std::any_of(roster.begin(), roster.end(), [&](const RosterEntry& e) {
      return std::strncmp(e.name, o.name, kNcbNameSize) == 0;
    });
    if (!kept) {
      ReleaseCommandsForPeer(NameField(o.name));
    }
  }
  return true;
}

std::string RosterText(const std::vector<RosterEntry>& roster) {
  std::string text;
  for (const RosterEntry& e : roster) {
    text += std::string(UpToNul(NameField(e.name))) + "@" +
            std::string(UpToNul({e.address, sizeof e.address})) + ":" + std::to_string(e.dataPort) +
            " ";
  }
  return text;
}
