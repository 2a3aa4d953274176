/*
 * Exercises the collision routines on small ThingWorld maps: box overlap, the move test, the area
 * scans, the overlap searches built on ring scans, killing on a cell, castle growth and footprint
 * shape lookup. Things get their box through SetBox, which packs a yaw and three half sizes into
 * array_0x52_82. ScanWorld puts one actor at kActorAt with targets east of it. Filled reads back
 * which six-byte slots a scan wrote, so each scan's reach is checked target by target.
 */
#include "engine/world/collisions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/screen_state.h"
#include "engine/world/footprint_shapes.h"
#include "engine/world/ring_scan.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/building_params_writer.h"
#include "tests/support/level_fakes.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/thing_world.h"

namespace {

constexpr uint16_t kCell = 256;

struct BoxSpec {
  int halfX = 0, halfY = 0, halfZ = 0, yaw = 0;
};

// Packs the spec as yaw, then the x, y and z half sizes, which later checks read back as yaw,
// pitch, roll and fov.
void SetBox(Thing* thing, BoxSpec box) {
  thing->array_0x52_82 = {static_cast<uint16_t>(box.yaw), static_cast<uint16_t>(box.halfX),
                          static_cast<uint16_t>(box.halfY), static_cast<uint16_t>(box.halfZ)};
}

// Spawns at `at`, gives the box and sets word_0x1A_26, the owner the scans compare with the
// actor's.
Thing* Boxed(ThingWorld& world, uint8_t thingClass, uint8_t model, Axis3D at, BoxSpec box,
             uint16_t owner) {
  Thing* thing = world.Spawn(thingClass, model, 0, at);
  SetBox(thing, box);
  thing->word_0x1A_26 = owner;
  return thing;
}

// Overlap needs each axis distance strictly under the sum of half sizes. In x that sum is 100 + 50
// = 150, so 150 apart misses and 149 hits; y sums to 100 and z to 80. Read as a z shift, a yaw of
// -60 makes B at 1120 count as 1060, 60 from A and under 80. 0xE000 read as -8192 brings 9200 to
// 1008.
TEST(BoxesOverlap, SumsOfHalfSizesAreExclusiveAndDifferencesWrap) {
  struct Case {
    const char* name;
    Axis3D b;
    BoxSpec boxB;
    bool overlap;
  };
  // A sits at (10000, 10000, 1000) with half sizes 100 x 50 x 40.
  const Case cases[] = {
      {"touching in x", {10000 + 150, 10000, 1000}, {50, 50, 40}, false},
      {"one inside in x", {10000 + 149, 10000, 1000}, {50, 50, 40}, true},
      {"touching in y", {10000, 10000 - 100, 1000}, {50, 50, 40}, false},
      {"touching in z", {10000, 10000, 1000 + 80}, {50, 50, 40}, false},
      {"a yaw offset lifts the box", {10000, 10000, 1000 + 120}, {50, 50, 40, -60}, true},
      {"a castle's yaw of 0xE000 is -8192", {10000, 10000, 9200}, {50, 50, 40, 0xE000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    Thing* a = Boxed(world, 5, 0, {10000, 10000, 1000}, {100, 50, 40}, 1);
    Thing* b = Boxed(world, 5, 0, c.b, c.boxB, 2);
    EXPECT_EQ(BoxesOverlap(a, b), c.overlap);
    EXPECT_EQ(BoxesOverlap(b, a), c.overlap);
  }
  ThingWorld world;
  // 65500 and 100 are 136 apart only when the uint16 difference wraps; 136 is under the summed
  // half size of 200.
  Thing* east = Boxed(world, 5, 0, {65500, 100, 0}, {100, 100, 100}, 1);
  Thing* west = Boxed(world, 5, 0, {100, 100, 0}, {100, 100, 100}, 2);
  EXPECT_TRUE(BoxesOverlap(east, west));  // 136 apart across the seam
}

// A thing kind for the move tests: between 64 and 512 above the ground, climbs up to 100,
// descends up to 300, crosses tile classes 0 and 1.
ThingTypeRecord MoveKind() {
  ThingTypeRecord kind{};
  kind.topHeight = 512;
  kind.minimumHeight = 64;
  kind.slopeLimit = 100;
  kind.descentLimit = 300;
  kind.allowedTiles = 0x3;
  return kind;
}

constexpr int kGround = 10;  // height steps; 320 units
constexpr uint16_t kMoveX = 10 * kCell + 128, kMoveY = 10 * kCell + 128;

// Spawns a thing with a square footprint of `half` and a z half size of 100. The kind is held by
// pointer, so the caller's record must outlive the thing.
Thing* Mover(ThingWorld& world, ThingTypeRecord& kind, int half, uint16_t z = 400) {
  Thing* thing = world.Spawn(5, 0, 0, {kMoveX, kMoveY, z});
  SetBox(thing, {half, half, 100});
  thing->word_0x1C_28 = 512;  // heading +x
  thing->dword_0xA0_160x = &kind;
  return thing;
}

// Ground is 320, so 320 + 64 = 384 is the lowest allowed z and 320 + 512 = 832 the highest. A half
// size h tests h / 256 + 1 cells ahead, counting its own. So 255 reaches only cell 0, 256 reaches
// cells 0 and 1, and 768 reaches cells 0 through 3. A negative half tests none.
TEST(TestThingMove, FlagsChooseTheTestsAndEachTestHasItsEdges) {
  ThingTypeRecord kind = MoveKind();
  struct Case {
    const char* name;
    int flags;
    uint16_t z;
    int half;
    int blockedColumn;  // a tile of class 3 this many cells ahead, -1 none
    uint32_t result;
  };
  const Case cases[] = {
      {"flags 0 allow anything", 0, 0, 768, 0, 0},
      {"just under the lowest height", kMoveTestHeight, 320 + 63, 0, -1, 1},
      {"at the lowest height", kMoveTestHeight, 320 + 64, 0, -1, 0},
      {"at the highest height", kMoveTestHeight, 320 + 512, 0, -1, 0},
      {"just over the highest height", kMoveTestHeight, 320 + 513, 0, -1, 1},
      {"half 255 tests its own cell", kMoveTestTiles, 400, 255, 0, 0x8},
      {"half 255 tests one cell", kMoveTestTiles, 400, 255, 1, 0},
      {"half 256 tests two cells", kMoveTestTiles, 400, 256, 1, 0x8},
      {"half 256 tests no third", kMoveTestTiles, 400, 256, 2, 0},
      {"half 768 tests four cells", kMoveTestTiles, 400, 768, 3, 0x8},
      {"half 768 tests no fifth", kMoveTestTiles, 400, 768, 4, 0},
      {"a negative half size tests nothing", kMoveTestTiles, 400, -5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    world.FillTerrain(kGround, 2, 0);
    if (c.blockedColumn >= 0) {
      world.SetTile(10 + c.blockedColumn, 10, 3);  // class bit 0x8
    }
    Thing* thing = Mover(world, kind, c.half);
    EXPECT_EQ(TestThingMove(thing, {kMoveX, kMoveY, c.z}, c.flags), c.result);
  }
}

// Tiles 0 and 1 fall inside allowedTiles 0x3 and give 0. Each other tile gives the bit this table
// lists for it, and tile 13 gives none.
TEST(TestThingMove, ResultIsTheTileBitsOutsideTheAllowedOnes) {
  ThingTypeRecord kind = MoveKind();
  ThingWorld world;
  world.FillTerrain(kGround, 2, 0);
  Thing* thing = Mover(world, kind, 0);
  for (const auto& [tile, result] : std::vector<std::pair<uint8_t, uint32_t>>{
           {0, 0}, {1, 0}, {2, 0x4}, {8, 0x100}, {13, 0}, {40, 0x800000}}) {
    world.SetTile(10, 10, tile);
    EXPECT_EQ(TestThingMove(thing, {kMoveX, kMoveY, 400}, kMoveTestTiles), result) << +tile;
  }
}

// Bit 3 of the terrain plane blocks only on a cave level. The ceiling is scaled by 32: 15 * 32 =
// 480 is under the 484 the thing needs, while 16 * 32 = 512 is not.
TEST(TestThingMove, CaveProbesStopAtMarkedCellsAndLowCeilings) {
  ThingTypeRecord kind = MoveKind();
  struct Case {
    const char* name;
    LevelKind level;
    uint8_t terrainBits;
    uint8_t ceiling;
    uint32_t result;
  };
  // Ground 320 + lowest 64 + vertical half size 100 = 484 against the ceiling x 32.
  const Case cases[] = {
      {"cave bit 3 ahead", LevelKind::Cave, 0x08, 200, 1},
      {"bit 3 on a day level", LevelKind::Day, 0x08, 0, 0},
      {"ceiling 480 is too low", LevelKind::Cave, 0, 15, 1},
      {"ceiling 512 leaves room", LevelKind::Cave, 0, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world(c.level, 200);
    world.FillTerrain(kGround, 2, 0);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        world.SetLimit(x, y, 200);
      }
    }
    MapTerrainPlane[CellIndex(11, 10)] |= c.terrainBits;
    if (c.ceiling != 0) {
      for (int dy = 0; dy < 2; ++dy) {
        // The low ceiling covers cells 11 to 13 across rows 10 and 11, ahead of a thing with half
        // size 256.
        for (int dx = 0; dx < 3; ++dx) {
          world.SetLimit(11 + dx, 10 + dy, c.ceiling);
        }
      }
    }
    Thing* thing = Mover(world, kind, 256);
    EXPECT_EQ(TestThingMove(thing, {kMoveX, kMoveY, 400}, kMoveTestTiles), c.result);
  }
}

// A climb is measured against slopeLimit and a descent against descentLimit. Over 256 units, 256
// up exceeds 100 but not 300, and 256 down is under 300 while 1024 down exceeds it. Level ground
// passes even with limits of -1.
TEST(TestThingMove, ClimbsAndDescentsHaveTheirOwnLimits) {
  ThingTypeRecord kind = MoveKind();
  struct Case {
    const char* name;
    int dz;  // target height less the thing's, 256 units away in x
    int slopeLimit;
    int descentLimit;
    uint32_t result;
  };
  const Case cases[] = {
      {"a steep climb passes the climb limit", 256, 100, 300, 1},
      {"a gentle climb stays under it", 32, 100, 300, 0},
      {"the same descent is under the descent limit", -256, 100, 300, 0},
      {"a steep descent passes it", -1024, 100, 300, 1},
      {"the limits are not swapped", 256, 300, 100, 0},
      {"level ground is allowed whatever the limits", 0, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kind.slopeLimit = static_cast<int16_t>(c.slopeLimit);
    kind.descentLimit = static_cast<int16_t>(c.descentLimit);
    ThingWorld world;
    Thing* thing = Mover(world, kind, 0, 2000);
    const Axis3D target{kMoveX + 256, kMoveY, static_cast<uint16_t>(2000 + c.dz)};
    EXPECT_EQ(TestThingMove(thing, target, kMoveTestPitch), c.result);
  }
}

// --- The scans -----------------------------------------------------------------------

constexpr Axis3D kActorAt{20 * kCell, 20 * kCell, 1000};
constexpr uint16_t kActorOwner = 1, kOtherOwner = 2;

// Footprint shapes: 3 is 4 x 4 with only the byte at row 2, column 2 showing, so a building
// on an even cell shows at its centre and one on an odd cell does not; 4 is 0 x 0.
constexpr uint8_t kCentreShape = 3, kEmptyShape = 4, kNoManaShape = 5;
// Entries 0 to 2 are blank squares of side 2, 4 and 6 for the castle levels. Entry 3 is the 4 x 4
// centre shape with 255 in every byte but one, entry 4 is an empty entry, and entry 5 is a 2 x 2
// block of 1s. Each coded shape takes 2 * side * side bytes, so the 4 x 4 grid is 32 bytes.
SpriteSetWriter ScanShapes() {
  SpriteSetWriter shapes;
  for (int s = 0; s < 3; ++s) {
    const uint8_t side = static_cast<uint8_t>(2 + 2 * s);  // 2, 4, 6 cells: castle levels
    shapes.AddCoded(side, side, std::vector<uint8_t>(2u * side * side, 0));
  }
  std::vector<uint8_t> grid(32, 255);
  grid[2 * 4 + 2] = 7;
  shapes.AddCoded(4, 4, grid);
  shapes.AddEntry(0, 0, 0);
  shapes.AddCoded(2, 2, std::vector<uint8_t>(8, 1));
  return shapes;
}

// A world with one actor and targets around it; each target's slots are read back.
struct ScanWorld {
  ThingWorld world;
  ScopedFootprintShapes shapes{ScanShapes()};
  // Gives shape 5 a value of 0 and flags 0x08; the special search treats a building of this shape
  // as having no mana.
  ScopedBuildingParams params{BuildingParamsWriter().Design(kNoManaShape, 0, 0x08).Bytes()};
  Thing* actor;
  std::vector<std::pair<std::string, Thing*>> targets;

  ScanWorld() {
    actor = Boxed(world, 10, 0, kActorAt, {300, 300, 200}, kActorOwner);
    // 0xFF in byte_0x41_65 and byte_0x42_66 lets every class and model through; FiltersAndMasks
    // narrows them to class 5 and model 3.
    actor->byte_0x41_65 = 0xFF;
    actor->byte_0x42_66 = 0xFF;
  }
  // Each target stands dx units east of the actor with a 100-unit cube box. mask goes to
  // byte_0x38_56, whose bits the tests clear to keep a target out of particular scans.
  Thing* Target(const std::string& name, uint8_t thingClass, uint8_t model, int dx,
                uint16_t owner = kOtherOwner, uint8_t mask = 0x7) {
    Thing* thing = Boxed(world, thingClass, model,
                         {static_cast<uint16_t>(kActorAt.x + dx), kActorAt.y, kActorAt.z},
                         {100, 100, 100}, owner);
    thing->byte_0x38_56 = mask;
    targets.emplace_back(name, thing);
    return thing;
  }
  void Rebuild() { RebuildPerTurnThingLists(); }
  // "name:amount/source" of every target whose slot k was filled.
  std::vector<std::string> Filled(int k) const {
    std::vector<std::string> filled;
    for (const auto& [name, thing] : targets) {
      int32_t amount;
      uint16_t source;
      // Slot k is six bytes at offset 6 * k in str_0x5E_94: a 4-byte amount, then a 2-byte source.
      // A zero source means the slot was not written.
      const auto* bytes = reinterpret_cast<const uint8_t*>(&thing->str_0x5E_94) + 6 * k;
      std::memcpy(&amount, bytes, 4);
      std::memcpy(&source, bytes + 4, 2);
      if (source != 0) {
        filled.push_back(name + ":" + std::to_string(amount) + "/" + std::to_string(source));
      }
    }
    return filled;
  }
};

using Strings = std::vector<std::string>;

// The same targets for every damage scan.
void AddDamageTargets(ScanWorld& w) {
  w.Target("creature", 5, 3, 200);
  w.Target("own creature", 5, 3, 200, kActorOwner);
  w.Target("not solid", 5, 3, 200)->struct_byte_0xc_12_15 &= ~kThingSolid;
  w.Target("no damage bit", 5, 3, 200, kOtherOwner, 0x2);
  w.Target("out of reach", 5, 3, 500);  // in the footprint, boxes apart
  w.Target("tree", 2, 0, -200);
  w.Target("stone", 2, 1, -200);
  w.Target("castle", 3, 2, 0);
  w.Target("own castle", 3, 2, 0, kActorOwner);
  w.Target("building, centre shows", 10, 45, 0)->byte_0x46_70 = kCentreShape;  // even cell
  w.Target("building, odd cell", 10, 45, 256)->byte_0x46_70 = kCentreShape;
  w.Target("building, empty shape", 10, 45, -256)->byte_0x46_70 = kEmptyShape;
  w.Rebuild();
}

// ApplyDamage gives the tree 10 where the others get 100, and the marking variant gives it the
// full 100. Area effect 0 also skips the two buildings whose footprint centre does not show. Every
// scan skips the actor's own things, the non-solid target, the one masked to 0x2 and the one out
// of reach, and returns how many slots it filled.
TEST(AreaScans, EachDamageScanReachesItsOwnTargets) {
  struct Case {
    const char* name;
    int (*scan)(Thing*, uint16_t);
    Strings filled;
  };
  const Case cases[] = {
      {"ApplyDamage",
       [](Thing* a, uint16_t v) { return ApplyDamage(a, v); },
       {"creature:100/1", "tree:10/1", "stone:100/1", "castle:100/1",
        "building, centre shows:100/1", "building, odd cell:100/1", "building, empty shape:100/1"}},
      {"ApplyDamageMarkCastles",
       [](Thing* a, uint16_t v) { return ApplyDamageMarkCastles(a, v); },
       {"creature:100/1", "tree:100/1", "stone:100/1", "castle:100/1",
        "building, centre shows:100/1", "building, odd cell:100/1", "building, empty shape:100/1"}},
      {"ApplyAreaEffect 0",
       [](Thing* a, uint16_t v) { return ApplyAreaEffect(a, 0, v); },
       {"creature:100/1", "tree:100/1", "stone:100/1", "castle:100/1",
        "building, centre shows:100/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanWorld w;
    AddDamageTargets(w);
    const int reached = c.scan(w.actor, 100);
    EXPECT_EQ(w.Filled(0), c.filled);
    EXPECT_EQ(reached, static_cast<int>(c.filled.size()));
    EXPECT_EQ(w.world.CheckInvariants(), "");
  }
}

// The marking scan sets word_0x30_48 to 30 on castles in reach, whoever owns them. Plain
// ApplyDamage leaves it at 0, and the castle 3000 east is out of reach either way.
TEST(AreaScans, CastlesOfAnyOwnerAreMarkedOnlyByTheMarkingScan) {
  for (bool marking : {false, true}) {
    ScanWorld w;
    Thing* castle = w.Target("castle", 3, 2, 0);
    Thing* own = w.Target("own castle", 3, 2, 100, kActorOwner);
    Thing* far = w.Target("far castle", 3, 2, 3000);
    w.Rebuild();
    marking ? ApplyDamageMarkCastles(w.actor, 5) : ApplyDamage(w.actor, 5);
    EXPECT_EQ(+castle->word_0x30_48, marking ? 30 : 0);
    EXPECT_EQ(+own->word_0x30_48, marking ? 30 : 0);
    EXPECT_EQ(+far->word_0x30_48, 0);
  }
}

// In slot 0, 10 from the actor and 15 from the second actor sum to 25, and the source becomes the
// later one, 3. In slot 1 the first hit overwrites the stale 99 with 4, and the second adds 6 for
// 10/3. MarkOverlappingThings then replaces the lot with 8/1.
TEST(AreaScans, HitsFromTwoSourcesAddUpAndMarkingReplaces) {
  ScanWorld w;
  Thing* target = w.Target("creature", 5, 3, 0, 7);
  ApplyDamage(w.actor, 10);
  Thing* second = Boxed(w.world, 10, 0, kActorAt, {300, 300, 200}, 3);
  second->byte_0x41_65 = second->byte_0x42_66 = 0xFF;
  ApplyDamage(second, 15);
  EXPECT_EQ(w.Filled(0), Strings{"creature:25/3"});
  // A fresh slot takes the amount whatever it held.
  target->str_0x5E_94.dword_0x64_100 = 99;
  EXPECT_EQ(ApplyAreaEffect(w.actor, 1, 4), 1);
  EXPECT_EQ(w.Filled(1), Strings{"creature:4/1"});
  EXPECT_EQ(ApplyAreaEffect(second, 1, 6), 1);
  EXPECT_EQ(w.Filled(1), Strings{"creature:10/3"});
  EXPECT_EQ(MarkOverlappingThings(w.actor, 8), 1);
  EXPECT_EQ(w.Filled(1), Strings{"creature:8/1"});
}

// Slots 3 and 4 reach only class-3 things of another owner whose slot is empty, even a non-solid
// one with mask 0. The busy wizard keeps 5/9, and the creature and the own wizard are skipped. Two
// slots are filled, so the scan returns 2.
TEST(AreaScans, SlotsAboveTwoOnlyFillEmptySlotsOfPlayerThings) {
  for (int k : {3, 4}) {
    SCOPED_TRACE(k);
    ScanWorld w;
    w.Target("wizard", 3, 0, 0);
    Thing* busy = w.Target("busy wizard", 3, 0, 100);
    w.Target("own wizard", 3, 0, 0, kActorOwner);
    w.Target("creature", 5, 3, 0);
    w.Target("not solid wizard", 3, 0, 0, kOtherOwner, 0)->struct_byte_0xc_12_15 &= ~kThingSolid;
    auto* busyBytes = reinterpret_cast<uint8_t*>(&busy->str_0x5E_94) + 6 * k;
    busyBytes[0] = 5;
    busyBytes[4] = 9;
    EXPECT_EQ(ApplyAreaEffect(w.actor, k, 40), 2);
    EXPECT_EQ(w.Filled(k), (Strings{"wizard:40/1", "busy wizard:5/9", "not solid wizard:40/1"}));
  }
}

TEST(AreaScans, FiltersAndMasks) {
  ScanWorld w;
  w.Target("creature 3", 5, 3, 0);
  w.Target("creature 4", 5, 4, 0);
  w.Target("tree", 2, 0, 0);
  w.Target("unmarkable", 5, 3, 0, kOtherOwner, 0x1);
  w.actor->byte_0x41_65 = 5;
  w.actor->byte_0x42_66 = 3;
  EXPECT_EQ(MarkOverlappingThings(w.actor, 1), 1);
  EXPECT_EQ(w.Filled(1), Strings{"creature 3:1/1"});
  w.actor->byte_0x42_66 = 0xFF;
  EXPECT_EQ(ApplyAreaEffect(w.actor, 2, 3), 2);
  EXPECT_EQ(w.Filled(2), (Strings{"creature 3:3/1", "creature 4:3/1"}));
}

// FindOverlap takes the non-solid ghost in ring 1 before ring 2. FindSolidOverlap passes it over
// for the solid thing 512 east, and neither search returns the actor's own thing. Class filter 2
// leaves no solid candidate, and no target here qualifies for the special search.
TEST(OverlapSearches, FirstMatchInRingOrderWithTheirOwnCandidates) {
  ScanWorld w;
  SetBox(w.actor, {600, 600, 200});  // rings 0..3
  // Ring 1 is met before ring 2; the nearer thing of each search wins.
  Thing* ghost = w.Target("ghost", 5, 3, 256);
  ghost->struct_byte_0xc_12_15 &= ~kThingSolid;
  Thing* solid = w.Target("solid", 5, 3, 512);
  w.Target("own", 5, 3, 0, kActorOwner);
  EXPECT_EQ(FindOverlap(w.actor), ghost);
  EXPECT_EQ(FindSolidOverlap(w.actor), solid);
  w.actor->byte_0x41_65 = 2;  // only scenery
  EXPECT_EQ(FindSolidOverlap(w.actor), nullptr);
  EXPECT_EQ(FindSpecialOverlap(w.actor), nullptr);  // no candidate at all
}

// Special candidates are creature kind 22, mana-ball model 39, a building whose shape holds mana,
// and model 57 unless word_0x28_40 names the searcher. Model 40 is skipped when its owner or
// playerEntityIndex_0x94_148 is the searcher's. Clearing the solid flag hides every candidate.
TEST(OverlapSearches, SpecialCandidatesAndTheirSkips) {
  struct Case {
    const char* name;
    uint8_t thingClass, model;
    uint16_t owner, player, related;
    uint8_t shape;
    bool found;
  };
  const Case cases[] = {
      {"creature kind 22", 5, 22, 2, 0, 0, 0, true},
      {"creature kind 21", 5, 21, 2, 0, 0, 0, false},
      {"mana ball 39", 10, 39, 2, 0, 0, 0, true},
      {"mana ball 40 of the searcher's player", 10, 40, 2, kActorOwner, 0, 0, false},
      {"mana ball 40 of the searcher", 10, 40, kActorOwner, 0, 0, 0, false},
      {"building with mana", 10, 45, 2, 0, 0, kCentreShape, true},
      {"building without mana", 10, 45, 2, 0, 0, kNoManaShape, false},
      {"model 57", 10, 57, kActorOwner, kActorOwner, 0, 0, true},
      {"model 57 tied to the searcher", 10, 57, 2, 0, kActorOwner, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanWorld w;
    Thing* t = w.Target("t", c.thingClass, c.model, 256, c.owner);
    t->playerEntityIndex_0x94_148 = c.player;
    t->word_0x28_40 = c.related;
    t->byte_0x46_70 = c.shape;
    EXPECT_EQ(FindSpecialOverlap(w.actor), c.found ? t : nullptr);
    t->struct_byte_0xc_12_15 &= ~kThingSolid;
    EXPECT_EQ(FindSpecialOverlap(w.actor), nullptr);
  }
}

TEST(OverlapSearches, NoFreeScanSlotFindsNothing) {
  ScanWorld w;
  Thing* t = w.Target("creature", 5, 3, 256);
  std::vector<int> slots;
  // Takes ring-scan slots until BeginRingScan returns 0. 99 can be open at once, and with none
  // free FindOverlap returns nullptr.
  for (int slot; (slot = BeginRingScan(0, 1)) != 0;) {
    slots.push_back(slot);
  }
  EXPECT_EQ(slots.size(), 99u);
  EXPECT_EQ(FindOverlap(w.actor), nullptr);
  EndRingScan(slots.back());
  EXPECT_EQ(FindOverlap(w.actor), t);
  for (int slot : slots) {
    EndRingScan(slot);
  }
}

// Owner 1 is spared. Among class 5, kinds 6, 8, 10, 16, 22, 23 and 27 survive, and kind 25
// survives only up to state 200. Class 2 things are killed, while classes 3 and 10 are not. A
// killed creature reads -1 in dword_0x8 and 1 in word_0x24_36 and word_0x26_38; scenery gets
// kThingDead instead.
TEST(KillCreaturesOnCell, SparesTheOwnerAndTheHardyKinds) {
  struct Case {
    uint8_t thingClass, model, state;
    uint16_t owner;
    bool killed;
  };
  const Case cases[] = {
      {5, 3, 0, 2, true},    {5, 6, 0, 2, false},  {5, 8, 0, 2, false},  {5, 10, 0, 2, false},
      {5, 16, 0, 2, false},  {5, 22, 0, 2, false}, {5, 23, 0, 2, false}, {5, 25, 200, 2, false},
      {5, 25, 201, 2, true}, {5, 27, 0, 2, false}, {5, 3, 0, 1, false},  {2, 0, 0, 2, true},
      {2, 7, 0, 2, true},    {3, 0, 0, 2, false},  {10, 3, 0, 2, false},
  };
  ThingWorld world;
  std::vector<Thing*> things;
  for (const Case& c : cases) {
    Thing* thing = world.Spawn(c.thingClass, c.model, c.state, {30 * kCell + 5, 40 * kCell, 0});
    thing->word_0x1A_26 = c.owner;
    thing->dword_0x8 = 50;
    things.push_back(thing);
  }
  KillCreaturesOnCell(CellIndex(30, 40), 1);
  for (std::size_t i = 0; i < things.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(c.thingClass) + "/" + std::to_string(c.model) + " state " +
                 std::to_string(c.state));
    const Thing* t = things[i];
    if (c.thingClass == 2) {
      EXPECT_EQ((t->struct_byte_0xc_12_15 & kThingDead) != 0, c.killed);
    } else {
      EXPECT_EQ(+t->dword_0x8, c.killed ? -1 : 50);
      EXPECT_EQ(+t->word_0x24_36, c.killed ? 1 : 0);
      EXPECT_EQ(+t->word_0x26_38, c.killed ? 1 : 0);
    }
  }
}

TEST(KillCreaturesOnCell, ACycleOfCellLinksEnds) {
  ThingWorld world;
  Thing* a = world.Spawn(5, 3, 0, {100, 100, 0});
  Thing* b = world.Spawn(5, 3, 0, {100, 100, 0});
  // The looping cell list must not hang KillCreaturesOnCell, and both creatures still die; (100,
  // 100) lies in cell 0.
  a->word_0x16_22 = static_cast<uint16_t>(ThingIndex(b));  // b -> a -> b ...
  a->word_0x1A_26 = b->word_0x1A_26 = 2;
  KillCreaturesOnCell(0, 1);
  EXPECT_EQ(+a->dword_0x8, -1);
  EXPECT_EQ(+b->dword_0x8, -1);
}

// --- Castle growth -------------------------------------------------------------------

struct CastleCase {
  const char* name;
  LevelKind level;
  int markX, markY;  // a marked cell, -1 none
  uint8_t mark;
  bool rival;  // another castle 2000 units east
  bool grows;
};

// The new strip is the ring of level-1 cells outside level 0. A built-on bit there stops growth,
// but one inside the current footprint or past the new one does not. Cave bit 0x08 stops it only
// on a cave level. A rival close enough for the next box also stops it, even though the current
// boxes do not overlap.
TEST(TestCastleGrowth, NewStripsBlockTheCurrentFootprintNever) {
  // Level 0 is 2 x 2 cells (49..50), level 1 is 4 x 4 (48..51), around grid point (50, 50).
  const CastleCase cases[] = {
      {"open ground", LevelKind::Day, -1, -1, 0, false, true},
      {"built-on cell in the new strip", LevelKind::Day, 51, 48, 0x80, false, false},
      {"built-on cell in the current footprint", LevelKind::Day, 49, 49, 0x80, false, true},
      {"built-on cell past the new footprint", LevelKind::Day, 52, 50, 0x80, false, true},
      {"cave bit on a cave level", LevelKind::Cave, 48, 50, 0x08, false, false},
      {"cave bit on a day level", LevelKind::Day, 48, 50, 0x08, false, true},
      {"another castle in reach of the next box", LevelKind::Day, -1, -1, 0, true, false},
  };
  ScreenMode = 0;
  for (const CastleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world(c.level, 200);
    ScopedFootprintShapes shapes(ScanShapes());
    Thing* castle = world.Spawn(3, 2, 4, {50 * kCell, 50 * kCell, 0});
    SetExtentsFromSprite(castle, 0);
    if (c.markX >= 0) {
      MapTerrainPlane[CellIndex(c.markX, c.markY)] |= c.mark;
    }
    if (c.rival) {
      Thing* rival = world.Spawn(3, 2, 4, {50 * kCell + 2000, 50 * kCell, 0});
      SetExtentsFromSprite(rival, 0);
      EXPECT_FALSE(BoxesOverlap(castle, rival));
    }
    RebuildPerTurnThingLists();
    castle->array_0x52_82 = {0xE000, 1, 2, 0x4000};  // what the castle's own turn leaves
    EXPECT_EQ(TestCastleGrowth(castle), c.grows);
    // Whatever the answer, the extents end as SetExtentsFromSprite gives them for shape 0: (2 + 5)
    // * 128 = 896 for pitch and roll, fov 256 and yaw 0.
    EXPECT_EQ(+castle->array_0x52_82.pitch, (2 + 5) * 128);
    EXPECT_EQ(+castle->array_0x52_82.roll, (2 + 5) * 128);
    EXPECT_EQ(+castle->array_0x52_82.fov, 256);
    EXPECT_EQ(+castle->array_0x52_82.yaw, 0);
  }
}

// Entry 6 points 10000 bytes in, past the data, and entry 7 starts 10 bytes before the end yet
// needs 2 * 3 * 3 = 18. Both, like the absent 8, 76 and 1000, come back with zero size, value and
// flags and a centre pixel of 255.
TEST(FootprintShapes, DamagedOrMissingShapesAreEmpty) {
  SpriteSetWriter shapes = ScanShapes();
  shapes.AddEntry(10000, 3, 3);                  // 6: past the data
  shapes.AddEntry(shapes.datSize() - 10, 3, 3);  // 7: 18 bytes from 10 before the end
  ScopedFootprintShapes installed(shapes);
  ScopedBuildingParams params(BuildingParamsWriter().Design(3, 500, 0x01, 4).Bytes());
  ScreenMode = 0;
  const FootprintShape three = FootprintShapeAt(3);
  EXPECT_EQ(three.width, 4);
  EXPECT_EQ(three.value, 500);
  EXPECT_EQ(three.nextShape, 4);
  for (unsigned shape : {6u, 7u, 8u, 76u, 1000u}) {
    const FootprintShape empty = FootprintShapeAt(shape);
    EXPECT_EQ(empty.width + empty.height + empty.value + empty.flags, 0) << shape;
    EXPECT_EQ(FootprintCentrePixel(empty, 0, 0), 255);
  }
  ScreenMode = 1;
  // Screen mode 1 reads shape 2 as 3 wide, so SetExtentsFromSprite gives a pitch of (3 + 5) * 128
  // = 1024.
  EXPECT_EQ(FootprintShapeAt(2).width, 3);
  Thing thing{};
  SetExtentsFromSprite(&thing, 2);
  EXPECT_EQ(+thing.array_0x52_82.pitch, (3 + 5) * 128);
  ScreenMode = 0;
}

}  // namespace
