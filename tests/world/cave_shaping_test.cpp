/*
 * Runs cave-shaping effect things on a cave level and checks what they leave in the height
 * (floor), limit (ceiling) and terrain planes. Each test builds a fresh Cave, makes one effect
 * through the fixture's Effect, sets the fields the case varies, then steps it with Turn or
 * TurnsUntilDead. Planes lets a test assert that a run changed no map byte at all. The other
 * checks compare floors with ceilings and read terrain bit 8.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/world/terrain_effects_fixture.h"

namespace {

using namespace terrain_effects_fixture;

constexpr uint8_t kCeiling = 200;

struct Cave : EffectWorld {
  Cave() : EffectWorld(LevelKind::Cave) { std::memset(MapLimitPlane, kCeiling, 65536); }
  // Concatenates the three 65536-byte planes so one vector comparison covers every map byte an
  // effect could change.
  std::vector<uint8_t> Planes() const {
    std::vector<uint8_t> planes(MapHeightPlane, MapHeightPlane + 65536);
    planes.insert(planes.end(), MapLimitPlane, MapLimitPlane + 65536);
    planes.insert(planes.end(), MapTerrainPlane, MapTerrainPlane + 65536);
    return planes;
  }
};

TEST(CaveTunnel, ShorterThanOneStepChangesNothingLongerOpensItsWay) {
  // 84 falls under the 85-unit threshold the branch below uses, so that tunnel must leave the map
  // untouched; 85 * 12 = 1020 spans twelve such steps.
  for (const int length : {84, 85 * 12}) {
    SCOPED_TRACE(length);
    Cave c;
    std::memset(MapLimitPlane, kGround, 65536);  // solid rock
    const std::vector<uint8_t> before = c.Planes();
    Thing* tunnel = c.Effect(81, 88, 100, 100, 1);
    tunnel->byte_0x46_70 = 2;
    tunnel->axis_0x9A_154x = {static_cast<uint16_t>(At(100) + length), At(100), 0};
    Turn(tunnel);
    EXPECT_TRUE(Dead(tunnel));
    if (length < 85) {
      EXPECT_EQ(c.Planes(), before);
    } else {
      // The first four cells of row 100 must be open: floor strictly below ceiling and terrain bit
      // 8 clear.
      for (int x = 100; x < 104; ++x) {
        EXPECT_LT(MapHeightPlane[Cell(x, 100)], MapLimitPlane[Cell(x, 100)]) << x;
        EXPECT_EQ(MapTerrainPlane[Cell(x, 100)] & 8, 0) << x;
      }
    }
  }
}

TEST(CaveRoom, LowersItsFloorRaisesItsCeilingAndDies) {
  Cave c;
  c.world.SetHeight(101, 101, 60);
  Thing* room = c.Effect(82, 89, 100, 100, 1);
  room->byte_0x43_67 = room->byte_0x44_68 = 3;
  room->byte_0x46_70 = 2;
  // Every ceiling drops to 24 after the room is made, so the gaps checked below have to come from
  // the room's turn.
  std::memset(MapLimitPlane, 24, 65536);
  Turn(room);
  EXPECT_TRUE(Dead(room));
  EXPECT_EQ(+MapHeightPlane[Cell(101, 101)], kGround - 6);
  for (int y = 97; y < 103; ++y) {
    for (int x = 97; x < 103; ++x) {
      EXPECT_LE(+MapHeightPlane[Cell(x, y)], kGround - 6);
      EXPECT_GT(MapLimitPlane[Cell(x, y)], MapHeightPlane[Cell(x, y)]);  // roughened, open
    }
  }
}

TEST(CavePillar, WithoutRoomDiesOnItsThirdTurnUnchanged) {
  Cave c;
  std::memset(MapLimitPlane, kGround, 65536);
  const std::vector<uint8_t> before = c.Planes();
  Thing* pillar = c.Effect(83, 90, 100, 100, 16);
  pillar->axis_0x9A_154x.x = 2;
  EXPECT_EQ(TurnsUntilDead(pillar, 10), 3);
  EXPECT_EQ(c.Planes(), before);
}

TEST(CavePillar, JoinsFloorAndCeilingInItsMiddle) {
  Cave c;
  Thing* pillar = c.Effect(83, 90, 100, 100, 16);
  pillar->axis_0x9A_154x.x = 2;
  TurnsUntilDead(pillar, 30);
  EXPECT_NE(MapTerrainPlane[Cell(100, 100)] & 8, 0);
  EXPECT_EQ(MapTerrainPlane[Cell(103, 100)] & 8, 0);
}

// The gap is kCeiling - kGround - 1 and 5 * 51 = 255, so a percent of 5 puts the tip 255/256 of
// the gap from the floor for model 85 and from the ceiling for model 84. With a gap of 100 that is
// 5 * 100 * 51 / 256 = 99 steps. Percent 0 lets the tip land anywhere in [kGround, kCeiling - 1).
TEST(CaveFormation, GrowsAGivenShareOfTheRoomOrARandomOne) {
  struct Case {
    uint8_t model;
    uint16_t percent;
    int expectedTip;  // -1: anywhere in the room
  } cases[] = {{85, 5, kGround + 5 * (kCeiling - kGround - 1) * 51 / 256},
               {84, 5, kCeiling - 5 * (kCeiling - kGround - 1) * 51 / 256},
               {85, 0, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(+k.model);
    Cave c;
    Thing* formation = c.Effect(k.model, k.model == 84 ? 91 : 92, 100, 100, 16);
    formation->axis_0x9A_154x.x = 2;
    // array_0x4C_76.z carries the percent in and, after the first turn, the tip height out.
    formation->array_0x4C_76.z = k.percent;
    Turn(formation);
    const int tip = formation->array_0x4C_76.z;
    if (k.expectedTip >= 0) {
      EXPECT_EQ(tip, k.expectedTip);
    } else {
      EXPECT_GE(tip, kGround);
      EXPECT_LT(tip, kCeiling - 1);
    }
    TurnsUntilDead(formation, 30);
  }
}

// No cell near a wizard rises into the bubble kept round it, whatever the bands do.
TEST(CaveIn, KeepsABubbleRoundEveryWizard) {
  uint32_t seed = 77;
  for (int run = 0; run < 3; ++run) {
    Cave c;
    Thing* caveIn = c.Effect(89, 96, 128, 128, 40);
    caveIn->dword_0x4 = 2;
    std::vector<Thing*> wizards;
    for (int k = 0; k < 3; ++k) {
      seed = seed * 9377u + 9439u;
      const int x = 128 * 256 + static_cast<int>(seed % 5000) - 2500;
      const int y = 128 * 256 + static_cast<int>((seed >> 16) % 5000) - 2500;
      Thing* wizard = c.world.Spawn(3, 0, 0,
                                    {static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                     static_cast<uint16_t>(32 * (60 + seed % 80))});
      wizard->dword_0x8 = 100;
      wizards.push_back(wizard);
    }
    RebuildPerTurnThingLists();
    const int turns = TurnsUntilDead(caveIn, 60);
    EXPECT_EQ(turns, 38);  // 37 turns of bands, then the end
    for (const Thing* wizard : wizards) {
      const int level = wizard->array_0x4C_76.z >> 5;
      for (int y = 100; y < 156; ++y) {
        for (int x = 100; x < 156; ++x) {
          const int dx = static_cast<int16_t>(wizard->array_0x4C_76.x - x * 256);
          const int dy = static_cast<int16_t>(wizard->array_0x4C_76.y - y * 256);
          const uint32_t d2 = static_cast<uint32_t>(dx * dx + dy * dy);
          if (d2 > 409600) {
            continue;
          }
          // This is half the bubble's height at this distance, in 32-unit steps. At the wizard's
          // own point sqrt(409600) = 640 gives 20, so the floor must sit 20 steps under the
          // wizard's level and the ceiling 20 over. At 384 units off, sqrt(262144) = 512 gives 16.
          const int half = static_cast<int>(IntegerSqrt(409600 - d2)) / 32;
          EXPECT_LE(MapHeightPlane[Cell(x, y)], std::max(level - half, 0)) << x << "," << y;
          EXPECT_GE(MapLimitPlane[Cell(x, y)], std::min(level + half, 254)) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(LiveThings(10, 67).size() + LiveThings(10, 13).size(), 74u);  // the dust
  }
}

}  // namespace
