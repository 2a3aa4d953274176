/*
 * Exercises three castle-site effects and the whole-world update loop: the leveller (effect state
 * 43), the ground shaper (state 44) and the marker (state 45), then a village run whose digest
 * must repeat. Site builds a world from a map of shape grids, spawns a castle and an effect over
 * it and ties the effect to the castle by index. Each test then calls one update function turn by
 * turn until the effect dies or a turn cap is hit, and checks map heights, terrain bits, the
 * effect's counter and the castle's word_0x2E_46. RunVillage instead drives UpdateAllThings and
 * compares LevelStateDigest across runs and against a stored value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/state_digest.h"
#include "tests/world/footprint_fixture.h"

namespace {

using namespace footprint_fixture;

// OR-ed into the ground shaper's flag word in the cave test; only with it set is the victim's
// dword_0x8 expected to end below zero.
constexpr uint32_t kNoDamageScanFlag = 0x10000;

// A castle at (50, 50) and a site effect of `state` working for it at height 10.
struct Site {
  BuildingWorld w;
  Thing* castle;
  Thing* effect;
  Site(const std::map<int, Grid>& grids, uint8_t state, uint8_t shape,
       LevelKind kind = LevelKind::Day)
      : w(grids, BuildingParamsWriter(), kind) {
    castle = w.world.Spawn(3, 2, 0, {At(50), At(50), 0});
    // Model 41 goes with the leveller state 43 and 42 with every other state; z is 32 per height
    // step, so 32 * 10 puts the effect at height 10.
    effect = w.world.Spawn(10, state == 43 ? 41 : 42, state, {At(50), At(50), 32 * 10});
    // Picks which grid from the map passed to BuildingWorld the effect works on.
    effect->byte_0x46_70 = shape;
    // The effect finds its castle through this index, so every check on castle fields depends on
    // it.
    effect->word_0x28_40 = static_cast<uint16_t>(ThingIndex(castle));
  }
  // The leveller's counter is read as signed because it runs down through negative values while
  // settling.
  int32_t Counter() const { return static_cast<int32_t>(effect->dword_0x10_16); }
};

// The far corners sit at x0 + w + 1, not x0 + w: for (48, 48, 4, 4) the cells written are (47,
// 47), (53, 47), (47, 53) and (53, 53). The leveller's target height follows these corners.
void SetOutsideCorners(int x0, int y0, int w, int h, uint8_t height) {
  for (const auto& [x, y] : {std::pair{x0 - 1, y0 - 1}, std::pair{x0 + w + 1, y0 - 1},
                             std::pair{x0 - 1, y0 + h + 1}, std::pair{x0 + w + 1, y0 + h + 1}}) {
    MapHeightPlane[Cell(x, y)] = height;
  }
}

// ---------------------------------------------------------------------------------------
// The leveller

TEST(UpdateSiteLeveller, StepsTenTimesSettlesTenTurnsAndHandsTheSiteOver) {
  Site site({{2, Uniform(4, 4, kKeep, 0)}}, 43, 2);  // square from (48, 48)
  SetOutsideCorners(48, 48, 4, 4, 30);
  std::vector<int32_t> counters;
  std::vector<uint8_t> siteBeforeHandOver;
  // Forty turns caps the loop should the effect never die; the leveller takes 22 calls here.
  for (int turn = 0; turn < 40 && !Dead(site.effect); ++turn) {
    // The counter first returns to 0 just before the hand-over call, so this check runs once and
    // sees the finished site. The neighbour (47, 48) must still be at its original 10.
    if (site.Counter() == 0 && turn > 0) {
      for (int y = 48; y < 52; ++y) {
        for (int x = 48; x < 52; ++x) {
          siteBeforeHandOver.push_back(site.w.world.Height(x, y));
          EXPECT_EQ(site.w.world.Terrain(x, y) & 0x88, kTerrainBuiltOn) << x << "," << y;
        }
      }
      EXPECT_EQ(site.w.world.Height(47, 48), 10);
    }
    UpdateSiteLeveller(site.effect);
    counters.push_back(site.Counter());
  }
  // Ten stepping turns counting 10 down to 1, then eleven settling values from -10 up to 0, then
  // the hand-over call, 22 calls in all.
  std::vector<int32_t> expected;
  for (int c = 10; c >= 1; --c) {
    expected.push_back(c);
  }
  for (int c = -10; c <= 0; ++c) {
    expected.push_back(c);
  }
  expected.push_back(0);  // the turn it hands over
  EXPECT_EQ(counters, expected);
  // word_0x2A_42 holds the chosen target, here the corners' 30.
  EXPECT_EQ(+site.effect->word_0x2A_42, 30);
  EXPECT_EQ(siteBeforeHandOver, std::vector<uint8_t>(16, 30));
  // Hand-over sets the castle's word_0x2E_46 to 2 and lifts its z to the new height, 32 * 30 =
  // 960.
  EXPECT_EQ(+site.castle->word_0x2E_46, 2);
  EXPECT_EQ(+site.castle->axis_0x9A_154x.z, 32 * 30);
}

TEST(UpdateSiteLeveller, TargetsAndEarlyEnds) {
  struct Case {
    const char* name;
    uint8_t corners;
    bool busy;
    uint16_t target;
    int turns;  // until it dies
    uint8_t heightAfter;
  };
  // Corners of 250 are capped to a target of 220 and take 22 calls; a target equal to the ground's
  // 10 ends after 2 calls; a busy castle (word_0x30_48 set) records its target of 30 but ends
  // after 2 calls with the ground still at 10.
  const Case cases[] = {
      {"high corners are capped at 220", 250, false, 220, 22, 220},
      {"an equal target", 10, false, 10, 2, 10},
      {"a busy castle", 30, true, 30, 2, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site site({{2, Uniform(4, 4, kKeep, 0)}}, 43, 2);
    SetOutsideCorners(48, 48, 4, 4, c.corners);
    site.castle->word_0x30_48 = c.busy ? 1 : 0;
    int turns = 0;
    while (turns < 40 && !Dead(site.effect)) {
      UpdateSiteLeveller(site.effect);
      ++turns;
    }
    EXPECT_EQ(turns, c.turns);
    EXPECT_EQ(+site.effect->word_0x2A_42, c.target);
    EXPECT_EQ(site.w.world.Height(49, 49), c.heightAfter);
    // Every case, even the early ends, still hands the site over.
    EXPECT_EQ(+site.castle->word_0x2E_46, 2);
  }
}

TEST(UpdateSiteLeveller, TakesAQuarterOfTheShapeInTheSmallMode) {
  Site site({{2, Uniform(8, 8, kKeep, 0)}}, 43, 2);
  ScopedScreenMode small(1);
  SetOutsideCorners(49, 49, 2, 2, 30);  // the 2 x 2 square from (49, 49)
  // Stopping at -1 halts the run mid-settle, before hand-over; the heights must already be final
  // by then.
  for (int turn = 0; turn < 40 && site.Counter() != -1; ++turn) {
    UpdateSiteLeveller(site.effect);
  }
  // In screen mode 1 only the 2 x 2 square from (49, 49) of the 8 x 8 shape is levelled; the cells
  // just left and right of it stay at 10.
  EXPECT_EQ(site.w.world.Height(49, 49), 30);
  EXPECT_EQ(site.w.world.Height(50, 50), 30);
  EXPECT_EQ(site.w.world.Height(48, 49), 10);
  EXPECT_EQ(site.w.world.Height(51, 50), 10);
}

// ---------------------------------------------------------------------------------------
// The ground shaper

int RunGround(Site& site) {
  // Sixty calls caps a shaper that never dies; the returned count is checked against the settling
  // length.
  int turns = 0;
  while (turns < 60 && !Dead(site.effect)) {
    UpdateCastleGround(site.effect);
    ++turns;
  }
  return turns;
}

struct LowestHeightCase {
  const char* name;
  uint16_t screenMode;
  int cellX, cellY;
  std::vector<std::pair<int, int>> dips;  // cells lowered to 4 on ground at 10
  uint8_t expected;
};

TEST(FootprintLowestHeight, TakesTheLowestCellOfTheShapesRectangleAroundTheCell) {
  // Shape 35 (the castle's) is 5 wide and 3 high; shape 2 has no cells.
  std::map<int, Grid> grids = {{35, Uniform(5, 3, kKeep, kKeep)}};
  // Shape 35 is centred on the cell, so around (50, 50) it covers x 48..52 and y 49..51; a dip at
  // (53, 50) or (50, 48) lies outside and is ignored.
  const LowestHeightCase cases[] = {
      {"flat", 0, 50, 50, {}, 10},
      {"a dip at a corner", 0, 50, 50, {{48, 49}}, 4},
      {"a dip at the other corner", 0, 50, 50, {{52, 51}}, 4},
      {"a dip just past the right edge", 0, 50, 50, {{53, 50}}, 10},
      {"a dip just above the top row", 0, 50, 50, {{50, 48}}, 10},
      {"wrapping at the map's edge", 0, 0, 255, {{254, 0}}, 4},
      // Halved to 2 x 1: columns 49 and 50 of row 50.
      {"the small mode: inside", 1, 50, 50, {{49, 50}}, 4},
      {"the small mode: the full shape's corner", 1, 50, 50, {{48, 49}}, 10},
  };
  for (const LowestHeightCase& c : cases) {
    SCOPED_TRACE(c.name);
    BuildingWorld w(grids, BuildingParamsWriter());
    ScopedScreenMode mode(c.screenMode);
    for (const auto& [x, y] : c.dips) {
      w.world.SetHeight(x, y, 4);
    }
    EXPECT_EQ(+FootprintLowestHeight(35, c.cellX, c.cellY), c.expected);
  }
  BuildingWorld w(grids, BuildingParamsWriter());
  w.world.SetHeight(50, 50, 7);
  // With no cells to scan, the result falls back to the height of the cell itself.
  EXPECT_EQ(+FootprintLowestHeight(2, 50, 50), 7) << "a shape of no cells: the cell's own";
  EXPECT_EQ(+FootprintLowestHeight(200, 50, 50), 7) << "a shape past the table";
}

TEST(UpdateCastleGround, RaisesEveryLevelsShapeAndEndsAfterItsSettlingTurns) {
  for (const bool longSettle : {false, true}) {
    SCOPED_TRACE(longSettle ? "25 settling turns" : "one settling turn");
    // The fourth Uniform argument is each cell's offset; shape 1 raises by 6 and shape 2 by 2 over
    // the effect's z of 10.
    Site site({{1, Uniform(2, 2, kKeep, 6)}, {2, Uniform(4, 4, kKeep, 2)}}, 44, 2);
    // byte_0x3B_59 chooses the settling length: 0 gives one settling turn and 1 gives 25.
    site.effect->byte_0x3B_59 = longSettle ? 1 : 0;
    site.w.world.SetTile(48, 48, 37);
    site.w.world.SetKind(48, 48, 0);
    for (int turn = 0; turn < 18; ++turn) {
      UpdateCastleGround(site.effect);
    }
    // After 18 calls the shaping is done and the counter stands at 1.
    EXPECT_EQ(site.Counter(), 1);
    // The larger level is recorded last: every cell reaches offset 2 over z 10.
    for (int y = 48; y < 52; ++y) {
      for (int x = 48; x < 52; ++x) {
        EXPECT_EQ(site.w.world.Height(x, y), 12) << x << "," << y;
      }
    }
    EXPECT_EQ(site.w.world.Terrain(48, 48) & 7, 1);
    EXPECT_EQ(site.w.world.Height(47, 48), 10);
    // Counting the 18 calls above, the effect dies after 20 calls in all with one settling turn
    // and after 44 with 25.
    EXPECT_EQ(18 + RunGround(site), longSettle ? 19 + 25 : 19 + 1);
    EXPECT_EQ(+site.castle->word_0x2E_46, 2);
    EXPECT_EQ(site.w.world.Terrain(50, 50) & 0x88, kTerrainBuiltOn);
  }
}

TEST(UpdateCastleGround, ABusyCastleKeepsItsGround) {
  Site site({{1, Uniform(2, 2, kKeep, 6)}}, 44, 1);
  site.castle->word_0x30_48 = 1;
  // A busy castle still runs the full 20 calls and is handed over, but its ground stays at 10.
  EXPECT_EQ(RunGround(site), 20);
  EXPECT_EQ(site.w.world.Height(50, 50), 10);
  EXPECT_EQ(+site.castle->word_0x2E_46, 2);
}

TEST(UpdateCastleGround, AWiderLowerLevelStaysInsideTheSite) {
  // The site is the last level's 2 x 2 from (49, 49); its cell (49, 50) is kept by both
  // levels, so only a stray write of the wider level 1 could raise it.
  Grid wide = Uniform(6, 6, kKeep, 6);
  // Two bytes per cell: index 2 * (3 * 6 + 2) + 1 = 41 is the offset byte of row 3, column 2,
  // which is (49, 50) for a 6 x 6 grid starting at (47, 47).
  wide.bytes[2 * (3 * 6 + 2) + 1] = kKeep;
  Grid last = Uniform(2, 2, kKeep, 2);
  // Cell 2 of the 2 x 2 grid starting at (49, 49) is row 1, column 0, the same (49, 50).
  last.bytes[2 * 2 + 1] = kKeep;
  Site site({{1, wide}, {2, last}}, 44, 2);
  RunGround(site);
  EXPECT_EQ(site.w.world.Height(49, 49), 12);
  EXPECT_EQ(site.w.world.Height(50, 50), 12);
  EXPECT_EQ(site.w.world.Height(49, 50), 10);
  EXPECT_EQ(site.w.world.Height(48, 48), 10);  // the wider level's own cells outside it
  EXPECT_EQ(site.w.world.Height(52, 52), 10);
}

TEST(UpdateCastleGround, RaisesTheCaveCeilingAndKillsOnlyWhenAsked) {
  for (const bool kills : {false, true}) {
    Site site({{1, Uniform(2, 2, kKeep, 6)}}, 44, 1, LevelKind::Cave);
    for (int y = 49; y <= 50; ++y) {
      for (int x = 49; x <= 50; ++x) {
        site.w.world.SetLimit(x, y, 50);
      }
    }
    if (kills) {
      site.effect->struct_byte_0xc_12_15 |= kNoDamageScanFlag;
    }
    Thing* victim = site.w.world.Spawn(5, 4, 0, {At(49), At(49), 0});
    victim->dword_0x8 = 100;
    RunGround(site);
    // The ground rises by shape 1's offset of 6 to 16, and the cave limit over it rises from 50 to
    // 116.
    EXPECT_EQ(site.w.world.Height(49, 49), 16);
    EXPECT_EQ(site.w.world.Limit(49, 49), 116);
    // The victim stands on (49, 49) inside the shaped square.
    EXPECT_EQ(+victim->dword_0x8 < 0, kills);
  }
}

TEST(UpdateCastleGround, CastleLevelsPastTheShapesShapeNothing) {
  // The level byte is read as signed, so 200 is negative and matches no shape, while 127 lies past
  // the shapes in the map.
  for (const uint8_t level : {127, 200}) {  // 200 reads as -56: no shapes at all
    SCOPED_TRACE(+level);
    Site site({{1, Uniform(2, 2, kKeep, 6)}}, 44, level);
    const std::vector<uint8_t> heights(MapHeightPlane, MapHeightPlane + kMapCells);
    EXPECT_EQ(RunGround(site), 20);
    // The whole height plane must match the copy taken before the run, byte for byte.
    EXPECT_EQ(std::vector<uint8_t>(MapHeightPlane, MapHeightPlane + kMapCells), heights);
    EXPECT_EQ(+site.castle->word_0x2E_46, 2);
  }
}

// ---------------------------------------------------------------------------------------
// The marker

TEST(UpdateCastleMarker, MarksAnOverlappedCastleOrReleasesTheCastleSpell) {
  struct Case {
    const char* name;
    bool overlaps;
    uint8_t model;
    bool levelSet;
  };
  // The marker at x 50 overlaps the castle and at x 90 does not; model 20 is the only case
  // expected to reach setSpellThingLevel.
  const Case cases[] = {{"on the castle", true, 43, false},
                        {"away from it", false, 43, false},
                        {"away, with a model that names a spell kind", false, 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    Thing* wizard = world.Spawn(3, 0, 0, {At(10), At(10), 0});
    // The wizard record lives in player slot 0; the marker reaches it through the wizard thing
    // that word_0x1A_26 names.
    WizardRecord& record = D41A0_0.array_0x2BDE[0].dword_0x3E6_2BE4_12228;
    wizard->dword_0xA4_164x = &record;
    Thing* castle = world.Spawn(3, 2, 0, {At(50), At(50), 0});
    castle->array_0x52_82 = {0, 512, 512, 512};
    record.CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(ThingIndex(castle));
    Thing* spell = world.Spawn(15, 2, 0, {At(10), At(10), 0});
    spell->word_0x2E_46 = 9;
    // SpellEnabled[2] holds the index of the spell thing whose word_0x2E_46 the marker clears when
    // it misses the castle.
    record.str_611.array_0x333_819x.SpellEnabled[2] = static_cast<uint16_t>(ThingIndex(spell));
    Thing* marker = world.Spawn(10, c.model, 45, {At(c.overlaps ? 50 : 90), At(50), 0});
    marker->array_0x52_82 = {0, 100, 100, 100};
    marker->word_0x1A_26 = static_cast<uint16_t>(ThingIndex(wizard));
    marker->word_0x2C_44 = 3;
    marker->dword_0x8 = 1;
    std::vector<int> levels;
    ScopedHook<void(Thing*, int)> level(ActorServices.setSpellThingLevel,
                                        [&](Thing* thing, int value) {
                                          EXPECT_EQ(thing, marker);
                                          levels.push_back(value);
                                        });
    // Whether it overlaps or not, the marker dies in this one call.
    UpdateCastleMarker(marker);
    EXPECT_TRUE(Dead(marker));
    // On overlap the castle records the wizard's index and the value 10, and the spell and marker
    // fields keep their values.
    EXPECT_EQ(+castle->str_0x5E_94.word_0x80_128, c.overlaps ? ThingIndex(wizard) : 0);
    EXPECT_EQ(+castle->str_0x5E_94.word_0x7C_124, c.overlaps ? 10 : 0);
    EXPECT_EQ(+spell->word_0x2E_46, c.overlaps ? 9 : 0);
    EXPECT_EQ(+marker->word_0x2C_44, c.overlaps ? 3 : 0);
    // The hook asserts that the marker itself is passed and records the level it is given.
    EXPECT_EQ(levels, c.levelSet ? std::vector<int>{2} : std::vector<int>{});
  }
}

// ---------------------------------------------------------------------------------------
// Determinism

uint64_t RunVillage(int turns) {
  BuildingWorld w({{1, Uniform(2, 2, 9, 6)},
                   {2, Uniform(4, 4, 10, 3)},
                   {3, Uniform(6, 4, kKeep, 8)},
                   {5, Uniform(5, 3, 11, 4)}},
                  BuildingParamsWriter()
                      .Design(1, 2, 0x01, 2)
                      .Design(2, 3, 0x01, 3)
                      .Design(3, 4, 0x09)
                      .Design(5, 1, 0x01));
  for (int cell = 0; cell < kMapCells; ++cell) {
    // Fixed heights below 40 so every run starts alike; cell 256, for example, gets (1792 + 3) %
    // 40 = 35.
    MapHeightPlane[cell] = static_cast<uint8_t>((cell * 7 + (cell >> 8) * 3) % 40);
  }
  Thing* wizard = w.world.Spawn(3, 0, 0, {At(100), At(100), 0});
  D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 = static_cast<uint16_t>(ThingIndex(wizard));
  D41A0_0.array_0x2BDE[0].dword_0x3E6_2BE4_12228.maxDistance_0x19E_414 = 2048;
  std::vector<Thing*> buildings;
  for (int i = 0; i < 20; ++i) {
    // The shapes cycle 1, 2, 3, 5 for i = 0..3, and then 2, 3, 1, 5 for i = 4..7.
    const uint8_t shape = static_cast<uint8_t>(i % 4 == 3 ? 5 : 1 + i % 3);
    buildings.push_back(w.Building(shape, 80 + (i % 5) * 9, 80 + (i / 5) * 9));
  }
  for (int s = 0; s < 2; ++s) {
    // Two castle sites 30 cells apart, each with a leveller on shape 3 and a ground shaper on
    // shape 2; the shapers' settling bytes differ (0 and 1), so one of each settling length runs.
    Thing* castle = w.world.Spawn(3, 2, 0, {At(160 + 30 * s), At(160), 32 * 20});
    Thing* leveller = w.world.Spawn(10, 41, 43, {At(160 + 30 * s), At(160), 32 * 20});
    leveller->byte_0x46_70 = 3;
    leveller->word_0x28_40 = static_cast<uint16_t>(ThingIndex(castle));
    Thing* ground = w.world.Spawn(10, 42, 44, {At(160 + 30 * s), At(170), 32 * 20});
    ground->byte_0x46_70 = 2;
    ground->byte_0x3B_59 = static_cast<uint8_t>(s);
    ground->word_0x28_40 = static_cast<uint16_t>(ThingIndex(castle));
  }
  for (int turn = 0; turn < turns; ++turn) {
    // On turns 39, 79, ... the next building in turn, if it still has type 10 and state 52, is
    // given 2500 in dword_0x5E_94 and the wizard's index.
    if (turn % 40 == 39) {
      Thing* target = buildings[static_cast<std::size_t>(turn / 40) % buildings.size()];
      if (target->type_0x3F_63 == 10 && target->byte_0x45_69 == 52) {
        target->str_0x5E_94.dword_0x5E_94 = 2500;
        target->str_0x5E_94.word_0x62_98 = static_cast<uint16_t>(ThingIndex(wizard));
      }
    }
    UpdateAllThings();
  }
  EXPECT_EQ(w.world.CheckInvariants(), "");
  int standing = 0;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    standing += ThingAt(index).type_0x3F_63 == 10 && ThingAt(index).byte_0x45_69 == 52 ? 1 : 0;
  }
  // More than ten of the twenty buildings must still stand after 500 turns.
  EXPECT_GT(standing, 10);
  return LevelStateDigest();
}

TEST(Buildings, AVillageOfTwentyAndTwoCastleSitesRunTheSameEveryTime) {
  const uint64_t first = RunVillage(500);
  EXPECT_EQ(RunVillage(500), first);
  // Any change in update order or arithmetic alters the digest, so this value must be recomputed
  // when behaviour changes on purpose.
  EXPECT_EQ(first, 1121264007394783327ull);  // the golden value of this village
}

}  // namespace
