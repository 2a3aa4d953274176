// Creature kind 25, the splitter: the large one's split into three small ones with its mana
// and their remainder, the small ones' 53 turns beyond harm, their choice by the killer, the
// wear of 60 a turn on the killer's castle, the wander of 100 turns before they die, and the
// release and order states.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/spell_wizards.h"

namespace {

// The place where the large one is made, and where the wear tests put the castle.
constexpr Axis3D kAt{0x8080, 0x8080, 0};
constexpr uint8_t kGround = 4;  // x 32 = 128

// Makes a large splitter of age 1 on land filled at ground height kGround.
Thing* Large(ThingWorld& world) {
  world.FillTerrain(kGround, 1, kLandTile);
  Thing* large = MakeCreature(25, kAt);
  large->byte_0x3E_62 = 1;
  return large;
}

// Scans every slot from 1 for kind-25 creatures whose byte_0x46_70 is not zero. This relies on the
// large one keeping that byte at 0 unless a test sets it. The result is in slot order.
std::vector<Thing*> SmallOnes() {
  std::vector<Thing*> small;
  for (uint32_t i = 1; i < kThingCount; ++i) {
    Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == 5 && thing.subtype_0x40_64 == 25 && thing.byte_0x46_70 != 0) {
      small.push_back(&thing);
    }
  }
  return small;
}

// Gives the mana of each thing in turn, so the split shares can be compared in slot order.
std::vector<uint32_t> ManaOf(const std::vector<Thing*>& things) {
  std::vector<uint32_t> mana;
  for (const Thing* thing : things) {
    mana.push_back(+thing->dword_0x90_144);
  }
  return mana;
}

// Gives the mana of each class 10, model 39 thing in slot order. These are the orbs that released
// mana becomes.
std::vector<uint32_t> OrbMana() {
  std::vector<uint32_t> mana;
  for (uint32_t i = 1; i < kThingCount; ++i) {
    const Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == 10 && thing.subtype_0x40_64 == 39) {
      mana.push_back(+thing.dword_0x90_144);
    }
  }
  return mana;
}

// `free` limits how many things may still be made: 0 sets no limit, and a negative value leaves no
// room at all.
struct SplitCase {
  const char* name;
  uint32_t mana;
  int free;  // 0: all
  std::vector<uint32_t> smallMana;
  std::vector<uint32_t> orbMana;
};

// The large one's mana is shared out in three parts, and the third part keeps the remainder. For
// example, 1000 / 3 = 333 for each of the first two, and the third gets 1000 - 666 = 334. With
// room for only two, the third share vanishes without an orb.
TEST(Splitter, TheLargeOneSplitsItsManaThreeWaysOrReleasesItWithNoRoom) {
  const SplitCase cases[] = {
      {"three equal shares", 3750, 0, {1250, 1250, 1250}, {}},
      {"the third takes the remainder", 1000, 0, {333, 333, 334}, {}},
      {"room for two", 1000, 2, {333, 333}, {}},
      // kept: the release splits by thousands, and with one thing free only the first share
      // finds an orb.
      {"room for one", 3750, 1, {}, {1250}},
      {"no room", 3750, -1, {}, {}},
  };
  for (const SplitCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* large = Large(world);
    Thing* killer = world.Spawn(5, 17, 137, kAt);
    large->dword_0x90_144 = test.mana;
    large->word_0x26_38 = IndexOf(killer);
    // The large one's turn in state 204 is the one that splits it, and that turn moves it to 205.
    large->byte_0x45_69 = 204;
    // This is the count of things still to kill. Each split adds 3 to it, whether or not the small
    // ones could be made, so 10 becomes 13.
    D41A0_0.str_0x364D2.dword_0x364D2 = 10;
    // This is the kind's counter that the small ones take their ages from, so they come out as 40,
    // 41 and 42.
    D41A0_0.array_0x10[25] = 40;
    if (test.free != 0) {
      // A LeaveFree call of 0 means nothing at all can be made; only a `free` of 0 leaves the
      // slots unlimited.
      LeaveFree(world, test.free < 0 ? 0 : test.free);
    }
    RunTurn(large);
    EXPECT_EQ(+large->byte_0x45_69, 205);
    EXPECT_EQ(+D41A0_0.str_0x364D2.dword_0x364D2, 13u) << "three more to kill, made or not";
    const std::vector<Thing*> small = SmallOnes();
    EXPECT_EQ(ManaOf(small), test.smallMana);
    EXPECT_EQ(OrbMana(), test.orbMana);
    for (std::size_t i = 0; i < small.size(); ++i) {
      const Thing& one = *small[i];
      EXPECT_EQ(+one.byte_0x45_69, 200);
      EXPECT_EQ(+one.byte_0x46_70, 1);
      EXPECT_EQ(+one.dword_0x8, 80);
      EXPECT_EQ(+one.word_0x2A_42, 15000);
      EXPECT_EQ(+one.dword_0xA0_160x, ThingTypeRecordAt(36));
      EXPECT_EQ(+one.word_0x84_132, 35);
      EXPECT_EQ(+one.word_0x82_130, 85);
      EXPECT_EQ(+one.word_0x5A_90, 314);
      EXPECT_EQ(+one.array_0x52_82.pitch, 32);
      EXPECT_EQ(+one.word_0x24_36, IndexOf(killer));
      EXPECT_EQ(+one.array_0x4C_76.x, +large->array_0x4C_76.x);
      EXPECT_EQ(+one.byte_0x3E_62, 40 + static_cast<int>(i)) << "ages from the kind's counter";
    }
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// A small one fresh from a split, its killer `killer`.
Thing* SmallOne(ThingWorld& world, uint16_t killer) {
  Thing* large = Large(world);
  large->word_0x26_38 = killer;
  large->byte_0x45_69 = 204;
  RunTurn(large);
  FreeThing(large);
  const std::vector<Thing*> small = SmallOnes();
  for (Thing* other : small) {
    if (other != small[0]) {
      FreeThing(other);
    }
  }
  small[0]->byte_0x3E_62 = 1;
  return small[0];
}

// Each turn the wizard deals 500 fresh damage. For 53 turns the small one stays in 200 and
// dword_0x8 stays at 80. On the 54th turn the hit lands, the small one goes to 204, and it records
// the wizard as its killer.
TEST(Splitter, ASmallOneCannotBeHurtForItsFirst53Turns) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* wizard = SpawnWizard(world, {.at = {0x2000, 0x2000, 0}});
  Thing* small = SmallOne(world, 0);
  int turns = 0;
  while (small->byte_0x45_69 == 200 && turns < 100) {
    // The damage is set again before every turn, so the hit is pending on each one of them.
    small->str_0x5E_94.dword_0x5E_94 = 500;
    small->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
    RunTurn(small);
    ++turns;
    if (small->byte_0x45_69 == 200) {
      EXPECT_EQ(+small->dword_0x8, 80) << turns;
    }
  }
  EXPECT_EQ(turns, 54);
  EXPECT_EQ(+small->byte_0x45_69, 204);
  EXPECT_EQ(+small->word_0x24_36, IndexOf(wizard));
}

// The spin: while it cannot be hurt it whirls round, faster than it runs.
TEST(Splitter, ItWhirlsWhileItCannotBeHurt) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* small = SmallOne(world, 0);
  // With word_0x14_20 cleared, one turn moves the small one from phase 1 to phase 2.
  small->word_0x14_20 = 0;
  RunTurn(small);
  EXPECT_EQ(+small->byte_0x46_70, 2);
  EXPECT_EQ(+small->dword_0x10_16, 51u);
  EXPECT_EQ(+small->word_0x5A_90, 313) << "on land it walks";
  EXPECT_EQ(+small->word_0x82_130, 60 + 50);
}

// The killer is described by its class and model and by whether it owns a castle. Then come the
// phase expected after the choice and the bounds of dword_0x10_16 for the phases that wait.
struct ChoiceCase {
  const char* name;
  uint8_t killerClass, killerModel;
  bool castle;
  uint8_t phase;
  int leastCount, mostCount;
};

// From phase 3, a killer with a castle sends it to phase 5, with the killer as its target. A
// wizard without a castle sends it to phase 4, with a count from 100 to 199. A creature or a
// balloon sends it to phase 8, with a count of exactly 100.
TEST(Splitter, ItsKillerDecidesWhereItGoes) {
  const ChoiceCase cases[] = {
      {"a wizard with a castle", 3, 0, true, 5, 0, 0},
      {"a computer wizard with a castle", 3, 1, true, 5, 0, 0},
      {"a wizard without one", 3, 0, false, 4, 100, 199},
      {"a creature", 5, 17, false, 8, 100, 100},
      {"a balloon", 3, 3, false, 8, 100, 100},
  };
  for (const ChoiceCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    // Models 0 and 1 of class 3 are made as a human and a computer wizard. Every other killer, the
    // class 3 model 3 balloon included, is spawned as a plain thing.
    Thing* killer = test.killerClass == 3 && test.killerModel <= 1
                        ? SpawnWizard(world, {.model = test.killerModel, .at = {0x2000, 0x2000, 0}})
                        : world.Spawn(test.killerClass, test.killerModel, 10, {0x2000, 0x2000, 0});
    if (test.castle) {
      GiveCastle(world, killer, {0x3000, 0x3000, 0}, 0, 1000);
    }
    Thing* small = SmallOne(world, IndexOf(killer));
    small->byte_0x46_70 = 3;
    small->byte_0x3E_62 = 1;
    RunTurn(small);
    EXPECT_EQ(+small->byte_0x46_70, test.phase);
    if (test.phase == 5) {
      EXPECT_EQ(+small->word_0x96_150, IndexOf(killer));
    } else {
      EXPECT_GE(static_cast<int>(small->dword_0x10_16), test.leastCount);
      EXPECT_LE(static_cast<int>(small->dword_0x10_16), test.mostCount);
    }
  }
}

// `pending` and `pendingFrom` are the damage and the hitter already waiting on the castle before
// the first wear. `after` is the amount expected once that wear is added.
struct WearCase {
  const char* name;
  uint32_t pending;
  uint16_t pendingFrom;
  uint32_t after;
};

// Standing on the killer's castle it wears it down by 60 a turn, added to what else hits it.
TEST(Splitter, OnTheKillersCastleItWearsItBy60ATurn) {
  // A hitter of 999 keeps the 500 already waiting, so 500 + 60 = 560. When there is no hitter, the
  // old 500 is replaced, which leaves only the 60.
  const WearCase cases[] = {
      {"nothing else", 0, 0, 60},
      {"after another hit", 500, 999, 560},
      {"an old amount without a hitter", 500, 0, 60},
  };
  for (const WearCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* wizard = SpawnWizard(world, {.at = {0x2000, 0x2000, 0}});
    Thing* castle = GiveCastle(world, wizard, kAt, 0, 1000);
    Thing* small = SmallOne(world, IndexOf(wizard));
    small->byte_0x46_70 = 3;
    RunTurn(small);  // 3: the castle is its way
    RunTurn(small);  // 5: it stands on it
    EXPECT_EQ(+small->byte_0x46_70, 6);
    // This is a reference to the castle's own slots, so each later read sees what the small one's
    // turns wrote.
    ThingInteractionSlots& hit = castle->str_0x5E_94;
    hit.dword_0x5E_94 = test.pending;
    hit.word_0x62_98 = test.pendingFrom;
    RunTurn(small);  // 6, and at once 7: the first wear
    EXPECT_EQ(+small->byte_0x46_70, 7);
    EXPECT_EQ(+hit.dword_0x5E_94, test.after);
    // The castle's hitter becomes the small one's word_0x1A_26, replacing whatever hitter was
    // there before.
    EXPECT_EQ(+hit.word_0x62_98, +small->word_0x1A_26);
    for (int turn = 1; turn <= 5; ++turn) {
      RunTurn(small);
      // Every further turn adds 60. For example, in the first case after 5 more turns: 60 + 300 =
      // 360.
      EXPECT_EQ(+hit.dword_0x5E_94, test.after + 60u * turn);
    }
  }
}

// In phase 7, clearing the castle from the owner's record sends the small one back to phase 3. The
// next choice then finds a wizard without a castle and waits in phase 4.
TEST(Splitter, WithItsCastleGoneItChoosesAgain) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* wizard = SpawnWizard(world, {.at = {0x2000, 0x2000, 0}});
  GiveCastle(world, wizard, kAt, 0, 1000);
  Thing* small = SmallOne(world, IndexOf(wizard));
  small->byte_0x46_70 = 7;
  RecordOf(wizard).CastleEntityIndex_0x3A_58 = 0;
  RunTurn(small);
  EXPECT_EQ(+small->byte_0x46_70, 3);
  RunTurn(small);
  EXPECT_EQ(+small->byte_0x46_70, 4) << "a wizard without a castle: it waits";
}

// Killed by no wizard, the small ones wander 100 turns, die and release their share.
TEST(Splitter, KilledByACreatureTheSmallOnesWander100TurnsAndDie) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* killer = world.Spawn(5, 17, 137, {0x2000, 0x2000, 0});
  Thing* small = SmallOne(world, IndexOf(killer));
  // The mana is set to 700, so the one orb released at death can be matched exactly.
  small->dword_0x90_144 = 700;
  small->byte_0x46_70 = 3;
  RunTurn(small);
  EXPECT_EQ(+small->byte_0x46_70, 8);
  // Phase 8 holds it in state 200 for exactly 100 turns. Only on the 101st does it move to 204.
  for (int turn = 1; turn <= 100; ++turn) {
    RunTurn(small);
    ASSERT_EQ(+small->byte_0x45_69, 200) << turn;
  }
  RunTurn(small);
  EXPECT_EQ(+small->byte_0x45_69, 204);
  RunTurn(small);
  EXPECT_EQ(+small->byte_0x45_69, 205);
  // After 205, removal must come within 8 more turns.
  for (int turn = 0; turn < 8 && !Removed(small); ++turn) {
    RunTurn(small);
  }
  EXPECT_TRUE(Removed(small));
  EXPECT_EQ(OrbMana(), std::vector<uint32_t>{700});
}

TEST(Splitter, TheLargeOneReleasesNothingMoreAsItVanishes) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* large = Large(world);
  large->byte_0x45_69 = 204;
  RunTurn(large);
  ASSERT_EQ(SmallOnes().size(), 3u);
  // At age 8 its next turn removes it. Since its mana has already gone to the three small ones, it
  // releases nothing.
  large->byte_0x3E_62 = 8;
  RunTurn(large);
  EXPECT_TRUE(Removed(large));
  EXPECT_TRUE(OrbMana().empty()) << "its mana is the small ones' now";
}

// A level order sending it to cell (0x20, 0x20) puts the large one in 207, and it stays there. kAt
// lies at cell 0x80, so its x must fall. A small one in phase 8 given the same order keeps state
// 200, goes back to phase 3, and clears both order bytes.
TEST(Splitter, UnderAnOrderTheLargeOneRunsItAndASmallOneDropsIt) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* large = Large(world);
  LevelRecordBuilder level;
  level.LevelOrder(1, 0x01, 0, 0, 0x00200020);  // go to cell (0x20, 0x20)
  // The built record is stored in the level data that LevelOrder reads. Only after that can
  // CreatureApplyLevelOrder find order 1.
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  LevelOrder();
  CreatureApplyLevelOrder(large, 1);
  ASSERT_EQ(+large->byte_0x45_69, 207);
  const Axis3D from = large->array_0x4C_76;
  for (int turn = 0; turn < 40; ++turn) {
    RunTurn(large);
  }
  EXPECT_EQ(+large->byte_0x45_69, 207);
  EXPECT_LT(+large->array_0x4C_76.x, +from.x) << "it goes where it is sent";
  Thing* small = SmallOne(world, 0);
  small->byte_0x46_70 = 8;
  CreatureApplyLevelOrder(small, 1);
  RunTurn(small);
  EXPECT_EQ(+small->byte_0x45_69, 200);
  EXPECT_EQ(+small->byte_0x46_70, 3);
  EXPECT_EQ(+small->byte_0x48_72, 0);
  EXPECT_EQ(+small->byte_0x49_73, 0);
}

// A wizard kills a large one; its small ones spin, seek out the wizard's castle and wear it.
TEST(Splitter, AWizardsKillEndsInItsCastleWornDown) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* large = Large(world);
  large->byte_0x39_57 = 0;  // it does not see the wizard
  Thing* wizard = SpawnWizard(world, {.at = {0xA000, 0xA000, 0}, .life = 1 << 28});
  Thing* castle = GiveCastle(world, wizard, {0x9000, 0x8000, 0}, 0, 1000);
  // 10000 pending damage from the wizard kills the large one in its first turn, and the split
  // follows.
  large->str_0x5E_94.dword_0x5E_94 = 10000;
  large->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
  int worn = 0;
  // The loop runs until the castle first records a hitter, or for 3000 turns. The turn of the
  // first wear is kept.
  for (int turn = 0; turn < 3000 && worn == 0; ++turn) {
    UpdateAllThings();
    if (castle->str_0x5E_94.word_0x62_98 != 0) {
      worn = turn;
      const std::vector<Thing*> small = SmallOnes();
      bool bySmallOne = false;
      for (const Thing* one : small) {
        // The first hitter on the castle must be one of the small ones, matched by its
        // word_0x1A_26.
        bySmallOne = bySmallOne || castle->str_0x5E_94.word_0x62_98 == one->word_0x1A_26;
      }
      EXPECT_TRUE(bySmallOne);
      // The first wear adds exactly 60, because nothing else is waiting on the castle.
      EXPECT_EQ(+castle->str_0x5E_94.dword_0x5E_94, 60u);
    }
  }
  EXPECT_GT(worn, 53) << "not before the spin is over";
  // A wizard killed it, so no small one dies a wanderer's death. No orb may be left behind.
  EXPECT_TRUE(OrbMana().empty());
  EXPECT_EQ(world.CheckInvariants(), "");
}

// Each state from 200 to 207 except 206 is crossed with each listed phase, and each pair runs for
// up to 300 turns or until removal. The wizard is both killer and target, and it owns a castle at
// kAt, so the castle phases have something to reach.
TEST(Splitter, EveryRowOfKind25RunsWithoutStopping) {
  for (unsigned state = 200; state < 208; ++state) {
    if (state == 206) {
      continue;  // never entered: the class table stops there
    }
    for (const uint8_t phase : {0, 1, 3, 5, 7, 8, 9}) {
      SCOPED_TRACE(testing::Message() << "state " << state << " phase " << +phase);
      ThingWorld world;
      ScopedThingSprites sprites;
      Thing* wizard = SpawnWizard(world, {.at = {0x8000, 0x7800, 0}, .life = 1 << 28});
      GiveCastle(world, wizard, kAt, 0, 1000);
      Thing* creature = Large(world);
      creature->byte_0x45_69 = static_cast<uint8_t>(state);
      creature->byte_0x46_70 = phase;
      creature->word_0x24_36 = IndexOf(wizard);
      creature->word_0x96_150 = IndexOf(wizard);
      RebuildLists();
      for (int turn = 0; turn < 300 && !Removed(creature); ++turn) {
        RunTurn(creature);
      }
      EXPECT_TRUE(world.ExitCodes().empty());
      EXPECT_EQ(world.CheckInvariants(), "");
    }
  }
}

}  // namespace
