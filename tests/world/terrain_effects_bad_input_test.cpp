/*
 * Runs a table of effects whose members hold out-of-range values, each built by its make lambda,
 * turned at most 40 times with the per-turn lists rebuilt before each turn, then checked by its
 * check lambda. Each case gets a fresh EffectWorld, and a case that returns at all has ended
 * without hanging. The checks confirm the effect died, handed out nothing, made the expected count
 * of things or left the world invariants whole.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/shell/core/game_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/support/spell_wizards.h"
#include "tests/world/terrain_effects_fixture.h"

namespace {

using namespace terrain_effects_fixture;

// What saves, spell values and level records may put in the members: every case runs to its
// end without a division by zero, a read outside a table or an endless loop.
struct BadCase {
  const char* name;
  // Builds the case's world and returns the thing whose turns are run.
  std::function<Thing*(EffectWorld& w)> make;
  // Gets the world and that same thing after the turns; an empty check only needs the turns to
  // return.
  std::function<void(EffectWorld& w, Thing* thing)> check;
};

TEST(TerrainEffectsBadInput, RunToTheirEndSafely) {
  const BadCase cases[] = {
      {"earthquake of maximum life 0 does no damage",
       [](EffectWorld& w) {
         // Life 0 with word_0x2A_42 of 20,000; the check expects that word brought back to 0.
         Thing* quake = w.Effect(71, 78, 50, 50, 0);
         quake->word_0x2A_42 = 20000;
         return quake;
       },
       [](EffectWorld&, Thing* quake) { EXPECT_EQ(+quake->word_0x2A_42, 0); }},
      {"fire ring of maximum life 0 hands out nothing",
       [](EffectWorld& w) {
         Thing* ring = w.Effect(17, 17, 50, 50, 3);
         // Maximum life 0 against a current life of 3, with a creature standing on the ring's
         // cell.
         ring->dword_0x4 = 0;
         ring->word_0x2A_42 = 3000;
         Thing* victim = w.world.Spawn(5, 4, 32, {At(50), At(50), 0});
         victim->byte_0x38_56 = 1;
         return ring;
       },
       [](EffectWorld&, Thing*) {
         for (const Thing* creature : LiveThings(5)) {
           EXPECT_EQ(creature->str_0x5E_94.dword_0x5E_94, 0u);
         }
       }},
      {"a vent names vents and bursts past the table",
       [](EffectWorld& w) {
         Thing* vent = w.Effect(18, 18, 50, 50, 1);
         vent->array_0x4C_76.z = kGround * 32;
         // Both D41A0_0 words are set far above their usual values; the check expects exactly one
         // model-19 thing.
         D41A0_0.word_0x31 = 1500;
         D41A0_0.word_0x33 = 60000;
         return vent;
       },
       [](EffectWorld&, Thing*) { EXPECT_EQ(LiveThings(10, 19).size(), 1u); }},
      {"strikes at a target past the table",
       [](EffectWorld& w) {
         Thing* strike = w.Effect(65, 70, 50, 50, 1);
         // Index 1000 names no thing in the table.
         strike->word_0x96_150 = 1000;
         return strike;
       },
       [](EffectWorld&, Thing* strike) { EXPECT_TRUE(Dead(strike)); }},
      {"a whirlwind chain leading past the table",
       [](EffectWorld& w) {
         Thing* head = w.Effect(22, 22, 50, 50, 0);
         // The chain's next link, 4,000, lies outside the table.
         head->word_0x34_52 = 4000;
         return head;
       },
       [](EffectWorld&, Thing* head) { EXPECT_TRUE(Dead(head)); }},
      {"a whirlwind chain that loops",
       [](EffectWorld& w) {
         Thing* head = w.Effect(22, 22, 50, 50, 3);
         Thing* a = w.Effect(75, 82, 50, 50, 0);
         Thing* b = w.Effect(75, 82, 50, 50, 0);
         head->word_0x34_52 = static_cast<uint16_t>(ThingIndex(a));
         a->word_0x34_52 = static_cast<uint16_t>(ThingIndex(b));
         // b links back to a, so a walk that follows the links never reaches an end.
         b->word_0x34_52 = static_cast<uint16_t>(ThingIndex(a));
         return head;
       },
       [](EffectWorld&, Thing* head) { EXPECT_TRUE(Dead(head)); }},
      {"a fire with the local wizard past the table",
       [](EffectWorld& w) {
         // The local player's index is set to 2,000 before the fire is made.
         LocalPlayerRecord().playerIndex_0x00a_2BE4_11240 = 2000;
         return w.Effect(6, 6, 50, 50, 5);
       },
       [](EffectWorld&, Thing* fire) { EXPECT_TRUE(Dead(fire)); }},
      {"walls of 65,535 by 65,535",
       [](EffectWorld& w) {
         // Life and dword_0x10_16 both hold 65,535, the largest 16-bit value.
         Thing* wall = w.Effect(27, 27, 50, 50, 0xFFFF);
         wall->dword_0x10_16 = 0xFFFF;
         return wall;
       },
       [](EffectWorld&, Thing* wall) { EXPECT_TRUE(Dead(wall)); }},
      {"a pillar of radius 65,535",
       [](EffectWorld& w) {
         // CaveLevel is set before creation so the pillar is made on a cave level.
         CaveLevel = 1;
         Thing* pillar = w.Effect(83, 90, 50, 50, 4);
         pillar->axis_0x9A_154x.x = 0xFFFF;
         return pillar;
       },
       [](EffectWorld&, Thing* pillar) { EXPECT_TRUE(Dead(pillar)); }},
      {"a lava walker a save left linked",
       [](EffectWorld& w) {
         Thing* walker = w.Effect(15, 15, 50, 50, 6);
         walker->word_0x1C_28 = 512;
         return walker;
       },
       [](EffectWorld& w, Thing*) { EXPECT_EQ(w.world.CheckInvariants(), ""); }},
      {"a sinkhole pulling over a cell list that loops",
       [](EffectWorld& w) {
         // Two class-2 things on the neighbouring cell link to each other through word_0x16_22, a
         // list with no end, within the sinkhole's reach.
         Thing* sinkhole = w.Effect(67, 73, 50, 50, 3);
         Thing* a = w.world.Spawn(2, 0, 0, {At(51), At(51), 0});
         Thing* b = w.world.Spawn(2, 0, 0, {At(51), At(51), 0});
         a->word_0x16_22 = static_cast<uint16_t>(ThingIndex(b));
         b->word_0x16_22 = static_cast<uint16_t>(ThingIndex(a));
         return sinkhole;
       },
       [](EffectWorld&, Thing*) {}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EffectWorld w;
    Thing* thing = c.make(w);
    // The 40-turn cap and the death check together bound every case.
    for (int turn = 0; turn < 40 && !Dead(thing); ++turn) {
      RebuildPerTurnThingLists();
      Turn(thing);
    }
    c.check(w, thing);
  }
}

}  // namespace
