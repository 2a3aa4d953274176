/*
 * Tests the dynamic lights. AddDynamicLight claims an entry in D41A0_0.str_0x3664C for a thing.
 * ApplyLightsToShading adds each entry's amounts to the MapShadePlane cells of a 5-by-5 pattern
 * and records them in array_E, and RemoveLightsFromShading subtracts them again. LightWorld builds
 * flat terrain with dynamic lighting switched on, and its Frame removes before it applies, so the
 * plane is unlit again before new light goes on. The cases cover falloff, caps, flicker, the
 * fifty-entry limit, hand-made saved tables and a long random run that must always return to the
 * unlit plane.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/shell/core/map_cells.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "tests/support/thing_world.h"

namespace {

constexpr uint8_t kGround = 10;  // 320 units

// A centre of cell (x, y), on the ground.
Axis3D OnCell(int x, int y) {
  // A cell is 256 units wide, so adding 128 puts the point at its centre; cell (50, 50) gives
  // (12928, 12928, 320).
  return {static_cast<uint16_t>(x * 256 + 128), static_cast<uint16_t>(y * 256 + 128), kGround * 32};
}

struct LightWorld {
  ThingWorld world;
  explicit LightWorld(LevelKind kind = LevelKind::Night) : world(kind) {
    // Flat ground at kGround keeps every OnCell position exactly on the terrain.
    world.FillTerrain(kGround, 2, 1);
    // Lights are made only while this setting is non-zero; RequestsThatMakeNoLight clears it to
    // show that.
    D41A0_0.m_GameSettings.str_0x2196.m_wDynamicLighting = 1;
    // A known value, so a test can check that a frame left it untouched.
    D41A0_0.dword_0x36DF2 = 237587;
  }
  // Stores life in dword_0x8. The cases treat it as the owner's life: with flag 1 it caps the
  // amount, and a negative value ends the light.
  Thing* Owner(Axis3D at, int32_t life = 100) {
    Thing* thing = world.Spawn(10, 0, 0, at);
    thing->dword_0x8 = life;
    return thing;
  }
  static void Frame() {
    RemoveLightsFromShading();
    ApplyLightsToShading();
  }
};

TEST(DynamicLights, OneLightsCellsByDistanceShadeAndCaps) {
  struct Case {
    const char* name;
    LevelKind level;
    Axis3D at;
    uint8_t brightness, flags;
    int32_t life;
    uint8_t startShade;
    int cellX, cellY;
    int shade;
  };
  // Amounts fall with distance: 31 at the centre, 24 one cell away, 17 diagonally, 3 two cells
  // away, 0 at a pattern corner. A start shade of 60 gains only 3 because the sum stops at 63, and
  // shades above 63 are left alone.
  const Case cases[] = {
      {"full brightness at zero distance", LevelKind::Night, OnCell(50, 50), 128, 0, 1, 0, 50, 50,
       31},
      {"brightness 80", LevelKind::Cave, OnCell(50, 50), 80, 0, 1, 0, 50, 50, 19},
      {"one cell away", LevelKind::Night, OnCell(50, 50), 128, 0, 1, 0, 51, 50, 24},
      {"two cells away", LevelKind::Night, OnCell(50, 50), 128, 0, 1, 0, 50, 48, 3},
      {"a diagonal neighbour", LevelKind::Night, OnCell(50, 50), 128, 0, 1, 0, 49, 49, 17},
      {"a corner of the pattern is out of reach", LevelKind::Night, OnCell(50, 50), 128, 0, 1, 0,
       52, 52, 0},
      {"shade 60 gains 3", LevelKind::Night, OnCell(50, 50), 128, 0, 1, 60, 50, 50, 63},
      {"shade 63 gains nothing", LevelKind::Night, OnCell(50, 50), 128, 0, 1, 63, 50, 50, 63},
      {"shade 70 stays", LevelKind::Night, OnCell(50, 50), 128, 0, 1, 70, 50, 50, 70},
      {"capped by a life of 5", LevelKind::Night, OnCell(50, 50), 128, 1, 5, 0, 50, 50, 5},
      {"capped by a life of 0", LevelKind::Night, OnCell(50, 50), 128, 1, 0, 0, 50, 50, 0},
      {"a life of 40 caps at 31", LevelKind::Night, OnCell(50, 50), 128, 1, 40, 0, 50, 50, 31},
      {"column 0 reaches column 255", LevelKind::Night, OnCell(0, 50), 128, 0, 1, 0, 255, 50, 24},
      {"column 0 reaches column 254", LevelKind::Night, OnCell(0, 50), 128, 0, 1, 0, 254, 50, 3},
      {"column 127 reaches column 126", LevelKind::Night, OnCell(127, 50), 128, 0, 1, 0, 126, 50,
       24},
      {"column 127 leaves column 128 dark", LevelKind::Night, OnCell(127, 50), 128, 0, 1, 0, 128,
       50, 0},
      {"column 127 leaves column 129 dark", LevelKind::Night, OnCell(127, 50), 128, 0, 1, 0, 129,
       50, 0},
      {"a day level has no lights", LevelKind::Day, OnCell(50, 50), 128, 0, 1, 0, 50, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LightWorld w(c.level);
    // The start shade is set before lighting, so the cap at 63 is checked against it.
    MapShadePlane[CellIndex(c.cellX, c.cellY)] = c.startShade;
    Thing* owner = w.Owner(c.at, c.life);
    AddDynamicLight(owner, c.brightness, 1, c.flags);
    w.Frame();
    EXPECT_EQ(+w.world.Shade(c.cellX, c.cellY), c.shade);
    // Removal alone must restore the start shade, including cells that gained nothing.
    RemoveLightsFromShading();
    EXPECT_EQ(+w.world.Shade(c.cellX, c.cellY), c.startShade);
  }
}

TEST(DynamicLights, RequestsThatMakeNoLight) {
  for (const char* name : {"lighting off", "day"}) {
    SCOPED_TRACE(name);
    LightWorld w(std::string(name) == "day" ? LevelKind::Day : LevelKind::Night);
    if (std::string(name) == "lighting off") {
      D41A0_0.m_GameSettings.str_0x2196.m_wDynamicLighting = 0;
    }
    Thing* owner = w.Owner(OnCell(50, 50));
    AddDynamicLight(owner, 128, 1, 0);
    // No entry is counted, and the owner's 0x80000 bit, which a successful add sets, stays clear.
    EXPECT_EQ(+D41A0_0.word_0x36DFA, 0);
    EXPECT_EQ(owner->struct_byte_0xc_12_15 & 0x80000, 0u);
  }
  // A day level's frame leaves even a table with entries alone.
  LightWorld day(LevelKind::Day);
  // A hand-made entry with a recorded amount. On a day level the frame neither subtracts it nor
  // touches dword_0x36DF2.
  D41A0_0.str_0x3664C[0].byte_0 = 1;
  D41A0_0.str_0x3664C[0].array_E[12] = 9;
  D41A0_0.word_0x36DFA = 1;
  MapShadePlane[CellIndex(0, 0)] = 20;
  LightWorld::Frame();
  EXPECT_EQ(+day.world.Shade(0, 0), 20);
  EXPECT_EQ(+D41A0_0.dword_0x36DF2, 237587u);
}

TEST(DynamicLights, FlickerStaysWithinHalfTheAmplitude) {
  struct Case {
    uint8_t amplitude;
    std::set<int> added;
  };
  // Brightness 80 adds 19 at zero distance, under the cap of 31 whatever the flicker.
  const Case cases[] = {
      {1, {19}},
      {7, {16, 17, 18, 19, 20, 21, 22}},
      {11, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {0, {19}},    // a save's amplitude: no flicker
      {200, {19}},  // read as -56: no flicker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(+c.amplitude);
    LightWorld w;
    AddDynamicLight(w.Owner(OnCell(50, 50)), 80, c.amplitude, 0);
    std::set<int> added;
    // Each frame removes the previous amount first, so each reading is that frame's light alone.
    for (int frame = 0; frame < 300; ++frame) {
      LightWorld::Frame();
      added.insert(w.world.Shade(50, 50));
    }
    EXPECT_EQ(added, c.added);
  }
}

TEST(DynamicLights, FiftyAtMostAndAFreedEntryIsTakenAgain) {
  LightWorld w;
  std::vector<Thing*> owners;
  for (int i = 0; i < 51; ++i) {
    owners.push_back(w.Owner(OnCell(5 * i, 10)));  // apart: no two patterns meet
    AddDynamicLight(owners.back(), 128, 1, 0);
  }
  // The table holds 50, so the 51st request is dropped and its owner's bit stays clear.
  EXPECT_EQ(+D41A0_0.word_0x36DFA, 50);
  EXPECT_EQ(owners[50]->struct_byte_0xc_12_15 & 0x80000, 0u);
  EXPECT_EQ(owners[49]->struct_byte_0xc_12_15 & 0x80000, 0x80000u);
  LightWorld::Frame();
  // (35, 10) is the centre of owners[7]'s light, since 5 * 7 = 35.
  EXPECT_EQ(+w.world.Shade(35, 10), 31);
  owners[7]->dword_0x8 = -1;  // dies during the updates
  RemoveLightsFromShading();
  ApplyLightsToShading();
  // The negative life ends that light at application: its byte_0 is cleared and the count drops to
  // 49, while the next light at (40, 10) stays lit.
  EXPECT_EQ(+w.world.Shade(35, 10), 0);
  EXPECT_EQ(+w.world.Shade(40, 10), 31);
  EXPECT_EQ(+D41A0_0.word_0x36DFA, 49);
  EXPECT_EQ(+D41A0_0.str_0x3664C[7].byte_0, 0);
  EXPECT_NE(owners[7]->struct_byte_0xc_12_15 & 0x80000, 0u);  // the bit stays
  // Entries 0 to 6 are still in use, so the first free one, 7, is taken.
  AddDynamicLight(owners[50], 128, 1, 0);
  const Thing* const taken = D41A0_0.str_0x3664C[7].dword_A;
  EXPECT_EQ(taken, owners[50]);
  EXPECT_EQ(+D41A0_0.word_0x36DFA, 50);
}

TEST(DynamicLights, SavedTables) {
  {
    SCOPED_TRACE("every entry used under a count of 12");
    LightWorld w;
    Thing* owner = w.Owner(OnCell(60, 60));
    for (DynamicLight& light : D41A0_0.str_0x3664C) {
      light.byte_0 = 1;
      light.byte_2 = 128;
      light.byte_3 = 1;
      light.dword_A = owner;
    }
    // All fifty entries are marked used under a count of 12. An add finds no free entry, and
    // application handles only the first twelve.
    D41A0_0.word_0x36DFA = 12;
    Thing* late = w.Owner(OnCell(20, 20));
    AddDynamicLight(late, 128, 1, 0);
    EXPECT_EQ(+D41A0_0.word_0x36DFA, 12);
    EXPECT_EQ(late->struct_byte_0xc_12_15 & 0x80000, 0u);
    ApplyLightsToShading();
    EXPECT_EQ(+w.world.Shade(60, 60), 63);  // twelve lights at 31 each, capped
    EXPECT_EQ(+D41A0_0.str_0x3664C[11].array_E[12], 0);
    EXPECT_EQ(+D41A0_0.str_0x3664C[12].axis3d_4.x, 0);  // the thirteenth is not handled
  }
  {
    SCOPED_TRACE("a null owner: the default one, far above the ground");
    LightWorld w;
    // An entry with no owner in dword_A, holding an amount 4 from an earlier frame.
    DynamicLight& light = D41A0_0.str_0x3664C[0];
    light.byte_0 = 1;
    light.byte_2 = 128;
    light.byte_3 = 5;
    light.array_E[0] = 4;
    D41A0_0.word_0x36DFA = 1;
    MapShadePlane[CellIndex(0, 0)] = 10;  // the stored position's pattern starts at (254, 254)
    MapShadePlane[CellIndex(254, 254)] = 10;
    // Removal subtracts the stored 4 at (254, 254), the pattern's first cell for the stored
    // position: 10 - 4 = 6.
    RemoveLightsFromShading();
    EXPECT_EQ(+w.world.Shade(254, 254), 6);
    // With no owner the light takes a default position far above the ground, so the count stays at
    // 1 and no cell gains anything.
    ApplyLightsToShading();
    EXPECT_EQ(+D41A0_0.word_0x36DFA, 1);
    EXPECT_EQ(+light.axis3d_4.x, 59788);
    EXPECT_EQ(+light.axis3d_4.y, 61440);
    EXPECT_EQ(+light.axis3d_4.z, 58892);
    for (uint8_t added : light.array_E) {
      EXPECT_EQ(+added, 0);
    }
  }
}

// The 25 amounts travel with saves, so their order counts: rows from the top, every other row
// right to left.
TEST(DynamicLights, AmountsAreKeptInPatternOrder) {
  LightWorld w;
  MapShadePlane[CellIndex(51, 49)] = 60;  // takes 3 instead of 17
  MapShadePlane[CellIndex(49, 51)] = 61;  // takes 2
  MapShadePlane[CellIndex(50, 48)] = 62;  // takes 1 instead of 3
  // Thirteen cells take something; the other twelve lie out of reach.
  AddDynamicLight(w.Owner(OnCell(50, 50)), 128, 1, 0);
  ApplyLightsToShading();
  // Index 2 is (50, 48) with 1. Index 6 is (51, 49), read right to left in the second row, capped
  // to 3. Index 18 is (49, 51), read right to left in the fourth row, with 2.
  const uint8_t expected[25] = {0,  0, 1, 0,  0,  0, 3, 24, 17, 0, 3, 24, 31,
                                24, 3, 0, 17, 24, 2, 0, 0,  0,  3, 0, 0};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), D41A0_0.str_0x3664C[0].array_E));
}

TEST(DynamicLights, ACellRewrittenWhileLitEndsLowerByWhatTheLightAdded) {
  LightWorld w;
  AddDynamicLight(w.Owner(OnCell(50, 50)), 128, 1, 0);
  LightWorld::Frame();
  ASSERT_EQ(+w.world.Shade(50, 50), 31);
  MapShadePlane[CellIndex(50, 50)] = 40;  // an effect re-shades the cell meanwhile
  MapShadePlane[CellIndex(51, 50)] = 2;
  RemoveLightsFromShading();
  // Removal subtracts the recorded amounts, not the shade's actual rise. So 40 ends at 9, and 2
  // minus 24 wraps in the byte to 234.
  EXPECT_EQ(+w.world.Shade(50, 50), 40 - 31);
  EXPECT_EQ(+w.world.Shade(51, 50), 256 + 2 - 24);  // wraps
}

// Terrain of random heights and shades, owners that move, die and are handed out again.
TEST(DynamicLights, FramesOfMovingDyingAndReusedOwnersLeaveTheUnlitPlane) {
  LightWorld w;
  uint32_t seed = 12345;
  // A fixed-seed linear congruential generator keeps the run repeatable.
  auto random = [&seed](uint32_t range) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % range;
  };
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapHeightPlane[cell] = static_cast<uint8_t>(random(40));
    // Shades run up to 69, so some cells start above the cap of 63 and must stay untouched.
    MapShadePlane[cell] = static_cast<uint8_t>(random(70));
  }
  // The plane with no light on it; every removal must return exactly to it.
  const std::vector<uint8_t> unlit(MapShadePlane, MapShadePlane + kMapCells);
  std::vector<Thing*> owners;
  auto addOwner = [&] {
    const uint16_t x = static_cast<uint16_t>(random(65536)),
                   y = static_cast<uint16_t>(random(65536));
    // The owner floats up to 399 units above the terrain at a random point.
    Thing* owner = w.Owner({x, y, static_cast<uint16_t>(TerrainHeightAt(x, y) + random(400))});
    AddDynamicLight(owner, static_cast<uint8_t>(64 + random(65)),
                    static_cast<uint8_t>(1 + random(11)), static_cast<uint8_t>(random(2)));
    owners.push_back(owner);
  };
  for (int i = 0; i < 60; ++i) {
    addOwner();
  }
  for (int frame = 0; frame < 300; ++frame) {
    RemoveLightsFromShading();
    ASSERT_TRUE(std::equal(unlit.begin(), unlit.end(), MapShadePlane)) << frame;
    for (Thing*& owner : owners) {
      // Each outcome has a 1 in 40 chance: a negative life, the kThingDead bit, or a free and
      // respawn. Otherwise the owner moves up to 150 units each way and gets a new life below 50.
      switch (random(40)) {
        case 0:
          owner->dword_0x8 = -1;
          break;
        case 1:
          owner->struct_byte_0xc_12_15 |= kThingDead;
          break;
        case 2:  // freed and handed out again within the frame
          FreeThing(owner);
          owner = w.Owner(owner->array_0x4C_76, static_cast<int32_t>(random(50)));
          break;
        default: {
          Axis3D to = owner->array_0x4C_76;
          // The sums wrap in uint16_t, so a move past a map edge lands on the other side.
          to.x = static_cast<uint16_t>(to.x + random(300) - 150);
          to.y = static_cast<uint16_t>(to.y + random(300) - 150);
          to.z = static_cast<uint16_t>(TerrainHeightAt(to.x, to.y) + random(400));
          MoveThingTo(owner, to);
          owner->dword_0x8 = static_cast<int32_t>(random(50));
        }
      }
    }
    // A new owner every ten frames keeps requests arriving as entries are freed.
    if (frame % 10 == 0) {
      addOwner();
    }
    ApplyLightsToShading();
  }
  EXPECT_GT(+D41A0_0.word_0x36DFA, 0);
  RemoveLightsFromShading();
  EXPECT_TRUE(std::equal(unlit.begin(), unlit.end(), MapShadePlane));
  // After all the frees and respawns, the thing world's own check must report no problem.
  EXPECT_EQ(w.world.CheckInvariants(), "");
}

}  // namespace
