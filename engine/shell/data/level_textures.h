#pragma once
// The terrain block textures, sky, texture-map index and colour tables of a level's map
// type (0 day, 1 night, 2 cave; higher types load nothing).
#include <cstddef>
#include <cstdint>

// The level's colour tables as the TABLES file holds them: 64 shade rows (row s, column p:
// colour p at shade level s), then 256 blend rows (row 64 + a, column b: a seen over b),
// then further 256-byte tables. The level loading fills it; the renderer only reads it,
// and never past byte 81,919.
inline constexpr std::size_t kColourLookupBlockBytes = 83456;
extern uint8_t ColourLookupBlock[kColourLookupBlockBytes];
// Where the blend rows start in the block (the shade rows start at 0).
inline constexpr std::size_t kBlendRowsOffset = 64 * 256;

// The texel size of the terrain blocks: 16, 32 or 128 (the high-resolution textures); the
// renderer's block texture size.
extern uint8_t BlockSize;
// The colour of the view where no sky is drawn: 254 on day and cave levels, 0 at night.
extern uint8_t BackgroundColour;
// The 128-pixel block textures: 160 blocks of 128 x 128.
inline constexpr std::size_t kHighResBlockBytes = 2621440;
extern uint8_t HighResBlockStore[kHighResBlockBytes];

// A level type's files. "DATA/..." names are RNC-packed or plain files of the CD folder;
// "*.data" names are raw files of the high-resolution graphics folder. Null: none.
struct LevelTextureFiles {
  const char* blocks = nullptr;
  const char* sky = nullptr;
  const char* tmapIndex = nullptr;
};
// `levelFlags` is the record's byte_0x2FED2; its bit 1 picks the second night set (F).
LevelTextureFiles LevelTextureFilesFor(uint8_t mapType, uint8_t blockSize, uint8_t levelFlags);

// Loads the block textures (into the BLOCK32 resource buffer, or the 128-pixel store),
// the sky (into the process's sky buffer) and the texture-map index (into TmapTab) of the
// map type for BlockSize and the game-state block's level flags. A file missing or larger
// than its buffer leaves the buffer as it was (the latter with a log line).
void LoadLevelBlockTextures(uint8_t mapType);

// "DATA/TABLESD.DAT", "DATA/TABLESN.DAT" or "DATA/TABLESC.DAT"; null above type 2.
const char* LevelColourTableFile(uint8_t mapType);
// Loads the map type's colour table from the CD folder and sets BackgroundColour.
void LoadLevelTables(uint8_t mapType);
