/*
 * Chooses and loads a level map type's terrain block textures, sky, texture-map index and colour
 * table. LevelTextureFilesFor looks the names up in fixed tables by map type, by the column of
 * BlockSize and by one record flag. The loaders then send names ending in ".data" to raw reads
 * from the high-resolution folder and all other names to the packed loader of the CD folder.
 * BlockSize must be set before LoadLevelBlockTextures, since it picks the column.
 */
#include "engine/shell/data/level_textures.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/open_file_size.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/resource_table.h"

// Starts at 32; a value other than 16, 32 or 128 loads only the texture-map index.
uint8_t BlockSize = 32;
uint8_t BackgroundColour = 0;
uint8_t ColourLookupBlock[kColourLookupBlockBytes] = {};
uint8_t HighResBlockStore[kHighResBlockBytes] = {};

namespace {

constexpr uint8_t kMaxMapType = 2;
constexpr uint8_t kNightMap = 1;
constexpr uint8_t kSecondNightSetFlag = 0x02;

// Per map type and block size (16, 32, 128): the block textures (first night set N, second
// set F) and the sky.
// kept: day levels at block size 16 have no sky file; caves none at all.
struct TextureRow {
  // Index 0 is used when flag bit 1 is clear and index 1 when it is set. Day and cave rows name
  // the same file twice, so for them the flag changes nothing.
  const char* blocks[2];
  const char* sky;
};
constexpr TextureRow kTextureRows[3][3] = {
    {{{"DATA/BLOCK16.DAT", "DATA/BLOCK16.DAT"}, nullptr},
     {{"DATA/BLOCK32.DAT", "DATA/BLOCK32.DAT"}, "DATA/SKYD0-0.DAT"},
     {{"block128.data", "block128.data"}, "skyd1024.data"}},
    {{{"DATA/BL16N0-0.DAT", "DATA/BL16F0-0.DAT"}, "DATA/SKYN0-0.DAT"},
     {{"DATA/BL32N0-0.DAT", "DATA/BL32F0-0.DAT"}, "DATA/SKYN0-0.DAT"},
     {{"bl128n0-0.data", "bl128f0-0.data"}, "skyn1024.data"}},
    {{{"DATA/BL16C0-0.DAT", "DATA/BL16C0-0.DAT"}, nullptr},
     {{"DATA/BL32C0-0.DAT", "DATA/BL32C0-0.DAT"}, nullptr},
     {{"bl128c0-0.data", "bl128c0-0.data"}, nullptr}},
};
constexpr const char* kTmapIndexFiles[3] = {"DATA/TMAPS0-0.TAB", "DATA/TMAPS1-0.TAB",
                                            "DATA/TMAPS2-0.TAB"};
constexpr const char* kColourTableFiles[3] = {"DATA/TABLESD.DAT", "DATA/TABLESN.DAT",
                                              "DATA/TABLESC.DAT"};

int BlockSizeColumn(uint8_t blockSize) {
  switch (blockSize) {
    case 16:
      return 0;
    case 32:
      return 1;
    case 128:
      return 2;
    default:
      return -1;
  }
}

bool IsHighResName(const char* name) {
  const std::size_t length = std::strlen(name);
  return length >= 5 && std::strcmp(name + length - 5, ".data") == 0;
}

// A raw high-resolution file, read whole as it is; one that does not open is skipped.
void LoadRawFile(const std::string& path, uint8_t* buffer, std::size_t capacity) {
  FILE* file = myopen(path.c_str(), kOpenRead);
  if (!file) {
    return;
  }
  const uint64_t size = SizeOfOpenFile(file);
  // A file that is too large is not read at all; a short read is logged and leaves the buffer
  // partly written.
  if (size > capacity) {
    Log().error("{} has {} bytes, more than its buffer of {} holds; not loaded", path, size,
                capacity);
  } else if (myread(file, buffer, static_cast<uint32_t>(size)) != size) {
    Log().error("{} reads short", path);
  }
  std::fclose(file);
}

void LoadBlockTextureFile(const char* name) {
  if (IsHighResName(name)) {
    LoadRawFile(ResolvedHighResFolder + "/" + name, HighResBlockStore, kHighResBlockBytes);
  } else {
    LoadPackedDataFile(name, BlockTextures, ResourceBufferCapacity(BlockTextures));
  }
}

void LoadSkyFile(const char* name) {
  uint8_t* sky = ProcessBuffers.largeScratch;
  // A null sky buffer gets capacity 0, so any non-empty sky file is refused as too large instead
  // of being written.
  const std::size_t capacity = sky ? ProcessBuffersRecord::kLargeScratchBytes : 0;
  if (IsHighResName(name)) {
    LoadRawFile(ResolvedHighResFolder + "/" + name, sky, capacity);
  } else {
    LoadPackedDataFile(name, sky, capacity);
  }
}

}  // namespace

LevelTextureFiles LevelTextureFilesFor(uint8_t mapType, uint8_t blockSize, uint8_t levelFlags) {
  LevelTextureFiles files;
  // A type above 2 leaves all three names null, while an unknown block size still sets the
  // texture-map index. Example: type 1, size 32 and flags 0x02 give BL32F0-0.DAT, SKYN0-0.DAT and
  // TMAPS1-0.TAB.
  if (mapType > kMaxMapType) {
    return files;
  }
  files.tmapIndex = kTmapIndexFiles[mapType];
  const int column = BlockSizeColumn(blockSize);
  if (column < 0) {
    return files;
  }
  const TextureRow& row = kTextureRows[mapType][column];
  files.blocks = row.blocks[(levelFlags & kSecondNightSetFlag) ? 1 : 0];
  files.sky = row.sky;
  return files;
}

void LoadLevelBlockTextures(uint8_t mapType) {
  const LevelTextureFiles files =
      LevelTextureFilesFor(mapType, BlockSize, D41A0_0.str_2FECE.byte_0x2FED2);
  if (files.blocks) {
    LoadBlockTextureFile(files.blocks);
  }
  if (files.sky) {
    LoadSkyFile(files.sky);
  }
  if (files.tmapIndex) {
    LoadPackedDataFile(files.tmapIndex, TmapTab, ResourceBufferCapacity(TmapTab));
  }
}

const char* LevelColourTableFile(uint8_t mapType) {
  return mapType <= kMaxMapType ? kColourTableFiles[mapType] : nullptr;
}

void LoadLevelTables(uint8_t mapType) {
  const char* name = LevelColourTableFile(mapType);
  if (!name) {
    return;
  }
  LoadPackedDataFile(name, ColourLookupBlock, kColourLookupBlockBytes);
  // Only night gets 0. A type above 2 has already returned and keeps the previous colour.
  BackgroundColour = mapType == kNightMap ? 0 : 254;
}
