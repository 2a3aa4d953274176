// Fuzzes the load of a save slot. A real save of a small level is the base; the input's
// records patch its SLEV and SMAP bytes (4 bytes each: a 24-bit little-endian offset into
// SLEV followed by SMAP, then the byte to put there; a last record shorter than 4 bytes
// cuts SMAP at its first byte's value x 2,000). The slot goes through the slot check, the
// stored-state check, the commit, the passes, the fix-up and the free-list rebuild; the
// level identifier is always made to match so that the checks behind it are reached.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/save_slot_check.h"
#include "engine/shell/save_game.h"
#include "engine/shell/shell_services.h"
#include "tests/support/save_world.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"

namespace {

constexpr int kLevel = 3;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteFile(const std::filesystem::path& path, const uint8_t* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

// The level, its save and copies of the state to start each input from.
struct Base {
  Base() {
    Log().set_level(spdlog::level::off);
    InstallFloorServices();
    ConfigGlobals.gameFolder = dir.str();
    std::filesystem::create_directories(dir.path() / "SAVE");
    ProcessBuffers.fileBuffer = fileBuffer.data();
    PopulateSaveWorld(world);
    SaveGame(0, kLevel, "");
    slot = ReadFile(dir.path() / "SAVE" / "SLEV1.DAT");
    const std::vector<uint8_t> map = ReadFile(dir.path() / "SAVE" / "SMAP1.DAT");
    slot.insert(slot.end(), map.begin(), map.end());
    block = std::make_unique<GameStateBlock>(D41A0_0);
    planes = SnapshotGameState();
  }

  ThingWorld world;
  TempDir dir;
  std::vector<uint8_t> fileBuffer = std::vector<uint8_t>(ProcessBuffersRecord::kFileBufferBytes);
  std::vector<uint8_t> slot;  // SLEV then SMAP
  std::unique_ptr<GameStateBlock> block;
  std::vector<uint8_t> planes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Base base;
  D41A0_0 = *base.block;
  RestoreGameState(base.planes);
  D41A0_0 = *base.block;
  std::vector<uint8_t> slot = base.slot;
  std::size_t mapBytes = kSaveMapBytes;
  std::size_t at = 0;
  for (; at + 4 <= size; at += 4) {
    const std::size_t offset = (data[at] | data[at + 1] << 8 | data[at + 2] << 16) % slot.size();
    slot[offset] = data[at + 3];
  }
  if (at < size) {
    mapBytes = std::min<std::size_t>(mapBytes, data[at] * 2000u);
  }
  std::memcpy(&D41A0_0.dword_0x4, slot.data() + 4, sizeof D41A0_0.dword_0x4);
  const std::filesystem::path folder = base.dir.path() / "SAVE";
  WriteFile(folder / "SLEV1.DAT", slot.data(), kPackedGameStateBytes);
  WriteFile(folder / "SMAP1.DAT", slot.data() + kPackedGameStateBytes, mapBytes);
  LoadGame(0, kLevel, 0);
  return 0;
}
