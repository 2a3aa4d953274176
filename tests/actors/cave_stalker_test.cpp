// Creature kind 24, the cave stalker: its crouch and prowl, what sends it running off (every
// strike, every hurt, a player seen while prowling), its stalking of what it sees, and the
// speed and look of each state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/world/thing_rows.h"

namespace {

constexpr Axis3D kAt{0x8080, 0x8080, 0};
constexpr uint16_t kCrouch = 336, kProwl = 335;
constexpr uint16_t kWalk = 24, kRun = 80;

// A stalker on the flat floor of a cave, facing -y, at an odd age (no decision this turn).
Thing* Stalker(ThingWorld& world) {
  world.FillTerrain(4, 1, kLandTile);
  RaiseCeiling(world);
  Thing* stalker = MakeCreature(24, kAt);
  stalker->byte_0x3E_62 = 1;
  stalker->word_0x1C_28 = stalker->word_0x20_32 = 0;
  return stalker;
}

// A wizard `distance` ahead of the stalker (toward -y).
Thing* WizardAhead(ThingWorld& world, int distance) {
  return SpawnWizard(
      world, {.at = {kAt.x, static_cast<uint16_t>(kAt.y - distance), 128}, .life = 1 << 28});
}

TEST(CaveStalker, ItIsMadeOnlyInCavesCrouchingToPounce) {
  for (const LevelKind level : {LevelKind::Day, LevelKind::Night, LevelKind::Cave}) {
    ThingWorld world(level);
    ScopedThingSprites sprites;
    Thing* stalker = MakeCreature(24, kAt);
    ASSERT_EQ(stalker != nullptr, level == LevelKind::Cave);
    if (stalker != nullptr) {
      EXPECT_EQ(+stalker->byte_0x45_69, 193);
      EXPECT_EQ(+stalker->word_0x5A_90, kProwl);
      EXPECT_EQ(+stalker->word_0x82_130, kWalk);
    }
  }
}

struct PoseCase {
  const char* name;
  uint8_t state;
  bool targetAhead;  // a wizard out of claw reach as its target
  uint8_t stateAfter;
  uint16_t speed;
  uint16_t look;
};

TEST(CaveStalker, ItsSpeedAndLookFollowItsState) {
  const PoseCase cases[] = {
      {"crouched", 192, false, 192, 0, kCrouch},
      {"prowling", 193, false, 193, kWalk, kProwl},
      {"charging", 194, true, 194, kRun, kProwl},
      {"running off", 198, true, 198, 2 * kWalk, kProwl},
      {"under an order", 199, false, 199, kWalk, kProwl},
  };
  for (const PoseCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world(LevelKind::Cave);
    ScopedThingSprites sprites;
    Thing* stalker = Stalker(world);
    stalker->byte_0x45_69 = test.state;
    if (test.targetAhead) {
      stalker->word_0x96_150 = IndexOf(WizardAhead(world, 2500));
    }
    stalker->byte_0x5C_92 = 3;
    stalker->array_0x52_82.pitch = 99;
    RebuildLists();
    RunTurn(stalker);
    EXPECT_EQ(+stalker->byte_0x45_69, test.stateAfter);
    EXPECT_EQ(+stalker->word_0x82_130, test.speed);
    EXPECT_EQ(+stalker->word_0x5A_90, test.look);
    // A new look starts at frame 0 and keeps the box; the same look runs on.
    EXPECT_EQ(+stalker->byte_0x5C_92, test.look == kProwl ? 3 : 0);
    EXPECT_EQ(+stalker->array_0x52_82.pitch, 99);
  }
}

struct StayCase {
  const char* name;
  uint8_t state;
  uint8_t age;
  uint16_t seed;
  bool hurt;
  bool killed;
  bool wizardInSight;
  bool awake;
  uint8_t stateAfter;
  bool targetsWizard;
};

TEST(CaveStalker, CrouchedOrProwlingItSwapsStalksOrRunsOff) {
  // The roll on an 8th turn is the generator's next step in the crouch, its third in the prowl
  // (whose decision turn spends two on a random turn first).
  const uint16_t crouchSwaps = SeedRolling(3, 0), crouchStays = SeedRolling(3, 1);
  const uint16_t prowlSwaps = SeedRolling(3, 0, 2), prowlStays = SeedRolling(3, 2, 2);
  const StayCase cases[] = {
      {"crouched, an odd turn", 192, 1, crouchSwaps, false, false, false, true, 192, false},
      {"crouched, one in three", 192, 8, crouchSwaps, false, false, false, true, 193, false},
      {"crouched, two in three", 192, 8, crouchStays, false, false, false, true, 192, false},
      {"crouched, hurt", 192, 1, crouchStays, true, false, false, true, 198, true},
      {"crouched, killed", 192, 1, crouchStays, true, true, false, true, 198, false},
      {"crouched, a 16th turn stalks", 192, 16, crouchStays, false, false, true, true, 194, true},
      {"crouched, asleep", 192, 16, crouchStays, false, false, true, false, 192, false},
      {"prowling, one in three", 193, 8, prowlSwaps, false, false, false, true, 192, false},
      {"prowling, two in three", 193, 8, prowlStays, false, false, false, true, 193, false},
      {"prowling, hurt", 193, 1, prowlStays, true, false, false, true, 198, true},
      // Its own search finds the wizard on a decision turn: it runs off before it stalks.
      {"prowling, a wizard seen", 193, 16, prowlStays, false, false, true, true, 198, true},
  };
  for (const StayCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world(LevelKind::Cave);
    ScopedThingSprites sprites;
    Thing* stalker = Stalker(world);
    stalker->byte_0x45_69 = test.state;
    stalker->byte_0x3E_62 = test.age;
    stalker->word_0x14_20 = test.seed;
    stalker->byte_0x39_57 = test.awake ? 64 : 0;
    Thing* wizard = WizardAhead(world, test.wizardInSight ? 2000 : 20000);
    if (test.hurt) {
      stalker->str_0x5E_94.dword_0x5E_94 = test.killed ? 20000 : 100;
      stalker->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
    }
    RebuildLists();
    RunTurn(stalker);
    EXPECT_EQ(+stalker->byte_0x45_69, test.stateAfter);
    EXPECT_EQ(stalker->word_0x96_150 == IndexOf(wizard), test.targetsWizard);
    if (test.killed) {
      // Running off it dies: its damage check sends it to die.
      RunTurn(stalker);
      EXPECT_EQ(+stalker->byte_0x45_69, 196);
    }
  }
}

// A wizard stands still on a floor of land in a pool of water; the stalker strikes, runs off,
// comes back and strikes again: after every strike it runs off at twice its walking speed.
TEST(CaveStalker, ItRunsOffAfterEveryStrikeAndComesBack) {
  ThingWorld world(LevelKind::Cave);
  ScopedThingSprites sprites;
  Thing* stalker = Stalker(world);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const bool floor = std::abs(x - 0x80) <= 10 && std::abs(y - 0x80) <= 10;
      world.SetTile(x, y, floor ? kLandTile : kWaterTile);
    }
  }
  Thing* wizard = WizardAhead(world, 1000);
  stalker->byte_0x45_69 = 194;
  stalker->word_0x96_150 = IndexOf(wizard);
  stalker->byte_0x3E_62 = 8;
  RebuildLists();
  std::vector<uint8_t> afterStrikes;
  int farthest = 0;
  for (int turn = 0; turn < 3000; ++turn) {
    RunTurn(stalker);
    ThingInteractionSlots& hit = wizard->str_0x5E_94;
    if (hit.word_0x62_98 != 0) {
      EXPECT_EQ(+hit.word_0x62_98, +stalker->word_0x1A_26);
      afterStrikes.push_back(stalker->byte_0x45_69);
      EXPECT_EQ(+stalker->word_0x82_130, 2 * kWalk);
      hit.word_0x62_98 = 0;
      hit.dword_0x5E_94 = 0;
    }
    const int away = static_cast<int>(IntegerSqrt(HorizontalDistanceSquared(*stalker, *wizard)));
    farthest = std::max(farthest, away);
  }
  ASSERT_GE(afterStrikes.size(), 3u);
  for (const uint8_t state : afterStrikes) {
    EXPECT_EQ(+state, 198);
  }
  EXPECT_GT(farthest, 1536) << "it ran out of claw reach between strikes";
  EXPECT_EQ(world.CheckInvariants(), "");
}

TEST(CaveStalker, EveryRowOfKind24RunsWithoutStopping) {
  for (unsigned state = 192; state < 200; ++state) {
    SCOPED_TRACE(state);
    ThingWorld world(LevelKind::Cave);
    ScopedThingSprites sprites;
    Thing* stalker = Stalker(world);
    Thing* wizard = WizardAhead(world, 1200);
    stalker->byte_0x45_69 = static_cast<uint8_t>(state);
    stalker->word_0x96_150 = IndexOf(wizard);
    RebuildLists();
    for (int turn = 0; turn < 300 && !Removed(stalker); ++turn) {
      RunTurn(stalker);
    }
    EXPECT_TRUE(world.ExitCodes().empty());
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

}  // namespace
