#include "engine/render/terrain_textures.h"

#include <initializer_list>
#include <utility>

const uint8_t* SkyImage = nullptr;

namespace {

std::array<uint8_t, 256> TileTable(std::initializer_list<std::pair<int, int>> ranges) {
  std::array<uint8_t, 256> table{};
  for (const auto& [first, last] : ranges) {
    for (int tile = first; tile <= last; ++tile) {
      table[tile] = 1;
    }
  }
  return table;
}

}  // namespace

// mend: the 1995 tables have 164 entries, but a tile byte may be any value; tiles from 164
// on neither reflect nor refuse shadows.
const std::array<uint8_t, 256> TileNoShadow = TileTable({{8, 12}, {21, 27}});
const std::array<uint8_t, 256> TileReflects =
    TileTable({{0, 0}, {35, 39}, {44, 47}, {80, 83}, {102, 119}, {126, 127}});
