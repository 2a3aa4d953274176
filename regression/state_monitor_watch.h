#pragma once
// What the state monitor lists: the watched fields of the game-state block and of the level
// map's record, and each recent change of one with its value before and after. Kept apart
// from the window so that the listing runs without a display.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/shell/core/level_map_record_image.h"

// How a watched field's bytes read as a value.
enum class WatchedKind : uint8_t { kUnsigned, kSigned, kBytes };

struct WatchedField {
  const char* name;
  uint32_t offset;  // in the watched block
  uint32_t size;    // 1, 2 or 4 bytes for a number; the length of a byte array
  WatchedKind kind;
};

// The fields of `D41A0_0` and of the level map's record, in the order they are compared.
std::span<const WatchedField> GameStateWatchList();
std::span<const WatchedField> MenuStateWatchList();

// A field's value as the monitor writes it: a number in lower-case hexadecimal (a negative
// one with its minus sign), a byte array as each byte in hexadecimal followed by a blank.
std::string WatchedValueText(const WatchedField& field, const uint8_t* block);

// One listed change.
struct StateMonitorEntry {
  std::string label;
  std::string oldValue;
  std::string newValue;
  int ttl = 0;  // frames left to list it
};

inline constexpr int kStateMonitorEntryLife = 300;
// A change is drawn in red while its TTL is above this: its first 30 frames.
inline constexpr int kStateMonitorRedAbove = 270;

// The line drawn for an entry: label, values and TTL.
std::string StateMonitorLineText(const StateMonitorEntry& entry);
inline bool StateMonitorLineIsRed(const StateMonitorEntry& entry) {
  return entry.ttl > kStateMonitorRedAbove;
}

// The recent changes, one entry per field, and the copies of both blocks as they were at the
// last step (zero at first, so the first step lists every field that is not 0).
class StateMonitorTracker {
 public:
  StateMonitorTracker();

  // One frame: ages the entries, then records the changes of the game-state block (all of
  // `D41A0_0`'s bytes) and of the level map's record.
  void Step(const uint8_t* gameState, const LevelMapRecordImage& menuRecord);

  void Age();
  void WatchGameStateFields(const uint8_t* gameState);
  void WatchMenuStateFields(const LevelMapRecordImage& menuRecord);

  // The entries by TTL, highest first (label order among equal TTLs).
  std::vector<StateMonitorEntry> Lines() const;

 private:
  void Watch(const char* prefix, std::span<const WatchedField> fields, const uint8_t* live,
             uint8_t* shadow, size_t size);

  std::map<std::string, StateMonitorEntry> entries_;
  std::vector<uint8_t> gameStateShadow_;
  std::array<uint8_t, sizeof(LevelMapRecordImage)> menuRecordShadow_{};
};
