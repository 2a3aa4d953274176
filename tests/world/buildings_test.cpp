/*
 * Tests for the class-10 footprint objects (buildings, castle parts and effect markers), from
 * their trivial update rows through placing, stamping, rising, standing, collapsing and unusable
 * shapes. Each case builds a fresh ThingWorld, or a BuildingWorld that wraps one with a shape book
 * and building parameters. It spawns things, calls one procedure directly, and checks thing
 * fields, the global map planes and the D41A0_0 records. Those planes and records are shared
 * globals, so tests that change sound or mode flags save and restore them. Helpers from
 * footprint_fixture (At, Cell, Uniform, kKeep) describe positions and shape grids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/game_sound.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/world/buildings.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/footprint_objects.h"
#include "engine/world/objectives.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/building_params_writer.h"
#include "tests/support/level_fakes.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/state_digest.h"
#include "tests/support/thing_world.h"
#include "tests/world/footprint_fixture.h"

namespace {

using namespace footprint_fixture;

// Calls the procedure at most `turns` times and stops as soon as the thing is dead, so a procedure
// that kills its thing is never run again on the freed slot.
void Turns(Thing* thing, int turns, void (*procedure)(Thing*)) {
  for (int turn = 0; turn < turns && !Dead(thing); ++turn) {
    procedure(thing);
  }
}

// ---------------------------------------------------------------------------------------
// The trivial states, through their update rows

struct TrivialCase {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* name;
  // The update row index: UpdateRecordOf(10, state) picks the procedure that is run.
  uint8_t state;
  // Starting value written to dword_0x8 before the single call.
  int32_t life;
  // Whether Dead() must report the thing gone after one call.
  bool dies;
  int32_t lifeAfter;  // checked while it lives
};

// One call per case, through the same update record the per-turn dispatcher uses. The names follow
// the table: "new life -1 lives" means that after the row's decrement the life is -1 and the thing
// survives, while -2 kills it.
TEST(EffectStates, TrivialRowsCountDownMarkOrDie) {
  const TrivialCase cases[] = {
      {"2: new life -1 lives", 2, 0, false, -1},
      {"2: new life -2 dies", 2, -1, true, 0},
      {"3: old life 0 lives", 3, 0, false, -1},
      {"3: old life -1 dies", 3, -1, true, 0},
      {"80: new life 1 lives", 80, 2, false, 1},
      {"80: new life 0 dies", 80, 1, true, 0},
      {"35: counts, marks, lives", 35, 5, false, 4},
      {"35: old life -1 dies", 35, -1, true, 0},
      {"4 does nothing", 4, 7, false, 7},
      {"56 does nothing", 56, 7, false, 7},
  };
  for (const TrivialCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    Thing* thing = world.Spawn(10, 0, c.state, {At(20), At(20), 0});
    // dword_0x8 is the life that each row counts down or tests.
    thing->dword_0x8 = c.life;
    // A known counter value, so state 35 can be seen incrementing it from 3 to 4.
    thing->dword_0x10_16 = 3;
    // Runs the procedure whose id the class-10 row for this state holds, rather than naming the
    // procedure.
    CallThingProcedure(UpdateRecordOf(10, c.state)->id, thing);
    EXPECT_EQ(Dead(thing), c.dies);
    if (!c.dies) {
      // The unary plus yields a plain int prvalue, which EXPECT_EQ can bind and print as a number.
      EXPECT_EQ(+thing->dword_0x8, c.lifeAfter);
    }
    // Only state 35 counts and marks. Its started bit must be set exactly when the thing survives.
    if (c.state == 35) {
      EXPECT_EQ(+thing->dword_0x10_16, 4u);
      EXPECT_EQ((thing->struct_byte_0xc_12_15 & kEffectStarted) != 0, !c.dies);
    }
  }
  // These rows kill on their first call even with a large life of 1000.
  for (uint8_t state : {7, 8, 30, 31, 33, 54, 60, 75, 87}) {
    SCOPED_TRACE(+state);
    ThingWorld world;
    Thing* thing = world.Spawn(10, 0, state, {At(20), At(20), 0});
    thing->dword_0x8 = 1000;
    CallThingProcedure(UpdateRecordOf(10, state)->id, thing);
    EXPECT_TRUE(Dead(thing));
  }
}

// A command finds the gate or door (class 14, model 1 or 2) listed in the cell up and left
// of its nearest grid point.
TEST(EffectStates, GateCommandsSetTheGateBelowAndDie) {
  // Case table for the gate commands. The gate, door or marker stands at the centre of cell (30,
  // 30).
  struct Case {
    const char* name;
    uint8_t shaperModel;
    // Command x: At(30, 128) is half a cell past the corner and rounds to grid point 31, whose
    // up-left cell is 30. At(30, 127) rounds to grid point 30, whose up-left cell is 29, where
    // nothing stands.
    uint16_t commandX;
    bool found;
  };
  const Case cases[] = {
      {"gate", 1, At(30, 128), true},
      {"door", 2, At(30, 255), true},
      {"plain marker", 0, At(30, 128), false},
      {"command on the corner looks one cell west", 1, At(30, 127), false},
  };
  for (const Case& c : cases) {
    // Each command kind is tried against every shaper.
    for (const uint8_t state : {68, 69}) {
      SCOPED_TRACE(std::string(c.name) + " state " + std::to_string(state));
      ThingWorld world;
      Thing* shaper = world.Spawn(14, c.shaperModel, 0, {At(30, 128), At(30, 128), 0});
      shaper->dword_0x8 = 50;
      // State 68 commands are spawned with model 63, and state 69 with model 64.
      Thing* command = world.Spawn(10, state == 68 ? 63 : 64, state, {c.commandX, At(30, 128), 0});
      CallThingProcedure(UpdateRecordOf(10, state)->id, command);
      EXPECT_TRUE(Dead(command));
      // The command writes 2 (state 68) or 1 (state 69) into the gate's dword_0x8. When no gate is
      // found, the starting 50 stays.
      EXPECT_EQ(+shaper->dword_0x8, c.found ? (state == 68 ? 2 : 1) : 50);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Shared helpers

TEST(EffectHelpers, RaisedCosineProfileIsFullAtTheCentreHalfWayAndNothingAtTheRim) {
  // Arguments are amount, distance and radius. At distance 0 the whole amount comes back.
  EXPECT_EQ(RaisedCosineProfile(1000, 0, 64), 1000);
  // Half the radius gives half the amount: 32 of 64 gives 500 of 1000.
  EXPECT_EQ(RaisedCosineProfile(1000, 32, 64), 500);
  // Just inside the rim the result has already rounded down to 0.
  EXPECT_EQ(RaisedCosineProfile(1000, 63, 64), 0);
  EXPECT_EQ(RaisedCosineProfile(1000, 64, 64), 0);
  // A negative amount keeps its sign at the centre.
  EXPECT_EQ(RaisedCosineProfile(-800, 0, 10), -800);
}

TEST(EffectHelpers, DistancesTakeSignedSixteenBitDifferences) {
  // A 3-4-5 triangle gives exactly 5.
  EXPECT_EQ(EffectDistance(3, 4), 5u);
  // 0xFFFD is read as the signed difference -3, so the result is 5 and not a distance of about
  // 65533.
  EXPECT_EQ(EffectDistance(0xFFFD, 4), 5u);  // -3 across the map's wrap
  // 0x8000 reads as -32768. Its magnitude, 32768, is the largest a difference can give.
  EXPECT_EQ(EffectDistance(0x8000, 0), 32768u);
}

// Works on the height, limit and terrain planes of one cell in a cave level. Bit 0x08 of the
// terrain byte is what the cases set and clear.
TEST(EffectHelpers, CeilingClearanceClosesOrOpensTheCell) {
  struct Case {
    uint8_t height, ceiling, terrainBefore;
    uint8_t ceilingAfter, terrainAfter;
  };
  const Case cases[] = {
      {50, 50, 0x01, 49, 0x09},  // ground at the ceiling: pushed one below, closed
      {60, 50, 0x01, 59, 0x09},  // above it
      {0, 0, 0x01, 255, 0x09},   // kept: height 0 wraps the ceiling to 255
      {10, 50, 0x09, 50, 0x01},  // clear of it: opened
  };
  // Each case writes cell (5, 5) fresh and then applies the rule once.
  for (const Case& c : cases) {
    ThingWorld world(LevelKind::Cave);
    MapHeightPlane[Cell(5, 5)] = c.height;
    MapLimitPlane[Cell(5, 5)] = c.ceiling;
    MapTerrainPlane[Cell(5, 5)] = c.terrainBefore;
    CeilingClearanceRule(Cell(5, 5));
    EXPECT_EQ(+MapLimitPlane[Cell(5, 5)], c.ceilingAfter) << +c.height << "/" << +c.ceiling;
    EXPECT_EQ(+MapTerrainPlane[Cell(5, 5)], c.terrainAfter) << +c.height << "/" << +c.ceiling;
  }
}

// Arguments are target, amount and source. The slot holds an amount (dword_0x5E_94) and a source
// index (word_0x62_98).
TEST(EffectHelpers, DamageSlotWriteAddsToAnEmptySlotAndReplacesAPendingOne) {
  ThingWorld world;
  Thing* target = world.Spawn(5, 4, 0, {At(5), At(5), 0});
  target->str_0x5E_94.dword_0x5E_94 = 7;  // a stale amount without a source
  // With no source recorded the write adds: the stale 7 plus 5 gives 12, and source 3 is stored.
  WriteDamageSlot(target, 5, 3);
  EXPECT_EQ(+target->str_0x5E_94.dword_0x5E_94, 12u);
  // A source is now pending, so the amount 40 replaces the 12 rather than adding to it, and the
  // source becomes 9.
  WriteDamageSlot(target, 40, 9);
  EXPECT_EQ(+target->str_0x5E_94.dword_0x5E_94, 40u);
  EXPECT_EQ(+target->str_0x5E_94.word_0x62_98, 9);
}

// The two halves land in the pitch and roll extents. Every case expects fov 256 and yaw 0 whatever
// the shape or mode.
TEST(EffectHelpers, ExtentsComeFromTheShapeSizeHalvedInTheSmallMode) {
  struct Case {
    uint16_t mode;
    uint8_t shape;
    uint16_t halfX, halfY;
  };
  BuildingWorld w({{1, Uniform(4, 6, 1, 0)}, {2, Uniform(5, 5, 1, 0)}}, BuildingParamsWriter());
  for (const Case& c : {Case{0, 0, 640, 640}, Case{0, 1, 1152, 1408}, Case{1, 2, 896, 896}}) {
    // The screen mode holds only for this case's scope. Mode 1 is the small mode named in the
    // test.
    ScopedScreenMode mode(c.mode);
    Thing* thing = w.world.Spawn(10, 45, 51, {At(9), At(9), 0});
    SetExtentsFromSprite(thing, c.shape);
    EXPECT_EQ(+thing->array_0x52_82.pitch, c.halfX) << +c.shape;
    EXPECT_EQ(+thing->array_0x52_82.roll, c.halfY) << +c.shape;
    EXPECT_EQ(+thing->array_0x52_82.fov, 256);
    EXPECT_EQ(+thing->array_0x52_82.yaw, 0);
  }
}

// ---------------------------------------------------------------------------------------
// Placing and stamping

TEST(PlaceFootprintObject, SnapsToTheCornerAndMovesEastOnAnOddSquare) {
  // A 3 x 3 grid of kept cells: placement must move and record the thing without reshaping land.
  BuildingWorld w({{1, Uniform(3, 3, kKeep, 0)}}, BuildingParamsWriter().Design(1, 256, 0x01, 0));
  Thing* even = w.world.Spawn(10, 45, 51, {At(10, 77), At(10, 200), 0});
  PlaceFootprintObject(even, 1);  // square from (9, 9)
  // The sub-cell offsets 77 and 200 are dropped, so the thing stands on the cell boundary At(10).
  EXPECT_EQ(+even->array_0x4C_76.x, At(10));
  EXPECT_EQ(+even->array_0x4C_76.y, At(10));
  Thing* odd = w.world.Spawn(10, 45, 51, {At(40, 77), At(41, 200), 0});
  PlaceFootprintObject(odd, 1);  // square from (39, 40): odd, one cell east
  EXPECT_EQ(+odd->array_0x4C_76.x, At(41));
  EXPECT_EQ(+odd->array_0x4C_76.y, At(41));
  // The moved thing is listed in the thing index plane at its new cell.
  EXPECT_EQ(MapThingIndexPlane[Cell(41, 41)], ThingIndex(odd));
  // CheckInvariants returns an empty string when thing lists and planes agree.
  EXPECT_EQ(w.world.CheckInvariants(), "");
  // These values are written by placement. word_0x2A_42 matches the 256 given to Design for shape
  // 1.
  EXPECT_EQ(+odd->dword_0x8, 30);
  EXPECT_EQ(+odd->byte_0x46_70, 1);
  EXPECT_EQ(+odd->word_0x2A_42, 256);
  EXPECT_EQ(+odd->dword_0x10_16, 2u);
}

TEST(PlaceFootprintObject, StandsAtTheMeanCornerHeightAcrossTheMapEdge) {
  // A 4 x 4 square centred on (0, 0) spans cells -2 to 2, so its corners wrap to 254 on a 256-cell
  // map.
  BuildingWorld w({{1, Uniform(4, 4, kKeep, 0)}}, BuildingParamsWriter());
  // Square from (-2, -2): corners (2, -2), (2, 2), (-2, -2), (-2, 2), wrapped.
  w.world.SetHeight(2, 254, 10);
  w.world.SetHeight(2, 2, 20);
  w.world.SetHeight(254, 254, 30);
  w.world.SetHeight(254, 2, 44);
  Thing* thing = w.world.Spawn(10, 45, 51, {0, 0, 0});
  PlaceFootprintObject(thing, 1);
  EXPECT_EQ(+thing->array_0x4C_76.x, 0);
  // Mean corner height (10 + 20 + 30 + 44) / 4 = 26, stored as z at 32 units per height step.
  EXPECT_EQ(+thing->array_0x4C_76.z, 32 * 26);
}

// Shape 1 houses and has mana. Shape 2 has flags 0x08 and no mana. Shape 68 is the guarded shape.
TEST(PlaceFootprintObject, CapacityManaAndTheGuardedShape) {
  BuildingWorld w(
      {{1, Uniform(8, 8, kKeep, 0)}, {2, Uniform(2, 2, kKeep, 0)}, {68, Uniform(2, 2, kKeep, 0)}},
      BuildingParamsWriter().Design(1, 640, 0x01, 2).Design(2, 640, 0x08).Design(68, 1, 0));
  {
    ScopedScreenMode small(1);
    Thing* housing = w.world.Spawn(10, 45, 51, {At(20), At(20), 0});
    PlaceFootprintObject(housing, 1);
    // Capacity is cells / 16: 8 x 8 = 64 gives 4, even though mode 1 halves sprite sizes.
    EXPECT_EQ(+housing->word_0x84_132, 4);  // 8 x 8 / 16, the full size in any mode
    // 640 * 1000 >> 7 = 5000.
    EXPECT_EQ(+housing->dword_0x90_144, 640u * 1000 >> 7);
    EXPECT_EQ(+housing->byte_0x38_56 & 2, 2);
    // byte_0x3D_61 takes the fourth Design argument, 2, which the collapse tests read as the next
    // shape.
    EXPECT_EQ(+housing->byte_0x3D_61, 2);
  }
  Thing* noMana = w.world.Spawn(10, 45, 51, {At(60), At(60), 0});
  // Cleared first, so any bit seen afterwards would have come from placement.
  noMana->byte_0x38_56 = 0;
  PlaceFootprintObject(noMana, 2);
  EXPECT_EQ(+noMana->dword_0x90_144, 0u);
  EXPECT_EQ(+noMana->byte_0x38_56, 0);
  Thing* guarded = w.world.Spawn(10, 45, 51, {At(90), At(90), 0});
  PlaceFootprintObject(guarded, 68);
  // Placing shape 68 records the thing's index in word_0x3654A, the value the collapse test later
  // expects cleared.
  EXPECT_EQ(+D41A0_0.word_0x3654A, ThingIndex(guarded));
}

TEST(StampFootprintShape, KillsOnEveryCellAndKeepsWhatTheShapeKeeps) {
  // Square from (18, 20): keep both / offset 5 / code 9 only / code 9, offset kept.
  Grid row{4, 1, {kKeep, kKeep, kKeep, 5, 9, kKeep, 9, kKeep}};
  BuildingWorld w({{1, row}}, BuildingParamsWriter());
  // A class-3 castle at z 32 * 40, so offsets add to height 40. The 4 x 1 grid centred at 20
  // starts at x = 18.
  Thing* castle = w.world.Spawn(3, 2, 0, {At(20), At(20), 32 * 40});
  castle->byte_0x46_70 = 1;
  std::vector<Thing*> victims;
  // One victim per cell of the row, each given life 100.
  for (int x = 18; x <= 21; ++x) {
    victims.push_back(w.world.Spawn(5, 4, 0, {At(x), At(20), 0}));
    victims.back()->dword_0x8 = 100;
  }
  StampFootprintShape(castle);
  for (Thing* victim : victims) {
    // Every victim on the footprint drops to -1, whether or not its cell changes.
    EXPECT_EQ(+victim->dword_0x8, -1);
  }
  // The world's default height 10 stays where the grid keeps the height. Cell 19 gets 40 + 5.
  EXPECT_EQ(w.world.Height(18, 20), 10);
  EXPECT_EQ(w.world.Height(19, 20), 45);
  EXPECT_EQ(w.world.Height(20, 20), 10);
  EXPECT_EQ(w.world.Height(21, 20), 10);
  // Only cells whose grid sets code 9 gain the built-on bit. Cell 18 keeps its terrain.
  EXPECT_EQ(w.world.Terrain(18, 20) & kTerrainBuiltOn, 0);
  EXPECT_NE(w.world.Terrain(20, 20) & kTerrainBuiltOn, 0);
  EXPECT_NE(w.world.Terrain(21, 20) & kTerrainBuiltOn, 0);
}

TEST(StampFootprintShape, OffsetsSetHeightsWaterBecomesLandAndTheCaveCeilingRises) {
  Grid grid{3, 1, {kKeep, kKeep, kKeep, 5, 9, 250}};
  for (const LevelKind kind : {LevelKind::Day, LevelKind::Cave}) {
    BuildingWorld w({{1, grid}}, BuildingParamsWriter(), kind);
    // Cell 20 starts as kind 0 so the stamp can be seen turning it into land (kind 1).
    w.world.SetKind(20, 20, 0);
    for (int x = 19; x <= 21; ++x) {
      // A ceiling of 30 on all three cells, which the cave case raises and the day case keeps.
      w.world.SetLimit(x, 20, 30);
    }
    Thing* thing = w.world.Spawn(10, 42, 44, {At(20), At(20), 32 * 40});
    thing->byte_0x46_70 = 1;
    StampFootprintShape(thing);
    EXPECT_EQ(w.world.Height(19, 20), 10);                // kept
    EXPECT_EQ(w.world.Height(20, 20), 45);                // z32 + 5
    EXPECT_EQ(w.world.Height(21, 20), (40 + 250) & 255);  // kept: a byte store wraps
    EXPECT_EQ(w.world.Terrain(20, 20) & 7, 1);
    EXPECT_NE(w.world.Terrain(21, 20) & kTerrainBuiltOn, 0);  // painted code 9
    if (kind == LevelKind::Cave) {
      // In a cave each cell's ceiling becomes max(height, z32) + 80: max(10, 40) + 80 = 120 for
      // the kept cell, and 45 + 80 = 125 for the raised one.
      EXPECT_EQ(w.world.Limit(19, 20), 120);  // max(10, 40) + 80
      EXPECT_EQ(w.world.Limit(20, 20), 125);
    } else {
      EXPECT_EQ(w.world.Limit(20, 20), 30);
    }
  }
}

TEST(StampFootprintShape, ASiteBlockerStopsIt) {
  BuildingWorld w({{1, Uniform(3, 3, 9, 5)}}, BuildingParamsWriter());
  Thing* thing = w.world.Spawn(10, 42, 44, {At(20), At(20), 32 * 40});
  thing->byte_0x46_70 = 1;
  // Extents from shape 1 give the thing the area that the blocker overlaps.
  SetExtentsFromSprite(thing, 1);
  Thing* blocker = w.world.Spawn(10, 42, 44, {At(21), At(20), 0});
  // A blocker one cell east with extents of 100 on three axes sits inside the site.
  blocker->array_0x52_82 = {0, 100, 100, 100};
  // Rebuilds the per-turn lists so the stamp's site check can find the blocker.
  RebuildPerTurnThingLists();
  const uint64_t before = w.world.StateHash();
  StampFootprintShape(thing);
  // An unchanged state hash means neither planes nor things were written.
  EXPECT_EQ(w.world.StateHash(), before);
}

// ---------------------------------------------------------------------------------------
// Rising

TEST(BuildFootprintObject, RisesInThirtyTurnsToTheOffsetsPaintingEveryFifthTurn) {
  // A 7 x 5 grid of 35 cells, with two bytes per cell (code, offset) filled from the generator.
  Grid grid{7, 5, {}};
  uint16_t seed = 77;
  for (int k = 0; k < 35; ++k) {
    seed = NextGeneratorState(seed);
    // Every sixth cell keeps its code, and the rest paint code 9.
    grid.bytes.push_back(k % 6 == 0 ? kKeep : 9);
    // Cells with k % 5 == 3 keep their height. The rest get offsets from 0 to 59.
    grid.bytes.push_back(k % 5 == 3 ? kKeep : static_cast<uint8_t>(seed % 60));
  }
  BuildingWorld w({{3, grid}}, BuildingParamsWriter().Design(3, 7, 0x01));
  for (int y = 40; y < 50; ++y) {
    for (int x = 40; x < 50; ++x) {
      seed = NextGeneratorState(seed);
      // Random heights from 0 to 119 under and around the site, so the checked offsets start from
      // uneven ground.
      w.world.SetHeight(x, y, static_cast<uint8_t>(seed % 120));
    }
  }
  Thing* building = w.Building(3, 44, 44);  // square from (41, 42): odd, so from (42, 42)
  ASSERT_NE(building, nullptr);
  // The z chosen at placement is the base every offset is added to, in height steps z >> 5.
  const uint16_t z = building->array_0x4C_76.z;
  const int z32 = z >> 5;
  Thing* victim = w.world.Spawn(5, 4, 0, {At(43), At(43), 0});
  std::vector<int> paintedAt, killedAt;
  for (int turn = 1; turn <= 30; ++turn) {
    // Each turn restores the victim's life and clears the built-on bit at (43, 42), so a kill or
    // paint seen belongs to that turn alone.
    victim->dword_0x8 = 100;
    MapTerrainPlane[Cell(43, 42)] &= static_cast<uint8_t>(~kTerrainBuiltOn);
    BuildFootprintObject(building);
    if (victim->dword_0x8 < 0) {
      killedAt.push_back(turn);
    }
    if (MapTerrainPlane[Cell(43, 42)] & kTerrainBuiltOn) {
      // Records the life after each painting turn. The countdown from 30 paints at 25, 20, 15, 10
      // and 5, and again at 1 on the last turn.
      paintedAt.push_back(+building->dword_0x8);
    }
  }
  // Only the first rising turn kills things on the footprint.
  EXPECT_EQ(killedAt, std::vector<int>{1});
  EXPECT_EQ(paintedAt, (std::vector<int>{25, 20, 15, 10, 5, 1}));
  // After 30 turns every cell that sets a height stands at z32 plus its offset, wrapped to a byte.
  for (int k = 0; k < 35; ++k) {
    const int x = 42 + k % 7, y = 42 + k / 7;
    if (grid.bytes[2 * k + 1] != kKeep) {
      EXPECT_EQ(w.world.Height(x, y), (z32 + grid.bytes[2 * k + 1]) & 255) << x << "," << y;
    }
  }
  // Rising ends in the standing state 52 with its full life. axis_0x9A_154x.z remembers the base
  // z.
  EXPECT_EQ(+building->byte_0x45_69, 52);
  EXPECT_EQ(+building->dword_0x8, 7000);
  EXPECT_EQ(+building->axis_0x9A_154x.z, z);
  EXPECT_EQ(+building->struct_byte_0xc_12_15 & kHiddenFlag, kHiddenFlag);  // nobody owns it
  EXPECT_FALSE(Dead(building));
}

TEST(BuildFootprintObject, ACastlePartEndsTheCastlesWorkAndTellsItsCastles) {
  BuildingWorld w({{1, Uniform(2, 2, kKeep, 3)}}, BuildingParamsWriter());
  Thing* castle = w.world.Spawn(3, 2, 0, {At(20), At(20), 0});
  // Both castles get 512 extents. Only the near one overlaps the part.
  castle->array_0x52_82 = {0, 512, 512, 512};
  Thing* far = w.world.Spawn(3, 2, 0, {At(80), At(20), 0});
  far->array_0x52_82 = {0, 512, 512, 512};
  Thing* part = w.world.Spawn(10, 45, 48, {At(20), At(20), 32 * 10});
  part->byte_0x46_70 = 1;
  part->dword_0x4 = part->dword_0x8 = 3;
  // word_0x28_40 names the castle the part belongs to.
  part->word_0x28_40 = static_cast<uint16_t>(ThingIndex(castle));
  RebuildPerTurnThingLists();
  std::vector<Thing*> told;
  // Replaces the castle service for this scope and records which castles are told.
  ScopedHook<void(Thing*)> add(ActorServices.castleAddPart, [&](Thing* c) { told.push_back(c); });
  // Life 3 means the part finishes and dies within three turns.
  Turns(part, 3, BuildFootprintObject);
  EXPECT_TRUE(Dead(part));
  EXPECT_EQ(+castle->word_0x2E_46, 2);
  // Only the linked castle is told. The far one, 60 cells off, is not.
  EXPECT_EQ(told, std::vector<Thing*>{castle});
}

// ---------------------------------------------------------------------------------------
// Standing

struct DamageCase {
  // Label shown by SCOPED_TRACE.
  const char* name;
  uint32_t amount;
  bool byWizard;
  // Villagers housed before the hit, written to dword_0x10_16.
  uint32_t villagers;
  // Design flags. 0x01 is the housing flag that lets villagers flee.
  uint8_t flags;
  uint8_t stateAfter;
  int32_t lifeAfter;
  uint32_t villagersAfter;
  bool flees;
};

// The building has life 1000 and age 1, so no timed release happens. A hit of 300 leaves 700 and
// one villager fewer, and a villager flees only when three were inside. A hit of 1001 moves the
// building to state 53 with life -1, keeps its villagers and records the attacker in word_0x24_36.
TEST(UpdateBuilding, DamageFleeingVillagersAndTheWizardsMemory) {
  const DamageCase cases[] = {
      {"a hit with three inside", 300, false, 3, 0x01, 52, 700, 2, true},
      {"two inside stay", 300, false, 2, 0x01, 52, 700, 2, false},
      {"no villagers housed", 300, false, 3, 0x00, 52, 700, 2, false},
      {"a wizard's hit", 300, true, 3, 0x01, 52, 700, 2, true},
      {"a fatal hit", 1001, false, 3, 0x01, 53, -1, 3, false},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    BuildingWorld w({{1, Uniform(2, 2, kKeep, 0)}}, BuildingParamsWriter().Design(1, 1, c.flags));
    Thing* building = w.Standing(1, 30, 30, 1000);
    building->byte_0x3E_62 = 1;
    building->dword_0x10_16 = c.villagers;
    Thing* attacker = c.byWizard ? w.world.Spawn(3, 0, 0, {At(60), At(60), 0})
                                 : w.world.Spawn(5, 4, 0, {At(60), At(60), 0});
    WizardRecord& record = D41A0_0.array_0x2BDE[1].dword_0x3E6_2BE4_12228;
    // Both attacker kinds point at the same wizard record, so only the class-3 attacker's hit may
    // write it.
    attacker->dword_0xA4_164x = &record;
    record.word_0x248_584 = 0;
    const uint16_t attackerIndex = static_cast<uint16_t>(ThingIndex(attacker));
    building->str_0x5E_94.dword_0x5E_94 = c.amount;
    building->str_0x5E_94.word_0x62_98 = attackerIndex;
    // The last thing index, so the scan after the update covers every slot, including the one a
    // fleeing villager takes.
    const int before = static_cast<int>(kThingCount) - 1;
    UpdateBuilding(building);
    EXPECT_EQ(+building->byte_0x45_69, c.stateAfter);
    EXPECT_EQ(+building->dword_0x8, c.lifeAfter);
    EXPECT_EQ(+building->word_0x26_38, attackerIndex);
    EXPECT_EQ(+building->dword_0x10_16, c.villagersAfter);
    EXPECT_EQ(+building->word_0x24_36, c.stateAfter == 53 ? attackerIndex : 0);
    Thing* fleeing = nullptr;
    for (int index = 1; index <= before; ++index) {
      Thing& thing = ThingAt(index);
      if (thing.type_0x3F_63 == 5 && &thing != attacker) {
        fleeing = &thing;
      }
    }
    ASSERT_EQ(fleeing != nullptr, c.flees);
    if (fleeing) {
      EXPECT_EQ(+fleeing->byte_0x45_69, 33);
      EXPECT_EQ(+fleeing->str_0x5E_94.dword_0x5E_94, 1u);
      EXPECT_EQ(+fleeing->str_0x5E_94.word_0x62_98, attackerIndex);
      // The fleeing villager starts at the building's x plus its pitch extent.
      EXPECT_EQ(+fleeing->array_0x4C_76.x,
                +building->array_0x4C_76.x + building->array_0x52_82.pitch);
    }
    // A wizard's hit sets word_0x248_584 to 200. Other hits leave 0.
    EXPECT_EQ(+record.word_0x248_584, c.byWizard ? 200 : 0);
    if (c.stateAfter == 52) {
      // A surviving building empties its damage slot once the hit is applied.
      EXPECT_EQ(+building->str_0x5E_94.word_0x62_98, 0);
      EXPECT_EQ(+building->str_0x5E_94.dword_0x5E_94, 0u);
    }
  }
}

struct ClaimCase {
  const char* name;
  uint32_t strength;
  bool locked;
  bool byOwner;
  // Nonzero values are used as the claimant index as given. 5000 lies past the thing table.
  uint32_t claimant;  // 0: the claimer thing
  bool changes;
  bool lockedAfter;
};

TEST(UpdateBuilding, ClaimsChangeTheOwnerUnlessLockedAgainstAWeakClaim) {
  const ClaimCase cases[] = {
      {"weak claim on a locked building", 0, true, false, 0, false, true},
      {"weak claim on an open building", 0, false, false, 0, true, false},
      {"strong claim on a locked building", 1, true, false, 0, true, true},
      {"the owner's own claim", 1, false, true, 0, false, false},
      {"a claimant past the table", 1, false, false, 5000, false, false},
  };
  // Sound is switched on so that a claim's sound request can be seen. The settings are restored
  // after the loop.
  const uint8_t savedDigital = FrontEndData.digitalSound, savedOn = FrontEndData.soundOn;
  FrontEndData.digitalSound = FrontEndData.soundOn = 1;
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGameSoundForTests();
    BuildingWorld w({{1, Uniform(2, 2, kKeep, 0)}}, BuildingParamsWriter().Design(1, 1, 0));
    // Sprite 177 is 300 by 200. A change of owner halves these into the pitch and fov extents (150
    // and 100).
    w.sprites.Set(177, {300, 200, 6});
    // Colour hook: slot 3 maps to 4, so the new sprite is 177 + 4.
    ScopedHook<uint8_t(int)> colour(UiServices.playerColourIndex,
                                    [](int slot) { return static_cast<uint8_t>(slot + 1); });
    Thing* building = w.Standing(1, 30, 30, 1000);
    // Every building starts hidden. Only the locked cases set the lock flag.
    building->struct_byte_0xc_12_15 |= kHiddenFlag | (c.locked ? kLockFlag : 0);
    Thing* owner = w.world.Spawn(3, 0, 0, {At(10), At(10), 0});
    Thing* claimer = w.world.Spawn(3, 0, 0, {At(60), At(60), 0});
    claimer->dword_0xA4_164x = &D41A0_0.array_0x2BDE[3].dword_0x3E6_2BE4_12228;
    claimer->dword_0xA4_164x->playerColorIndex_0x38_56 = 3;
    const uint16_t ownerIndex = static_cast<uint16_t>(ThingIndex(owner));
    // The local player's thing is the claimer, so the sound request is for where the claim is
    // heard.
    D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 =
        static_cast<uint16_t>(ThingIndex(claimer));  // hears the claim where it is made
    building->playerEntityIndex_0x94_148 = ownerIndex;
    const uint16_t claimant = c.claimant != 0
                                  ? static_cast<uint16_t>(c.claimant)
                                  : static_cast<uint16_t>(ThingIndex(c.byOwner ? owner : claimer));
    building->str_0x5E_94.dword_0x64_100 = c.strength;
    building->str_0x5E_94.word_0x68_104 = claimant;
    UpdateBuilding(building);
    EXPECT_EQ(+building->playerEntityIndex_0x94_148, c.changes ? claimant : ownerIndex);
    EXPECT_EQ((building->struct_byte_0xc_12_15 & kLockFlag) != 0, c.lockedAfter);
    // An ownership change clears the hidden flag. A refused claim keeps it.
    EXPECT_EQ((building->struct_byte_0xc_12_15 & kHiddenFlag) != 0, !c.changes);
    // The claim slot is emptied in every case, whether or not the owner changed.
    EXPECT_EQ(+building->str_0x5E_94.word_0x68_104, 0);
    EXPECT_EQ(+building->str_0x5E_94.dword_0x64_100, 0u);
    // Only a change of owner places a request in SoundRequests slot 4.
    EXPECT_EQ(SoundRequests[4].kind != 0, c.changes);
    if (c.changes) {
      EXPECT_EQ(+building->word_0x5A_90, 177 + 4);
      EXPECT_EQ(+building->byte_0x5C_92, 0);
      EXPECT_EQ(+building->byte_0x5D_93, 6);
      EXPECT_EQ(+building->array_0x52_82.pitch, 150);
      EXPECT_EQ(+building->array_0x52_82.fov, 100);
    }
  }
  ResetGameSoundForTests();
  FrontEndData.digitalSound = savedDigital;
  FrontEndData.soundOn = savedOn;
}

TEST(UpdateBuilding, AFullBuildingReleasesVillagersOnItsThirtySecondTurnsBySeed) {
  int released = 0, expected = 0;
  for (uint16_t seed = 0; seed < 40; ++seed) {
    for (const uint8_t age : {0, 32, 5}) {
      BuildingWorld w({{1, Uniform(8, 8, kKeep, 0)}}, BuildingParamsWriter().Design(1, 1, 0x01));
      Thing* building = w.Standing(1, 30, 30, 1000);  // capacity 4: grows by hand
      // A capacity of 16 and 16 villagers make the building full.
      building->word_0x84_132 = 16;
      building->dword_0x10_16 = 16;
      building->byte_0x3E_62 = age;
      building->word_0x14_20 = seed;
      // Release is due only on ages divisible by 32, and then only when the next seed's value mod
      // 16 is above 13, that is 14 or 15.
      const bool due = age % 32 == 0 && NextGeneratorState(seed) % 16 > 16 - 1 - 2;
      const int before = static_cast<int>(kThingCount) - 1;
      UpdateBuilding(building);
      int villagers = 0;
      for (int index = 1; index <= before; ++index) {
        villagers += ThingAt(index).type_0x3F_63 == 5 ? 1 : 0;
      }
      EXPECT_EQ(villagers, due ? 1 : 0) << seed << "/" << +age;
      released += villagers;
      expected += due ? 1 : 0;
    }
  }
  // At least one of the 120 runs must be due, so the equality below checks real releases.
  EXPECT_GT(expected, 0);
  EXPECT_EQ(released, expected);
}

TEST(UpdateBuilding, KeepsTheLocalWizardsNearestBuildingDistance) {
  BuildingWorld w({{1, Uniform(2, 2, kKeep, 0)}, {2, Uniform(2, 2, kKeep, 0)}},
                  BuildingParamsWriter().Design(1, 1, 0x01).Design(2, 1, 0x00));
  // The wizard stands just past cell 30 in x, close to the building, and is made the local
  // player's thing.
  Thing* wizard = w.world.Spawn(3, 0, 0, {At(30, 1000), At(30), 0});
  PlayerRecord& local = D41A0_0.array_0x2BDE[0];
  local.playerIndex_0x00a_2BE4_11240 = static_cast<uint16_t>(ThingIndex(wizard));
  WizardRecord& record = local.dword_0x3E6_2BE4_12228;
  record.maxDistance_0x19E_414 = 2048;
  Thing* building = w.Standing(1, 30, 30, 1000);
  building->byte_0x3E_62 = 1;
  UpdateBuilding(building);
  // A housing building closer than the stored maximum lowers it to its own distance.
  EXPECT_EQ(+record.maxDistance_0x19E_414,
            Distance3D(building->array_0x4C_76, wizard->array_0x4C_76));
  EXPECT_LT(+record.maxDistance_0x19E_414, 2048u);
  record.maxDistance_0x19E_414 = 500;
  UpdateBuilding(building);
  // A stored value of 500, already smaller, is kept.
  EXPECT_EQ(+record.maxDistance_0x19E_414, 500u);
  record.maxDistance_0x19E_414 = 2048;
  // Shape 2 has flags 0x00 and houses nobody, so it leaves the distance alone.
  Thing* plain = w.Standing(2, 34, 30, 1000);  // houses nobody: not counted
  plain->byte_0x3E_62 = 1;
  UpdateBuilding(plain);
  EXPECT_EQ(+record.maxDistance_0x19E_414, 2048u);
}

// ---------------------------------------------------------------------------------------
// Falling

TEST(CollapseFootprintObject, UpgradesToTheNextShapeCarryingOwnerKeyAndObjectives) {
  // Shape 1's fourth Design argument, 2, is the shape the collapse upgrades to.
  BuildingWorld w({{1, Uniform(2, 2, 9, 4)}, {2, Uniform(4, 4, kKeep, 0)}},
                  BuildingParamsWriter().Design(1, 10, 0x01, 2).Design(2, 20, 0x01));
  w.sprites.Set(177, {300, 200, 6});
  Thing* old = w.Standing(1, 30, 30, -1);
  old->byte_0x45_69 = 53;
  // The successor takes its z from axis_0x9A_154x.z, not from the old thing's current z.
  old->axis_0x9A_154x.z = 32 * 17;
  old->byte_0x41_65 = 9;
  old->playerEntityIndex_0x94_148 = 77;
  old->word_0x5A_90 = 181;
  for (int y = 29; y <= 30; ++y) {
    for (int x = 29; x <= 30; ++x) {
      MapTerrainPlane[Cell(x, y)] |= kTerrainBuiltOn;
    }
  }
  // Stage 3 lets objective slots 0 to 2 be read for player record 0.
  D41A0_0.stageIndex_0x36E01 = 3;
  for (int j = 0; j < 3; ++j) {
    D41A0_0.struct_0x3654C[j].str_3654C_byte0 = 2;
    D41A0_0.struct_0x3654C[j].str_3654D_byte1 = kObjectiveBound;
    D41A0_0.struct_0x3654C[j].str_36552_un.thing = old;
    // Each objective is bound to the old building and pending at its stage.
    D41A0_0.struct_0x3659C[0].substr_3659C.stage_0x3659F[j] = kObjectivePending;
  }
  D41A0_0.struct_0x3654C[1].str_3654D_byte1 = 0;                            // not bound
  D41A0_0.struct_0x3659C[0].substr_3659C.stage_0x3659F[2] = kObjectiveMet;  // not pending
  // The old building is in state 53 with life -1, so collapsing it upgrades it.
  CollapseFootprintObject(old);
  EXPECT_TRUE(Dead(old));
  Thing* next = nullptr;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    if (ThingAt(index).type_0x3F_63 == 10 && &ThingAt(index) != old) {
      next = &ThingAt(index);
    }
  }
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(+next->byte_0x46_70, 2);
  EXPECT_EQ(+next->byte_0x45_69, 51);
  EXPECT_EQ(+next->array_0x4C_76.z, 32 * 17);
  EXPECT_EQ(+next->byte_0x41_65, 9);
  EXPECT_EQ(+next->playerEntityIndex_0x94_148, 77);
  EXPECT_EQ(+next->word_0x5A_90, 181);
  EXPECT_EQ(+next->byte_0x5D_93, 6);
  EXPECT_EQ(+next->struct_byte_0xc_12_15 & kHiddenFlag, kHiddenFlag);  // kept: until it rises
  // Only the objective that is both bound and pending moves to the successor.
  EXPECT_EQ(+D41A0_0.struct_0x3654C[0].str_36552_un.thing, next);
  EXPECT_EQ(+D41A0_0.struct_0x3654C[1].str_36552_un.thing, old);
  EXPECT_EQ(+D41A0_0.struct_0x3654C[2].str_36552_un.thing, old);
  // The old 2 x 2 footprint, starting at (29, 29), loses its built-on bits.
  for (int y = 29; y <= 30; ++y) {
    for (int x = 29; x <= 30; ++x) {
      EXPECT_EQ(MapTerrainPlane[Cell(x, y)] & kTerrainBuiltOn, 0);
    }
  }
}

TEST(CollapseFootprintObject, ARefusedSuccessorLeavesOnlyTheOldOnesDeath) {
  BuildingWorld w({{1, Uniform(2, 2, 9, 4)}, {2, Uniform(2, 2, kKeep, 0)}},
                  BuildingParamsWriter().Design(1, 10, 0x01, 2));
  Thing* old = w.Standing(1, 30, 30, -1);
  // Drains the thing table so the collapse cannot allocate a successor.
  while (AllocThing() != nullptr) {
  }
  const std::vector<uint8_t> heights(MapHeightPlane, MapHeightPlane + kMapCells);
  const std::vector<uint8_t> terrain(MapTerrainPlane, MapTerrainPlane + kMapCells);
  CollapseFootprintObject(old);
  EXPECT_TRUE(Dead(old));
  // The refused upgrade clears the next-shape byte on the old thing.
  EXPECT_EQ(+old->byte_0x3D_61, 0);
  // Neither heights nor terrain change when no successor can be made.
  EXPECT_EQ(std::vector<uint8_t>(MapHeightPlane, MapHeightPlane + kMapCells), heights);
  EXPECT_EQ(std::vector<uint8_t>(MapTerrainPlane, MapTerrainPlane + kMapCells), terrain);
}

TEST(CollapseFootprintObject, ARuinReleasesVillagersInCellOrderAndFiresItsKey) {
  // 3 x 2, all cells changing; the fourth cell keeps both aspects.
  Grid grid = Uniform(3, 2, 9, 4);
  // Bytes 6 and 7 belong to cell 3, at (29, 30), the only cell that releases no villager.
  grid.bytes[6] = grid.bytes[7] = kKeep;
  BuildingWorld w({{1, grid}, {2, Uniform(1, 1, kKeep, 0)}},
                  BuildingParamsWriter().Design(1, 10, 0x01));
  // The key's level entry: a building of shape 2 at (70, 70).
  LevelThingEntry& entry = D41A0_0.str_2FECE.array_0x30311[5];
  // A level entry carrying 6, the value the ruin holds in byte_0x41_65, places a shape-2 building
  // at (70, 70).
  entry = {10, 45, {70, 70}, 6, 0, 0, 2, 0, 0};
  Thing* ruin = w.Standing(1, 30, 30, -1);  // square from (29, 29)
  // Five housed villagers, one for each changing cell.
  ruin->dword_0x10_16 = 5;
  // word_0x26_38 is the last attacker. Every released villager blames it.
  ruin->word_0x26_38 = 444;
  ruin->byte_0x41_65 = 6;
  const int before = static_cast<int>(kThingCount) - 1;
  CollapseFootprintObject(ruin);
  EXPECT_TRUE(Dead(ruin));
  std::vector<Thing*> villagers;
  Thing* keyed = nullptr;
  for (int index = 1; index <= before; ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 5) {
      villagers.push_back(&thing);
    } else if (thing.type_0x3F_63 == 10 && &thing != ruin) {
      keyed = &thing;
    }
  }
  // Things come off the stack in index order, so villagers list in the order they were made.
  ASSERT_EQ(villagers.size(), 5u);
  const int cells[5][2] = {{29, 29}, {30, 29}, {31, 29}, {30, 30}, {31, 30}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(+villagers[i]->array_0x4C_76.x >> 8, cells[i][0]) << i;
    EXPECT_EQ(+villagers[i]->array_0x4C_76.y >> 8, cells[i][1]) << i;
    EXPECT_EQ(+villagers[i]->str_0x5E_94.word_0x62_98, 444) << i;
  }
  // Compared as 16-bit values: 32 * 10 - 320.
  EXPECT_EQ(static_cast<uint16_t>(villagers[0]->array_0x4C_76.z),
            static_cast<uint16_t>(32 * 10 - 320));
  for (int i = 1; i <= 3; ++i) {
    // The middle villagers take state 33, and the last takes state 97.
    EXPECT_EQ(+villagers[i]->byte_0x45_69, 33) << i;
  }
  EXPECT_EQ(+villagers[4]->byte_0x45_69, 97);
  ASSERT_NE(keyed, nullptr);
  EXPECT_EQ(+keyed->array_0x4C_76.x >> 8, 70);
  // The key's level entry is consumed and its type cleared after it spawns its thing.
  EXPECT_EQ(+entry.type_0x30311, 0);  // used and emptied
  EXPECT_EQ(w.world.Terrain(29, 30) & 7, 1);
}

TEST(CollapseFootprintObject, RuinCellsSinkByTheSeedOrToNothing) {
  // Counts which sink branch each run takes, so the end check can require all three.
  std::map<std::string, int> branches;
  for (uint16_t seed = 0; seed < 30; ++seed) {
    for (const uint8_t height : {30, 4}) {
      BuildingWorld w({{1, Uniform(1, 1, kKeep, 4)}}, BuildingParamsWriter().Design(1, 10, 0));
      Thing* ruin = w.Standing(1, 30, 30, -1);
      ruin->word_0x14_20 = seed;
      w.world.SetHeight(30, 30, height);
      CollapseFootprintObject(ruin);
      const uint8_t got = w.world.Height(30, 30);
      // The rule's height before the ruin's smoothing, smoothed the same way.
      int sunk = 0;
      const uint16_t first = NextGeneratorState(seed);
      // Ground at height 4 or below sinks to 0.
      if (height <= 4) {
        branches["to nothing"]++;
      } else if (first % 50 < 21) {
        sunk = height - 4;
        branches["by the offset"]++;
      } else {
        sunk = height + NextGeneratorState(first) % 20 - 4;
        branches["shifted"]++;
      }
      // Rebuilds the same neighbourhood of 10s and smooths the predicted height the way the ruin
      // does, for comparison.
      std::fill_n(MapHeightPlane, kMapCells, uint8_t{10});
      w.world.SetHeight(30, 30, static_cast<uint8_t>(sunk));
      SmoothCellToNeighbours(Cell(30, 30));
      EXPECT_EQ(got, w.world.Height(30, 30)) << seed << "/" << +height;
    }
  }
  // All three branches must have been reached by the 60 runs.
  EXPECT_EQ(branches.size(), 3u);
}

TEST(CollapseFootprintObject, TheGuardedShapeClearsItsWatch) {
  BuildingWorld w({{68, Uniform(1, 1, kKeep, kKeep)}}, BuildingParamsWriter());
  Thing* ruin = w.Standing(68, 30, 30, -1);
  // Standing up shape 68 recorded the index. Collapsing it must reset that to 0.
  ASSERT_EQ(+D41A0_0.word_0x3654A, ThingIndex(ruin));
  CollapseFootprintObject(ruin);
  EXPECT_EQ(+D41A0_0.word_0x3654A, 0);
}

// ---------------------------------------------------------------------------------------
// Bad input

TEST(Buildings, UnusableShapesRemoveTheThingAndTouchNothingElse) {
  struct Case {
    const char* name;
    uint8_t shape;
    // Adds a shape entry whose grid runs past the end of the DAT data.
    bool shortDat;
  };
  const Case cases[] = {{"shape 76", 76, false},
                        {"shape 200", 200, false},
                        {"shape 255", 255, false},
                        {"shape 12 of 10 descriptors", 12, false},
                        {"a grid past the DAT end", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    ScopedScreenMode mode(0);
    SpriteSetWriter book = ShapeBook({{9, Uniform(2, 2, 9, 1)}});
    if (c.shortDat) {
      // The added entry becomes shape 10. Its grid of 4 x 4 starts two bytes before the end.
      book.AddEntry(book.datSize() - 2, 4, 4);
    }
    ScopedFootprintShapes shapes(book);
    ScopedBuildingParams params(BuildingParamsWriter().Design(3, 5, 0).Bytes());
    Thing* thing = world.Spawn(10, 45, 51, {At(20, 5), At(21), 0});
    thing->dword_0x8 = 0;
    const std::vector<uint8_t> heights(MapHeightPlane, MapHeightPlane + kMapCells);
    const uint8_t shape = c.shortDat ? 10 : c.shape;
    PlaceFootprintObject(thing, shape);
    EXPECT_TRUE(Dead(thing));
    // An unusable shape kills the thing without snapping its position or setting its life.
    EXPECT_EQ(+thing->array_0x4C_76.x, At(20) + 5);
    EXPECT_EQ(+thing->dword_0x8, 0);
    // Saved things with such a shape: every procedure reads the empty shape.
    thing->struct_byte_0xc_12_15 &= ~kThingDead;
    thing->byte_0x46_70 = shape;
    thing->dword_0x4 = thing->dword_0x8 = 30;
    Turns(thing, 40, BuildFootprintObject);
    thing->byte_0x45_69 = 52;
    thing->dword_0x8 = 100;
    UpdateBuilding(thing);
    StampFootprintShape(thing);
    CollapseFootprintObject(thing);
    // None of the calls on the unusable shape may touch the height plane.
    EXPECT_EQ(std::vector<uint8_t>(MapHeightPlane, MapHeightPlane + kMapCells), heights);
  }
}

TEST(Buildings, AnUpgradeReadsAtMostEightPlayersAndEightObjectives) {
  BuildingWorld w({{1, Uniform(2, 2, 9, 4)}, {2, Uniform(2, 2, kKeep, 0)}},
                  BuildingParamsWriter().Design(1, 10, 0x01, 2));
  const uint8_t savedModes = GameModeFlags[kMultiplayerFlagByte];
  // Multiplayer with nine players and stage 12, both above the eight records the upgrade reads.
  GameModeFlags[kMultiplayerFlagByte] |= kMultiplayerFlag;
  D41A0_0.NumberOfPlayers_0xe = 9;
  D41A0_0.stageIndex_0x36E01 = 12;
  Thing* old = w.Standing(1, 30, 30, -1);
  // The last objective slot, bound and pending in the last player record, is still reached.
  Objective& last = D41A0_0.struct_0x3654C[7];
  last.str_3654C_byte0 = 2;
  last.str_3654D_byte1 = kObjectiveBound;
  last.str_36552_un.thing = old;
  D41A0_0.struct_0x3659C[7].substr_3659C.stage_0x3659F[7] = kObjectivePending;
  CollapseFootprintObject(old);
  // The mode flags are restored before the checks, so a failing assertion cannot leave multiplayer
  // on.
  GameModeFlags[kMultiplayerFlagByte] = savedModes;
  EXPECT_TRUE(Dead(old));
  EXPECT_NE(+last.str_36552_un.thing, old);
  EXPECT_EQ(+last.str_36552_un.thing->byte_0x46_70, 2);
}

TEST(Buildings, AnUnusableNextShapeRuins) {
  BuildingWorld w({{1, Uniform(2, 2, kKeep, 0)}}, BuildingParamsWriter().Design(1, 1, 0, 250));
  Thing* old = w.Standing(1, 30, 30, -1);
  // The fourth Design argument is stored as the next shape, here 250, which is unusable.
  EXPECT_EQ(+old->byte_0x3D_61, 250);
  const int before = static_cast<int>(kThingCount) - 1;
  CollapseFootprintObject(old);
  EXPECT_TRUE(Dead(old));
  int others = 0;
  // Counts every live thing other than the old one: no successor and no villagers may appear.
  for (int index = 1; index <= before; ++index) {
    others += ThingAt(index).type_0x3F_63 != 0 && &ThingAt(index) != old ? 1 : 0;
  }
  EXPECT_EQ(others, 0);
}

}  // namespace
