// Spell objects in the world: lying spells fall, time out and go to the first human wizard
// touching them (into the remembered or a free hand), renewing spells leave a fresh one, a
// held spell is handed over, and what a cast launches goes to the casting hand.
#include <vector>

#include "engine/shell/core/angles.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/spell_fixture.h"

namespace {

// Lying places a spell ready to be looked at. Turn runs exactly one step of that spell's state
// procedure, with nothing else in the world updated.
class LyingSpells : public SpellScene {
 protected:
  // A spell of `kind` lying at `at` in state 3 x kind + form (1 plain, 2 renewing), on a turn
  // that looks for takers (age 4).
  Thing* Lying(int kind, Axis3D at, int form = 1) {
    Thing* object =
        CreateSpellObject(at, static_cast<uint8_t>(kind), static_cast<uint8_t>(3 * kind));
    object->byte_0x45_69 = static_cast<uint8_t>(3 * kind + form);
    // Age 4 makes this a turn that looks for takers. In the falling test, age 5 does not look and
    // age 8 does.
    object->byte_0x3E_62 = 4;
    return object;
  }
  // One turn of the object's own state procedure.
  void Turn(Thing* object) {
    // The per-turn lists are rebuilt first, so wizards spawned or freed since the last call are
    // seen.
    RebuildPerTurnThingLists();
    // The procedure is found from class 15 and the object's current state. A spell whose state
    // changed this turn therefore runs a different procedure on the next call.
    CallThingProcedure(ValidUpdateRecordOf(15, object->byte_0x45_69)->id, object);
  }
};

TEST_F(LyingSpells, TheFirstHumanWizardInListOrderTouchingItTakesIt) {
  Thing* computer = Wizard({.slot = 2, .model = 1});
  Thing* first = Wizard({.slot = 1});
  Thing* second = Wizard({.slot = 0});
  const Axis3D at = first->array_0x4C_76;
  Thing* spell = Lying(9, at);
  RebuildPerTurnThingLists();
  std::vector<Thing*> order;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* t) { order.push_back(t); });
  ASSERT_EQ(order.size(), 3u);
  Turn(spell);
  // List order decides, not spawn order: the taker is whichever of the first two listed players is
  // not the computer-model wizard.
  Thing* taker = order[0] == computer ? order[1] : order[0];
  Thing* other = taker == first ? second : first;
  EXPECT_EQ(+spell->byte_0x45_69, 27) << "held state of kind 9";
  EXPECT_EQ(+spell->word_0x28_40, IndexOf(taker));
  EXPECT_EQ(+spell->word_0x36_54, 64);
  EXPECT_EQ(+spell->struct_byte_0xc_12_15 & 1, 1u);
  EXPECT_EQ(HeldSpellObject(BookOf(taker), 9), spell);
  EXPECT_EQ(+BookOf(taker).array_0x403_1027x.SpellIndex[9], 1);
  EXPECT_EQ(HeldSpellObject(BookOf(other), 9), nullptr);
  EXPECT_EQ(HeldSpellObject(BookOf(computer), 9), nullptr);
  // Exactly one sound request is made: on the taker, with -1 and 18.
  const std::vector<ScopedSoundRecording::Request> taken = {{IndexOf(taker), -1, 18}};
  EXPECT_EQ(sounds_.Requests(), taken);
}

TEST_F(LyingSpells, TheBoxDecidesTouchingOnEachAxis) {
  struct Case {
    int dx, dy, dz;
    bool taken;
  };
  // Half widths 768 (spell) + 128 (wizard) = 896; heights 1280 + 256 = 1536 around the centres.
  const Case cases[] = {{895, 0, 0, true},   {896, 0, 0, false},  {-895, 0, 0, true},
                        {0, -896, 0, false}, {0, 895, 0, true},   {0, 0, 1535, true},
                        {0, 0, 1536, false}, {0, 0, -1600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.dz);
    world_.FillTerrain(0, 1);
    Thing* wizard = Wizard();
    const Axis3D at = wizard->array_0x4C_76;
    Thing* spell =
        Lying(5, {static_cast<uint16_t>(at.x + c.dx), static_cast<uint16_t>(at.y + c.dy), 0});
    // With the spell's z at 0, the wizard's z plus its yaw field equals the spell's yaw field
    // minus dz, so those two sums differ by exactly dz.
    wizard->array_0x4C_76.z =
        static_cast<uint16_t>(-c.dz + spell->array_0x52_82.yaw - wizard->array_0x52_82.yaw);
    spell->array_0x4C_76.z = 0;
    Turn(spell);
    EXPECT_EQ(HeldSpellObject(BookOf(wizard), 5) == spell, c.taken);
    FreeThing(spell);
    FreeThing(wizard);
    // The book is cleared so that a wizard in the next case, looked up through the same book,
    // starts with nothing held.
    BookOf(wizard) = SpellBook{};
  }
}

TEST_F(LyingSpells, ADuplicateIsRefusedAndHiddenForTheLocalPlayerOnly) {
  Thing* local = Wizard({.slot = 0});
  Give(local, 7);
  Thing* spell = Lying(7, local->array_0x4C_76);
  Turn(spell);
  // 22 is 3 x 7 + 1, the plain lying state, so the local wizard that already owns kind 7 did not
  // take it.
  EXPECT_EQ(+spell->byte_0x45_69, 22) << "still lying";
  EXPECT_EQ(+spell->struct_byte_0xc_12_15 & 1, 1u) << "hidden for the local player";
  // A remote wizard owning the kind does not hide it, and a far local owner hides it too.
  Thing* other = Lying(7, {0x2000, 0x2000, 0});
  FreeThing(local);
  Thing* remote = Wizard({.slot = 3, .at = {0x2000, 0x2000, 0}});
  Give(remote, 7);
  // This spell was placed before the local wizard was freed, so only the remote owner is near it
  // on this turn.
  Turn(other);
  EXPECT_EQ(+other->struct_byte_0xc_12_15 & 1, 0u);
}

TEST_F(LyingSpells, OnlyEveryFourthTurnLooksAndTheObjectFallsEveryTurn) {
  world_.FillTerrain(4, 1);
  Thing* wizard = Wizard();
  const int ground = TerrainHeightAt(wizard->array_0x4C_76.x, wizard->array_0x4C_76.y);
  Thing* spell = Lying(
      3, {wizard->array_0x4C_76.x, wizard->array_0x4C_76.y, static_cast<uint16_t>(ground + 300)});
  // Age 5 is not a looking turn, so this turn only falls and the state stays 10 (3 x 3 + 1).
  spell->byte_0x3E_62 = 5;
  Turn(spell);
  // The fall is 128 per turn: 300 to 172 to 44. On the next turn it stops at ground level rather
  // than going below it.
  EXPECT_EQ(+spell->array_0x4C_76.z, ground + 172);
  EXPECT_EQ(+spell->byte_0x45_69, 10) << "not a looking turn";
  Turn(spell);
  EXPECT_EQ(+spell->array_0x4C_76.z, ground + 44);
  Turn(spell);
  EXPECT_EQ(+spell->array_0x4C_76.z, ground);
  // A spell below ground is lifted to ground level in a single turn.
  spell->array_0x4C_76.z = static_cast<uint16_t>(ground - 50);
  spell->byte_0x3E_62 = 8;
  Turn(spell);
  EXPECT_EQ(+spell->array_0x4C_76.z, ground) << "lifted at once";
  // 9 is 3 x 3, the held state: on looking turn 8 the wizard standing there took it.
  EXPECT_EQ(+spell->byte_0x45_69, 9) << "a looking turn: taken";
}

TEST_F(LyingSpells, ALifetimeCountsDownAndRemovesTheSpellAtOne) {
  Thing* spell = Lying(3, {0x1000, 0x1000, 0});
  spell->byte_0x3E_62 = 1;
  // The lifetime counts down once per turn. Reaching 0 sets flag 0x400, and after that a lifetime
  // of 0 is left alone.
  spell->dword_0x8 = 2;
  Turn(spell);
  EXPECT_EQ(+spell->dword_0x8, 1);
  EXPECT_EQ(+spell->struct_byte_0xc_12_15 & 0x400, 0u);
  Turn(spell);
  EXPECT_EQ(+spell->dword_0x8, 0);
  EXPECT_EQ(+spell->struct_byte_0xc_12_15 & 0x400, 0x400u);
  // The flag is cleared by hand to show that a later turn at 0 does not set it again.
  spell->struct_byte_0xc_12_15 &= ~0x400u;
  Turn(spell);
  EXPECT_EQ(+spell->dword_0x8, 0) << "0 lies for ever";
  EXPECT_EQ(+spell->struct_byte_0xc_12_15 & 0x400, 0u);
}

TEST_F(LyingSpells, HandsTakeTheRememberedOneOrTheFreeOne) {
  struct Case {
    const char* name;
    uint16_t memory;
    int16_t left, right;
    int16_t leftAfter, rightAfter;
  };
  // Memory 1 picks the right hand and 2 the left. Memory 0 picks left if left is empty, else right
  // if right is empty, else replaces left. Values outside the kinds count as empty, and right's -7
  // stays because left is chosen.
  const Case cases[] = {
      {"both empty: left", 0, -1, -1, 11, -1},
      {"left taken: right", 0, 3, -1, 3, 11},
      {"both taken: left replaced", 0, 3, 4, 11, 4},
      {"left empty, right taken: left", 0, -1, 4, 11, 4},
      {"remembered right", 1, -1, -1, -1, 11},
      {"remembered left", 2, 3, 4, 11, 4},
      {"a hand outside the kinds is empty", 0, 40, -7, 11, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Wizard();
    SpellBook& book = BookOf(wizard);
    book.SpellIndexLeft_0x451_1105 = c.left;
    book.SpellIndexRight_0x453_1107 = c.right;
    // Both per-kind tables give kind 11 the value 1. The take turns this into the chosen level and
    // the chosen hand's sub-index.
    book.array_0x437_1079x.SpellIndex[11] = 1;
    book.array_0x41D_1053z.SpellIndex[11] = 1;
    Thing* spell = Lying(11, wizard->array_0x4C_76);
    spell->word_0x4A_74 = c.memory;
    Turn(spell);
    EXPECT_EQ(+book.SpellIndexLeft_0x451_1105, c.leftAfter);
    EXPECT_EQ(+book.SpellIndexRight_0x453_1107, c.rightAfter);
    EXPECT_EQ(c.leftAfter == 11 ? +book.SubSpellIndexLeft_1109 : +book.SubSpellIndexRight_1110, 1);
    EXPECT_EQ(+spell->word_0x4A_74, 0);
    EXPECT_EQ(+spell->byte_0x46_70, 1) << "the chosen level";
    FreeThing(spell);
    FreeThing(wizard);
    book = SpellBook{};
  }
}

TEST_F(LyingSpells, ARenewingSpellLeavesAFreshOneUnlessTheTableIsFull) {
  Thing* wizard = Wizard();
  // Form 2 makes this a renewing spell, state 62.
  Thing* spell = Lying(20, wizard->array_0x4C_76, 2);
  Turn(spell);
  ASSERT_EQ(HeldSpellObject(BookOf(wizard), 20), spell);
  std::vector<Thing*> fresh;
  for (int i = 1; i < 1000; ++i) {
    // The thing table is scanned for any other class-15 thing, which finds the fresh copy left
    // behind.
    if (ThingAt(i).type_0x3F_63 == 15 && &ThingAt(i) != spell) {
      fresh.push_back(&ThingAt(i));
    }
  }
  ASSERT_EQ(fresh.size(), 1u);
  // 62 is 3 x 20 + 2, so the copy is a renewing lying spell again, placed where the taken one lay.
  EXPECT_EQ(+fresh[0]->byte_0x45_69, 62);
  EXPECT_EQ(fresh[0]->array_0x4C_76.x, spell->array_0x4C_76.x);
  // With no thing free the spell is still taken.
  Thing* other = Wizard({.slot = 1, .at = {0x3000, 0x3000, 0}});
  Thing* last = Lying(20, other->array_0x4C_76, 2);
  // Allocating until nothing is free leaves no room for a fresh copy; the take must still succeed.
  while (AllocThing() != nullptr) {
  }
  Turn(last);
  EXPECT_EQ(HeldSpellObject(BookOf(other), 20), last);
}

class SpellHandOver : public SpellScene {};

TEST_F(SpellHandOver, ADropFliesToTheTakerAndRemembersTheHand) {
  Thing* owner = Wizard();
  Thing* taker = world_.Spawn(5, 26, 208, {0x9000, 0x9000, 0});
  Thing* spell = Give(owner, 6);
  // The spell is moved to a far cell so the drop has to relink it at the owner's position, and
  // CheckInvariants then checks the cell links.
  UnlinkThingFromCell(spell);
  const Axis3D away{0x1000, 0x1000, 0};
  LinkThingToCell(spell, &away);
  BookOf(owner).SpellIndexLeft_0x451_1105 = 6;
  BookOf(owner).SpellIndexRight_0x453_1107 = 6;
  // While word_0x36_54 is nonzero the drop does nothing, and the spell stays in held state 18 (3 x
  // 6).
  spell->word_0x36_54 = 1;
  SpellObjectDrop(spell, taker);
  EXPECT_EQ(+spell->byte_0x45_69, 18) << "cool-down: nothing";
  spell->word_0x36_54 = 0;
  SpellObjectDrop(spell, taker);
  EXPECT_EQ(+spell->byte_0x45_69, 78);
  EXPECT_EQ(+spell->word_0x26_38, IndexOf(taker));
  EXPECT_EQ(+spell->struct_byte_0xc_12_15 & 1, 0u);
  EXPECT_EQ(+spell->array_0x4C_76.x, owner->array_0x4C_76.x);
  EXPECT_EQ(world_.CheckInvariants(), "");
  EXPECT_EQ(+BookOf(owner).array_0x333_819x.SpellEnabled[6], 0);
  // Any hand holding the dropped kind is emptied, and the book's enabled slot is cleared.
  EXPECT_EQ(+BookOf(owner).SpellIndexLeft_0x451_1105, -1);
  EXPECT_EQ(+BookOf(owner).SpellIndexRight_0x453_1107, -1);
  EXPECT_EQ(+spell->word_0x4A_74, 2) << "the left hand wins when both held it";
}

TEST_F(SpellHandOver, ADropMidCastUndoesTheCastOnTheVictim) {
  struct Case {
    int kind;
    uint32_t ownerFlags;
    uint32_t flagsAfter;
  };
  // For each kind, the flags on the owner that a drop during a cast must clear.
  const Case cases[] = {{6, 0x4000 | 0x400000, 0}, {8, 0x10 | 0x8000, 0}, {11, 0x20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Thing* owner = Wizard();
    Thing* spell = Give(owner, c.kind);
    owner->struct_byte_0xc_12_15 |= c.ownerFlags;
    RecordOf(owner).byte_0x1BF_447 = 2;
    // The drop zeroes word_0x2E_46 and applies the pending level from word_0x2C_44.
    spell->word_0x2E_46 = 40;
    spell->word_0x2C_44 = 3;
    SpellObjectDrop(spell, owner);
    EXPECT_EQ(+owner->struct_byte_0xc_12_15 & c.ownerFlags, c.flagsAfter);
    EXPECT_EQ(+spell->word_0x2E_46, 0);
    EXPECT_EQ(+spell->byte_0x46_70, 2) << "the pending level applied";
    // byte_0x1BF_447 is cleared only for kind 11; the other kinds leave it at 2.
    EXPECT_EQ(+RecordOf(owner).byte_0x1BF_447, c.kind == 11 ? 0 : 2);
    FreeThing(spell);
    FreeThing(owner);
  }
  // Speed: back to the base speed; a ride: the creature goes.
  Thing* owner = Wizard({.slot = 1});
  owner->word_0x84_132 = 30;
  // The speed is -90 while word_0x84_132 is 30. The drop sets the speed to -30, the negated value
  // of that field.
  RecordOf(owner).speed_0xc_12 = static_cast<uint16_t>(-90);
  Thing* speed = Give(owner, 3);
  speed->word_0x2E_46 = 9;
  SpellObjectDrop(speed, owner);
  EXPECT_EQ(static_cast<int16_t>(RecordOf(owner).speed_0xc_12), -30);
  Thing* ride = Give(owner, 4);
  Thing* creature = world_.Spawn(5, 3, 31, owner->array_0x4C_76);
  creature->word_0x28_40 = IndexOf(owner);
  ride->word_0x96_150 = IndexOf(creature);
  ride->word_0x2E_46 = 9;
  // Flags 0x21 are set on the owner so the test can see the drop clear both bits.
  owner->struct_byte_0xc_12_15 |= 0x21;
  SpellObjectDrop(ride, owner);
  // The ridden creature gets 0x400, the same bit the lifetime test sees on a removed spell.
  EXPECT_EQ(+creature->struct_byte_0xc_12_15 & 0x400, 0x400u);
  EXPECT_EQ(+owner->struct_byte_0xc_12_15 & 0x21, 0u) << "a remote wizard is shown again";
}

class LaunchAtHand : public SpellScene {};

TEST_F(LaunchAtHand, TheLaunchedThingGoesBesideTheCastingHand) {
  struct Case {
    uint16_t heading;
    uint32_t hand;
    int dx, dy;
  };
  // Hand 0x100 puts the thing 256 to one side and 0x200 to the other, turned by the heading: at
  // 512, -x becomes -y. Heading 2047 gives the same result as 0 within the 2-unit tolerance. Hand
  // 0 leaves the position unchanged, and 0x300 acts like 0x100.
  const Case cases[] = {
      {0, 0x100, -256, 0},   {0, 0x200, 256, 0}, {512, 0x100, 0, -256},
      {2047, 0x200, 256, 0}, {0, 0, 0, 0},       {0, 0x300, -256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " " << c.hand);
    Thing* caster = Wizard();
    caster->word_0x1C_28 = c.heading;
    caster->struct_byte_0xc_12_15 |= c.hand;
    Thing* spell = Give(caster, 0);
    Thing* missile = world_.Spawn(9, 0, 0, {0x8000, 0x8000, 0x400});
    SpellLaunchEffect(caster, missile, spell);
    // The difference is cast to int16_t so that an offset below 0x8000 reads as negative.
    EXPECT_NEAR(static_cast<int16_t>(missile->array_0x4C_76.x - 0x8000), c.dx, 2);
    EXPECT_NEAR(static_cast<int16_t>(missile->array_0x4C_76.y - 0x8000), c.dy, 2);
    EXPECT_EQ(world_.CheckInvariants(), "");
    FreeThing(missile);
    FreeThing(spell);
    FreeThing(caster);
  }
}

TEST_F(LaunchAtHand, TerrainAboveTheHandKeepsThePositionAndChainsFollow) {
  Thing* caster = Wizard();
  caster->struct_byte_0xc_12_15 |= 0x200;
  Thing* spell = Give(caster, 0);
  Thing* missile = world_.Spawn(9, 0, 0, {0x8000, 0x8000, 10});
  // The terrain is raised around the point beside the right hand, so that point lies under ground
  // and the missile keeps its place.
  world_.SetHeight(0x81, 0x80, 200);
  world_.SetHeight(0x82, 0x80, 200);
  world_.SetHeight(0x81, 0x81, 200);
  world_.SetHeight(0x82, 0x81, 200);
  SpellLaunchEffect(caster, missile, spell);
  EXPECT_EQ(+missile->array_0x4C_76.x, 0x8000) << "under the ground: stays";
  // A chain, its last link pointing back at the first: each moved once, the walk ends.
  world_.FillTerrain(0, 1);
  Thing* a = world_.Spawn(9, 0, 0, {0x1000, 0x1000, 0});
  Thing* b = world_.Spawn(9, 0, 0, {0x2000, 0x2000, 0});
  missile->word_0x34_52 = IndexOf(a);
  a->word_0x34_52 = IndexOf(b);
  b->word_0x34_52 = IndexOf(a);
  SpellLaunchEffect(caster, missile, spell);
  for (Thing* t : {missile, a, b}) {
    EXPECT_EQ(+t->array_0x4C_76.x, 0x8000 + 256);
  }
  EXPECT_EQ(world_.CheckInvariants(), "");
  // With the last link pointing at index 5000, the walk must still leave the cell links
  // consistent.
  b->word_0x34_52 = 5000;
  SpellLaunchEffect(caster, missile, spell);
  EXPECT_EQ(world_.CheckInvariants(), "");
}

TEST_F(LaunchAtHand, ATransformationLaunchesAtTheCreaturesCentre) {
  Thing* caster = Wizard();
  caster->struct_byte_0xc_12_15 |= 0x100;
  Thing* spell = Give(caster, 4);
  Thing* creature = world_.Spawn(5, 3, 31, {0x8000, 0x8000, 0x300});
  creature->array_0x52_82.yaw = 0x40;
  spell->word_0x96_150 = IndexOf(creature);
  Thing* missile = world_.Spawn(9, 0, 0, {0x8000, 0x8000, 0});
  SpellLaunchEffect(caster, missile, spell);
  // 0x340 is the creature's z of 0x300 plus its yaw field of 0x40. No hand offset is applied, so x
  // stays at the creature's x.
  EXPECT_EQ(+missile->array_0x4C_76.z, 0x340);
  EXPECT_EQ(+missile->array_0x4C_76.x, 0x8000);
}

}  // namespace
