#pragma once
// Test-only reader of a standard MIDI file, written from the file format alone (not from the
// engine's converter), so tests compare the converter's output with a second reading.
#include <cstdint>
#include <optional>
#include <vector>

struct SmfEvent {
  uint64_t tick = 0;          // absolute time in ticks
  uint8_t status = 0;         // the status in force (running status resolved)
  uint8_t metaType = 0;       // for 0xFF
  std::vector<uint8_t> data;  // channel data bytes, or the meta/system payload
};

struct SmfFile {
  uint16_t format = 0;
  uint16_t tracks = 0;
  uint16_t division = 0;
  std::vector<SmfEvent> events;  // the events of the first track
};

// Nullopt when the bytes are not a whole MIDI file whose first track ends with its
// end-of-track event exactly at the chunk's end.
std::optional<SmfFile> ReadSmf(const std::vector<uint8_t>& bytes);
