#pragma once
// A small world for the footprint objects' tests: flat ground, footprint shapes from grids
// of (terrain code, height offset) pairs, building parameters and thing sprites, each put
// back at the end of the scope.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "tests/support/building_params_writer.h"
#include "tests/support/level_fakes.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/thing_world.h"

namespace footprint_fixture {

constexpr int kCell = 256;
constexpr uint8_t kKeep = 0xFF;
constexpr uint32_t kHiddenFlag = 0x1;
constexpr uint32_t kLockFlag = 0x200000;

inline int Cell(int x, int y) { return ((y & 255) << 8) | (x & 255); }
inline bool Dead(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }
inline uint16_t At(int cell) { return static_cast<uint16_t>(cell * kCell); }
// A position `offset` units past the cell's corner.
inline uint16_t At(int cell, int offset) { return static_cast<uint16_t>(cell * kCell + offset); }

// A shape's grid: (code, offset) per cell, row by row.
struct Grid {
  uint8_t width = 0;
  uint8_t height = 0;
  std::vector<uint8_t> bytes;
};
inline Grid Uniform(uint8_t width, uint8_t height, uint8_t code, uint8_t offset) {
  Grid grid{width, height, {}};
  for (int k = 0; k < width * height; ++k) {
    grid.bytes.push_back(code);
    grid.bytes.push_back(offset);
  }
  return grid;
}
// Shapes 0 .. last; those not given are 0 x 0.
inline SpriteSetWriter ShapeBook(const std::map<int, Grid>& grids) {
  SpriteSetWriter book;
  const int last = grids.empty() ? 0 : grids.rbegin()->first;
  for (int shape = 0; shape <= last; ++shape) {
    const auto found = grids.find(shape);
    if (found == grids.end()) {
      book.AddEntry(0, 0, 0);
    } else {
      book.AddCoded(found->second.width, found->second.height, found->second.bytes);
    }
  }
  return book;
}

// Shapes 0-8 as castle grids of 2k + 3 cells a side that keep the ground, and their building
// parameters.
inline std::map<int, Grid> CastleGrids() {
  std::map<int, Grid> grids;
  for (int k = 0; k <= 8; ++k) {
    grids[k] =
        Uniform(static_cast<uint8_t>(2 * k + 3), static_cast<uint8_t>(2 * k + 3), 0xFF, 0xFF);
  }
  return grids;
}
inline BuildingParamsWriter CastleParams() {
  BuildingParamsWriter params;
  for (std::size_t k = 0; k <= 8; ++k) {
    params.Design(k, 100, 0);
  }
  return params;
}

class ScopedScreenMode {
 public:
  explicit ScopedScreenMode(uint16_t mode) : saved_(ScreenMode) { ScreenMode = mode; }
  ~ScopedScreenMode() { ScreenMode = saved_; }
  ScopedScreenMode(const ScopedScreenMode&) = delete;
  ScopedScreenMode& operator=(const ScopedScreenMode&) = delete;

 private:
  uint16_t saved_;
};

// A flat world at height 10 with the shapes and parameters given.
struct BuildingWorld {
  ThingWorld world;
  ScopedScreenMode mode{0};
  ScopedThingSprites sprites;
  ScopedFootprintShapes shapes;
  ScopedBuildingParams params;
  BuildingWorld(const std::map<int, Grid>& grids, const BuildingParamsWriter& designs,
                LevelKind kind = LevelKind::Day)
      : world(kind, 200), shapes(ShapeBook(grids)), params(designs.Bytes()) {
    world.FillTerrain(10, 1, 1);
  }
  // A building of `shape` placed at cell (x, y) in state 51, as creation state 45 makes it.
  Thing* Building(uint8_t shape, int x, int y) {
    Axis3D at{At(x), At(y), 0};
    Thing* thing = CreateFromCreationRow(10, 45, at);
    if (thing != nullptr) {
      PlaceFootprintObject(thing, shape);
    }
    return thing;
  }
  // A standing building (state 52) of `shape` with `life`.
  Thing* Standing(uint8_t shape, int x, int y, int32_t life) {
    Thing* thing = Building(shape, x, y);
    thing->byte_0x45_69 = 52;
    thing->dword_0x8 = life;
    return thing;
  }
};

}  // namespace footprint_fixture
