#include "engine/shell/recorded_turns.h"

#include <algorithm>
#include <cstring>

namespace {

bool TurnBefore(const RecordedTurns::Entry& entry, uint32_t turn) { return entry.turn < turn; }

}  // namespace

RecordedTurns RecordedTurns::FromEntries(std::vector<Entry> entries, std::vector<uint8_t> packets) {
  RecordedTurns turns;
  const auto byTurn = [](const Entry& a, const Entry& b) { return a.turn < b.turn; };
  // A file the recorder wrote is in turn order already; only a foreign one pays for the sort.
  if (!std::is_sorted(entries.begin(), entries.end(), byTurn)) {
    std::stable_sort(entries.begin(), entries.end(), byTurn);
  }
  // Of each run of equal turns the last one read stays.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].turn == entries[i].turn) {
      continue;
    }
    entries[kept++] = entries[i];
  }
  entries.resize(kept);
  turns.entries_ = std::move(entries);
  turns.packets_ = std::move(packets);
  return turns;
}

void RecordedTurns::Set(uint32_t turn, uint32_t seed, std::span<const uint8_t> packet) {
  // A recording stores each slot's turns in ascending order: the common case appends.
  if (entries_.empty() || entries_.back().turn < turn) {
    entries_.push_back(StorePacket(turn, seed, packet));
    return;
  }
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), turn, TurnBefore);
  if (at != entries_.end() && at->turn == turn) {
    if (packet.size() <= at->size) {
      // A replaced packet that fits reuses its bytes; one that does not leaves them unused.
      if (!packet.empty()) {
        std::memcpy(packets_.data() + at->offset, packet.data(), packet.size());
      }
      at->size = static_cast<uint32_t>(packet.size());
      at->seed = seed;
      return;
    }
    *at = StorePacket(turn, seed, packet);  // stores into the packet bytes, never the entries
    return;
  }
  entries_.insert(at, StorePacket(turn, seed, packet));
}

std::optional<RecordedTurns::Turn> RecordedTurns::Find(uint32_t turn) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), turn, TurnBefore);
  if (at == entries_.end() || at->turn != turn) {
    return std::nullopt;
  }
  return TurnOf(*at);
}

bool RecordedTurns::operator==(const RecordedTurns& other) const {
  if (size() != other.size()) {
    return false;
  }
  for (std::size_t i = 0; i < size(); ++i) {
    const Turn mine = (*this)[i];
    const Turn theirs = other[i];
    if (mine.turn != theirs.turn || mine.seed != theirs.seed ||
        !std::equal(mine.packet.begin(), mine.packet.end(), theirs.packet.begin(),
                    theirs.packet.end())) {
      return false;
    }
  }
  return true;
}

RecordedTurns::Turn RecordedTurns::TurnOf(const Entry& entry) const {
  return Turn{entry.turn, entry.seed, {packets_.data() + entry.offset, entry.size}};
}

RecordedTurns::Entry RecordedTurns::StorePacket(uint32_t turn, uint32_t seed,
                                                std::span<const uint8_t> packet) {
  const Entry entry{packets_.size(), static_cast<uint32_t>(packet.size()), turn, seed};
  packets_.insert(packets_.end(), packet.begin(), packet.end());
  return entry;
}
