/*
 * Serialises a recording file: the 16-byte magic, then per level its number, player count and
 * snapshot count, and each snapshot with a length prefix. Per player it writes the slot, turn
 * count, set-up bytes and turns, with all numbers in little-endian.
 */
#include "tests/support/recording_writer.h"

#include <cstring>

namespace {

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    // Little-endian, low byte first, so Put(out, 0x0102, 2) writes 02 01.
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> RecordingFileBytes(const std::vector<RecordingFileLevel>& levels) {
  constexpr char kMagic[] = "KVX-HD-RecordV03";
  // kMagic has a trailing null, and only its 16 characters are copied.
  std::vector<uint8_t> out(kMagic, kMagic + 16);
  for (const RecordingFileLevel& level : levels) {
    Put(out, level.level, 2);
    Put(out, static_cast<uint32_t>(level.players.size()), 2);
    Put(out, static_cast<uint32_t>(level.snapshots.size()), 4);
    for (const std::vector<uint8_t>& snapshot : level.snapshots) {
      Put(out, static_cast<uint32_t>(snapshot.size()), 4);
      PutBytes(out, snapshot);
    }
    for (const RecordingFilePlayer& player : level.players) {
      Put(out, player.slot, 2);
      Put(out, static_cast<uint32_t>(player.turns.size()), 4);
      // A non-empty setup is written as given, whatever its length.
      PutBytes(out, player.setup.empty() ? std::vector<uint8_t>(208, 0) : player.setup);
      for (const RecordingFileTurn& turn : player.turns) {
        Put(out, turn.turn, 4);
        Put(out, turn.seed, 4);
        Put(out, turn.secondSeed != 0 ? turn.secondSeed : turn.seed, 4);
        Put(out, static_cast<uint32_t>(turn.packet.size()), 4);
        PutBytes(out, turn.packet);
      }
    }
  }
  return out;
}
