// Two levels for 2,000 turns each, in two runs and in a child process: the same state every
// 100 turns. A guardian level, placed from its level record: the guardian arrives, fights a
// wizard who hits it and holds his ground, and dies. A village: builders put up houses,
// townies and villagers move in, and a wizard now and then frightens one of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/creatures/guardian.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/collisions.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/guardian_fixture.h"
#include "tests/actors/village_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/state_digest.h"

namespace {

// Turns per level run; with a digest every 100 turns this gives the 20 digests each test asserts.
constexpr int kTurns = 2000;

// Scans the thing table from index 1 and returns the first thing of type 5 and subtype 10, or null
// when none is left; the end-of-run check counts on that null.
Thing* FindGuardian() {
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 5 && thing.subtype_0x40_64 == 10) {
      return &thing;
    }
  }
  return nullptr;
}

// Builds random heights, a level record with one type-5 subtype-10 entry at cell 128,128 and 40
// others, orbs and a wizard, then plays kTurns turns and returns one digest per 100; if placement
// made no such thing it returns an empty vector, which fails the size assertion.
std::vector<uint64_t> PlayGuardianLevel() {
  ScopedGuardianGlobals globals;
  ThingWorld world;
  ScopedThingSprites sprites;
  // Every height, entry position and orb value comes from this one fixed-seed sequence, so
  // changing the order of draws changes the digests.
  SceneRandom next{0x6A4D};
  world.FillTerrain(6, 1, 1);
  // Heights go only on every fourth cell each way, 64 by 64 samples, each 0 to 7.
  for (int y = 0; y < 256; y += 4) {
    for (int x = 0; x < 256; x += 4) {
      world.SetHeight(x, y, static_cast<uint8_t>(next() % 8));
    }
  }
  LevelRecordBuilder level;
  // Entries 2 to 41 cycle through the ten kinds, four of each, at cells from 90 to 169 on each
  // axis.
  level.Flags(0x02).Entry(1, 5, 10, 128, 128);
  constexpr uint8_t kKinds[] = {1, 2, 3, 4, 9, 13, 14, 17, 19, 20};
  for (std::size_t i = 0; i < 40; ++i) {
    level.Entry(2 + i, 5, kKinds[i % std::size(kKinds)], static_cast<uint16_t>(90 + next() % 80),
                static_cast<uint16_t>(90 + next() % 80));
  }
  // Conversion, ordering and placement run in this order before any lookup; FindGuardian below
  // only finds what placement made.
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  LevelOrder();
  PlaceLevelThings(0, true);
  for (int i = 0; i < 30; ++i) {
    // Thirty orbs within 0x2000 of 0x8000 on x and y, each given 500 to 1499 in dword_0x90_144.
    Thing* orb = world.Spawn(10, 39, 41,
                             {static_cast<uint16_t>(0x6000 + next() % 0x4000),
                              static_cast<uint16_t>(0x6000 + next() % 0x4000), 0});
    orb->dword_0x90_144 = 500 + next() % 1000;
  }
  // 32896 on x is the middle of cell 128, where the entry stands; y is 2000 units further on.
  const Axis3D post{128 * 256 + 128, 128 * 256 + 128 + 2000, 0x600};
  Thing* wizard = SpawnWizard(world, {.slot = 0, .at = post, .life = 1 << 30});
  Thing* guardian = FindGuardian();
  EXPECT_NE(guardian, nullptr);
  if (guardian == nullptr) {
    return {};
  }
  guardian->dword_0x8 = 30000;  // a fight of a few hundred turns
  // The index is kept, g is re-read each turn and `here` checks type and subtype again, so after
  // death frees or reuses the slot nothing more is fed to it.
  const uint16_t guardianIndex = IndexOf(guardian);
  std::vector<uint64_t> digests;
  bool fought = false;
  for (int turn = 1; turn <= kTurns; ++turn) {
    Thing& g = ThingAt(guardianIndex);
    const bool here = g.type_0x3F_63 == 5 && g.subtype_0x40_64 == 10;
    if (here && !(g.struct_byte_0xc_12_15 & 0x1)) {
      g.word_0x2A_42 |= kGuardianDrawn;  // the renderer draws it every frame
    }
    // At 250 a hit every second turn against the 30000 life set above, 120 hits, about 240 turns,
    // would finish it if each counted in full.
    if (here && turn % 2 == 0) {
      g.str_0x5E_94.dword_0x5E_94 = 250;  // the wizard's missiles
      g.str_0x5E_94.word_0x62_98 = IndexOf(wizard);
    }
    // The player holds his ground whatever pushes him.
    if (IntegerSqrt(HorizontalDistanceSquared(*wizard, g)) > 2200 && here) {
      // The test is on his distance from the guardian, not from the post, and runs before the
      // update, so a push is undone at the start of the next turn.
      MoveThingTo(wizard, post);
    }
    UpdateAllThings();
    // Latches once state 9 in byte_0x46_70 is seen after an update while the thing is present.
    fought = fought || (here && g.byte_0x46_70 == 9);
    // Turns 100, 200, up to 2000: twenty digests.
    if (turn % 100 == 0) {
      digests.push_back(LevelStateDigest());
    }
  }
  EXPECT_TRUE(fought) << "it fired volleys";
  EXPECT_EQ(FindGuardian(), nullptr) << "it died and is gone";
  // Two global counters must be back at zero once the level has played out.
  EXPECT_EQ(+D41A0_0.word_0x36548, 0);
  EXPECT_EQ(+D41A0_0.countStageVars_0x36E00, 0);
  return digests;
}

// Places the village, counts its buildings and occupants, frightens a random creature every 25
// turns, counts flight states each turn, then recounts and expects growth.
std::vector<uint64_t> PlayVillage() {
  ScopedGuardianGlobals globals;
  village_fixture::VillageWorld v;
  const village_fixture::VillagePopulation village =
      village_fixture::PlaceVillage(v, 30, 100, 0x7111A6E);
  Thing* wizard = SpawnWizard(v.world(), {.slot = 0, .at = {0x8000, 0x8000, 0x800}});
  const std::size_t buildingsBefore = village.buildings.size();
  int occupantsBefore = 0;
  for (const Thing* building : village.buildings) {
    occupantsBefore += static_cast<int>(building->dword_0x10_16);
  }
  std::vector<uint64_t> digests;
  // A seed apart from the placement's; only the 80 target draws (2000 / 25) use it.
  SceneRandom next{0xF1EE};
  int fled = 0;
  for (int turn = 1; turn <= kTurns; ++turn) {
    if (turn % 25 == 0) {
      // village.creatures must not be empty, since the draw is taken modulo its size; a pick that
      // is not type 5 still uses up a draw.
      Thing* target = village.creatures[next() % village.creatures.size()];
      if (target->type_0x3F_63 == 5) {
        target->str_0x5E_94.dword_0x5E_94 = 150;
        target->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
      }
    }
    UpdateAllThings();
    for (const Thing* creature : village.creatures) {
      const uint8_t state = creature->byte_0x45_69;
      // Counts creature-turns, so one creature in flight for ten turns adds ten.
      fled += creature->type_0x3F_63 == 5 && (state == 102 || state == 110 || state == 118);
    }
    if (turn % 100 == 0) {
      digests.push_back(LevelStateDigest());
    }
  }
  int buildings = 0, occupants = 0;
  // Scans the whole table rather than village.buildings, so houses put up during the run count
  // too.
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    const Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 10 && thing.subtype_0x40_64 == 45) {
      ++buildings;
      occupants += static_cast<int>(thing.dword_0x10_16);
    }
  }
  std::printf("village after %d turns: %d buildings (%zu before), %d inside (%d before)\n", kTurns,
              buildings, buildingsBefore, occupants, occupantsBefore);
  EXPECT_GT(buildings, static_cast<int>(buildingsBefore)) << "builders put houses up";
  EXPECT_GT(occupants, occupantsBefore) << "creatures moved in";
  EXPECT_GT(fled, 0) << "the frightened fled";
  return digests;
}

constexpr const char* kGuardianVariable = "VELKOR_TEST_GUARDIAN_DIGEST_FILE";
constexpr const char* kVillageVariable = "VELKOR_TEST_VILLAGE_DIGEST_FILE";

// A child run returns after writing its digests; the parent plays twice in process and once in a
// child filtered to this suite, and all three must match.
TEST(GuardianDeterminism, TheGuardianLevelGivesTheSameStateInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kGuardianVariable, PlayGuardianLevel)) {
    return;
  }
  const std::vector<uint64_t> first = PlayGuardianLevel();
  ASSERT_EQ(first.size(), 20u);
  // The first and last digests must differ, so the level really changed.
  EXPECT_NE(first[0], first[19]);
  EXPECT_EQ(PlayGuardianLevel(), first);
  EXPECT_EQ(DigestsFromChild(kGuardianVariable, "GuardianDeterminism.*"), first);
}

TEST(VillageDeterminism, TheVillageGivesTheSameStateInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kVillageVariable, PlayVillage)) {
    return;
  }
  const std::vector<uint64_t> first = PlayVillage();
  ASSERT_EQ(first.size(), 20u);
  EXPECT_NE(first[0], first[19]);
  EXPECT_EQ(PlayVillage(), first);
  EXPECT_EQ(DigestsFromChild(kVillageVariable, "VillageDeterminism.*"), first);
}

}  // namespace
