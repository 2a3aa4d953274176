// The village creatures: the builder's choice of design, its slope test, its walk to a
// building and its four tries beside it (never on water, never while another builder who
// built is about), the townies and villagers who move into houses with room, the flight of
// all three when hurt, and the site test of a new castle.
#include "engine/actors/creatures/village.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/guardian_fixture.h"
#include "tests/actors/village_fixture.h"
#include "tests/support/building_params_writer.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/world/footprint_fixture.h"

namespace {

using footprint_fixture::At;
using namespace village_fixture;

// A village world for one test. It also saves and restores the guardian globals the builders write
// to, and records every sound request made during the test.
struct Village : VillageWorld {
  ScopedGuardianGlobals globals;  // the builders fill the shared position
  ScopedSoundRecording sounds;

  // A creature of `kind` made by its creation entry at cell (x, y).
  Thing* Make(uint8_t kind, int x, int y) {
    // The creature is made through the class-5 creation entry for `kind`, so its state and timer
    // are the ones the game gives a new creature.
    Axis3D at{At(x, 128), At(y, 128), 0};
    return CreateFromCreationRow(5, kind, at);
  }
  // A builder at cell (x, y - 4) about to try side `timer` + 1 of the building at (x, y).
  Thing* BuilderBeside(Thing* building, int x, int y, int32_t timer) {
    // Puts an idle builder 4 cells up in y from the building, with that building as its target.
    // Its kind timer picks which side its next update tries.
    Thing* builder = SpawnCreature(world(), 12, kIdle, {At(x), At(y - 4), 0});
    builder->word_0x96_150 = IndexOf(building);
    SetKindTimer(*builder, timer);
    return builder;
  }
};

// Gives every class 10, model 45 thing in slot order. These are the buildings the tests count.
std::vector<Thing*> Buildings() { return ThingWorld::ThingsOf(10, 45); }

// A thing counts as removed once its kThingDead bit is set.
bool Removed(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }

// --- The design

// A seed whose next step is `residue` mod 60.
uint32_t SeedFor(unsigned residue) {
  // Finds seeds in the same way as the spell thief's search, but mod 60. For example, seed 0 steps
  // to 9439, which is 19 mod 60, so the first pick is 36. `residue` must be below 60, or the loop
  // never ends.
  for (uint32_t seed = 0;; ++seed) {
    if ((seed * 9377u + 9439u) % 60 == residue) {
      return seed;
    }
  }
}

struct DesignCase {
  const char* name;
  unsigned residue;  // the first pick is residue + 17
  std::vector<int> putUp;
  std::vector<int> housesOnly;
  int design;
};

// The first pick is residue + 17. From there the search moves up to the next design with the
// put-up flag. Past 75 it wraps to 17, and it falls back to 17 when no design from 17 up has the
// flag. For example, residue 10 gives a pick of 27; if 27 is only a house, the result is 40.
TEST(PickBuildingDesign, FromTheSeedToTheNextDesignBuildersPutUpWrappingTo17) {
  const DesignCase cases[] = {
      {"the first pick", 10, {27, 40}, {}, 27},
      {"a house builders do not put up is passed", 10, {40}, {27}, 40},
      {"from 75 on to 17 and up", 58, {18}, {}, 18},
      {"a first pick of 76 starts at 17", 59, {17, 75}, {}, 17},
      {"designs below 17 are never picked: 17", 0, {5}, {}, 17},
      {"none put up: 17", 30, {}, {17, 40}, 17},
  };
  for (const DesignCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    BuildingParamsWriter designs;
    for (const int design : c.putUp) {
      designs.Design(static_cast<std::size_t>(design), 1, kDesignBuildersPutUp);
    }
    for (const int design : c.housesOnly) {
      designs.Design(static_cast<std::size_t>(design), 1, kDesignHouse);
    }
    ScopedBuildingParams params(designs.Bytes());
    const uint32_t seed = SeedFor(c.residue);
    D41A0_0.dword_0x8 = seed;
    EXPECT_EQ(+PickBuildingDesign(), c.design);
    // The pick moves the game seed by exactly one step and leaves it there.
    EXPECT_EQ(+D41A0_0.dword_0x8, seed * 9377u + 9439u) << "one step of the game's seed";
  }
}

// --- The slope test

struct SlopeCase {
  const char* name;
  int cellX, cellY, w, h;
  std::vector<std::tuple<int, int, uint8_t>> heights;  // cells set above the flat 10
  bool flat;
};

// A footprint passes when its corner heights differ from each other by less than 16. For example,
// a rise of 15 over the flat 10 passes and a rise of 16 fails. Cells inside the footprint are not
// read, and a site at cell (1, 1) reads cell (255, 255) across the map's edge.
TEST(CellSlopeCheck, TheFourCornersDifferByLessThanTheLimit) {
  const SlopeCase cases[] = {
      {"flat", 100, 100, 5, 5, {}, true},
      {"a corner 15 higher", 100, 100, 5, 5, {{103, 103, 25}}, true},
      {"a corner 16 higher", 100, 100, 5, 5, {{103, 103, 26}}, false},
      {"a corner 16 lower", 100, 100, 5, 5, {{98, 103, 0}}, true},
      {"only the corners count", 100, 100, 5, 5, {{100, 100, 60}, {99, 98, 60}}, true},
      // Columns 99 + rows 98: an odd sum, the footprint moves one column east.
      {"odd sum: the west corner is not read", 101, 100, 4, 5, {{99, 98, 40}}, true},
      {"odd sum: the moved east corner is", 101, 100, 4, 5, {{104, 98, 40}}, false},
      {"across the map's edge", 1, 1, 5, 5, {{255, 255, 40}}, false},
  };
  for (const SlopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    // The whole map is flat at height 10, so only the heights each case sets can differ.
    world.FillTerrain(10, 1, 1);
    for (const auto& [x, y, height] : c.heights) {
      world.SetHeight(x, y, height);
    }
    const Axis3D at{At(c.cellX, 128), At(c.cellY, 128), 0};
    EXPECT_EQ(CellSlopeCheck(at, c.w, c.h, 16), c.flat);
  }
}

// --- The builder

TEST(Builder, WandersChoosesTheNearestBuildingWalksThereBuildsBesideItAndMovesIn) {
  // A builder starting 12 cells below the nearer house goes from 97 to 99, then 98, 96, and at
  // last 105. The house at (60, 100) is farther away and is never chosen. Only the one new
  // building may lie within 4096 of the nearer house.
  Village v;
  Thing* far = v.w.Standing(kLargeHouse, 60, 100, 1000);
  Thing* near = v.w.Standing(kLargeHouse, 100, 100, 1000);
  Thing* builder = v.Make(12, 100, 112);
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(+builder->byte_0x45_69, 97);
  // A freshly made builder starts with dword_0x10_16 at 2.
  EXPECT_EQ(+builder->dword_0x10_16, 2u);
  std::vector<int> states{97};
  // World turns run until the builder reaches 105, at most 1000 of them, and each change of state
  // is recorded once.
  for (int turn = 0; turn < 1000 && builder->byte_0x45_69 != 105; ++turn) {
    UpdateAllThings();
    if (builder->byte_0x45_69 != states.back()) {
      states.push_back(builder->byte_0x45_69);
    }
  }
  // It roams three think intervals, chooses, walks and tries the sides in turn.
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(states[1], 99);
  EXPECT_EQ(states[2], 98);
  EXPECT_EQ(states[3], 96);
  EXPECT_EQ(states.back(), 105);
  EXPECT_EQ(+builder->byte_0x3D_61, 1);
  EXPECT_EQ(+builder->word_0x96_150, 0);
  const std::vector<Thing*> buildings = Buildings();
  ASSERT_EQ(buildings.size(), 3u);
  const Thing* built = nullptr;
  for (const Thing* building : buildings) {
    if (building != near && building != far) {
      built = building;
    }
  }
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(+built->byte_0x46_70, kBuilt);
  // The int16_t cast turns the coordinate difference into a signed value, so a position across the
  // map's edge still gives a small distance.
  EXPECT_LE(std::abs(static_cast<int16_t>(built->array_0x4C_76.x - near->array_0x4C_76.x)), 4096)
      << "beside the nearer building";
  EXPECT_LE(std::abs(static_cast<int16_t>(built->array_0x4C_76.y - near->array_0x4C_76.y)), 4096);
  bool builtSound = false;
  for (const ScopedSoundRecording::Request& request : v.sounds.Requests()) {
    // The build is confirmed by a sound request from the builder with the values -1 and 10.
    builtSound = builtSound || request == ScopedSoundRecording::Request{IndexOf(builder), -1, 10};
  }
  EXPECT_TRUE(builtSound);
}

struct SideCase {
  int32_t timer;
  int side;  // 1 east, 2 west, 3 south, 4 north; 0 none tried
};

// Timers 0 to 3 try the east, west, south and north sides. Any timer of 4 or more tries no side,
// and sends the builder back to roaming, with a timer of 1 and no target.
TEST(Builder, TriesTheFourSidesInTheOrderOfItsTimer) {
  const SideCase cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {9, 0}};
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.timer);
    Village v;
    Thing* building = v.w.Standing(kLargeHouse, 100, 100, 1000);
    Thing* builder = v.BuilderBeside(building, 100, 100, c.timer);
    RebuildLists();
    BuilderUpdate(builder);
    const std::vector<Thing*> buildings = Buildings();
    if (c.side == 0) {
      EXPECT_EQ(buildings.size(), 1u);
      EXPECT_EQ(+builder->byte_0x45_69, 97);
      EXPECT_EQ(+builder->dword_0x10_16, 1u);
      EXPECT_EQ(+builder->word_0x96_150, 0);
      continue;
    }
    ASSERT_EQ(buildings.size(), 2u);
    // The new building takes a later slot than the standing one, so it comes second.
    const Thing& built = *buildings[1];
    EXPECT_EQ(+built.byte_0x45_69, 51) << "it rises";
    EXPECT_EQ(+built.byte_0x46_70, kBuilt);
    const int dx = static_cast<int16_t>(built.array_0x4C_76.x - building->array_0x4C_76.x);
    const int dy = static_cast<int16_t>(built.array_0x4C_76.y - building->array_0x4C_76.y);
    // Past the building's half width and the new one's, two cells at most to the side.
    const int away = 1664 + 1280;
    switch (c.side) {
      case 1:
        EXPECT_GT(dx, away);
        EXPECT_LE(std::abs(dy), 1280);
        break;
      case 2:
        EXPECT_LT(dx, -away);
        EXPECT_LE(std::abs(dy), 1280);
        break;
      case 3:
        EXPECT_GT(dy, away);
        EXPECT_LE(std::abs(dx), 1280);
        break;
      default:
        EXPECT_LT(dy, -away);
        EXPECT_LE(std::abs(dx), 1280);
        break;
    }
    EXPECT_EQ(+builder->byte_0x45_69, 105) << "it lives like a townie from now on";
    EXPECT_EQ(+builder->byte_0x3D_61, 1);
    EXPECT_EQ(+builder->word_0x96_150, 0);
  }
}

struct RefusalCase {
  const char* name;
  std::function<void(Village& v, Thing& building)> setUp;
  uint8_t state;
  uint32_t timer;
  bool keepsTarget;
};

// Water makes the builder drop its target and go back to 97 with timer 2. A slope, something on
// the site, or another builder who built keeps the target and leaves the builder in 96 with timer
// 1, ready for the next side. A lost or changed building makes it drop the target, with timer 5.
TEST(Builder, RefusesWaterSlopesTakenSitesAndAGoneBuilding) {
  // Side 1 (timer 0): the place lies 12 to 15 cells east of the building, 2 to 5 north.
  const auto paintEast = [](Village& v, auto paint) {
    for (int y = 90; y <= 105; ++y) {
      for (int x = 106; x <= 125; ++x) {
        paint(v.world(), x, y);
      }
    }
  };
  const RefusalCase cases[] = {
      {"water",
       [&](Village& v, Thing&) {
         paintEast(v, [](ThingWorld& w, int x, int y) { w.SetTile(x, y, 0); });
       },
       97, 2, false},
      {"a slope",
       [&](Village& v, Thing&) {
         paintEast(v, [](ThingWorld& w, int x, int y) {
           // The height climbs 4 per column, from 10 at column 106 to 86 at column 125, far past
           // the slope limit.
           w.SetHeight(x, y, static_cast<uint8_t>(10 + 4 * (x - 106)));
         });
       },
       96, 1, true},
      {"another building", [](Village& v, Thing&) { v.w.Standing(kWorkshop, 114, 97, 1000); }, 96,
       1, true},
      {"a castle",
       [](Village& v, Thing&) {
         v.world().Spawn(3, 2, 4, {At(113), At(97), 0});
       },
       96, 1, true},
      {"a site blocker",
       [](Village& v, Thing&) {
         v.world().Spawn(10, 67, 61, {At(113), At(97), 0});
       },
       96, 1, true},
      {"a builder who built is about",
       [](Village& v, Thing&) {
         // A builder that has built blocks building even from cell (30, 30), far from this site.
         SpawnCreature(v.world(), 12, kRoam, {At(30), At(30), 0})->byte_0x3D_61 = 1;
       },
       96, 1, true},
      {"the building is gone", [](Village&, Thing& b) { FreeThing(&b); }, 97, 5, false},
      {"the target is no building", [](Village&, Thing& b) { b.subtype_0x40_64 = 39; }, 97, 5,
       false},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Village v;
    Thing* building = v.w.Standing(kLargeHouse, 100, 100, 1000);
    Thing* builder = v.BuilderBeside(building, 100, 100, 0);
    c.setUp(v, *building);
    const std::size_t before = Buildings().size();
    RebuildLists();
    BuilderUpdate(builder);
    EXPECT_EQ(Buildings().size(), before);
    EXPECT_EQ(+builder->byte_0x45_69, c.state);
    EXPECT_EQ(+builder->dword_0x10_16, c.timer);
    EXPECT_EQ(builder->word_0x96_150 != 0, c.keepsTarget);
    // Whatever the refusal, the builder's byte_0x3D_61 stays 0, because only a build sets it.
    EXPECT_EQ(+builder->byte_0x3D_61, 0);
  }
}

// Once builder a has built, builder b is refused on each of the next three turns, which uses up
// sides 1 to 3 of its timer. When a is freed, b builds on side 4.
TEST(Builder, TwoBuildersNeverBuildInTheSameTurns) {
  Village v;
  Thing* first = v.w.Standing(kLargeHouse, 60, 60, 1000);
  Thing* second = v.w.Standing(kLargeHouse, 180, 180, 1000);
  Thing* a = v.BuilderBeside(first, 60, 60, 0);
  Thing* b = v.BuilderBeside(second, 180, 180, 0);
  RebuildLists();
  BuilderUpdate(a);
  ASSERT_EQ(+a->byte_0x45_69, 105);
  ASSERT_EQ(Buildings().size(), 3u);
  for (int turn = 0; turn < 3; ++turn) {
    RebuildLists();
    BuilderUpdate(b);
    EXPECT_EQ(+b->byte_0x45_69, 96) << turn;
  }
  EXPECT_EQ(Buildings().size(), 3u);
  FreeThing(a);  // the first builder has moved in
  RebuildLists();
  BuilderUpdate(b);  // its last side
  EXPECT_EQ(+b->byte_0x45_69, 105);
  EXPECT_EQ(Buildings().size(), 4u);
}

// --- Townies and villagers

struct HouseCase {
  const char* name;
  uint8_t design;
  uint32_t occupants;
  int distance;
  bool entersThenRemoved;
  bool keepsTarget;
};

// Each case runs for both townies (13) and villagers (14). A dweller within 2048 of a house with
// room goes in and dies at once. At 2049 it walks on toward the house. A house that is full, or a
// hut whose capacity is 0, is dropped as a target.
TEST(HouseDwellers, WalkIntoAHouseWithRoomAndNoOther) {
  const HouseCase cases[] = {
      {"room inside", kLargeHouse, 3, 2048, true, true},
      {"full", kLargeHouse, 4, 1000, false, false},
      {"a hut that holds nobody", kHut, 0, 1000, false, false},
      {"still far: it walks on", kLargeHouse, 0, 2049, false, true},
  };
  for (const uint8_t kind : {13, 14}) {
    for (const HouseCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == 13 ? " (townie)" : " (villager)"));
      Village v;
      Thing* house = v.w.Standing(c.design, 100, 100, 1000);
      house->dword_0x10_16 = c.occupants;
      Thing* dweller = SpawnCreature(
          v.world(), kind, kRoam,
          {house->array_0x4C_76.x, static_cast<uint16_t>(house->array_0x4C_76.y - c.distance),
           house->array_0x4C_76.z},
          0);
      dweller->word_0x96_150 = IndexOf(house);
      // This is the value word_0x82_130 falls back to when the dweller drops its house, as the
      // "back to a walk" check shows. word_0x82_130 starts at 0, so that fall-back is visible.
      dweller->word_0x86_134 = 18;
      dweller->word_0x82_130 = 0;
      dweller->dword_0x90_144 = 500;
      RebuildLists();
      (kind == 13 ? TownieUpdate : VillagerUpdate)(dweller);
      EXPECT_EQ(dweller->word_0x96_150 != 0, c.keepsTarget);
      if (c.entersThenRemoved) {
        EXPECT_EQ(+house->dword_0x10_16, c.occupants + 1);
        // kind * 8 + kDie is the die state. For a townie that is 13 * 8 + kDie, the 108 the fear
        // test expects of a killed townie.
        EXPECT_EQ(+dweller->byte_0x45_69, kind * 8 + kDie);
        EXPECT_EQ(+dweller->dword_0x10_16, 1u);
        UpdateAllThings();  // its die state
        EXPECT_TRUE(Removed(dweller));
        int orbs = 0;
        // Every slot is scanned for mana orbs, the class 10, model 39 things.
        for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
          orbs += ThingAt(index).type_0x3F_63 == 10 && ThingAt(index).subtype_0x40_64 == 39;
        }
        EXPECT_EQ(orbs, 0) << "its mana goes in with it";
        continue;
      }
      EXPECT_EQ(+house->dword_0x10_16, c.occupants);
      EXPECT_EQ(+dweller->byte_0x45_69, kind * 8 + kRoam);
      if (c.keepsTarget) {
        // A dweller that keeps its target is turned to face the house.
        EXPECT_EQ(+dweller->word_0x20_32, DirectionTo(*dweller, *house));
      } else {
        EXPECT_EQ(+dweller->word_0x82_130, 18) << "back to a walk";
      }
    }
  }
}

// The workshop at y 104 is nearest but is no house, so the house at y 120 is chosen over the one
// at y 140, and word_0x82_130 becomes 30. Then, with no target and age 1, the next update makes no
// choice.
TEST(HouseDwellers, WithoutATargetTheyChooseTheNearestHouse) {
  Village v;
  Thing* workshop = v.w.Standing(kWorkshop, 100, 104, 1000);
  Thing* house = v.w.Standing(kLargeHouse, 100, 120, 1000);
  v.w.Standing(kLargeHouse, 100, 140, 1000);
  Thing* villager = SpawnCreature(v.world(), 14, kRoam, {At(100), At(100), 0}, 0);
  villager->word_0x86_134 = 18;
  RebuildLists();
  VillagerUpdate(villager);
  EXPECT_EQ(+villager->word_0x96_150, IndexOf(house)) << "the workshop is no house";
  EXPECT_NE(+villager->word_0x96_150, IndexOf(workshop));
  EXPECT_EQ(+villager->word_0x82_130, 30);
  villager->word_0x96_150 = 0;
  villager->word_0x82_130 = 18;
  villager->byte_0x3E_62 = 1;  // no decision this turn
  VillagerUpdate(villager);
  EXPECT_EQ(+villager->word_0x96_150, 0);
}

TEST(HouseDwellers, ATownieWalksToTheHouseAndIn) {
  Village v;
  Thing* house = v.w.Standing(kLargeHouse, 100, 100, 1000);
  house->dword_0x10_16 = 0;
  Thing* townie = v.Make(13, 100, 112);
  ASSERT_NE(townie, nullptr);
  int turns = 0;
  // The townie's type becomes 0 once it has gone inside. Up to 2000 world turns are allowed for
  // the walk.
  while (townie->type_0x3F_63 != 0 && turns < 2000) {
    UpdateAllThings();
    ++turns;
  }
  EXPECT_EQ(+townie->type_0x3F_63, 0) << "gone inside";
  EXPECT_EQ(+house->dword_0x10_16, 1u);
}

// --- Fear

struct FearCase {
  const char* name;
  uint8_t kind;
  uint8_t state;
  void (*procedure)(Thing*);
  uint8_t fleeState;
  uint8_t dieState;
};

// A hit of 300 makes the creature flee from the wizard at its run value of 54, and the wizard's
// record word_0x248_584 becomes 200. A hit of 1500 kills it instead, and it records the wizard as
// its killer. Only BuilderRoam clears byte_0x3D_61.
TEST(VillageCreatures, FleeWhenHurtAndMarkTheWizard) {
  const FearCase cases[] = {
      {"builder roaming", 12, 97, BuilderRoam, 102, 100},
      {"builder walking to a building", 12, 98, BuilderAttack, 102, 100},
      {"builder choosing", 12, 99, BuilderFollow, 102, 100},
      {"builder who built", 12, 105, TownieUpdate, 110, 108},
      {"townie", 13, 105, TownieUpdate, 110, 108},
      {"villager", 14, 113, VillagerUpdate, 118, 116},
  };
  for (const FearCase& c : cases) {
    for (const bool killed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (killed ? ", killed" : ", hurt"));
      Village v;
      // The wizard stands 10 cells east of the creature, at height 500.
      Thing* wizard = SpawnWizard(v.world(), {.slot = 0, .at = {At(110), At(100), 500}});
      Thing* creature = SpawnCreature(v.world(), c.kind, 0, {At(100), At(100), 0});
      creature->byte_0x45_69 = c.state;
      creature->word_0x84_132 = 54;
      creature->word_0x82_130 = 18;
      creature->byte_0x3D_61 = 1;
      creature->str_0x5E_94.dword_0x5E_94 = killed ? 1500 : 300;
      creature->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
      RebuildLists();
      c.procedure(creature);
      if (killed) {
        EXPECT_EQ(+creature->byte_0x45_69, c.dieState);
        EXPECT_EQ(+creature->word_0x24_36, IndexOf(wizard));
        continue;
      }
      EXPECT_EQ(+creature->byte_0x45_69, c.fleeState);
      EXPECT_EQ(+creature->word_0x96_150, IndexOf(wizard));
      EXPECT_EQ(+creature->word_0x82_130, 54) << "it runs";
      EXPECT_EQ(+creature->dword_0x8, 700);
      EXPECT_EQ(+RecordOf(wizard).word_0x248_584, 200);
      EXPECT_EQ(+creature->byte_0x3D_61, c.procedure == BuilderRoam ? 0 : 1);
    }
  }
}

// --- The castle site

struct SiteCase {
  const char* name;
  LevelKind level;
  int cellX, cellY;
  std::function<void(ThingWorld& world)> setUp;
  bool clear;
};

TEST(CastleSiteIsClear, NoCastleOrBuildingNearAndNoBuiltCellUpAndLeft) {
  // Sets flag bits in the terrain plane at cell (x, y). Both coordinates wrap at 256, so cells
  // across the map's edge can be marked.
  const auto built = [](int x, int y, uint8_t bits) {
    return [=](ThingWorld&) { MapTerrainPlane[((y & 255) << 8) | (x & 255)] |= bits; };
  };
  // A thing (dx, dy) from the site at cell (100, 100).
  const auto near = [](uint8_t thingClass, uint8_t model, uint8_t state, int dx, int dy) {
    return [=](ThingWorld& world) {
      Thing* thing = world.Spawn(
          thingClass, model, state,
          {static_cast<uint16_t>(At(100, 128) + dx), static_cast<uint16_t>(At(100, 128) + dy), 0});
      thing->array_0x52_82.pitch = 1000;
      thing->array_0x52_82.roll = 400;
    };
  };
  // A castle blocks out to its pitch + 2560, so 1000 + 2560 = 3560 blocks and 3561 is clear. A
  // building is measured by its roll, so 400 + 2560 = 2960 blocks. Built cells from 92 to 99, up
  // and left of the site, block it, but its own cell does not. Bit 0x08 blocks only in a cave.
  const SiteCase cases[] = {
      {"open ground", LevelKind::Day, 100, 100, [](ThingWorld&) {}, true},
      {"a castle within its half width and 2,560", LevelKind::Day, 100, 100, near(3, 2, 4, 3560, 0),
       false},
      {"a castle just beyond", LevelKind::Day, 100, 100, near(3, 2, 4, 3561, 0), true},
      {"a building within", LevelKind::Day, 100, 100, near(10, 45, 56, 0, -2960), false},
      {"a building just beyond", LevelKind::Day, 100, 100, near(10, 45, 56, 0, -2961), true},
      {"a balloon is no castle", LevelKind::Day, 100, 100, near(3, 3, 9, 0, 0), true},
      {"a built cell at the far corner", LevelKind::Day, 100, 100, built(92, 92, 0x80), false},
      {"a built cell at the near corner", LevelKind::Day, 100, 100, built(99, 99, 0x80), false},
      {"a built cell under the site itself", LevelKind::Day, 100, 100, built(100, 100, 0x80), true},
      {"a built cell a column too far", LevelKind::Day, 100, 100, built(91, 99, 0x80), true},
      {"a closed cell in a cave", LevelKind::Cave, 100, 100, built(95, 95, 0x08), false},
      {"a closed cell outside a cave", LevelKind::Day, 100, 100, built(95, 95, 0x08), true},
      {"across the map's edge", LevelKind::Day, 3, 3, built(253, 1, 0x80), false},
  };
  for (const SiteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world(c.level);
    world.FillTerrain(10, 1, 1);
    c.setUp(world);
    RebuildLists();
    // Both the site and the cells it checks are given as cell centres, the same as the things
    // placed by `near`.
    EXPECT_EQ(CastleSiteIsClear(At(c.cellX, 128), At(c.cellY, 128)), c.clear);
  }
}

}  // namespace
