// Seven computer wizards, three with castles, 300 mana orbs, 100 creatures carrying mana and
// wall cells, for 5,000 turns: the same state and the same seed of the decisions every 250
// turns in two runs, in a child process and after another level played first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/shell/core/angles.h"
#include "engine/world/collisions.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/computer_wizard_fixture.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/state_digest.h"

namespace {

// Creature kinds for the 100 creatures below, taken in turn by `i % 12`, so kinds 0 through 20
// each appear eight or nine times.
constexpr uint8_t kKinds[] = {0, 1, 2, 3, 4, 9, 15, 16, 17, 18, 19, 20};
// The first five wizards hold every kind listed here, each at level `slot % 3`.
constexpr int kSpells[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 16, 18, 22};
// The last two wizards hold no attack and no raid spell: they wander.
constexpr int kWanderSpells[] = {2, 3, 5, 6, 8, 11, 22};

// Draws x first and then y from the scene generator, so the order of calls in PlayLevel fixes
// every position. Creatures pass z 0; everything else uses the default 0x300.
Axis3D Anywhere(SceneRandom& next, uint16_t z = 0x300) {
  return {static_cast<uint16_t>(next()), static_cast<uint16_t>(next()), z};
}

// Builds the whole scene from `sceneSeed` alone and runs it for `turns` turns. It returns two
// values for every 250th turn: the level-state digest and then the computer wizards' seed.
std::vector<uint64_t> PlayLevel(uint32_t sceneSeed, int turns) {
  AiScene s;
  SceneRandom next{sceneSeed};
  // Forty straight walls of six tile-8 cells each. Odd walls run along a row with the column
  // growing, and even walls run down a column with the row growing.
  for (int wall = 0; wall < 40; ++wall) {
    const int column = next() % 256, row = next() % 256;
    for (int cell = 0; cell < 6; ++cell) {
      s.world.SetTile(wall % 2 ? column + cell : column, wall % 2 ? row : row + cell, 8);
    }
  }
  std::vector<Thing*> wizards;
  // Slots 1 to 7 get spread-out traits. For example, slot 7 gets aggression 250, perception 75 and
  // reflexes 245. Only slots 1 to 3 start with a castle.
  for (int slot = 1; slot <= 7; ++slot) {
    ComputerWizardSetup setup{.slot = slot,
                              .at = Anywhere(next),
                              .mana = 20000,
                              .maxMana = 60000,
                              .aggression = static_cast<uint16_t>(40 + 30 * slot),
                              .perception = static_cast<uint16_t>(250 - 25 * slot),
                              .reflexes = static_cast<uint16_t>(35 * slot),
                              .castle = slot <= 3,
                              .spells = {}};
    // Slots 6 and 7 take the shorter list.
    for (int kind :
         slot <= 5 ? std::span<const int>(kSpells) : std::span<const int>(kWanderSpells)) {
      setup.spells.emplace_back(kind, slot % 3);
    }
    wizards.push_back(s.Computer(setup));
  }
  // 300 orbs, each holding 500 to 2499. Every fourth orb (i = 0, 4, 8 and so on) is given to
  // `wizards[i % 7]`, and the rest start unowned.
  for (int i = 0; i < 300; ++i) {
    Thing* orb = s.Put(10, 39, Anywhere(next));
    orb->dword_0x90_144 = 500 + next() % 2000;
    if (i % 4 == 0) {
      orb->playerEntityIndex_0x94_148 = Index(wizards[i % 7]);
    }
  }
  for (int i = 0; i < 100; ++i) {
    Thing* creature = SpawnCreature(s.world, kKinds[i % std::size(kKinds)], 1, Anywhere(next, 0));
    creature->word_0x84_132 = 64;
    creature->word_0x86_134 = 16;
    creature->dword_0x90_144 = 100 + next() % 900;
  }
  std::vector<uint64_t> digests;
  for (int turn = 1; turn <= turns; ++turn) {
    UpdateAllThings();
    // Recording on every 250th turn gives 5000 / 250 × 2 = 40 entries: even indexes hold digests
    // and odd indexes hold seeds.
    if (turn % 250 == 0) {
      digests.push_back(LevelStateDigest());
      digests.push_back(AiRandomSeed());
    }
  }
  // Goal values above 15 share the last bucket. This tally is only printed and is not part of the
  // returned digests.
  int goals[16] = {};
  for (Thing* wizard : wizards) {
    ++goals[std::min<int>(Rec(wizard).byte_0x1C1_449, 15)];
  }
  std::printf("goals after %d turns:", turns);
  for (int goal = 0; goal < 16; ++goal) {
    if (goals[goal]) {
      std::printf(" %d x%d", goal, goals[goal]);
    }
  }
  std::printf("\n");
  return digests;
}

// Fixes the computer wizards' seed at 1 before the scene is built, so every call starts the 0xBEEF
// match from the same random state.
std::vector<uint64_t> PlayMatch() {
  ScopedAiRandom random(1);
  return PlayLevel(0xBEEF, 5000);
}

// Another level first in the same process; the match then starts from the seed it stored.
std::vector<uint64_t> PlayMatchAfterAnotherLevel() {
  // The 500-turn level's digests are thrown away. It runs only to leave the process changed before
  // the match.
  PlayLevel(0x5EED, 500);
  return PlayMatch();
}

constexpr const char* kDigestFileVariable = "VELKOR_TEST_COMPUTER_WIZARD_DIGEST_FILE";

TEST(ComputerWizardDeterminism, AMatchOfSevenGivesTheSameStateInEveryRunAndProcess) {
  // A true return means this run only writes its digests through the variable, and the test ends
  // before any comparison.
  if (WriteDigestsIfChild(kDigestFileVariable, PlayMatch)) {
    return;
  }
  const std::vector<uint64_t> first = PlayMatch();
  // 40 is 5000 turns / 250 × 2 values.
  ASSERT_EQ(first.size(), 40u);
  // The first and last digests must differ, so the comparisons below cannot pass on a scene that
  // never changes.
  EXPECT_NE(first[0], first[38]);
  EXPECT_NE(first[1], first[39]) << "the wizards draw their decisions";
  // The same run again, then after another level, then in a separate process: all three must match
  // the first run entry for entry.
  EXPECT_EQ(PlayMatch(), first);
  EXPECT_EQ(PlayMatchAfterAnotherLevel(), first);
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "ComputerWizardDeterminism.*"), first);
}

}  // namespace
