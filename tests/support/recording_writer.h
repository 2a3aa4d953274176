#pragma once
// Recording files ("KVX-HD-RecordV03") built byte by byte from a plain description, for the
// recorder's reader tests and fuzzer seeds: levels in the order given, their snapshots, and
// per slot the 208 set-up bytes and the turns with the seed written twice.
#include <cstdint>
#include <vector>

struct RecordingFileTurn {
  uint32_t turn = 0;
  uint32_t seed = 0;
  std::vector<uint8_t> packet;
  uint32_t secondSeed = 0;  // the second copy of the seed; 0: the same as `seed`
};

struct RecordingFilePlayer {
  uint16_t slot = 0;
  std::vector<uint8_t> setup;  // the four spell-book arrays as stored; empty: 208 zeros
  std::vector<RecordingFileTurn> turns;
};

struct RecordingFileLevel {
  uint16_t level = 0;
  std::vector<std::vector<uint8_t>> snapshots;
  std::vector<RecordingFilePlayer> players;
};

std::vector<uint8_t> RecordingFileBytes(const std::vector<RecordingFileLevel>& levels);
