/*
 * Tests the update procedures of summoned effects, each called directly rather than through the
 * per-turn update: the teleport gate, the summoner, a summoning ring member, the launcher, the
 * rally, the satellite ring and the orbiting marker. SummonWorld gives flat land at height 10,
 * which is 320 in world units, the z most expectations rest on. Things finds live things of a
 * class and model in index order, so the tests count what an update made by comparing counts
 * before and after. Global settings a case changes, such as the palette effect, the player count
 * and the level index, are set per case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"

namespace {

// World coordinate of a point in a cell, 256 units per cell: At(20) is 5,248 and At(20, 0) is
// 5,120, the cell's west edge.
constexpr uint16_t At(int cell, int offset = 128) {
  return static_cast<uint16_t>(cell * 256 + offset);
}
bool Dead(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }
// Pointer difference from slot 0, so it holds only for things inside the thing table.
uint16_t IndexOf(const Thing* thing) { return static_cast<uint16_t>(thing - &ThingAt(0)); }
// Skips slot 0 and dead things and keeps index order.
std::vector<Thing*> Things(uint8_t thingClass, uint8_t model) {
  std::vector<Thing*> found;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == thingClass && thing.subtype_0x40_64 == model && !Dead(&thing)) {
      found.push_back(&thing);
    }
  }
  return found;
}

constexpr uint8_t kLandTile = 1;  // a tile the summoned kind may stand on

struct SummonWorld {
  // Height 10 with kLandTile; at 32 world units per height step this puts the ground at z 320.
  SummonWorld() { world.FillTerrain(10, 1, kLandTile); }
  ThingWorld world;
  ScopedThingSprites sprites;
};

// Saves the global PaletteEffect on entry and writes it back on exit, so a case that sets it does
// not leak into the next.
class PaletteEffectScope {
 public:
  PaletteEffectScope() : saved_(PaletteEffect) {}
  ~PaletteEffectScope() { PaletteEffect = saved_; }

 private:
  uint8_t saved_;
};

// ---------------------------------------------------------------------------------------
// The teleport gate

TEST(TeleportGate, LifeZeroLastsForEverAndLifeFiveServesFourTurns) {
  for (const int32_t life : {0, 5}) {
    SCOPED_TRACE(life);
    SummonWorld summon;
    ScopedSoundRecording sounds;
    Thing* gate = summon.world.Spawn(10, 34, 36, {At(20), At(20), 0});
    gate->dword_0x8 = life;
    int turns = 0;
    // The 20-turn cap stops a gate of life 0, which would otherwise never die.
    while (!Dead(gate) && turns < 20) {
      UpdateTeleportGate(gate);
      ++turns;
    }
    EXPECT_EQ(turns, life == 0 ? 20 : 5);
    EXPECT_EQ(+gate->array_0x4C_76.z, 320);
    // Sound 21 plays when the gate starts; a gate with a life also plays 20 when it ends.
    std::vector<int16_t> expected = {21};
    if (life == 5) {
      expected.push_back(20);
    }
    EXPECT_EQ(sounds.Sounds(), expected);
  }
}

TEST(TeleportGate, SendsOverlappingWizardsThatFaceItToTheDestination) {
  struct Case {
    const char* name;
    uint16_t heading;  // the gate lies due east: angle 512
    int players;
    bool local;
    bool sent;
    bool kindRecord = true;  // false: a damaged state left the wizard without one
  };
  const Case cases[] = {
      {"facing it", 512, 1, true, true},
      {"without a kind record: lands on the ground", 512, 1, true, true, false},
      {"169 off", 512 + 169, 1, true, true},
      {"170 off", 512 + 170, 1, true, false},
      {"169 off the other way", 512 - 169, 1, false, true},
      {"not counted among the players", 512, 0, true, false},
      {"twelve players read as eight", 512, 12, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SummonWorld summon;
    PaletteEffectScope palette;
    PaletteEffect = 0;
    Thing* gate = summon.world.Spawn(10, 34, 36, {At(20), At(20), 0});
    // The gate's box, and its destination two cells of 256 units each in axis_0x9A_154x at cells
    // (50, 60).
    gate->array_0x52_82 = {0, 256, 256, 256};
    gate->axis_0x9A_154x = {At(50), At(60), 0};
    gate->struct_byte_0xc_12_15 |= 0x2;  // past its first turn
    // The wizard stands at the west edge of the gate's cell, so heading 512 faces the gate; the
    // cases put the limit between 169 and 170 off in either direction.
    Thing* wizard = SpawnWizard(summon.world, {.slot = 0, .at = {At(20, 0), At(20), 0}});
    wizard->array_0x52_82 = {0, 64, 64, 64};
    wizard->word_0x1C_28 = c.heading;
    if (!c.kindRecord) {
      wizard->dword_0xA0_160x = nullptr;
    }
    // Without a kind record the wizard lands on the ground, 320, with no rest height added.
    const int restHeight = c.kindRecord ? wizard->dword_0xA0_160x->minimumHeight : 0;
    D41A0_0.NumberOfPlayers_0xe = static_cast<uint16_t>(c.players);
    // Level index 0 is the local case; only then is PaletteEffect set to 6.
    D41A0_0.LevelIndex_0xc = c.local ? 0 : 1;
    UpdateTeleportGate(gate);
    if (c.sent) {
      EXPECT_EQ(+wizard->array_0x4C_76.x, At(50));
      EXPECT_EQ(+wizard->array_0x4C_76.y, At(60));
      EXPECT_EQ(+wizard->array_0x4C_76.z, 320 + restHeight);
      EXPECT_EQ(PaletteEffect, c.local ? 6 : 0);
    } else {
      // A wizard not sent keeps its x at the cell's west edge.
      EXPECT_EQ(+wizard->array_0x4C_76.x, At(20, 0));
    }
    EXPECT_EQ(summon.world.CheckInvariants(), "");
  }
}

// ---------------------------------------------------------------------------------------
// Summons

TEST(Summoner, CallsUpToEightKindNineCreaturesBelowSixtyFourLiving) {
  struct Case {
    const char* name;
    int living;
    // The table is filled with class-4 things until exactly this many slots are free.
    int freeAfterSetUp;  // -1: plenty
    std::size_t made;
    // The expected mana matches 10,000 modulo 10,000 divided by the number made: three made gives
    // 10,000 % 3,333 = 1, eight gives 10,000 % 1,250 = 0.
    uint32_t mana;
  };
  const Case cases[] = {
      {"none living: eight, the remainder mana 0", 0, -1, 8, 0},
      {"sixty living: four", 60, -1, 4, 10000 % 2500},
      {"sixty-four living: none", 64, -1, 0, 0},
      {"three free things: three", 0, 3, 3, 10000 % 3333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SummonWorld summon;
    Thing* summoner = summon.world.Spawn(10, 36, 38, {At(20), At(20), 320});
    summoner->word_0x1A_26 = 7;
    for (int i = 0; i < c.living; ++i) {
      Thing* creature = summon.world.Spawn(5, 9, 72, {At(40), At(40), 0});
      creature->playerEntityIndex_0x94_148 = 7;
    }
    // A creature of player 8 does not count toward the limit: 60 of player 7 living still gives 64
    // - 60 = 4 made.
    Thing* stranger = summon.world.Spawn(5, 9, 72, {At(40), At(40), 0});
    stranger->playerEntityIndex_0x94_148 = 8;
    RebuildPerTurnThingLists();
    if (c.freeAfterSetUp >= 0) {
      while (FreeThingCount() > c.freeAfterSetUp) {
        summon.world.Spawn(4, 0, 0, {At(60), At(60), 0});
      }
    }
    // Counts before the call, stranger included, so only the new creatures are compared.
    const std::size_t before = Things(5, 9).size();
    UpdateSummoner(summoner);
    EXPECT_TRUE(Dead(summoner));
    const std::vector<Thing*> all = Things(5, 9);
    ASSERT_EQ(all.size() - before, c.made);
    for (std::size_t k = before; k < all.size(); ++k) {
      EXPECT_EQ(+all[k]->dword_0x90_144, c.mana);
      EXPECT_EQ(+all[k]->word_0x1A_26, 7);
      EXPECT_EQ(+all[k]->playerEntityIndex_0x94_148, 7);
    }
  }
}

TEST(Summoner, TheCircleHeadingsKeepTheirLowByte) {
  SummonWorld summon;
  Thing* summoner = summon.world.Spawn(10, 36, 38, {At(20), At(20), 320});
  RebuildPerTurnThingLists();
  UpdateSummoner(summoner);
  const std::vector<Thing*> made = Things(5, 9);
  ASSERT_EQ(made.size(), 8u);
  // Headings 256 and 768 keep only their low byte, 0.
  EXPECT_EQ(+made[1]->word_0x1C_28, 0);  // 256 & 0xFF
  EXPECT_EQ(+made[3]->word_0x1C_28, 0);  // 768 & 0xFF
  // The third creature stands two cells, 512 units, east of the summoner.
  EXPECT_EQ(+made[2]->array_0x4C_76.x, At(20) + 512);
}

TEST(SummoningRing, AMemberCallsItsCreatureAtLifeZeroAndDiesAfter) {
  SummonWorld summon;
  Thing* member = summon.world.Spawn(10, 72, 79, {At(20), At(20), 320});
  member->dword_0x8 = 2;
  member->byte_0x46_70 = 9;
  member->word_0x28_40 = 33;
  member->word_0x1A_26 = 7;
  // A whole turn in its own order makes nothing yet; the state procedure below is then called
  // directly.
  UpdateAllThings();  // the turn's own order: nothing yet
  ASSERT_TRUE(Things(5, 9).empty());
  SummoningRingMemberState_21B5B0(member);
  const std::vector<Thing*> made = Things(5, 9);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(+made[0]->byte_0x49_73, 13);
  // The creature's state is its kind 9 times 8 plus 7, 79.
  EXPECT_EQ(+made[0]->byte_0x45_69, 9 * 8 + 7);
  EXPECT_EQ(+made[0]->word_0x28_40, 33);
  EXPECT_EQ(+made[0]->word_0x2E_46, 250);
  EXPECT_EQ(+made[0]->word_0x1A_26, 7);
  EXPECT_EQ(+made[0]->dword_0x90_144, 0u);
  EXPECT_FALSE(Dead(member));
  // The second call ends the member.
  SummoningRingMemberState_21B5B0(member);
  EXPECT_TRUE(Dead(member));
}

TEST(Launcher, RisesToItsHeightThenThrowsTwoThingsBackToBack) {
  SummonWorld summon;
  ScopedSoundRecording sounds;
  Thing* launcher = summon.world.Spawn(10, 38, 40, {At(20), At(20), 320});
  launcher->dword_0x8 = 30;
  launcher->byte_0x43_67 = 10;
  launcher->byte_0x44_68 = 16;  // lava balls
  launcher->word_0x1A_26 = 7;
  launcher->word_0x2A_42 = 99;
  for (int turn = 0; turn < 16; ++turn) {
    // Sixteen updates raise it by 1,024 and throw nothing yet.
    UpdateLauncher(launcher);
  }
  EXPECT_EQ(+launcher->array_0x4C_76.z, 320 + 1024);
  EXPECT_TRUE(Things(10, 16).empty());
  UpdateLauncher(launcher);
  const std::vector<Thing*> thrown = Things(10, 16);
  ASSERT_EQ(thrown.size(), 2u);
  // The two headings differ exactly in bit 1,024.
  EXPECT_EQ(+thrown[0]->word_0x1C_28 ^ thrown[1]->word_0x1C_28, 1024);
  for (Thing* thing : thrown) {
    EXPECT_EQ(+thing->word_0x1A_26, 7);
    // Each thrown thing gets a life of 29 / 3, truncated to 9.
    EXPECT_EQ(+thing->dword_0x8, 29 / 3);
    EXPECT_EQ(+thing->word_0x1E_30, 56);
    EXPECT_EQ(+thing->word_0x2A_42, 99);
    EXPECT_EQ(+thing->byte_0x44_68, 23);
  }
  EXPECT_EQ(sounds.Sounds(), std::vector<int16_t>{23});
}

// ---------------------------------------------------------------------------------------
// The rally

TEST(Rally, TurnsTheTargetsKindAroundIt) {
  struct Case {
    const char* name;
    uint8_t targetClass;
    uint8_t kind;
    uint8_t order;
    uint8_t state;
    bool rallied;
  };
  // A creature's state is its kind times 8 plus 1; order 14 marks one already rallied.
  const Case cases[] = {
      {"same kind", 5, 4, 0, 4 * 8 + 1, true},
      {"kind 22 spared", 5, 22, 0, 22 * 8 + 1, false},
      {"already rallied", 5, 4, 14, 4 * 8 + 1, false},
      {"state 232 spared", 5, 4, 0, 232, false},
      {"a wizard target rallies nothing", 3, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SummonWorld summon;
    ScopedSoundRecording sounds;
    Thing* target = summon.world.Spawn(c.targetClass, c.kind, c.state, {At(30), At(30), 0});
    Thing* neighbour = summon.world.Spawn(c.targetClass, c.kind, c.state, {At(31), At(30), 0});
    // The neighbour is one cell from the target and the far one four, so only the neighbour lies
    // in reach.
    Thing* far = summon.world.Spawn(c.targetClass, c.kind, c.state, {At(34), At(30), 0});
    for (Thing* creature : {target, neighbour, far}) {
      creature->byte_0x49_73 = c.order;
      creature->byte_0x48_72 = 5;
    }
    Thing* rally = summon.world.Spawn(10, 74, 81, {At(20), At(20), 0});
    rally->word_0x96_150 = IndexOf(target);
    rally->byte_0x46_70 = 2;
    rally->word_0x1A_26 = 7;
    rally->word_0x2A_42 = 300;
    UpdateRally(rally);
    EXPECT_TRUE(Dead(rally));
    EXPECT_EQ(+neighbour->byte_0x49_73 == 14 && neighbour->word_0x28_40 == 7, c.rallied);
    EXPECT_EQ(+far->byte_0x49_73, c.order);
    if (c.rallied) {
      // A rallied creature keeps its old byte_0x48_72 of 5 in word_0x4A_74, takes the rally's
      // word_0x2A_42 as word_0x2E_46 and moves to state kind times 8 plus 7.
      EXPECT_EQ(+neighbour->word_0x4A_74, 5);
      EXPECT_EQ(+neighbour->byte_0x48_72, 0);
      EXPECT_EQ(+neighbour->word_0x2E_46, 300);
      EXPECT_EQ(+neighbour->byte_0x45_69, c.kind * 8 + 7);
      EXPECT_EQ(sounds.Sounds(), (std::vector<int16_t>{6, 6}));
    }
  }
}

// ---------------------------------------------------------------------------------------
// The satellite ring

Thing* MakeRing(uint16_t target) {
  Axis3D at{At(20), At(20), 400};
  Thing* head = CreateFromCreationRow(10, 76, at);
  head->word_0x96_150 = target;
  return head;
}

TEST(SatelliteRing, FollowsAndStrikesItsTargetThenCollapsesIntoABlast) {
  SummonWorld summon;
  Thing* target = summon.world.Spawn(5, 4, 33, {At(30), At(30), 320});
  target->array_0x52_82 = {100, 300, 300, 300};
  target->dword_0x8 = 100;
  Thing* head = MakeRing(IndexOf(target));
  ASSERT_NE(head, nullptr);
  UpdateSatelliteRing(head);
  EXPECT_EQ(+head->byte_0x46_70, 1);
  // After the first update the head holds 150 and 450 in these words and has moved onto the
  // target's x.
  EXPECT_EQ(+head->word_0x84_132, 150);
  EXPECT_EQ(+head->word_0x86_134, 450);
  EXPECT_EQ(+head->array_0x4C_76.x, At(30));
  // Above the target's box centre (420): the ground plus the radius before this turn's
  // change (192 from creation).
  EXPECT_EQ(+head->array_0x4C_76.z, 320 + 192);
  EXPECT_EQ(+head->word_0x2C_44, 192 + 18);
  // Killing the target makes the ring collapse within the 200-turn cap.
  target->struct_byte_0xc_12_15 |= kThingDead;
  int turns = 0;
  while (!Dead(head) && turns < 200) {
    UpdateSatelliteRing(head);
    ++turns;
  }
  EXPECT_TRUE(Dead(head));
  EXPECT_TRUE(Things(10, 77).empty()) << "every satellite dies with the head";
  // The collapse leaves one class-10 thing of model 0 in play.
  EXPECT_EQ(Things(10, 0).size(), 1u) << "the blast";
}

TEST(SatelliteRing, WithoutALiveTargetItCollapsesInsteadOfWaitingForEver) {
  // Index 0 and index 1000 give no live target.
  for (const uint16_t target : {uint16_t{0}, uint16_t{1000}}) {
    SummonWorld summon;
    Thing* head = MakeRing(target);
    ASSERT_NE(head, nullptr);
    for (int turn = 0; turn < 200 && !Dead(head); ++turn) {
      UpdateSatelliteRing(head);
    }
    EXPECT_TRUE(Dead(head));
    // A full turn after the head dies shows no satellite survives it.
    UpdateAllThings();
    EXPECT_TRUE(Things(10, 77).empty());
  }
}

TEST(SatelliteRing, ASatelliteChainCycleEndsTheWalk) {
  SummonWorld summon;
  Thing* target = summon.world.Spawn(5, 4, 33, {At(30), At(30), 320});
  target->dword_0x8 = 100;
  Thing* head = MakeRing(IndexOf(target));
  Thing& first = ThingAt(head->word_0x34_52);
  // The first satellite's next link points to itself; the update must still return and leave the
  // invariants whole.
  first.word_0x34_52 = head->word_0x34_52;  // a cycle of one
  UpdateSatelliteRing(head);
  EXPECT_EQ(summon.world.CheckInvariants(), "");
}

// ---------------------------------------------------------------------------------------
// The orbiting marker

TEST(OrbitingMarker, CirclesItsParentAndEndsWhenTheParentsLifeIsOne) {
  SummonWorld summon;
  Thing* parent = summon.world.Spawn(3, 0, 0, {At(30), At(30), 0});
  parent->dword_0x8 = 5;
  Thing* marker = summon.world.Spawn(10, 35, 37, {At(20), At(20), 0});
  marker->word_0x28_40 = IndexOf(parent);
  // The orbit radius is 300 and heading 512 points along +x, so the marker lands 300 east of the
  // parent and 256 above the ground.
  marker->word_0x82_130 = 300;
  marker->word_0x1C_28 = 512;
  OrbitingMarkerState_216530(marker);
  EXPECT_EQ(+marker->array_0x4C_76.x, At(30) + 300);
  EXPECT_EQ(+marker->array_0x4C_76.y, At(30));
  EXPECT_EQ(+marker->array_0x4C_76.z, 320 + 256);
  // Each update advances the heading by 45.
  EXPECT_EQ(+marker->word_0x1C_28, 512 + 45);
  // A parent life of 1 ends the marker on its next update.
  parent->dword_0x8 = 1;
  OrbitingMarkerState_216530(marker);
  EXPECT_TRUE(Dead(marker));
}

}  // namespace
