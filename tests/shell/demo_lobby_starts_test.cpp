// The demo's lobby levels, which network matches play: every player slot starts on land, and
// slot 1 near enough to slot 0 that the first two players see each other within a short
// flight. Read from the written LEVELS.DAT by the game's own level start (loader, terrain,
// features and the placement of the level's entries).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "engine/ui/menus/lobby.h"
#include "engine/world/terrain_queries.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/demo_levels.h"

namespace {

static_assert(kFirstDemoLobbyLevel == kFirstLobbyLevel);

// Slot 1 starts at most this many cells from slot 0. The view shows the land clear up to 15
// cells ahead and fades it beyond; a wizard at about half that distance is plainly seen, at
// once by a player who faces it and by the other after a turn.
constexpr double kNearStartCells = 8;
// In a cave the wizard, which appears 256 above the floor, has at least as much room again
// under the ceiling.
constexpr int kCaveHeadroom = 512;

bool Water(int x, int y) { return (MapTerrainPlane[(y & 255) * kMapSide + (x & 255)] & 7) == 0; }

// The start's cell and the eight round it are land; in a cave there is room under the ceiling.
bool OnLand(const Axis3D& at) {
  const int x = at.x >> 8, y = at.y >> 8;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (Water(x + dx, y + dy)) {
        return false;
      }
    }
  }
  return CaveLevel == 0 || LimitHeightAt(at.x, at.y) - TerrainHeightAt(at.x, at.y) >= kCaveHeadroom;
}

// Cells between two starts on the torus.
double CellsApart(const Axis3D& a, const Axis3D& b) {
  const auto dx = static_cast<int16_t>(a.x - b.x), dy = static_cast<int16_t>(a.y - b.y);
  return std::hypot(dx, dy) / 256.0;
}

TEST_F(DemoLevelsTest, EveryLobbyLevelStartsEverySlotOnLandAndSlotOneNearSlotZero) {
  for (int level = kFirstLobbyLevel; level <= kLastLobbyLevel; ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    std::array<Axis3D, kPlayerSlots> starts{};
    std::array<bool, kPlayerSlots> onLand{};
    RunLevel(level, 2, [&](int turn) {
      for (std::size_t slot = 0; slot < kPlayerSlots && turn == 1; ++slot) {
        starts[slot] = D41A0_0.array_0x2362[slot];
        onLand[slot] = OnLand(starts[slot]);
      }
    });
    std::set<std::pair<int, int>> cells;
    for (std::size_t slot = 0; slot < kPlayerSlots; ++slot) {
      const Axis3D& at = starts[slot];
      SCOPED_TRACE(testing::Message()
                   << "slot " << slot << " at cell " << (at.x >> 8) << ", " << (at.y >> 8));
      EXPECT_TRUE(onLand[slot]);
      cells.insert({at.x >> 8, at.y >> 8});
    }
    EXPECT_EQ(cells.size(), kPlayerSlots) << "each slot starts on a cell of its own";
    EXPECT_LE(CellsApart(starts[1], starts[0]), kNearStartCells);
  }
}

}  // namespace
