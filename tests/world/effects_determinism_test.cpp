// A day level and a cave level full of what acts on its own: 100 mana balls (plain, guarded
// and fading), magnets, turrets, summons, satellites, triggers, a gate and a door, scenery
// and barrels, and missiles of every kind launched at the wizards now and then, for 1,000
// turns: the same state every 100 turns in two runs and in a child process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/create_thing.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/child_digests.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/state_digest.h"
#include "tests/support/thing_world.h"

namespace {

// Linear congruential generator; it returns the top 24 bits of the new state, since the low bits
// of such a sequence repeat on short periods.
struct Random {
  uint32_t state;
  uint32_t operator()() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// Positions from 0x3000 to 0x6FFF on both axes, with z left at 0 for callers to set.
Axis3D Somewhere(Random& next) {
  return {static_cast<uint16_t>(0x3000 + next() % 0x4000),
          static_cast<uint16_t>(0x3000 + next() % 0x4000), 0};
}

// Creates the thing and drops the result, for rows that need no further fields.
void Create(unsigned thingClass, unsigned index, Axis3D at) {
  CreateFromCreationRow(thingClass, index, at);
}

// One missile of every kind from one wizard, half of them aimed at the other, each with an
// impact effect of its own.
void LaunchMissiles(Random& next, Thing* from, Thing* at) {
  // Kinds 0 to 30 of class 9. A null row is skipped only after its position draws are taken, so
  // the random sequence is the same whichever rows exist.
  for (unsigned kind = 0; kind <= 30; ++kind) {
    Axis3D start = Somewhere(next);
    start.z = static_cast<uint16_t>(400 + next() % 2000);
    Thing* missile = CreateFromCreationRow(9, kind, start);
    if (missile == nullptr) {
      continue;
    }
    missile->word_0x1A_26 = static_cast<uint16_t>(ThingIndex(from));
    // Every draw of next happens in a fixed order, so both runs give each missile the same
    // heading, target, timers and impact point.
    missile->word_0x1C_28 = missile->word_0x20_32 = static_cast<uint16_t>(next() % 2048);
    missile->word_0x1E_30 = missile->word_0x22_34 = static_cast<uint16_t>(next() % 256);
    // About half the missiles get the other wizard as their target; the rest get 0.
    missile->word_0x96_150 = next() % 2 ? static_cast<uint16_t>(ThingIndex(at)) : 0;
    missile->byte_0x43_67 = 10;
    // The second draw happens only when the first is not a multiple of 3, so the count of draws
    // varies by missile yet repeats from run to run.
    missile->byte_0x44_68 = static_cast<uint8_t>(next() % 3 == 0 ? 5 : next() % 2);
    missile->byte_0x46_70 = static_cast<uint8_t>(next() % 30);
    missile->word_0x2A_42 = static_cast<uint16_t>(next() % 200);
    missile->axis_0x9A_154x = Somewhere(next);
  }
}

std::vector<uint64_t> PlayLevel(LevelKind kind) {
  ThingWorld world(kind, 120);
  ScopedThingSprites sprites;
  // A fixed seed for each level kind, so every run replays the same level.
  Random next{kind == LevelKind::Cave ? 7u : 3u};
  world.FillTerrain(10, 1, 1);
  // Every cell's limit gets the same value as the ceiling given to ThingWorld.
  std::memset(MapLimitPlane, 120, kMapCells);
  for (int i = 0; i < 400; ++i) {
    // 400 random bumps of height 4 to 33, inside cells 40 to 119.
    world.SetHeight(40 + next() % 80, 40 + next() % 80, static_cast<uint8_t>(4 + next() % 30));
  }
  for (int i = 0; i < 12; ++i) {
    world.SetTile(40 + next() % 80, 40 + next() % 80, 0);  // water
  }
  D41A0_0.NumberOfPlayers_0xe = 2;
  Thing* wizards[2];
  for (int slot = 0; slot < 2; ++slot) {
    wizards[slot] = SpawnWizard(world, {.slot = slot, .at = Somewhere(next)});
    wizards[slot]->array_0x52_82 = {0, 128, 128, 128};
  }
  // 100 mana balls with a second argument of 100 to 20,099; every seventh one also gets wizards[1]
  // in word_0x68_104.
  for (int i = 0; i < 100; ++i) {
    Axis3D at = Somewhere(next);
    Thing* ball = CreateManaBall(at, 100 + next() % 20000);
    if (ball != nullptr && i % 4 == 0) {
      ball->playerEntityIndex_0x94_148 = static_cast<uint16_t>(ThingIndex(wizards[i % 2]));
    }
    if (ball != nullptr && i % 7 == 0) {
      ball->str_0x5E_94.word_0x68_104 = static_cast<uint16_t>(ThingIndex(wizards[1]));
    }
  }
  for (int i = 0; i < 6; ++i) {
    Axis3D at = Somewhere(next);
    // Six class-10, row-57 things, with byte_0x46_70 cycling 0 to 3, all tied to wizards[0].
    if (Thing* guarded = CreateFromCreationRow(10, 57, at)) {
      guarded->byte_0x46_70 = static_cast<uint8_t>(i % 4);
      guarded->str_0x5E_94.word_0x68_104 = static_cast<uint16_t>(ThingIndex(wizards[0]));
    }
  }
  // Effects owned by wizards[0] and aimed at wizards[1], with dword_0x10_16 set to 600 * 600 =
  // 360,000.
  for (const unsigned index : {54u, 36u, 74u, 76u, 78u, 79u, 38u, 34u, 91u}) {
    Axis3D at = Somewhere(next);
    if (Thing* effect = CreateFromCreationRow(10, index, at)) {
      effect->word_0x1A_26 = static_cast<uint16_t>(ThingIndex(wizards[0]));
      effect->word_0x32_50 = effect->word_0x1A_26;
      effect->word_0x96_150 = static_cast<uint16_t>(ThingIndex(wizards[1]));
      effect->dword_0x10_16 = 600 * 600;
      effect->byte_0x43_67 = 10;
      effect->byte_0x44_68 = 16;
    }
  }
  for (const unsigned index : {0u, 0u, 2u, 3u, 7u, 8u, 7u}) {
    Create(2, index, Somewhere(next));
  }
  for (const unsigned index : {0u, 2u, 13u, 30u, 32u}) {
    Axis3D at = Somewhere(next);
    if (Thing* trigger = CreateFromCreationRow(11, index, at)) {
      trigger->word_0x1A_26 = 3;
      trigger->array_0x52_82 = {0, 1024, 1024, 4096};
    }
  }
  Axis3D gateAt{0x5000, 0x5000, 0};
  if (Thing* gate = CreateFromCreationRow(14, 1, gateAt)) {
    gate->dword_0x10_16 = 8;
  }
  Axis3D doorAt{0x6000, 0x4000, 0};
  if (Thing* door = CreateFromCreationRow(14, 2, doorAt)) {
    door->word_0x96_150 = 2;
  }
  std::vector<uint64_t> digests;
  for (int turn = 1; turn <= 1000; ++turn) {
    if (turn % 150 == 0) {  // gate and door commands
      for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
        Thing& thing = ThingAt(i);
        if (thing.type_0x3F_63 == 14 &&
            (thing.subtype_0x40_64 == 1 || thing.subtype_0x40_64 == 2)) {
          // A value of 3 goes to 2 and any other value goes to 1, every 150 turns, so the gate and
          // door keep changing over the run.
          thing.dword_0x8 = thing.dword_0x8 == 3 ? 2 : 1;
        }
      }
    }
    // Missile volleys come at turns 1, 51, 101 and so on, drawing from the same generator as the
    // setup.
    if (turn % 50 == 1) {
      LaunchMissiles(next, wizards[turn % 2], wizards[1 - turn % 2]);
    }
    UpdateAllThings();
    // Ten digests per level, at turns 100 to 1000.
    if (turn % 100 == 0) {
      digests.push_back(LevelStateDigest());
    }
  }
  // An empty string means every world check passed.
  EXPECT_EQ(world.CheckInvariants(), "");
  return digests;
}

// The day level runs first and the cave second, giving 20 digests in that order; each level builds
// a fresh ThingWorld.
std::vector<uint64_t> PlayBothLevels() {
  std::vector<uint64_t> digests = PlayLevel(LevelKind::Day);
  const std::vector<uint64_t> cave = PlayLevel(LevelKind::Cave);
  digests.insert(digests.end(), cave.begin(), cave.end());
  return digests;
}

// Shared by WriteDigestsIfChild and DigestsFromChild, so the parent and the child agree on the
// digest file.
constexpr const char* kDigestFileVariable = "VELKOR_TEST_EFFECTS_DIGEST_FILE";

TEST(EffectsDeterminism, TheSameLevelsGiveTheSameStateInEveryRunAndProcess) {
  // In the child run the levels are played and their digests written, and the test ends here.
  if (WriteDigestsIfChild(kDigestFileVariable, PlayBothLevels)) {
    return;
  }
  const std::vector<uint64_t> first = PlayBothLevels();
  // 2 levels x 10 digests.
  ASSERT_EQ(first.size(), 20u);
  // Turn 100 and turn 1000 of the day level must differ, which shows the things really change the
  // state.
  EXPECT_NE(first[0], first[9]);
  EXPECT_EQ(PlayBothLevels(), first);
  // The child is filtered to this suite alone, so it replays only these levels in a new process.
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "EffectsDeterminism.*"), first);
}

}  // namespace
