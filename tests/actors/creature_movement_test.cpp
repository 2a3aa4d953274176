// The creature move step over the terrain (cell tests, slopes, detours, the stuck death and
// relinking), kind 0's bobbing and its dodging of hunters.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"

namespace {

using Cell = std::pair<int, int>;

// A cave under a high ceiling whose cells of `blocked` carry the cave's blocking bit: the
// move test refuses them to every creature kind and lets it into every other cell.
void BlockCells(const std::set<Cell>& blocked) {
  // A limit of 200 in every cell gives the high ceiling, so only the flag set next stops a
  // creature.
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      MapLimitPlane[CellIndex(x, y)] = 200;
    }
  }
  for (const auto& [x, y] : blocked) {
    // The flag is ORed in, so the cell's other terrain bits stay as the world set them.
    MapTerrainPlane[CellIndex(x, y)] |= kTerrainLimitFlag;
  }
}

// Returns the first tile whose move mask is 1 when water is asked for, else the first whose mask
// is not 1; 0 if no tile qualifies.
uint8_t TileWithMask(bool water) {
  for (int tile = 0; tile < 256; ++tile) {
    if ((CellTileMoveMask(uint8_t(tile)) == 1) == water) {
      return uint8_t(tile);
    }
  }
  return 0;
}

// Walks the chain of the thing's cell, indexed by the high bytes of y and x (0x80F8, 0x8080 gives
// cell 0x8080), through word_0x16_22 until a none thing, and is true once the thing is met.
bool InCellList(const Thing* thing) {
  const Axis3D& at = thing->array_0x4C_76;
  for (Thing* t = &ThingAtIndex(MapThingIndexPlane[((at.y >> 8) << 8) | (at.x >> 8)]); !IsNone(*t);
       t = &ThingAtIndex(t->word_0x16_22)) {
    if (t == thing) {
      return true;
    }
  }
  return false;
}

// One move step: start, heading, wanted heading, speed and blocked cells, then the result code,
// end point and end heading expected.
struct MoveCase {
  const char* name;
  uint8_t kind;
  Axis3D at;
  uint16_t heading, wanted;
  int16_t speed;
  std::set<Cell> blocked;
  int result;
  Axis3D end;
  uint16_t endHeading;
};

// Result 1 is a step inside the start cell, 2 a tested step into a new cell, 3 a detour or the
// reverse, 4 no step at all. In the first case speed 0 keeps x and y, sinks z by 32 (500 to 468)
// and turns heading 0 toward 300 by the limit 113.
TEST(CreatureMoveStep, StepsTestsDetoursAndTurns) {
  // Kind 2 (record 14): turn limit 113, minimum height 51, sink -32, slope limit 20.
  const std::vector<MoveCase> cases = {
      {"speed 0: height rule and turn only",
       2,
       {0x8080, 0x8080, 500},
       0,
       300,
       0,
       {},
       1,
       {0x8080, 0x8080, 468},
       113},
      {"inside the cell: untested",
       2,
       {0x8010, 0x8080, 0},
       512,
       512,
       64,
       {{0x80, 0x80}},
       1,
       {0x8050, 0x8080, 51},
       512},
      {"wraps from 0xFFxx to 0x00xx: tested and relinked",
       2,
       {0xFFF0, 0x8080, 51},
       512,
       512,
       32,
       {},
       2,
       {0x0010, 0x8080, 51},
       512},
      {"wraps into a blocked cell: the detours end in it too, the reverse does not",
       2,
       {0xFFF0, 0x8080, 51},
       512,
       1536,
       32,
       {{0x00, 0x80}},
       3,
       {0xFFD0, 0x8080, 51},
       1536},
      {"blocked ahead: +341 first",
       2,
       {0x80F8, 0x80F0, 51},
       512,
       853,
       32,
       {{0x81, 0x80}},
       3,
       {0x8108, 0x810C, 51},
       853},
      {"detours in order: the reverse ends in the start cell",
       2,
       {0x80F8, 0x8080, 51},
       512,
       1536,
       32,
       {{0x81, 0x80}},
       3,
       {0x80D8, 0x8080, 51},
       1536},
      {"the start cell blocked too: the reverse is tested, facing back",
       2,
       {0x80F8, 0x8080, 51},
       512,
       1536,
       32,
       {{0x81, 0x80}, {0x80, 0x80}},
       4,
       {0x80F8, 0x8080, 51},
       1536},
  };
  // In the second case 0x8010 + 64 = 0x8050 stays in cell 0x80, so the blocked cell is never
  // tested and z only rises to the minimum 51; in the wrap cases 0xFFF0 + 32 becomes 0x0010 and
  // the reverse 0xFFF0 - 32 is 0xFFD0.
  for (const MoveCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world(LevelKind::Cave);
    BlockCells(test.blocked);
    Thing* creature = SpawnCreature(world, test.kind, kRoam, test.at);
    // SpawnCreature zeroes heading, wanted heading and speed, so the case's values are set after
    // it.
    creature->word_0x1C_28 = test.heading;
    creature->word_0x20_32 = test.wanted;
    creature->word_0x82_130 = uint16_t(test.speed);
    const int result = CreatureMoveStep(*creature);
    EXPECT_EQ(result, test.result);
    const Axis3D end = creature->array_0x4C_76;
    EXPECT_EQ(end.x, test.end.x);
    EXPECT_EQ(end.y, test.end.y);
    EXPECT_EQ(end.z, test.end.z);
    EXPECT_EQ(+creature->word_0x1C_28, test.endHeading);
    // kCreatureBlocked is set exactly when the step had to detour or stay, results 3 and 4.
    EXPECT_EQ((creature->struct_byte_0xc_12_15 & kCreatureBlocked) != 0, test.result >= 3);
    EXPECT_TRUE(InCellList(creature));
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

TEST(CreatureMoveStep, DetoursStartFromTheFirstHeading) {
  ThingWorld world(LevelKind::Cave);
  // Straight ahead (512) and the +341 detour (853) end in the blocked cell; the -341 one
  // (171) leaves it north. Detours turned on from the previous one would try 512 again and
  // then the reverse (1536).
  BlockCells({{0x81, 0x80}});
  Thing* creature = SpawnCreature(world, 2, kRoam, {0x80F8, 0x8010, 51});
  creature->word_0x1C_28 = 512;
  creature->word_0x20_32 = 1024;
  creature->word_0x82_130 = 32;
  EXPECT_EQ(CreatureMoveStep(*creature), 3);
  // The -341 detour gives heading 171: x gains 32 times SineTable[171] and y loses 32 times
  // SineTable[171 + 512], both shifted down by 16, so heading 0 points toward -y.
  EXPECT_EQ(creature->array_0x4C_76.x, uint16_t(0x80F8 + (32 * SineTable[171] >> 16)));
  EXPECT_EQ(creature->array_0x4C_76.y, uint16_t(0x8010 - (32 * SineTable[171 + 512] >> 16)));
  // Row 0x7F: the step crossed north out of row 0x80 and away from the blocked cell (0x81, 0x80).
  EXPECT_EQ(creature->array_0x4C_76.y >> 8, 0x7F);
  // Turned from the detour heading toward the wanted 1024 by the turn limit.
  EXPECT_EQ(+creature->word_0x1C_28, 171 + 113);
  EXPECT_TRUE(InCellList(creature));
}

// Corner height 19 at (0x82, 0x81) lets the step into cell (0x81, 0x80) with result 2; 20, equal
// to kind 2's slope limit, blocks it with result 3.
TEST(CreatureMoveStep, SlopeAtTheLimitBlocks) {
  for (const int corner : {19, 20}) {
    SCOPED_TRACE(corner);
    ThingWorld world;
    world.SetHeight(0x82, 0x81, uint8_t(corner));  // |A| = |B| = corner in the cell ahead only
    Thing* creature = SpawnCreature(world, 2, kRoam, {0x80F8, 0x8080, 51});
    creature->word_0x1C_28 = creature->word_0x20_32 = 512;
    creature->word_0x82_130 = 32;
    EXPECT_EQ(CreatureMoveStep(*creature), corner < 20 ? 2 : 3);
  }
}

// With the cell ahead and the start cell both blocked the step returns 4; kind 0 then dies on any
// ground and kind 20 only on water, a death setting life to -1 and lowering the total by one,
// which stays at 0 when already 0.
TEST(CreatureMoveStep, StuckCreaturesDieOnlyByFlagOrWater) {
  struct Case {
    const char* name;
    uint8_t kind;
    bool water;
    uint32_t total;
    int32_t life;
    uint32_t totalAfter;
  };
  const Case cases[] = {
      {"kind 0 dies boxed in (flag 1)", 0, false, 5, -1, 4},
      {"kind 20 on water", 20, true, 5, -1, 4},
      {"kind 20 on land lives", 20, false, 5, 1000, 5},
      {"the total stays at 0", 0, false, 0, -1, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world(LevelKind::Cave);
    // The whole map gets the water or the land tile, so the creature's own cell has it too.
    world.FillTerrain(0, 1, TileWithMask(test.water));
    BlockCells({{0x81, 0x80}, {0x80, 0x80}});
    Thing* creature = SpawnCreature(world, test.kind, kRoam, {0x80F8, 0x8080, 0});
    creature->word_0x1C_28 = creature->word_0x20_32 = 512;
    creature->word_0x82_130 = 32;
    D41A0_0.str_0x364D2.dword_0x364D2 = test.total;
    EXPECT_EQ(CreatureMoveStep(*creature), 4);
    EXPECT_EQ(+creature->dword_0x8, test.life);
    EXPECT_EQ(+D41A0_0.str_0x364D2.dword_0x364D2, test.totalAfter);
  }
}

// With the skip flag set the step returns 4 without moving, sinking or turning and clears the
// flag; the next step runs normally and returns 1.
TEST(CreatureMoveStep, SkipFlagSkipsOneStep) {
  ThingWorld world;
  Thing* creature = SpawnCreature(world, 2, kRoam, {0x8080, 0x8080, 500});
  creature->word_0x20_32 = 400;
  creature->word_0x82_130 = 64;
  creature->struct_byte_0xc_12_15 |= kCreatureSkipStep;
  EXPECT_EQ(CreatureMoveStep(*creature), 4);
  EXPECT_EQ(creature->array_0x4C_76.z, 500);
  EXPECT_EQ(+creature->word_0x1C_28, 0);
  EXPECT_EQ(creature->struct_byte_0xc_12_15 & kCreatureSkipStep, 0u);
  EXPECT_EQ(CreatureMoveStep(*creature), 1);
}

// On ground 128 the creature starts 256 up: the first bob keeps z and sets dword_0x10_16 to -5,
// the second moves z by that -5 to 379 and sets it to 150.
TEST(CreatureBob, BouncesBetweenGroundAndCeiling) {
  {
    ThingWorld world;
    world.FillTerrain(4, 1);  // ground 128
    Thing* creature = SpawnCreature(world, 0, kRoam, {0x8080, 0x8080, 128 + 256});
    creature->dword_0x10_16 = 0;
    CreatureBob(*creature);
    EXPECT_EQ(creature->array_0x4C_76.z, 384);
    EXPECT_EQ(int32_t(creature->dword_0x10_16), -5);
    CreatureBob(*creature);
    EXPECT_EQ(creature->array_0x4C_76.z, 379);
    EXPECT_EQ(+creature->dword_0x10_16, 150u);
  }
  // 200 below a ceiling of 40 x 32 = 1280, a flier whose dword_0x10_16 is 10 gets -150.
  ThingWorld cave(LevelKind::Cave, 40);  // ceiling 40 x 32
  Thing* flier = SpawnCreature(cave, 0, kRoam, {0x8080, 0x8080, 40 * 32 - 200});
  flier->dword_0x10_16 = 10;
  CreatureBob(*flier);
  EXPECT_EQ(int32_t(flier->dword_0x10_16), -150);
}

// A class 9 hunter aimed at the creature's word_0x1A_26 starts a dodge: byte_0x46_70 becomes 1,
// word_0x2C_44 5 and word_0x24_36 the hunter's index. Each later call moves x by 48 times the
// count left (240, 192, 144, 96, 48, 720 in all), east for an odd hunter index and west for an
// even one; a sixth call ends the dodge and sets byte_0x3D_61 to 25.
TEST(CreatureEvade, DodgesAHunterSidewaysByItsIndexParity) {
  for (const bool oddHunter : {false, true}) {
    SCOPED_TRACE(oddHunter);
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 0, kRoam, {0x8080, 0x8080, 300});
    if (oddHunter) {
      world.Spawn(2, 0, 0, {0x1000, 0x1000, 0});  // moves the hunter to an odd index
    }
    Thing* hunter = world.Spawn(9, 0, 0, {0x8380, 0x8080, 300});  // two rings out
    ASSERT_EQ(ThingIndex(hunter) % 2, oddHunter ? 1 : 0);
    hunter->word_0x96_150 = creature->word_0x1A_26;
    hunter->word_0x1C_28 = 0;
    hunter->dword_0x8 = 10;
    creature->byte_0x3D_61 = 32;
    CreatureEvade(*creature);
    EXPECT_EQ(+creature->byte_0x46_70, 1);
    EXPECT_EQ(+creature->word_0x2C_44, 5);
    EXPECT_EQ(+creature->word_0x24_36, IndexOf(hunter));
    int x = 0x8080;
    for (const int dodge : {240, 192, 144, 96, 48}) {
      CreatureEvade(*creature);
      x += oddHunter ? dodge : -dodge;
      EXPECT_EQ(creature->array_0x4C_76.x, uint16_t(x));
      EXPECT_EQ(creature->array_0x4C_76.y, 0x8080);
    }
    EXPECT_TRUE(InCellList(creature));
    CreatureEvade(*creature);  // counter spent: back to searching
    EXPECT_EQ(+creature->byte_0x46_70, 0);
    EXPECT_EQ(+creature->word_0x24_36, 0);
    EXPECT_EQ(+creature->byte_0x3D_61, 25);
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// Three refusals each leave byte_0x46_70 at 0: a hunter of another target, a scan with no free
// slot, and a cell chain that loops on the creature.
TEST(CreatureEvade, NoHunterNoFreeScanSlotOrAnEndlessCellChain) {
  ThingWorld world;
  Thing* creature = SpawnCreature(world, 0, kRoam, {0x8080, 0x8080, 300});
  Thing* hunter = world.Spawn(9, 0, 0, {0x8180, 0x8080, 300});
  hunter->word_0x96_150 = uint16_t(creature->word_0x1A_26 + 1);  // hunts another
  creature->byte_0x3D_61 = 32;
  CreatureEvade(*creature);
  EXPECT_EQ(+creature->byte_0x46_70, 0);

  hunter->word_0x96_150 = creature->word_0x1A_26;
  std::vector<int> slots;
  // BeginRingScan(0, 4) is called until it returns 0, taking every slot; each slot is released
  // afterwards with EndRingScan.
  for (int slot = BeginRingScan(0, 4); slot != 0; slot = BeginRingScan(0, 4)) {
    slots.push_back(slot);
  }
  CreatureEvade(*creature);
  EXPECT_EQ(+creature->byte_0x46_70, 0) << "no scan slot: no dodge";
  for (int slot : slots) {
    EndRingScan(slot);
  }

  hunter->word_0x96_150 = 0;
  creature->word_0x16_22 = IndexOf(creature);  // the creature's cell chain loops on itself
  CreatureEvade(*creature);
  EXPECT_EQ(+creature->byte_0x46_70, 0);
  // The self-link is undone so the cell chain ends again.
  creature->word_0x16_22 = 0;
}

}  // namespace
