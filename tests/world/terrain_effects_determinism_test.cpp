/*
 * Checks that the land's effects evolve deterministically: PlayLevel generates a day or cave map,
 * adds three wizards and two rounds of every effect family at spots from a fixed-seed generator,
 * then runs 500 whole turns and takes a state digest every 100. PlayBothLevels joins the day and
 * cave digests, ten in all. The test plays twice in this process and compares both runs with the
 * digests of a child process named through an environment variable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/child_digests.h"
#include "tests/support/level_fakes.h"
#include "tests/support/state_digest.h"
#include "tests/support/terrain_levels.h"
#include "tests/support/thing_world.h"

namespace {

// The creation states of every family of the land's effects, with a maximum life where the
// creation leaves the size to its caller.
struct Family {
  // The creation row used with class 10.
  unsigned state;
  // A nonzero value also sets the life to 32, for families whose size the creation leaves to its
  // caller.
  int32_t maximumLife;  // 0: as created
};
constexpr Family kOpenGround[] = {{9, 11}, {1, 0},  {15, 0}, {32, 0}, {0, 0},  {6, 0},  {13, 0},
                                  {14, 0}, {59, 0}, {60, 0}, {17, 0}, {53, 0}, {23, 0}, {25, 0},
                                  {26, 0}, {27, 0}, {28, 0}, {29, 0}, {30, 0}, {51, 0}, {71, 80},
                                  {22, 0}, {67, 0}, {10, 0}, {86, 0}, {16, 0}, {18, 0}, {19, 0}};
constexpr Family kCave[] = {{81, 0}, {82, 0},  {83, 0}, {84, 0}, {85, 0}, {89, 0},
                            {9, 5},  {71, 80}, {6, 0},  {22, 0}, {16, 0}, {13, 0}};

std::vector<uint64_t> PlayLevel(const TerrainLevel& terrain, const Family* families, size_t count) {
  ThingWorld world(terrain.caveLevel ? LevelKind::Cave : LevelKind::Day, terrain.caveCeiling);
  ScopedThingSprites sprites;
  GenerateMap(*MakeTerrainLevelRecord(terrain), terrain.caveLevel);
  // Fixed seed and step, so every run draws the same positions; x is drawn before y, and changing
  // that order moves every effect.
  uint32_t seed = 2024;
  const auto next = [&seed] { return seed = seed * 9377u + 9439u; };
  for (int i = 0; i < 3; ++i) {
    // Wizards at x 0x7000, 0x8800 and 0xA000 on one row, each with a life of 1,000.
    Thing* wizard = world.Spawn(3, 0, 0, {static_cast<uint16_t>(0x7000 + i * 0x1800), 0x7800, 800});
    wizard->dword_0x8 = 1000;
  }
  size_t made = 0;
  for (size_t round = 0; round < 2; ++round) {
    for (size_t k = 0; k < count; ++k) {
      // Each coordinate falls between 0x5000 and 0xAFFF.
      Axis3D at{static_cast<uint16_t>(0x5000 + next() % 0x6000),
                static_cast<uint16_t>(0x5000 + next() % 0x6000), 0};
      // The effect is set on the map's surface at that point.
      at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
      SpawnPosition = at;
      if (Thing* effect = CreateFromCreationRow(10, families[k].state, SpawnPosition)) {
        if (families[k].maximumLife != 0) {
          effect->dword_0x4 = families[k].maximumLife;
          effect->dword_0x8 = 32;
        }
        effect->word_0x1A_26 = 1;
        ++made;
      }
    }
  }
  // Up to four creations may fail across the two rounds.
  EXPECT_GE(made, 2 * count - 4) << "nearly every family is made";
  std::vector<uint64_t> digests;
  for (int turn = 1; turn <= 500; ++turn) {
    UpdateAllThings();
    // Turns 100 to 500 give five digests per level.
    if (turn % 100 == 0) {
      digests.push_back(LevelStateDigest());
    }
  }
  EXPECT_EQ(world.CheckInvariants(), "");
  return digests;
}

std::vector<uint64_t> PlayBothLevels() {
  std::vector<uint64_t> digests =
      PlayLevel(kTypicalDayTerrain, kOpenGround, std::size(kOpenGround));
  const std::vector<uint64_t> cave = PlayLevel(kCaveTerrain, kCave, std::size(kCave));
  digests.insert(digests.end(), cave.begin(), cave.end());
  return digests;
}

constexpr const char* kDigestFileVariable = "VELKOR_TEST_TERRAIN_EFFECTS_DIGEST_FILE";

TEST(TerrainEffectsDeterminism, TheSameLevelsGiveTheSameStateInEveryRunAndProcess) {
  // A true result ends the test before any comparison.
  if (WriteDigestsIfChild(kDigestFileVariable, PlayBothLevels)) {
    return;
  }
  const std::vector<uint64_t> first = PlayBothLevels();
  ASSERT_EQ(first.size(), 10u);
  // The day level's digests at turn 100 and turn 500 differ, so the state really changes over the
  // run.
  EXPECT_NE(first[0], first[4]);
  // A second play in the same process must repeat the first exactly.
  EXPECT_EQ(PlayBothLevels(), first);
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "TerrainEffectsDeterminism.*"), first);
}

}  // namespace
