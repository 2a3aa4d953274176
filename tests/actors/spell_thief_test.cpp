// Creature kind 26, the spell thief: its drain of 14 a turn on top of what the wizard regains,
// its roll for a spell out of a human wizard's hand, and its turn to and from the attack.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/spells/spells.h"
#include "engine/world/mana_balls.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/actors/spell_fixture.h"

namespace {

// The fixed place the turn tests put the thief at; their wizard stands 1500 below it in y.
constexpr Axis3D kAt{0x8080, 0x8080, 0};

// A game seed whose next step rolls `roll` of 63.
uint32_t GameSeedRolling(uint32_t roll) {
  // Counts up from seed 0 and returns the first seed whose next step, seed * 9377 + 9439 in
  // wrapping 32-bit arithmetic, leaves `roll` mod 63. For example, seed 0 steps to 9439, which is
  // 52 mod 63. `roll` must be below 63, or the loop never returns.
  for (uint32_t seed = 0;; ++seed) {
    if ((seed * 9377 + 9439) % 63 == roll) {
      return seed;
    }
  }
}

// Adds land under the spell scene so the thief stands on ground wherever it is made.
class SpellThief : public SpellScene {
 protected:
  SpellThief() { world_.FillTerrain(4, 1, kLandTile); }

  // A thief attacking `wizard`, `distance` away toward -y, at an odd age (no 4th turn).
  Thing* Thief(Thing* wizard, int distance) {
    // Puts the thief at the wizard's x and `distance` higher in y, so the wizard lies toward -y
    // from it. The uint16_t cast wraps a sum past the map's edge.
    Thing* thief = MakeCreature(26, {wizard->array_0x4C_76.x,
                                     static_cast<uint16_t>(wizard->array_0x4C_76.y + distance), 0});
    // State 210 is the one the turn test calls attacking a wizard, so the thief starts mid-attack.
    thief->byte_0x45_69 = 210;
    // Its target is the wizard, so the drain and the theft have someone to act on.
    thief->word_0x96_150 = IndexOf(wizard);
    // Age 1 is odd, which keeps the theft test's 4th-turn roll out of the drain tests. The theft
    // test overwrites it with 4 or 5.
    thief->byte_0x3E_62 = 1;
    thief->word_0x82_130 = 0;
    return thief;
  }
};

// One thief turn against a wizard: its mana before, its regain for the turn, and the mana expected
// after.
struct DrainCase {
  const char* name;
  int32_t mana;
  int32_t perTurn;  // what the wizard regains (or pays) this turn
  int32_t after;
};

// Only the thief's turn runs, so the wizard's own regain is never added back, and each case ends
// at mana - 14 - perTurn with a floor of 0. For example, 1000 - 14 - 30 = 956; 20 - 14 - 30 is
// below 0, so the result is 0; 1000 - 14 + 50 = 1036.
TEST_F(SpellThief, ItDrains14ATurnOnTopOfWhatTheWizardRegains) {
  const DrainCase cases[] = {
      {"nothing regained", 1000, 0, 986},
      {"what it regains goes too", 1000, 30, 956},
      {"never below nothing", 20, 30, 0},
      // kept: a turn's cast debit is given back.
      {"while it pays for a cast", 1000, -50, 1036},
  };
  for (const DrainCase& test : cases) {
    SCOPED_TRACE(test.name);
    Thing* wizard = Wizard({.mana = test.mana});
    // A negative turn amount is stored as its two's-complement bit pattern, so -50 reaches the
    // field as 0xFFFFFFCE.
    wizard->dword_0x88_136 = static_cast<uint32_t>(test.perTurn);
    Thing* thief = Thief(wizard, 1000);
    RunTurn(thief);
    // The mana is read back as signed, so a floor at 0 can be told apart from a wrapped negative.
    EXPECT_EQ(static_cast<int32_t>(wizard->dword_0x90_144), test.after);
    // The drain leaves the thief in its attack state.
    EXPECT_EQ(+thief->byte_0x45_69, 210);
    FreeThing(thief);
    FreeThing(wizard);
  }
}

// In the world the wizard's own turn adds what it regains: the thief leaves it 14 less a turn.
TEST_F(SpellThief, BesideAWizardTheWizardsManaFalls14ATurn) {
  // 20000 is enough mana for 200 drains of 14 (2800) without ever reaching the floor of 0, so the
  // fall stays exact.
  Thing* wizard = Wizard({.mana = 20000});
  Thing* thief = Thief(wizard, 1000);
  // Two rounds first, so the wizard's regain is in place before the start value is taken.
  UpdateAllThings();
  UpdateAllThings();
  const int32_t start = static_cast<int32_t>(wizard->dword_0x90_144);
  // With a positive regain, the thief takes the whole regain and the wizard's own turn adds it
  // back. This check makes sure that cancelling really happens.
  ASSERT_GT(static_cast<int32_t>(wizard->dword_0x88_136), 0) << "the wizard regains mana";
  for (int turn = 1; turn <= 200; ++turn) {
    UpdateAllThings();
    ASSERT_EQ(+thief->byte_0x45_69, 210) << turn;
  }
  EXPECT_EQ(static_cast<int32_t>(wizard->dword_0x90_144), start - 14 * 200);
}

// `model` 0 is a human wizard and 1 a computer one. `right` and `left` are the hands' spell kinds,
// with -1 for an empty hand. `seedStepped` says whether the roll was made at all.
struct TheftCase {
  const char* name;
  uint8_t model;
  uint32_t roll;
  int distance;
  uint8_t age;
  int16_t right, left;
  int taken;  // the spell kind taken, -1 none
  bool seedStepped;
};

// Roll 4 takes the right hand's spell and roll 5 the left hand's. A computer wizard, a distance of
// 2048, or an age that is not a 4th turn skip the roll, so the game seed is left as it was.
TEST_F(SpellThief, NearAHumanWizardOneRollIn63TakesASpellOutOfAHand) {
  const TheftCase cases[] = {
      {"roll 4: the right hand's", 0, 4, 1000, 4, 6, 8, 6, true},
      {"roll 5: the left hand's", 0, 5, 1000, 4, 6, 8, 8, true},
      {"another roll", 0, 6, 1000, 4, 6, 8, -1, true},
      {"roll 4, the right hand empty", 0, 4, 1000, 4, -1, 8, -1, true},
      {"a computer wizard", 1, 4, 1000, 4, 6, 8, -1, false},
      {"out of reach", 0, 4, 2048, 4, 6, 8, -1, false},
      {"not a 4th turn", 0, 4, 1000, 5, 6, 8, -1, false},
  };
  for (const TheftCase& test : cases) {
    SCOPED_TRACE(test.name);
    Thing* wizard = Wizard({.model = test.model});
    // Spells of kinds 6 and 8 are put in the wizard's possession, so either hand can name one.
    Thing* six = Give(wizard, 6);
    Thing* eight = Give(wizard, 8);
    six->word_0x36_54 = eight->word_0x36_54 = 0;
    // The book's hand indices decide which spell each roll reaches. An empty right hand on roll 4
    // takes nothing, though the seed still steps.
    BookOf(wizard).SpellIndexRight_0x453_1107 = test.right;
    BookOf(wizard).SpellIndexLeft_0x451_1105 = test.left;
    Thing* thief = Thief(wizard, test.distance);
    thief->byte_0x3E_62 = test.age;
    const uint32_t seed = GameSeedRolling(test.roll);
    // Fixing the seed makes the thief's one roll come out as `test.roll`.
    D41A0_0.dword_0x8 = seed;
    RunTurn(thief);
    EXPECT_EQ(D41A0_0.dword_0x8 != seed, test.seedStepped);
    for (Thing* spell : {six, eight}) {
      // A spell counts as taken when its kind matches `test.taken`. The -1 of a no-theft case
      // matches neither spell.
      const bool taken = spell->subtype_0x40_64 == test.taken;
      // A taken spell goes to state 78, and its word_0x26_38 then names the thief.
      EXPECT_EQ(spell->byte_0x45_69 == 78, taken) << +spell->subtype_0x40_64;
      EXPECT_EQ(spell->word_0x26_38 == IndexOf(thief), taken);
    }
    for (Thing* thing : {six, eight, thief, wizard}) {
      FreeThing(thing);
    }
  }
}

struct TurnCase {
  const char* name;
  uint8_t state;
  bool wizardTarget;
  bool hurtByCreature;
  uint8_t stateAfter;
  bool fadedAfter;
};

// A thief roaming in 209 turns to 210 when a wizard is in sight. In 210 it drops back to 209 if
// its target is no wizard or a creature has hurt it, and it then clears its target and sets the
// late fade hint again.
TEST_F(SpellThief, ItShowsItselfOnlyWhileItAttacksAWizard) {
  const TurnCase cases[] = {
      {"roaming, a wizard seen", 209, false, false, 210, false},
      {"attacking a wizard", 210, true, false, 210, false},
      {"the target no wizard", 210, false, false, 209, true},
      {"hurt by a creature: ignored", 210, true, true, 209, true},
  };
  for (const TurnCase& test : cases) {
    SCOPED_TRACE(test.name);
    Thing* wizard = Wizard({.at = {kAt.x, static_cast<uint16_t>(kAt.y - 1500), 0}});
    Thing* thief = MakeCreature(26, kAt);
    // A freshly made thief already carries the late fade hint.
    EXPECT_TRUE(thief->struct_byte_0xc_12_15 & kFadeHintLate) << "made while not attacking";
    if (test.state == 210) {
      thief->struct_byte_0xc_12_15 &= ~kFadeHintLate;  // as when it turned to attack
    }
    thief->byte_0x45_69 = test.state;
    // Age 40 is the same in every case, so no case depends on the turn count.
    thief->byte_0x3E_62 = 40;
    thief->word_0x1C_28 = thief->word_0x20_32 = 0;
    // This is a thing that is no wizard. It serves as the non-wizard target and as the creature
    // that hurts the thief.
    Thing* other = world_.Spawn(5, 17, 137, kAt);
    thief->word_0x96_150 = IndexOf(test.wizardTarget ? wizard : other);
    if (test.hurtByCreature) {
      // Ten pending damage from the creature is enough to turn an attacking thief away from its
      // wizard.
      thief->str_0x5E_94.dword_0x5E_94 = 10;
      thief->str_0x5E_94.word_0x62_98 = IndexOf(other);
    }
    // The lists are rebuilt so the thief's search during its turn sees the things just spawned.
    RebuildLists();
    RunTurn(thief);
    EXPECT_EQ(+thief->byte_0x45_69, test.stateAfter);
    EXPECT_EQ((thief->struct_byte_0xc_12_15 & kFadeHintLate) != 0, test.fadedAfter);
    EXPECT_EQ(thief->word_0x96_150 == 0, test.fadedAfter);
    for (Thing* thing : {wizard, thief, other}) {
      FreeThing(thing);
    }
  }
}

// 50000 pending damage from its target kills the thief in a single turn. It goes to 212 and
// records its killer in word_0x24_36. The wizard's mana stays at the 10000 a default wizard starts
// with.
TEST_F(SpellThief, KilledItDiesAsItStands) {
  Thing* wizard = Wizard();
  Thing* thief = Thief(wizard, 1000);
  thief->str_0x5E_94.dword_0x5E_94 = 50000;
  thief->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
  RunTurn(thief);
  EXPECT_EQ(+thief->byte_0x45_69, 212);
  EXPECT_EQ(+thief->word_0x24_36, IndexOf(wizard));
  EXPECT_EQ(static_cast<int32_t>(wizard->dword_0x90_144), 10000) << "no drain in its last turn";
}

// Each state from 208 to 215, except 214, runs for up to 300 turns, or until the thief is removed.
// The run must end with no exit code and no broken invariant.
TEST_F(SpellThief, EveryRowOfKind26RunsWithoutStopping) {
  for (unsigned state = 208; state < 216; ++state) {
    if (state == 214) {
      continue;  // never entered: the class table stops there
    }
    SCOPED_TRACE(state);
    // A life of 1 << 28 keeps the wizard alive through every attack over 300 turns.
    Thing* wizard = Wizard({.life = 1 << 28});
    // The right hand holds a real spell, so the theft path can also be reached from these states.
    Give(wizard, 6);
    BookOf(wizard).SpellIndexRight_0x453_1107 = 6;
    Thing* thief = Thief(wizard, 1000);
    thief->byte_0x45_69 = static_cast<uint8_t>(state);
    RebuildLists();
    for (int turn = 0; turn < 300 && !Removed(thief); ++turn) {
      RunTurn(thief);
    }
    EXPECT_TRUE(world_.ExitCodes().empty());
    EXPECT_EQ(world_.CheckInvariants(), "");
  }
}

}  // namespace
