#pragma once
// One slot's recorded turns of a level: ascending by turn number, with their packets in one
// byte buffer, so that a level of thousands of turns is read, kept and written without an
// allocation per turn.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class RecordedTurns {
 public:
  struct Turn {
    uint32_t turn = 0;
    uint32_t seed = 0;
    std::span<const uint8_t> packet;
  };
  // Where a turn's packet lies in the packet buffer.
  struct Entry {
    std::size_t offset = 0;
    uint32_t size = 0;
    uint32_t turn = 0;
    uint32_t seed = 0;
  };

  // Turns in any order over their packet buffer, as a file holds them: put in turn order, a
  // repeated turn keeping its last entry, as storing them one by one with Set would.
  static RecordedTurns FromEntries(std::vector<Entry> entries, std::vector<uint8_t> packets);

  // Stores a turn, replacing a stored turn of the same number.
  void Set(uint32_t turn, uint32_t seed, std::span<const uint8_t> packet);
  std::optional<Turn> Find(uint32_t turn) const;
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  Turn operator[](std::size_t index) const { return TurnOf(entries_[index]); }
  // The same turns, seeds and packet bytes, however the packets lie in the buffers.
  bool operator==(const RecordedTurns& other) const;

 private:
  Turn TurnOf(const Entry& entry) const;
  Entry StorePacket(uint32_t turn, uint32_t seed, std::span<const uint8_t> packet);

  std::vector<Entry> entries_;
  std::vector<uint8_t> packets_;
};
