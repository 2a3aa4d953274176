/*
 * Writes the save-slot files SVER, SLEV and SMAP, named with the slot plus one (slot 0 gives
 * SVER1.DAT). WriteSaveSlot builds zero-filled files from a spec that sets only a few fields.
 * WriteSaveSlotOfState packs the live game state and map planes, restores the live state, and lets
 * a callback spoil both buffers before writing.
 */
#include "tests/support/save_slot_writer.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/shell/core/game_state_image.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/save_game.h"

namespace {

void PutLittleEndian32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  // Bytes past the vector's end are dropped: in a 6-byte file, a value written at 4 keeps only its
  // low two bytes.
  for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void WriteSlotFile(const std::filesystem::path& folder, const char* kind, uint8_t slot,
                   const std::vector<uint8_t>& bytes) {
  // The folder is created first, so a test may pass one that does not exist yet.
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / (std::string(kind) + std::to_string(slot + 1) + ".DAT"),
                    std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void WriteSaveSlot(const std::filesystem::path& folder, uint8_t slot, const SaveSlotSpec& spec) {
  if (spec.writeVersion) {
    std::vector<uint8_t> version(spec.versionBytes, 0);
    PutLittleEndian32(version, 0, spec.version);
    PutLittleEndian32(version, 4, spec.level);
    WriteSlotFile(folder, "SVER", slot, version);
  }
  if (spec.writeState) {
    std::vector<uint8_t> state(spec.stateBytes, 0);
    PutLittleEndian32(state, 4, spec.levelId);
    WriteSlotFile(folder, "SLEV", slot, state);
  }
  if (spec.writeMap) {
    WriteSlotFile(folder, "SMAP", slot, std::vector<uint8_t>(spec.mapBytes, 0));
  }
}

std::vector<uint8_t> MapBlocksOfState() {
  std::vector<uint8_t> map;
  // resize and copy rather than insert: gcc 12 warns of a false overflow on the insert.
  const auto append = [&map](const void* bytes, std::size_t size) {
    const std::size_t at = map.size();
    map.resize(at + size);
    std::memcpy(map.data() + at, bytes, size);
  };
  append(MapTilePlane, sizeof MapTilePlane);
  append(MapHeightPlane, sizeof MapHeightPlane);
  append(MapShadePlane, sizeof MapShadePlane);
  append(MapTerrainPlane, sizeof MapTerrainPlane);
  append(MapLimitPlane, kMapCells);
  append(MapThingIndexPlane, sizeof MapThingIndexPlane);
  append(MapGenState.firstTiles, sizeof MapGenState.firstTiles);
  return map;
}

void WriteSaveSlotOfState(
    const std::filesystem::path& folder, uint8_t slot, uint32_t level,
    const std::function<void(std::vector<uint8_t>& image, std::vector<uint8_t>& map)>& spoil) {
  std::vector<uint8_t> image(kPackedGameStateBytes);
  // The packing steps below change D41A0_0; this copy restores it afterwards, so the running test
  // keeps its state.
  const auto live = std::make_unique<GameStateBlock>(D41A0_0);
  ConvertRefsToStored();
  MakeSavePointersPortable(image.data());
  D41A0_0 = *live;
  std::vector<uint8_t> map = MapBlocksOfState();
  // `spoil` may be empty, and then the packed state is written unchanged.
  if (spoil) {
    spoil(image, map);
  }
  std::vector<uint8_t> version(8);
  PutLittleEndian32(version, 0, 15);
  PutLittleEndian32(version, 4, level);
  WriteSlotFile(folder, "SVER", slot, version);
  WriteSlotFile(folder, "SLEV", slot, image);
  WriteSlotFile(folder, "SMAP", slot, map);
}
