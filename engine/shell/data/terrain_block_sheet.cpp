#include "engine/shell/data/terrain_block_sheet.h"

uint8_t TerrainBlockSheet[kBlockSheetBytes + kTextureReadableTail] = {};

namespace {

constexpr int32_t kTileUvMax32 = (32 << 16) - 1;

// World corners c00, c10, c11, c01 of a cell: which texel corner (u, v) each one gets, per
// orientation; 0 is the near edge of the texture, 1 the far one.
struct CornerUv {
  uint8_t u, v;
};
constexpr CornerUv kOrientationCorners[8][4] = {
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
    {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
    {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}},
    {{1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}},
};
// Per view quadrant, the world corner (index into c00, c10, c11, c01) of V3, V2, V1, V0.
constexpr uint8_t kQuadrantCorners[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};

std::array<const uint8_t*, 256> TilePointersInto(const uint8_t* sheet, int32_t blockSize) {
  std::array<const uint8_t*, 256> pointers{};
  const int32_t perRow = 256 / blockSize;
  for (int32_t i = 0; i < 256; ++i) {
    pointers[i] = sheet + blockSize * (i % perRow) + 256 * blockSize * (i / perRow);
  }
  return pointers;
}

}  // namespace

std::array<int32_t, kTileUvRows * 8> InitialTileUvTable() {
  std::array<int32_t, kTileUvRows * 8> table{};
  for (int orientation = 0; orientation < 8; ++orientation) {
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      int32_t* row = &table[(4 * orientation + quadrant) * 8];
      for (int corner = 0; corner < 4; ++corner) {
        const CornerUv uv = kOrientationCorners[orientation][kQuadrantCorners[quadrant][corner]];
        row[2 * corner] = uv.u ? kTileUvMax32 : 0;
        row[2 * corner + 1] = uv.v ? kTileUvMax32 : 0;
      }
    }
  }
  return table;
}

std::array<int32_t, kTileUvRows* 8> TileUvTable = InitialTileUvTable();
std::array<const uint8_t*, 256> TexturePointers = TilePointersInto(TerrainBlockSheet, 32);

bool PointTexturesAt(const uint8_t* sheet, uint8_t blockSize) {
  if (blockSize != 16 && blockSize != 32 && blockSize != 128) {
    return false;
  }
  TexturePointers = TilePointersInto(sheet, blockSize);
  const int32_t maximum = (int32_t{blockSize} << 16) - 1;
  for (int32_t& entry : TileUvTable) {
    if (entry != 0) {
      entry = maximum;
    }
  }
  return true;
}
