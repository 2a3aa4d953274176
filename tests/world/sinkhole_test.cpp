/*
 * Tests the sinkhole, a class-10 effect of model 67, by driving it one turn at a time through the
 * fixture's Turn, which runs the update record picked by its state byte. Sinkhole builds one at
 * the middle cell and Turns repeats it with the per-turn lists rebuilt first. The cases follow the
 * states 72, 73 and 74 from the start check through digging, pulling and swallowing to closing,
 * and cover a life too short to set the floor. Each case makes its own EffectWorld, whose scoped
 * members put back what they change when the case ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/world/terrain_effects_fixture.h"

namespace {

using namespace terrain_effects_fixture;

// The cell used on both axes for the sinkhole; water, neighbours and probes are placed relative to
// it.
constexpr int kC = 120;

// Starts in state 72 with the given life; both pitch and roll get 0x1100 through the chained
// assignment.
Thing* Sinkhole(EffectWorld& w, int32_t life = 120) {
  Thing* sinkhole = w.Effect(67, 72, kC, kC, life);
  sinkhole->word_0x2A_42 = 20000;
  sinkhole->array_0x52_82.pitch = sinkhole->array_0x52_82.roll = 0x1100;
  return sinkhole;
}

// Stops early once the thing is dead, so a count larger than the remaining life is harmless.
void Turns(Thing* thing, int turns) {
  for (int turn = 0; turn < turns && !Dead(thing); ++turn) {
    RebuildPerTurnThingLists();
    Turn(thing);
  }
}

TEST(Sinkhole, StartsOnlyOnLandAwayFromAnotherSinkholeOrARisingBuilding) {
  struct Case {
    const char* name;
    int waterCells;
    int otherModel, otherState, otherDistance;
    bool starts;
  } cases[] = {
      {"224 water cells", 224, 0, 0, 0, true},
      {"225 water cells", 225, 0, 0, 0, false},
      {"a sinkhole 26 cells away", 0, 67, 73, 26, false},
      {"a sinkhole 28 cells away", 0, 67, 73, 28, true},
      {"a building rising 20 cells away", 0, 45, 51, 20, false},
      {"a standing building 20 cells away", 0, 45, 52, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectWorld w;
    // Fills a 30-wide square row by row from 15 cells left of and above the middle: k = 31 lands
    // on (kC - 14, kC - 14), and 224 cells are seven full rows plus 14.
    for (int k = 0; k < c.waterCells; ++k) {
      w.world.SetTile(kC - 15 + k % 30, kC - 15 + k / 30, 0);
    }
    // A model of 0 means the case has no neighbouring effect; otherwise it goes otherDistance
    // cells east on the same row.
    if (c.otherModel != 0) {
      w.Effect(static_cast<uint8_t>(c.otherModel), static_cast<uint8_t>(c.otherState),
               kC + c.otherDistance, kC, 10);
    }
    Thing* sinkhole = Sinkhole(w);
    // One turn of state 72 decides: a refused start leaves the sinkhole dead.
    Turn(sinkhole);
    EXPECT_EQ(!Dead(sinkhole), c.starts);
  }
}

TEST(Sinkhole, DigsABowlInTwelveStepsHoldsThenClosesAndSmooths) {
  EffectWorld w;
  w.world.FillTerrain(100, 1, 1);
  Thing* sinkhole = Sinkhole(w);
  Turns(sinkhole, 2);
  EXPECT_EQ(+sinkhole->array_0x4C_76.z, 36);  // the floor: mean 100 - 64
  Turns(sinkhole, 13);  // 11 steps, the 12th ends the digging, then the finish
  EXPECT_EQ(+sinkhole->byte_0x45_69, 73);
  // The middle cell is dug well below the land height of 100.
  EXPECT_LT(MapHeightPlane[Cell(kC, kC)], 50);
  EXPECT_EQ(+MapHeightPlane[Cell(kC + 20, kC)], 100);  // outside the square
  // 200 turns are enough for the hold to end and the closing state 74 to begin.
  Turns(sinkhole, 200);
  EXPECT_EQ(+sinkhole->byte_0x45_69, 74);
  Turns(sinkhole, 200);
  EXPECT_TRUE(Dead(sinkhole));
  EXPECT_GT(MapHeightPlane[Cell(kC, kC)], 90);  // filled back
  // An empty string means every world invariant holds after the land is filled back.
  EXPECT_EQ(w.world.CheckInvariants(), "");
}

TEST(Sinkhole, PullsSwallowsAndSparesByItsTable) {
  struct Case {
    const char* name;
    uint8_t thingClass, model, state;
    int offset;  // from the middle, in units
    bool moves;
    bool swallowed;  // hidden and bound
  } cases[] = {
      {"creature far out", 5, 4, 32, 0xD00, false, false},
      {"creature in reach", 5, 4, 32, 0x800, true, false},
      {"creature in the middle", 5, 4, 32, 20, false, true},
      {"kind 22", 5, 22, 0, 0x800, false, false},
      {"castle", 3, 2, 0, 0x800, false, false},
      {"fire", 10, 6, 6, 0x800, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectWorld w;
    Thing* sinkhole = Sinkhole(w);
    // Starting in state 73 skips the digging, so the first Turn already pulls.
    sinkhole->byte_0x45_69 = 73;
    Thing* thing = w.world.Spawn(c.thingClass, c.model, c.state,
                                 {static_cast<uint16_t>(At(kC) + c.offset), At(kC), kGround * 32});
    thing->word_0x1A_26 = 3;
    const uint16_t x = thing->array_0x4C_76.x;
    Turn(sinkhole);
    // Each offset lies along x, so a pull shows as a change of x alone.
    EXPECT_EQ(thing->array_0x4C_76.x != x, c.moves);
    // A thing counts as swallowed only when both bits of 0x100001 are set.
    EXPECT_EQ((thing->struct_byte_0xc_12_15 & 0x100001) == 0x100001, c.swallowed);
  }
}

// A pulled wizard 0x800 from the middle steps 49 inward and sinks the less the higher it
// is over the rim: 48 x (4,096 - height over the rim) / 4,096, in two truncating steps.
TEST(Sinkhole, APulledThingSinksByItsHeightOverTheRim) {
  // The sinkhole's word_0x2C_44 gets this value; each case puts the wizard c.over above it.
  constexpr int kRim = kGround * 32 + 200;
  struct Case {
    const char* name;
    int over;  // height over the rim
    int sink;
    bool pulled;
    bool swallowed;
  } cases[] = {
      {"96 over: swallowed", 96, 0, false, true},
      {"97 over", 97, 46, true, false},
      {"1,024 over", 1024, 36, true, false},
      {"2,048 over", 2048, 24, true, false},
      {"2,721 over: the first step truncates to 85", 2721, 15, true, false},
      {"3,000 over", 3000, 12, true, false},
      {"4,001 over: the first step truncates to 5", 4001, 0, true, false},
      {"4,095 over: no sinking", 4095, 0, true, false},
      {"4,096 over: out of reach", 4096, 0, false, false},
  };
  // The expected sinks match 4,096 minus the height, divided by 16 and truncated, then times 48
  // over 256 and truncated: 3,000 over gives 1,096 / 16 = 68 and 68 x 48 / 256 = 12.75, so 12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectWorld w;
    Thing* sinkhole = Sinkhole(w);
    sinkhole->byte_0x45_69 = 73;
    sinkhole->word_0x2C_44 = kRim;
    const uint16_t z = static_cast<uint16_t>(kRim + c.over);
    Thing* wizard = w.world.Spawn(3, 0, 0, {static_cast<uint16_t>(At(kC) + 0x800), At(kC), z});
    wizard->word_0x1A_26 = 3;
    Turn(sinkhole);
    // A pull moves the wizard 49 toward the middle on x; a swallowed or out-of-reach wizard keeps
    // its x.
    EXPECT_EQ(wizard->array_0x4C_76.x, At(kC) + 0x800 - (c.pulled ? 49 : 0));
    EXPECT_EQ(wizard->array_0x4C_76.z, z - c.sink);
    EXPECT_EQ((wizard->struct_byte_0xc_12_15 & 0x100001) == 0x100001, c.swallowed);
  }
}

TEST(Sinkhole, KindTwelveIsAlwaysKilledKindTwentySevenNever) {
  for (const auto& [kind, killed] : {std::pair{12, true}, {27, false}}) {
    EffectWorld w;
    Thing* sinkhole = Sinkhole(w);
    sinkhole->byte_0x45_69 = 73;
    Thing* creature = w.world.Spawn(5, static_cast<uint8_t>(kind), 0, {At(kC), At(kC), 0});
    creature->byte_0x38_56 = 1;
    creature->dword_0x8 = 50;
    Turn(sinkhole);
    // A killed creature of life 50 holds 51 in this field; a spared one holds 0.
    EXPECT_EQ(creature->str_0x5E_94.dword_0x5E_94, killed ? 51u : 0u) << kind;
  }
}

TEST(Sinkhole, WrecksBuildingsAndBindsCastlesUntilItCloses) {
  EffectWorld w;
  Thing* sinkhole = Sinkhole(w);
  // The building stands two cells east of the middle and the castle two cells west.
  Thing* building = w.Effect(45, 52, kC + 2, kC, 1000);
  building->byte_0x3D_61 = 9;
  building->array_0x52_82.pitch = building->array_0x52_82.roll = 0x200;
  Thing* castle = w.world.Spawn(3, 2, 0, {At(kC - 2), At(kC), 0});
  castle->word_0x1A_26 = 3;
  castle->array_0x52_82.pitch = castle->array_0x52_82.roll = 0x200;
  // State 74 with a floor of 10 starts the closing at once.
  sinkhole->byte_0x45_69 = 74;
  sinkhole->array_0x4C_76.z = 10;
  Turns(sinkhole, 1);
  EXPECT_EQ(+building->dword_0x8, -1);
  EXPECT_EQ(+building->byte_0x3D_61, 0);
  EXPECT_NE(castle->struct_byte_0xc_12_15 & 0x100000, 0u);
  // A bound castle holds the sinkhole's index in word_0x26_38 until the sinkhole dies, when both
  // the bit and the index are cleared.
  EXPECT_EQ(+castle->word_0x26_38, ThingIndex(sinkhole));
  Turns(sinkhole, 200);
  EXPECT_TRUE(Dead(sinkhole));
  EXPECT_EQ(castle->struct_byte_0xc_12_15 & 0x100000, 0u);
  EXPECT_EQ(+castle->word_0x26_38, 0);
}

// mend: a life of 2 or less ran out before the floor was set and closed on the thing's world
// height; such a sinkhole ends.
TEST(Sinkhole, ALifeTooShortToSetTheFloorEnds) {
  struct Case {
    int32_t life;
    bool closes;
  } cases[] = {{0, false}, {2, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    EffectWorld w;
    Thing* sinkhole = Sinkhole(w, c.life);
    sinkhole->array_0x4C_76.z = 4000;
    Turns(sinkhole, 3);
    // Within three turns only a life of 3 reaches the closing state 74.
    EXPECT_EQ(sinkhole->byte_0x45_69 == 74, c.closes);
    Turns(sinkhole, 100);
    // Every one of the 65,536 cells must stay within 64 of the ground height 20 after the run.
    for (int cell = 0; cell < 65536; ++cell) {
      ASSERT_LE(MapHeightPlane[cell], kGround + 64) << cell;
    }
  }
}

}  // namespace
