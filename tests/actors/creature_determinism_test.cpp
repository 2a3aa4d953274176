// 200 creatures of the kinds with common substates, some under level orders, over a hilly
// level for 1,000 turns: the same state every 100 turns in two runs and in a child process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/state_digest.h"

namespace {

constexpr uint8_t kKinds[] = {0, 1, 2, 3, 4, 9, 15, 16, 17, 18, 19, 20};

std::vector<uint64_t> PlayCreatureLevel() {
  ThingWorld world;
  ScopedThingSprites sprites;
  SceneRandom next{0xC0FFEE};
  PaintHills(world, next);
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
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "CreatureDeterminism.*"), first);
}

}  // namespace
