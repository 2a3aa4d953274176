// Creature kind 23, the mana eater: its search, approach, claim, draw and meal of a mana orb,
// the race of two eaters for one orb, the victims it strikes away from their castles, and
// the hits that turn it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/world/collisions.h"
#include "engine/world/mana_balls.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/world/thing_rows.h"

namespace {

constexpr Axis3D kAt{0x8080, 0x8080, 0};
constexpr uint8_t kGround = 4;  // x 32 = 128

using StatePhase = std::pair<int, int>;

// Packs state byte_0x45_69 and phase byte_0x46_70 into a pair, so whole paths of states compare as
// vectors.
StatePhase Of(const Thing* eater) { return {eater->byte_0x45_69, eater->byte_0x46_70}; }

// Sets state, phase and the countdown in dword_0x10_16 together, so a case can enter any state
// directly.
void SetState(Thing* eater, uint8_t state, uint8_t phase, uint32_t countdown) {
  eater->byte_0x45_69 = state;
  eater->byte_0x46_70 = phase;
  eater->dword_0x10_16 = countdown;
}

// Both conditions are needed: kManaCarried alone, as other cases set it, marks the orb as claimed
// by some eater, and word_0x96_150 says which one.
bool ClaimedBy(const Thing* orb, const Thing* eater) {
  return (orb->struct_byte_0xc_12_15 & kManaCarried) && orb->word_0x96_150 == IndexOf(eater);
}

// An eater on flat land at `z` (age 1: no victim search this turn).
Thing* Eater(ThingWorld& world, Axis3D at = kAt, int z = 8192) {
  world.FillTerrain(kGround, 1, kLandTile);
  Thing* eater = MakeCreature(23, at);
  // z is set after creation because a new eater is lifted to 8192 whatever height it is made at,
  // as CreatedHighSearchingWithItsWantedHeight shows.
  eater->array_0x4C_76.z = static_cast<uint16_t>(z);
  eater->byte_0x3E_62 = 1;
  return eater;
}

// Made at z 300, it is lifted to 8192 and starts in search state 184, phase 0, with word_0x2C_44
// holding the same 8192.
TEST(ManaEater, CreatedHighSearchingWithItsWantedHeight) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* eater = MakeCreature(23, {0x4000, 0x4000, 300});
  EXPECT_EQ(+eater->array_0x4C_76.z, 8192);
  EXPECT_EQ(Of(eater), StatePhase(184, 0));
  EXPECT_EQ(+eater->word_0x2C_44, 8192);
}

// From its search high up to an orb's meal and back up, turn by turn in the world.
TEST(ManaEater, ItFindsComesDownOverDrawsInAndEatsTheNearestOrb) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* eater = Eater(world);
  Thing* far = MakeOrb({0x8080, 0x3080, 0}, 900);
  Thing* near = MakeOrb({0x8080, 0x7880, 0}, 700);
  const uint16_t nearIndex = IndexOf(near);
  std::vector<StatePhase> path{Of(eater)};
  bool claimed = false;
  // The loop stops on the turn the meal changes dword_0x90_144 from its starting 100, with 900
  // turns as a cap.
  for (int turn = 0; turn < 900 && eater->dword_0x90_144 == 100; ++turn) {
    UpdateAllThings();
    claimed = claimed || ClaimedBy(near, eater);
    if (Of(eater) != path.back()) {
      path.push_back(Of(eater));
    }
    EXPECT_FALSE(ClaimedBy(far, eater));
  }
  EXPECT_TRUE(claimed);
  EXPECT_EQ(+eater->dword_0x90_144, 100u + 700u);
  EXPECT_TRUE(Removed(&ThingAt(nearIndex)));
  const std::vector<StatePhase> expected = {{184, 0}, {184, 1}, {184, 2}, {185, 0},
                                            {187, 0}, {187, 1}, {187, 3}};
  EXPECT_EQ(path, expected);
  // Then it turns to the other orb, out of its near reach: it climbs away first.
  UpdateAllThings();
  EXPECT_EQ(Of(eater), StatePhase(185, 1));
  EXPECT_EQ(+eater->word_0x96_150, IndexOf(far));
  for (int turn = 0; turn < 400 && eater->byte_0x45_69 == 185; ++turn) {
    UpdateAllThings();
  }
  EXPECT_EQ(Of(eater), StatePhase(184, 0));
  EXPECT_GE(+eater->array_0x4C_76.z, 8192);
  EXPECT_EQ(world.CheckInvariants(), "");
}

// From phase 1 with no orb, it returns to phase 0 with a wait of 80 turns and a wanted height of
// 128 + 1792. Eighty turns of sinking 32 take it from 8192 to 5632, and the 81st call searches
// again, phase 1.
TEST(ManaEater, WithNoOrbItWaitsLowerDownAndLooksAgain) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* eater = Eater(world);
  SetState(eater, 184, 1, 0);
  RebuildLists();
  Kind23Idle(eater);
  EXPECT_EQ(Of(eater), StatePhase(184, 0));
  EXPECT_EQ(+eater->dword_0x10_16, 80u);
  EXPECT_EQ(+eater->word_0x2C_44, 128 + 1792);
  // It sinks 32 a turn toward that height and looks again when its wait is over.
  for (int turn = 0; turn < 80; ++turn) {
    Kind23Idle(eater);
    EXPECT_EQ(+eater->byte_0x46_70, 0);
  }
  EXPECT_EQ(+eater->array_0x4C_76.z, 8192 - 80 * 32);
  Kind23Idle(eater);
  EXPECT_EQ(+eater->byte_0x46_70, 1);
}

struct ApproachCase {
  const char* name;
  uint8_t phase;
  uint32_t countdown;
  int z;
  bool orbGone;
  bool neighbourBelow;
  StatePhase after;
  int zAfter;
};

// Coming down from 2000 loses 32, to 1968. At 780, near the 768 hover, it starts drawing, state
// 187. A countdown of 1, a dead orb or an eater 100 below send it into the climb, phase 1; the
// last of these already gains 16. Climbing from 4000 gains 32, and at 8192 it goes back to search
// with a wait of 80.
TEST(ManaEater, ItComesDownOverTheOrbOrClimbsAway) {
  // The orb lies on the ground at 128, so the eater hovers at 768; it is right over the orb.
  const ApproachCase cases[] = {
      {"coming down", 0, 100, 2000, false, false, {185, 0}, 1968},
      {"in place", 0, 100, 780, false, false, {187, 0}, 780},
      {"out of time", 0, 1, 2000, false, false, {185, 1}, 2000},
      {"the orb gone", 0, 100, 2000, true, false, {185, 1}, 2000},
      {"another eater below", 0, 100, 2000, false, true, {185, 1}, 2016},
      {"climbing away", 1, 0, 4000, false, false, {185, 1}, 4032},
      {"high again", 1, 0, 8192, false, false, {184, 0}, 8192},
  };
  for (const ApproachCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* eater = Eater(world, kAt, test.z);
    Thing* orb = MakeOrb({kAt.x, kAt.y, 128}, 500);
    if (test.orbGone) {
      orb->struct_byte_0xc_12_15 |= kThingDead;
    }
    if (test.neighbourBelow) {
      Thing* other = MakeCreature(23, kAt);
      other->array_0x4C_76.z = static_cast<uint16_t>(test.z - 100);
    }
    SetState(eater, 185, test.phase, test.countdown);
    eater->word_0x96_150 = IndexOf(orb);
    RebuildLists();
    Kind23RoamState_208B20(eater);
    EXPECT_EQ(Of(eater), test.after);
    EXPECT_EQ(+eater->array_0x4C_76.z, test.zAfter);
    if (test.after == StatePhase(184, 0)) {
      EXPECT_EQ(+eater->dword_0x10_16, 80u);
    }
  }
}

struct DrawCase {
  const char* name;
  uint8_t phase;
  bool targetIsZero;
  bool orbDead;
  bool claimedByAnother;
  uint32_t countdown;
  int orbAbove;  // the orb's height over the eater's
  StatePhase after;
  bool eaten;
};

// With the orb 640 below, phase 0 claims it and enters phase 1 with countdown 63 and word_0x2C_44
// kept at 28. Each drawing turn raises word_0x2C_44 by 10 and lowers the countdown by 1, 10 to 9.
// Boxes meeting 100 below, or an orb above it, end in a meal: 100 + 600 = 700. A countdown of 1, a
// dead orb or a start on another eater's claim end in phase 3 with nothing eaten. A target of 0
// sends it to the climb, 185 phase 1.
TEST(ManaEater, ItDrawsAnOrbInUntilTheBoxesMeetOrItsTimeRunsOut) {
  const DrawCase cases[] = {
      {"the draw starts", 0, false, false, false, 0, -640, {187, 1}, false},
      {"drawing on", 1, false, false, false, 10, -640, {187, 1}, false},
      {"the boxes meet", 1, false, false, false, 10, -100, {187, 3}, true},
      {"the orb above it", 1, false, false, false, 10, 900, {187, 3}, true},
      {"the time runs out", 1, false, false, false, 1, -640, {187, 3}, false},
      {"the orb gone", 1, false, true, false, 10, -640, {187, 3}, false},
      {"no target at all", 1, true, false, false, 10, -640, {185, 1}, false},
      {"a start refused for a claimed orb", 0, false, false, true, 0, -640, {187, 3}, false},
  };
  for (const DrawCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* eater = Eater(world, kAt, 2000);
    Thing* orb = MakeOrb({kAt.x, kAt.y, static_cast<uint16_t>(2000 + test.orbAbove)}, 600);
    // This eater exists so the claimed case has another eater's index to write into the orb.
    Thing* other = MakeCreature(23, {0x2000, 0x2000, 0});
    if (test.orbDead) {
      orb->dword_0x8 = -1;
    }
    if (test.claimedByAnother) {
      orb->struct_byte_0xc_12_15 |= kManaCarried;
      orb->word_0x96_150 = IndexOf(other);
    }
    SetState(eater, 187, test.phase, test.countdown);
    eater->word_0x96_150 = test.targetIsZero ? 0 : IndexOf(orb);
    // A known start of 28 lets the rise to 38 after one drawing turn be checked.
    eater->word_0x2C_44 = 28;
    Kind23Follow(eater);
    EXPECT_EQ(Of(eater), test.after);
    EXPECT_EQ(+eater->dword_0x90_144, test.eaten ? 700u : 100u);
    EXPECT_EQ(Removed(orb), test.eaten);
    if (test.after == StatePhase(187, 1)) {
      EXPECT_TRUE(ClaimedBy(orb, eater));
      EXPECT_EQ(+eater->word_0x2C_44, test.phase == 0 ? 28 : 38);
      EXPECT_EQ(+eater->dword_0x10_16, test.phase == 0 ? 63u : 9u);
    }
  }
}

// Two eaters at one orb: the one that comes second writes its claim over the first one's
// for a turn but does not start drawing; it searches again, and the first claims the orb
// back on its next turn.
TEST(ManaEater, TheSecondEaterAtAClaimedOrbSearchesAgain) {
  // Overlapping: the latecomer at z 1300, 100 away in x, meets the orb at z 1200 at once and eats
  // it, reaching 700. The drawing eater then finds the orb gone and ends in phase 3 with its 100.
  // Apart: the drawer takes the claim back on its next turn, and the latecomer's next search finds
  // the orb near and comes down, 185 phase 0, with countdown 500.
  for (const bool overlapping : {false, true}) {
    SCOPED_TRACE(overlapping ? "the latecomer's box meets the orb" : "the latecomer is apart");
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* drawing = Eater(world, kAt, 2000);
    Thing* latecomer =
        MakeCreature(23, {static_cast<uint16_t>(kAt.x + (overlapping ? 100 : 1000)), kAt.y, 0});
    latecomer->array_0x4C_76.z = overlapping ? 1300 : 2000;
    Thing* orb = MakeOrb({kAt.x, kAt.y, 1200}, 600);
    orb->struct_byte_0xc_12_15 |= kManaCarried;
    orb->word_0x96_150 = IndexOf(drawing);
    SetState(drawing, 187, 1, 50);
    drawing->word_0x96_150 = IndexOf(orb);
    drawing->word_0x2C_44 = 28;
    SetState(latecomer, 187, 0, 0);
    latecomer->word_0x96_150 = IndexOf(orb);
    RebuildLists();

    Kind23Follow(latecomer);
    EXPECT_EQ(Of(latecomer), StatePhase(187, 3));
    if (overlapping) {
      EXPECT_TRUE(Removed(orb));
      EXPECT_EQ(+latecomer->dword_0x90_144, 700u);
      Kind23Follow(drawing);
      EXPECT_EQ(Of(drawing), StatePhase(187, 3));
      EXPECT_EQ(+drawing->dword_0x90_144, 100u);
      continue;
    }
    EXPECT_TRUE(ClaimedBy(orb, latecomer));
    Kind23Follow(drawing);
    EXPECT_EQ(Of(drawing), StatePhase(187, 1));
    EXPECT_TRUE(ClaimedBy(orb, drawing));
    // The latecomer's search finds the claimed orb again, near: it comes down once more.
    Kind23Follow(latecomer);
    EXPECT_EQ(Of(latecomer), StatePhase(185, 0));
    EXPECT_EQ(+latecomer->word_0x96_150, IndexOf(orb));
    EXPECT_EQ(+latecomer->dword_0x10_16, 500u);
  }
}

// From phase 3 after a meal it searches all orbs, claimed ones included. An orb 3584 away is near
// enough to come down to, 185 phase 0. At 3585, or with no orb, it climbs, 185 phase 1. The stale
// target 99 is replaced by the orb's index or by 0.
TEST(ManaEater, AfterAMealItLooksForTheNearestOrbClaimedOrNot) {
  struct Case {
    const char* name;
    int distance;  // 0: no orb
    StatePhase after;
  };
  const Case cases[] = {
      {"near", 3584, {185, 0}},
      {"far", 3585, {185, 1}},
      {"none", 0, {185, 1}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* eater = Eater(world);
    Thing* orb = nullptr;
    if (test.distance != 0) {
      orb = MakeOrb({static_cast<uint16_t>(kAt.x + test.distance), kAt.y, 0}, 500);
      // Marking the orb carried shows that a claimed orb is still chosen.
      orb->struct_byte_0xc_12_15 |= kManaCarried;
    }
    SetState(eater, 187, 3, 7);
    eater->word_0x96_150 = 99;
    RebuildLists();
    Kind23Follow(eater);
    EXPECT_EQ(Of(eater), test.after);
    EXPECT_EQ(+eater->word_0x96_150, orb != nullptr ? IndexOf(orb) : 0);
  }
}

enum class Victim { Wizard, Balloon, Castle };

struct VictimCase {
  const char* name;
  Victim victim;
  int distance;  // from the eater, at its height
  bool hasCastle;
  bool insideItsCastle;
  uint32_t mana;  // a balloon's
  uint8_t age;
  bool attacks;
};

// On ages 32 and 64 it looks for victims at its height. It strikes a wizard or a balloon holding
// mana 2000 away, unless the victim is inside its castle's box (castle 500 away). It does not
// strike at 3072, at age 33, an empty balloon or a castle. An attack sets state 186 on the victim
// and lets the drawn orb go; otherwise the claim stays.
TEST(ManaEater, ItStrikesWizardsAndLadenBalloonsAwayFromTheirCastles) {
  const VictimCase cases[] = {
      {"a wizard in the open", Victim::Wizard, 2000, true, false, 0, 32, true},
      {"a wizard inside its castle's box", Victim::Wizard, 2000, true, true, 0, 32, false},
      {"a wizard without a castle", Victim::Wizard, 2000, false, false, 0, 32, true},
      {"a wizard out of range", Victim::Wizard, 3072, false, false, 0, 32, false},
      {"not a 32nd turn", Victim::Wizard, 2000, false, false, 0, 33, false},
      {"a balloon with mana", Victim::Balloon, 2000, true, false, 500, 64, true},
      {"a balloon at its castle", Victim::Balloon, 2000, true, true, 500, 64, false},
      {"an empty balloon", Victim::Balloon, 2000, true, false, 0, 64, false},
      {"a castle", Victim::Castle, 2000, false, false, 0, 32, false},
  };
  for (const VictimCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* eater = Eater(world, kAt, 3000);
    Thing* orb = MakeOrb({kAt.x, kAt.y, 0}, 500);
    orb->struct_byte_0xc_12_15 |= kManaCarried;
    orb->word_0x96_150 = IndexOf(eater);
    SetState(eater, 187, 1, 30);
    eater->word_0x96_150 = IndexOf(orb);
    eater->byte_0x3E_62 = test.age;
    const Axis3D spot{static_cast<uint16_t>(kAt.x + test.distance), kAt.y, 3000};
    Thing* wizard = SpawnWizard(world, {.slot = 1, .at = {0x2000, 0x2000, 3000}});
    Thing* victim = wizard;
    if (test.victim == Victim::Wizard) {
      MoveThingTo(wizard, spot);
    } else {
      // Balloons and castles are class 3 things at the victim's spot, told apart by the second
      // argument. Copying the wizard's word_0x1A_26 ties them to the castle given to that wizard.
      victim = world.Spawn(3, test.victim == Victim::Balloon ? 3 : 2, 10, spot);
      victim->word_0x1A_26 = wizard->word_0x1A_26;
      victim->dword_0x8 = 100;
      victim->dword_0x90_144 = test.mana;
    }
    victim->array_0x52_82.pitch = victim->array_0x52_82.roll = 128;
    if (test.hasCastle) {
      const Axis3D castleAt{static_cast<uint16_t>(spot.x + (test.insideItsCastle ? 500 : 3000)),
                            spot.y, 0};
      GiveCastle(world, wizard, castleAt, 0, 1000, 512);
    }
    RebuildLists();
    Kind23Follow(eater);
    EXPECT_EQ(eater->byte_0x45_69 == 186, test.attacks);
    if (test.attacks) {
      EXPECT_EQ(+eater->word_0x96_150, IndexOf(victim));
      EXPECT_FALSE(ClaimedBy(orb, eater));  // the orb it drew is let go
    } else {
      EXPECT_TRUE(ClaimedBy(orb, eater));
    }
  }
}

// The wizard 500 away has a castle around it, so the eater, searching at age 0, passes it over for
// the one 1500 away and attacks that one, state 186.
TEST(ManaEater, OfTwoWizardsItChoosesTheNearestOneAwayFromItsCastle) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* eater = Eater(world, kAt, 3000);
  Thing* safe =
      SpawnWizard(world, {.slot = 1, .at = {static_cast<uint16_t>(kAt.x + 500), kAt.y, 3000}});
  Thing* open =
      SpawnWizard(world, {.slot = 2, .at = {static_cast<uint16_t>(kAt.x + 1500), kAt.y, 3000}});
  GiveCastle(world, safe, safe->array_0x4C_76, 0, 1000);
  eater->byte_0x3E_62 = 0;
  RebuildLists();
  Kind23Idle(eater);
  EXPECT_EQ(+eater->byte_0x45_69, 186);
  EXPECT_EQ(+eater->word_0x96_150, IndexOf(open));
}

struct HitCase {
  const char* name;
  uint8_t attackerClass;
  bool awake;
  uint32_t damage;
  int stateAfter;
  bool releasesTheOrb;
};

// The eater's life is 10000, and damage is only taken while byte_0x39_57 is nonzero. A class 3
// attacker turns it into attack state 186 on that attacker and releases the orb. A class 5
// attacker only costs life. 20000 damage kills it, state 188, with word_0x24_36 naming the killer.
TEST(ManaEater, AHitFromAPlayerThingTurnsItOnTheAttacker) {
  const HitCase cases[] = {
      {"a wizard's hit", 3, true, 100, 186, true},
      {"a creature's hit", 5, true, 100, 187, false},
      {"asleep", 3, false, 100, 187, false},
      {"killed", 5, true, 20000, 188, false},
  };
  for (const HitCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* eater = Eater(world, kAt, 2000);
    Thing* orb = MakeOrb({kAt.x, kAt.y, 0}, 500);
    orb->struct_byte_0xc_12_15 |= kManaCarried;
    orb->word_0x96_150 = IndexOf(eater);
    SetState(eater, 187, 1, 30);
    eater->word_0x96_150 = IndexOf(orb);
    eater->byte_0x39_57 = test.awake ? 10 : 0;
    Thing* attacker = world.Spawn(test.attackerClass, 0, 10, {0x2000, 0x2000, 0});
    // The damage and the attacker's index go where a hit leaves them, dword_0x5E_94 and
    // word_0x62_98.
    eater->str_0x5E_94.dword_0x5E_94 = test.damage;
    eater->str_0x5E_94.word_0x62_98 = IndexOf(attacker);
    Kind23Follow(eater);
    EXPECT_EQ(+eater->byte_0x45_69, test.stateAfter);
    EXPECT_EQ(+eater->dword_0x8, 10000 - (test.awake ? static_cast<int32_t>(test.damage) : 0));
    EXPECT_EQ(ClaimedBy(orb, eater), !test.releasesTheOrb);
    if (test.stateAfter == 186) {
      EXPECT_EQ(+eater->word_0x96_150, IndexOf(attacker));
    }
    if (test.stateAfter == 188) {
      EXPECT_EQ(+eater->word_0x24_36, IndexOf(attacker));
    }
  }
}

struct StrikeCase {
  const char* name;
  uint8_t age;
  int distance;
  bool targetDead;
  int bolts;
  StatePhase after;
};

// At age 4 and 2000 away it fires one bolt, a class 9 thing; at age 5 it fires none. Out of range
// at 3100, or with a dead target, it drops the target and returns to phase 3 of the draw state. In
// every case its speed word_0x82_130 becomes 24.
TEST(ManaEater, ItStrikesItsTargetWithLightningWhileInRange) {
  const StrikeCase cases[] = {
      {"in range", 4, 2000, false, 1, {186, 0}},
      {"between strikes", 5, 2000, false, 0, {186, 0}},
      {"out of range", 4, 3100, false, 0, {187, 3}},
      {"the target dead", 5, 2000, true, 0, {187, 3}},
  };
  for (const StrikeCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* eater = Eater(world, kAt, 3000);
    Thing* wizard = SpawnWizard(
        world, {.slot = 1, .at = {kAt.x, static_cast<uint16_t>(kAt.y - test.distance), 3000}});
    if (test.targetDead) {
      wizard->dword_0x8 = -1;
    }
    SetState(eater, 186, 0, 0);
    eater->word_0x96_150 = IndexOf(wizard);
    eater->byte_0x3E_62 = test.age;
    eater->word_0x82_130 = 0;
    Kind23Attack(eater);
    EXPECT_EQ(CountThings(9), test.bolts);
    EXPECT_EQ(Of(eater), test.after);
    EXPECT_EQ(+eater->word_0x82_130, 24);  // its run speed
    if (test.after == StatePhase(187, 3)) {
      EXPECT_EQ(+eater->word_0x96_150, 0);
    }
  }
}

// Covers each state 184 to 191 of class 5 that has an enabled update record and is not listed in
// StopRows, at phases 0 to 4. Each runs its procedure 64 times with a wizard and an orb 500 away,
// expecting no exit codes and no invariant breaks.
TEST(ManaEater, EveryRowOfKind23RunsWithoutStopping) {
  for (unsigned state = 184; state < 192; ++state) {
    const ThingStateRecord* record = ValidUpdateRecordOf(5, state);
    if (record == nullptr || record->enabled == 0 || StopRows().count({5u, state})) {
      continue;
    }
    for (uint8_t phase = 0; phase < 5; ++phase) {
      SCOPED_TRACE(testing::Message() << state << " phase " << +phase);
      ThingWorld world;
      ScopedThingSprites sprites;
      Thing* eater = Eater(world, kAt, 1000);
      Thing* wizard = SpawnWizard(world, {.at = {kAt.x, static_cast<uint16_t>(kAt.y - 500), 0}});
      MakeOrb({kAt.x, static_cast<uint16_t>(kAt.y + 500), 0}, 500);
      SetState(eater, static_cast<uint8_t>(state), phase, 3);
      eater->word_0x96_150 = IndexOf(wizard);
      RebuildLists();
      for (int turn = 0; turn < 64; ++turn) {
        CallThingProcedure(record->id, eater);
        // The loop advances the age byte itself, so checks gated on age come round during the 64
        // calls.
        ++eater->byte_0x3E_62;
      }
      EXPECT_TRUE(world.ExitCodes().empty());
      EXPECT_EQ(world.CheckInvariants(), "");
    }
  }
}

}  // namespace
