/*
 * Tests WakeGroupNearPlayer and FlySpellObject on small ThingWorld setups built by two fixtures.
 * WakeGroupNearPlayer walks a chain of things linked by word_0x34_52 and counts down, holds or
 * resets their counters in byte_0x39_57 and byte_0x3A_58, depending on the leader's wrapped
 * distance to the wizard named in player slot 0 of D41A0_0. FlySpellObject moves an object from a
 * releaser to a receiver named in its word_0x28_40 and word_0x26_38, counting steps in
 * dword_0x10_16. It returns 1 when the flight ends and 0 while it goes on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "tests/support/thing_world.h"

namespace {

// Coordinates are 16-bit and wrap, so distances in the cases are measured with wrapping.
constexpr uint16_t kCentre = 0x8000;

// The local wizard at (wizardX, kCentre); a leader with a chain of two members.
struct WakeWorld {
  ThingWorld world;
  Thing* wizard;
  Thing* leader;
  Thing* first;
  Thing* second;
  explicit WakeWorld(uint16_t wizardX = kCentre) {
    wizard = world.Spawn(3, 0, 0, {wizardX, kCentre, 0});
    leader = world.Spawn(5, 3, 24, {kCentre, kCentre, 0});
    first = world.Spawn(5, 3, 24, {kCentre, kCentre, 0});
    second = world.Spawn(5, 3, 24, {kCentre, kCentre, 0});
    // Links run leader to first to second; second's link stays at its spawned value.
    leader->word_0x34_52 = static_cast<uint16_t>(ThingIndex(first));
    first->word_0x34_52 = static_cast<uint16_t>(ThingIndex(second));
    for (Thing* thing : {leader, first, second}) {
      thing->byte_0x39_57 = 0;
      thing->byte_0x3A_58 = 0;
    }
    // WakeGroupNearPlayer finds the wizard through this slot, so the fixture sets it last.
    D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 =
        static_cast<uint16_t>(ThingIndex(wizard));
  }
  std::vector<int> Counters() const {
    // Order: the three counters down the chain, then the leader's delay.
    return {leader->byte_0x39_57, first->byte_0x39_57, second->byte_0x39_57, leader->byte_0x3A_58};
  }
};

TEST(WakeGroupNearPlayer, CountersDelaysAndTheRadius) {
  struct Case {
    const char* name;
    uint16_t leaderX, wizardX;
    uint8_t counter, delay;
    bool hidden;
    std::vector<int> counters;  // leader, first, second, then the leader's delay
  };
  const Case cases[] = {
      {"awake: the count goes down the chain", kCentre, kCentre, 5, 2, false, {4, 5, 5, 2}},
      {"not drawn", kCentre, kCentre, 0, 2, true, {0, 0, 0, 2}},
      {"waiting", kCentre, kCentre, 0, 3, false, {0, 0, 0, 2}},
      {"6,143 away", kCentre, kCentre + 6143, 0, 0, false, {16, 18, 18, 0}},
      {"6,144 away", kCentre, kCentre + 6144, 0, 0, false, {0, 0, 0, 0}},
      {"across the seam", 65000, 500, 0, 0, false, {16, 18, 18, 0}},
      {"half the map both ways", 0x8000, 0, 0, 0, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WakeWorld w(c.wizardX);
    w.leader->array_0x4C_76.x = c.leaderX;
    // Only this case also moves y, making the leader half the map away on both axes.
    if (std::string(c.name) == "half the map both ways") {
      w.leader->array_0x4C_76.y = 0x8000;
      w.wizard->array_0x4C_76.y = 0;
    }
    w.leader->byte_0x39_57 = c.counter;
    w.leader->byte_0x3A_58 = c.delay;
    if (c.hidden) {
      // Flag bit 0x1 marks the leader as not drawn, which leaves every counter untouched.
      w.leader->struct_byte_0xc_12_15 |= 0x1;
    }
    WakeGroupNearPlayer(w.leader);
    EXPECT_EQ(w.Counters(), c.counters);
  }
}

TEST(WakeGroupNearPlayer, DamagedChainsAndWizardsEnd) {
  {
    SCOPED_TRACE("a chain that loops");
    WakeWorld w;
    // second now links back to first, making a loop.
    w.second->word_0x34_52 = static_cast<uint16_t>(ThingIndex(w.first));
    w.leader->byte_0x39_57 = 3;
    WakeGroupNearPlayer(w.leader);
    EXPECT_EQ(w.Counters(), (std::vector<int>{2, 3, 3, 0}));
    w.leader->byte_0x39_57 = 0;
    WakeGroupNearPlayer(w.leader);
    // The reset still sets each member once and returns despite the loop.
    EXPECT_EQ(w.Counters(), (std::vector<int>{16, 18, 18, 0}));
  }
  {
    SCOPED_TRACE("a link past the table");
    WakeWorld w;
    // A link of 4000 lies past the thing table, so the walk stops before second.
    w.first->word_0x34_52 = 4000;
    WakeGroupNearPlayer(w.leader);
    EXPECT_EQ(w.Counters(), (std::vector<int>{16, 18, 0, 0}));
  }
  {
    SCOPED_TRACE("a wizard index past the table");
    WakeWorld w;
    D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 = 4000;
    w.leader->byte_0x3A_58 = 1;
    WakeGroupNearPlayer(w.leader);
    WakeGroupNearPlayer(w.leader);
    // With the wizard index past the table, two calls change nothing but run the delay down from 1
    // to 0.
    EXPECT_EQ(w.Counters(), (std::vector<int>{0, 0, 0, 0}));
  }
}

// --- The flight ----------------------------------------------------------------------

constexpr uint8_t kGround = 10;  // 320 units

// A releaser at (0x4000, 0x4000, 2000) facing +x and a receiver 4,000 further east facing
// +x, over flat ground; the object flies from one to the other.
struct FlightWorld {
  ThingWorld world;
  Thing* releaser;
  Thing* receiver;
  Thing* object;
  FlightWorld() {
    world.FillTerrain(kGround, 2, 1);
    releaser = world.Spawn(3, 0, 0, {0x4000, 0x4000, 2000});
    receiver = world.Spawn(3, 0, 0, {0x4000 + 4000, 0x4000, 2000});
    // 512 is the heading both face, +x in this setup.
    releaser->word_0x1C_28 = receiver->word_0x1C_28 = 512;
    // The object starts at the releaser's position in state 78, the flight state.
    object = world.Spawn(15, 4, 78, releaser->array_0x4C_76);
    // word_0x28_40 names the releaser and word_0x26_38 the receiver.
    object->word_0x28_40 = static_cast<uint16_t>(ThingIndex(releaser));
    object->word_0x26_38 = static_cast<uint16_t>(ThingIndex(receiver));
  }
  const Axis3D& At() const { return object->array_0x4C_76; }
};

TEST(FlySpellObject, RisesOutOfTheReleasersHand) {
  FlightWorld w;
  w.releaser->word_0x1E_30 = 0;
  EXPECT_EQ(FlySpellObject(w.object), 0);
  // Step 0 puts the object 384 ahead of the releaser and copies its heading.
  EXPECT_EQ(w.At().x, 0x4000 + 384);  // pitch 0: straight ahead
  EXPECT_EQ(w.At().y, 0x4000);
  EXPECT_EQ(w.At().z, 2000);
  EXPECT_EQ(w.object->word_0x1C_28, 512);
  EXPECT_EQ(+w.object->dword_0x10_16, 1u);
  uint16_t lastZ = w.At().z;
  for (int step = 1; step < 6; ++step) {
    EXPECT_EQ(FlySpellObject(w.object), 0);
    EXPECT_GT(w.At().z, lastZ) << step;  // the pitch falls 16 a step: the hand lifts it
    EXPECT_LT(w.At().x, 0x4000 + 384) << step;
    lastZ = w.At().z;
  }
  // Each call adds one step: six calls from step 0 reach 6.
  EXPECT_EQ(+w.object->dword_0x10_16, 6u);
  EXPECT_EQ(w.world.CheckInvariants(), "");
}

TEST(FlySpellObject, AcceleratesTowardTheReceiverAndLands) {
  FlightWorld w;
  // Starting at step 6 skips the rise out of the hand.
  w.object->dword_0x10_16 = 6;
  w.object->array_0x4C_76.z = 2000;  // level with the receiver: flies straight
  std::vector<int> steps;
  for (int turn = 0; turn < 3; ++turn) {
    const uint16_t x = w.At().x;
    EXPECT_EQ(FlySpellObject(w.object), 0);
    steps.push_back(w.At().x - x);
  }
  // The speed grows by 32 each turn.
  EXPECT_EQ(steps, (std::vector<int>{32, 64, 96}));
  // Then down to the ground in front of the receiver.
  w.receiver->array_0x4C_76.z = kGround * 32;
  int turns = 0, over = 0;
  // The 200-turn cap keeps a flight that never lands from hanging the test.
  while ((over = FlySpellObject(w.object)) == 0 && turns < 200) {
    ++turns;
  }
  EXPECT_EQ(over, 1);
  // The object ends exactly on the terrain under it.
  EXPECT_EQ(w.At().z, TerrainHeightAt(w.At().x, w.At().y));
  EXPECT_EQ(w.world.CheckInvariants(), "");
}

TEST(FlySpellObject, EndsWhenReleaserOrReceiverIsGone) {
  struct Case {
    const char* name;
    uint32_t step;
    std::function<void(FlightWorld&)> setUp;
    int result;
    uint32_t stepAfter;
  };
  const Case cases[] = {
      {"releaser dead at step 3", 3, [](FlightWorld& w) { w.releaser->dword_0x8 = -1; }, 1, 3},
      {"releaser flagged dead", 3,
       [](FlightWorld& w) { w.releaser->struct_byte_0xc_12_15 |= kThingDead; }, 1, 3},
      {"releaser past the table", 2, [](FlightWorld& w) { w.object->word_0x28_40 = 4000; }, 1, 2},
      {"receiver dead at step 7", 7, [](FlightWorld& w) { w.receiver->dword_0x8 = -1; }, 1, 8},
      {"receiver dead during the rise", 2, [](FlightWorld& w) { w.receiver->dword_0x8 = -1; }, 0,
       3},
      {"receiver past the table", 7, [](FlightWorld& w) { w.object->word_0x26_38 = 1000; }, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightWorld w;
    w.object->dword_0x10_16 = c.step;
    c.setUp(w);
    const Axis3D before = w.At();
    EXPECT_EQ(FlySpellObject(w.object), c.result);
    EXPECT_EQ(+w.object->dword_0x10_16, c.stepAfter);
    // An ended flight does not move the object.
    if (c.result == 1) {
      EXPECT_EQ(w.At().x, before.x);
      EXPECT_EQ(w.At().z, before.z);
    }
  }
}

TEST(FlySpellObject, StateSeventyEightLaysTheObjectDownAfterTheFlight) {
  FlightWorld w;
  // UpdateRecordOf gives the procedure that runs a class 15 thing in state 78.
  const ThingStateRecord* record = UpdateRecordOf(15, 78);
  ASSERT_NE(record, nullptr);
  w.object->dword_0x10_16 = 3;
  CallThingProcedure(record->id, w.object);
  EXPECT_EQ(+w.object->byte_0x45_69, 78);  // still rising
  w.releaser->dword_0x8 = -1;
  CallThingProcedure(record->id, w.object);
  // After the flight ends the state becomes 4 * 3 + 1, 13, the receiver link is cleared and flag
  // bit 0x2000000 is set.
  EXPECT_EQ(+w.object->byte_0x45_69, 4 * 3 + 1);
  EXPECT_EQ(+w.object->word_0x26_38, 0);
  EXPECT_NE(w.object->struct_byte_0xc_12_15 & 0x2000000, 0u);
}

}  // namespace
