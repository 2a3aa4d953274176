#pragma once
// The terrain block sheet as the renderers read it: one pointer per tile byte into the sheet
// and the u/v corners of a tile per orientation and view quadrant. The start-up palette
// set-up points them at the sheet of the block size; the renderers only read them.
#include <array>
#include <cstddef>
#include <cstdint>

// Bytes the rasteriser may read past a tile (its texel index can run up to 65,535 past the
// row a v step below 0 leaves it on); every sheet the world pass draws from has them, zeroed.
inline constexpr std::size_t kTextureReadableTail = 65536;

// The 256-pixel-wide block sheet of block size 128 (256 tiles of 128 x 128), followed by the
// readable tail. The default sheet of TexturePointers until the level's sheet is set.
inline constexpr std::size_t kBlockSheetBytes = 4194304;
extern uint8_t TerrainBlockSheet[kBlockSheetBytes + kTextureReadableTail];

// Per tile byte, the tile's top-left texel in the block sheet (rows 256 bytes apart).
extern std::array<const uint8_t*, 256> TexturePointers;

// 32 rows of (u, v) of V3, V2, V1, V0 in 16.16, row = 4 x orientation + view quadrant. The
// initial values are for block size 32: 128 entries of 0x1FFFFF, the rest 0.
inline constexpr int kTileUvRows = 32;
extern std::array<int32_t, kTileUvRows * 8> TileUvTable;
// The table for block size 32, as the program starts with it.
std::array<int32_t, kTileUvRows * 8> InitialTileUvTable();

// The bytes of a sheet of block size s: 256 tiles of s x s in rows of 256 bytes.
constexpr std::size_t BlockSheetBytes(uint8_t blockSize) {
  return std::size_t{256} * blockSize * blockSize;
}

// Points TexturePointers at the tiles of `sheet` (tile i at byte s x (i mod (256 / s)) +
// 256 x s x (i div (256 / s))) and sets every non-zero TileUvTable entry to (s << 16) - 1,
// for block size s = 16, 32 or 128. The sheet must hold BlockSheetBytes(s) plus the
// readable tail. Any other block size changes nothing and returns false.
bool PointTexturesAt(const uint8_t* sheet, uint8_t blockSize);
