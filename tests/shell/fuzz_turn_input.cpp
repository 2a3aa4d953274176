// Bytes -> turns of player packets and the other slots' records, as peers, recordings, demos
// and saves hand them over. Byte 0: bit 0 a network game, bit 1 a recording plays back, bit 2
// a demo plays back, bit 3 paused, bit 4 the other slots' records come from the bytes; byte 1:
// the player count (signed); byte 2: the local slot. In a network game the exchange fills the
// other slots' packets each turn, and their records (2,124 bytes each) after a join, from the
// bytes that follow; in a single-player game every packet comes from the bytes, and with bit 4
// the other slots' records are filled once at the start (as a save or a recording would). While
// a recording plays, each turn first takes, per slot, a recorded entry: a length byte (the
// length modulo 24), a 32-bit seed and that many packet bytes. Up to 64 turns, until the bytes
// run out. The thing table's invariants must hold afterwards.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/shell_services.h"
#include "engine/world/update_all_things.h"
#include "tests/support/process_hooks.h"
#include "tests/support/thing_world.h"
#include "tests/support/turn_level.h"

namespace {

constexpr int kMaxTurns = 64;

// The bytes not read yet; what runs past the end reads as zeros.
struct ByteStream {
  const uint8_t* data;
  std::size_t size;
  bool Empty() const { return size == 0; }
  void Fill(void* target, std::size_t count) {
    if (count == 0) {
      return;
    }
    const std::size_t taken = std::min(count, size);
    std::memcpy(target, data, taken);
    std::memset(static_cast<uint8_t*>(target) + taken, 0, count - taken);
    data += taken;
    size -= taken;
  }
};

// Fills every slot's record or packet but the local one.
void FillOthers(ByteStream& bytes, uint8_t* records, uint32_t size) {
  for (std::size_t slot = 0; slot < kPlayerSlots; ++slot) {
    if (slot != D41A0_0.LevelIndex_0xc) {
      bytes.Fill(records + slot * size, size);
    }
  }
}

// The recording's entries of this turn for every slot, under the turn number before and after
// the turn input counts it (a network replay looks up the first, the slots' hand-off the
// second).
void RecordTurn(ByteStream& bytes, TurnFakes& fakes) {
  const uint32_t turn = LocalPlayerRecord().Turn_2BE0_11248;
  fakes.recorded.clear();
  for (int slot = 0; slot < static_cast<int>(kPlayerSlots); ++slot) {
    uint8_t length = 0;
    bytes.Fill(&length, 1);
    RecordedInput entry;
    bytes.Fill(&entry.seed, sizeof entry.seed);
    entry.packet.resize(length % 24);
    bytes.Fill(entry.packet.data(), entry.packet.size());
    fakes.recorded[{CurrentLevelNumber, slot, turn}] = entry;
    fakes.recorded[{CurrentLevelNumber, slot, turn + 1}] = entry;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log().set_level(spdlog::level::off);
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) {
    return 0;
  }
  ScopedTurnState state;
  ThingWorld world;
  TurnFakes fakes;
  PlacePlayers(world, 8, true);
  std::memset(GameModeFlags, 0, sizeof GameModeFlags);
  const bool network = data[0] & 1;
  if (network) {
    GameModeFlags[kMultiplayerFlagByte] |= kMultiplayerFlag;
  }
  fakes.playing = (data[0] & 2) != 0;
  if (data[0] & 4) {
    GameModeFlags[0] |= 0x04;
  }
  if (data[0] & 8) {
    GameModeFlags[kPauseFlagByte] |= kPauseFlag;
  }
  D41A0_0.NumberOfPlayers_0xe = static_cast<int8_t>(data[1]);
  D41A0_0.LevelIndex_0xc = data[2];
  ByteStream bytes{data + 3, size - 3};
  if (network) {
    fakes.peers = [&bytes](uint8_t* records, uint32_t recordSize) {
      FillOthers(bytes, records, recordSize);
    };
  } else if (data[0] & 0x10) {
    FillOthers(bytes, reinterpret_cast<uint8_t*>(D41A0_0.array_0x2BDE), sizeof(PlayerRecord));
  }
  try {
    for (int turn = 0; turn < kMaxTurns && !bytes.Empty(); ++turn) {
      if (fakes.playing) {
        RecordTurn(bytes, fakes);
      }
      if (network) {
        bytes.Fill(&D41A0_0.playerInputs_0x6E3E[D41A0_0.LevelIndex_0xc % kPlayerSlots],
                   sizeof(PlayerInput));
      } else {
        bytes.Fill(D41A0_0.playerInputs_0x6E3E, sizeof D41A0_0.playerInputs_0x6E3E);
      }
      RebuildPerTurnThingLists();
      ProcessPlayerInputs();
    }
  } catch (const FatalStop&) {
    return 0;
  }
  if (!world.CheckInvariants().empty()) {
    std::abort();
  }
  return 0;
}
