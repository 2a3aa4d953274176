// 200 creatures of the kinds with common substates, some under level orders, over a hilly
// level for 1,000 turns: the same state every 100 turns in two runs and in a child process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/computer_wizards.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/state_digest.h"

namespace {

constexpr uint8_t kKinds[] = {0, 1, 2, 3, 4, 9, 15, 16, 17, 18, 19, 20};
constexpr uint8_t kLandTile = 2;

std::vector<uint64_t> PlayCreatureLevel() {
  ThingWorld world;
  ScopedThingSprites sprites;
  SceneRandom next{0xC0FFEE};
  // Land every walking kind may enter: on water the archers and skeletons, which walk now,
  // would drown within the first turns.
  PaintHills(world, next, kLandTile);
  LevelRecordBuilder level;
  level
      .LevelOrder(1, 0x01, 2, 0, 0x00300030)  // go to (48, 48), then guard
      .LevelOrder(2, 0x02 | 0x10, 0, 0, 0x00600060)
      .LevelOrder(3, 0x06, 1, 0, 40);  // wait 40 turns, then go
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  LevelOrder();
  for (int i = 0; i < 200; ++i) {
    const uint8_t kind = kKinds[i % std::size(kKinds)];
    const Axis3D at{static_cast<uint16_t>(0x2000 + next() % 0x8000),
                    static_cast<uint16_t>(0x2000 + next() % 0x8000), 0};
    Thing* creature = SpawnCreature(world, kind, kRoam, at, static_cast<uint8_t>(i));
    creature->word_0x82_130 = static_cast<uint16_t>(16 + next() % 48);
    creature->word_0x84_132 = 64;
    creature->word_0x86_134 = 16;
    creature->dword_0x90_144 = 1000 + next() % 3000;
    creature->word_0x20_32 = static_cast<uint16_t>(next() % 2048);
    if (i % 10 == 0) {
      CreatureApplyLevelOrder(creature, static_cast<int16_t>(1 + i / 10 % 3));
    }
  }
  for (int i = 0; i < 4; ++i) {
    Thing* wizard = world.Spawn(3, 0, 0, {static_cast<uint16_t>(0x4000 + i * 0x2000), 0x6000, 200});
    wizard->dword_0x8 = 1000;
  }
  std::vector<uint64_t> digests;
  for (int turn = 1; turn <= 1000; ++turn) {
    UpdateAllThings();
    if (turn % 100 == 0) {
      digests.push_back(LevelStateDigest());
    }
  }
  int living = 0;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    living += ThingAt(i).type_0x3F_63 == 5 && ThingAt(i).dword_0x8 >= 0;
  }
  std::printf("creatures living after 1,000 turns: %d\n", living);
  EXPECT_GT(living, 100) << "most creatures live: the run exercises them";
  return digests;
}

constexpr const char* kDigestFileVariable = "VELKOR_TEST_CREATURE_DIGEST_FILE";

TEST(CreatureDeterminism, TheSameLevelGivesTheSameStateInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kDigestFileVariable, PlayCreatureLevel)) {
    return;
  }
  const std::vector<uint64_t> first = PlayCreatureLevel();
  ASSERT_EQ(first.size(), 10u);
  EXPECT_NE(first[0], first[9]);
  EXPECT_EQ(PlayCreatureLevel(), first);
  EXPECT_EQ(
      DigestsFromChild(kDigestFileVariable,
                       "CreatureDeterminism.TheSameLevelGivesTheSameStateInEveryRunAndProcess"),
      first);
}

// Every kind 0-20 that acts but the guardian, which fights the wizard and ends the others'
// fights (its own level plays it), made from a level's entries by the creation routines: 299
// creatures (four segmented creatures and four worms with their bodies, the skeletons under a level
// order they take when they have risen, kind 15 on a strip of its tiles) in a village of standing
// buildings, with two wizards, the local one marked by the village, and their castles.
constexpr uint8_t kEveryKind[] = {1, 2, 4, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr uint8_t kShooterTile = 21;

struct EveryKindRun {
  std::vector<uint64_t> digests;
  std::set<int> states;  // every creature state seen at the end of a turn
};

EveryKindRun PlayEveryKindLevel() {
  ThingWorld world;
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  SceneRandom next{0x5EED5};
  world.FillTerrain(6, 1, kLandTile);
  for (int y = 0; y < 256; y += 4) {
    for (int x = 0; x < 256; x += 4) {
      world.SetHeight(x, y, static_cast<uint8_t>(4 + next() % 6));
    }
  }
  for (int y = 126; y < 130; ++y) {
    for (int x = 0; x < 256; ++x) {
      world.SetTile(x, y, kShooterTile);
    }
  }
  LevelRecordBuilder level;
  level.MapType(0);
  std::size_t entry = 1;
  std::size_t firstSkeleton = 0;
  const auto place = [&](uint8_t kind, int x, int y) {
    if (kind == 9 && firstSkeleton == 0) {
      firstSkeleton = entry;
    }
    level.Entry(entry++, 5, kind, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
  };
  const auto near = [&] { return 100 + static_cast<int>(next() % 56); };
  for (int i = 0; i < 4; ++i) {
    place(0, near(), near());
    place(3, near(), near());
  }
  for (int i = 0; i < 291; ++i) {
    const uint8_t kind = kEveryKind[i % std::size(kEveryKind)];
    place(kind, near(), kind == 15 ? 126 + static_cast<int>(next() % 4) : near());
  }
  // Every skeleton walks to (112, 112) once it stands.
  level.LevelOrder(1, 0x01 | 0x80, 0, static_cast<uint16_t>(firstSkeleton), 0x00700070);
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  LevelOrder();
  PlaceLevelThings(0, true);
  Thing* local = SpawnWizard(world, {.slot = 0, .at = {0x8000, 0x8000, 800}, .life = 1 << 30});
  Thing* rival = SpawnWizard(world, {.slot = 1, .at = {0x7000, 0x9000, 800}, .life = 1 << 30});
  RecordOf(local).word_0x248_584 = 2000;  // the village wants it
  SpawnCastle(world, local, {0x8800, 0x8800, 0});
  SpawnCastle(world, rival, {0x6800, 0x6800, 0});
  std::vector<Thing*> buildings;
  for (int i = 0; i < 4; ++i) {
    // Standing buildings that run nothing of their own here.
    buildings.push_back(world.Spawn(
        10, 45, 4, {static_cast<uint16_t>(near() << 8), static_cast<uint16_t>(near() << 8), 0}));
  }
  int sentHome = 0;
  for (Thing* archer : ThingsOfClass(5, 4)) {
    if (sentHome++ % 3 == 0) {
      archer->word_0x96_150 = static_cast<uint16_t>(ThingIndex(buildings[sentHome % 4]));
    }
  }
  EveryKindRun run;
  for (int turn = 1; turn <= 1000; ++turn) {
    UpdateAllThings();
    for (const Thing* creature : ThingsOfClass(5)) {
      run.states.insert(creature->byte_0x45_69);
    }
    if (turn % 100 == 0) {
      run.digests.push_back(LevelStateDigest());
    }
  }
  EXPECT_EQ(world.CheckInvariants(), "");
  return run;
}

constexpr const char* kEveryKindDigestVariable = "VELKOR_TEST_EVERY_KIND_DIGEST_FILE";

TEST(CreatureDeterminism, EveryKindInAVillageGivesTheSameStateInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kEveryKindDigestVariable, [] { return PlayEveryKindLevel().digests; })) {
    return;
  }
  const EveryKindRun first = PlayEveryKindLevel();
  ASSERT_EQ(first.digests.size(), 10u);
  EXPECT_NE(first.digests[0], first.digests[9]);
  std::printf("creature states seen:");
  for (const int state : first.states) {
    std::printf(" %d", state);
  }
  std::printf("\n");
  // The run reaches the kinds' own procedures: segments, the archers' roam and aim, the
  // skeletons' rising, walking and throwing, the raiders', leons', sleepers' and flies'
  // attacks.
  for (const int state : {232, 33, 34, 72, 73, 74, 130, 138, 144, 145, 146, 154}) {
    EXPECT_EQ(first.states.count(state), 1u) << "state " << state;
  }
  EXPECT_EQ(PlayEveryKindLevel().digests, first.digests);
  EXPECT_EQ(DigestsFromChild(
                kEveryKindDigestVariable,
                "CreatureDeterminism.EveryKindInAVillageGivesTheSameStateInEveryRunAndProcess"),
            first.digests);
}

}  // namespace
