/*
 * Tests the whirlwind: which things its lift check accepts, how a caught thing is hit each turn
 * and let go once carried far off, the batter on castles every eighth turn with its experience
 * award, and the drop and cleanup when it ends. Each test builds its own world, and the last three
 * share the Storm helper, which runs whole turns.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/world/terrain_effects_fixture.h"

namespace {

using namespace terrain_effects_fixture;

// Flag bits tested in a thing's struct_byte_0xc_12_15.
constexpr uint32_t kHeld = 0x800;
constexpr uint32_t kCaught = 0x10000000;

// Each case spawns a fresh thing at (60, 60) next to one effect and checks only WhirlwindCanLift,
// so the verdict comes from class, model, state and owner alone.
TEST(Whirlwind, LiftsWhatItsTableNames) {
  struct Case {
    const char* name;
    uint8_t thingClass, model, state;
    uint16_t owner;
    bool lifts;
  } cases[] = {
      {"vase", 2, 8, 0, 0, true},
      {"tree", 2, 0, 0, 0, false},
      {"other's wizard", 3, 0, 0, 3, true},
      {"own wizard", 3, 0, 0, kOwner, false},
      {"other's castle", 3, 2, 0, 3, false},
      {"kind 4", 5, 4, 32, 0, true},
      {"kind 10", 5, 10, 80, 0, false},
      {"kind 16", 5, 16, 128, 0, true},
      {"kind 18", 5, 18, 144, 0, false},
      {"kind 29", 5, 29, 0, 0, true},
      {"kind 4 in state 180", 5, 4, 180, 0, false},
      {"cloud", 10, 14, 14, 0, true},
      {"fire", 10, 6, 6, 0, false},
      {"missile", 9, 0, 0, 0, false},
  };
  EffectWorld w;
  Thing* head = w.Effect(22, 22, 50, 50, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* thing = w.world.Spawn(c.thingClass, c.model, c.state, {At(60), At(60), 0});
    // The owner is set after spawning so the two wizard cases differ only in whether it matches
    // kOwner.
    thing->word_0x1A_26 = c.owner;
    EXPECT_EQ(WhirlwindCanLift(head, thing), c.lifts);
  }
}

// A whirlwind made by its creation routine at (100, 100) with a thing to lift.
struct Storm {
  EffectWorld w;
  Thing* head;
  explicit Storm() {
    Axis3D at{At(100), At(100), 0};
    head = CreateWhirlwind(at);
  }
  // The per-turn thing lists are rebuilt before every Turn, so each turn sees things spawned or
  // moved since the last one.
  void Turns(int turns) {
    for (int turn = 0; turn < turns; ++turn) {
      RebuildPerTurnThingLists();
      Turn(head);
    }
  }
};

TEST(Whirlwind, CatchesSpinsCarriesAndReleasesFarAway) {
  Storm s;
  ASSERT_NE(s.head, nullptr);
  Thing* vase = s.w.world.Spawn(2, 8, 0, {At(100, 40), At(100), kGround * 32 + 0x400});
  vase->byte_0x38_56 = 1;
  bool caught = false;
  // Stops as soon as the caught bit appears, failing if it takes more than 60 turns.
  for (int turn = 0; turn < 60 && !caught; ++turn) {
    s.Turns(1);
    caught = (vase->struct_byte_0xc_12_15 & kCaught) != 0;
  }
  ASSERT_TRUE(caught);
  // Clearing the record first means the 1000 checked next comes from this single turn.
  vase->str_0x5E_94 = {};
  s.Turns(1);
  EXPECT_EQ(vase->str_0x5E_94.dword_0x5E_94, 1000u);  // a caught thing is hit every turn
  EXPECT_NE(vase->struct_byte_0xc_12_15 & kHeld, 0u);
  // Carried away from the path point it falls and, past 0x50FFFF, is let go.
  MoveThingTo(vase, {static_cast<uint16_t>(s.head->axis_0x9A_154x.x + 2400),
                     s.head->axis_0x9A_154x.y, vase->array_0x4C_76.z});
  // The vase was moved 2400 units along x from the head's path point, and one turn is enough to
  // clear its caught bit.
  s.Turns(1);
  EXPECT_EQ(vase->struct_byte_0xc_12_15 & kCaught, 0u);
  // An empty string means the thing table is consistent after the release.
  EXPECT_EQ(s.w.world.CheckInvariants(), "");
}

TEST(Whirlwind, BattersEveryEighthTurnTwoForEachCastle) {
  Storm s;
  Thing* castles[2];
  for (int k = 0; k < 2; ++k) {
    castles[k] = s.w.world.Spawn(3, 2, 0, {At(100 + k), At(100), 0});
    castles[k]->word_0x1A_26 = 3;
    castles[k]->array_0x52_82.pitch = castles[k]->array_0x52_82.roll = 0x400;
  }
  s.head->array_0x52_82.pitch = s.head->array_0x52_82.roll = 0x400;
  s.head->byte_0x3E_62 = 1;
  s.Turns(7);  // ages 1..7: no batter
  EXPECT_EQ(castles[0]->str_0x5E_94.dword_0x5E_94, 0u);
  s.Turns(1);  // age 8
  for (Thing* castle : castles) {
    EXPECT_EQ(castle->str_0x5E_94.dword_0x5E_94, 1000u);
    // Each battered castle records the whirlwind's index and the value 30.
    EXPECT_EQ(+castle->word_0x26_38, ThingIndex(s.head));
    EXPECT_EQ(+castle->word_0x30_48, 30);
  }
  ASSERT_FALSE(s.w.experience.empty());
  // The newest experience entry goes to the whirlwind's owner, with values 21 and 4.
  EXPECT_EQ(s.w.experience.back(), std::make_tuple(+s.head->word_0x1A_26, 21, 4));
}

TEST(Whirlwind, EndDropsEverythingAndRemovesItsChain) {
  Storm s;
  Thing* vase = s.w.world.Spawn(2, 8, 0, {At(101), At(101), 0});
  vase->struct_byte_0xc_12_15 |= kCaught | kHeld;
  // Zeroing dword_0x8 makes the next turn end the whirlwind.
  s.head->dword_0x8 = 0;
  s.Turns(1);
  EXPECT_TRUE(Dead(s.head));
  EXPECT_EQ(vase->struct_byte_0xc_12_15 & (kCaught | kHeld), 0u);
  // No live class 10, model 75 things remain afterwards.
  EXPECT_EQ(LiveThings(10, 75).size(), 0u);
}

}  // namespace
