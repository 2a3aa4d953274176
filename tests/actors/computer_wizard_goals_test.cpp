// What the computer wizard's goals share and do: whether and at which level a spell can be
// cast, the attack-spell choice, casting with bursts and cool-downs, wall following over
// tile-8 cells, steering, and the goal procedures.
#include <vector>

#include "engine/shell/core/angles.h"
#include "engine/shell/data/spell_table.h"
#include "tests/actors/computer_wizard_fixture.h"

namespace {

inline constexpr int kWallTile = 8;

// Returns the index that SetTarget stored in the wizard's target field, so tests can compare it
// with Index().
uint16_t Target(Thing* wizard, Thing* target) {
  SetTarget(*wizard, *target);
  return wizard->word_0x96_150;
}

// --- Whether a spell can be cast now ---

TEST(AiSpells, TheAimToleranceNarrowsWithPerception) {
  struct Case {
    uint16_t perception;
    int error;
    bool castable;
  };
  // Pairs of cases mark the last error that still passes at each perception: 471 at 0, 112 at 255
  // and 50 at 300. At 335 even an error of 0 fails.
  const std::vector<Case> cases = {
      {0, 471, true},  {0, 472, false},  {255, 112, true}, {255, 113, false},
      {300, 50, true}, {300, 51, false}, {335, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.perception << " at " << c.error);
    AiScene s;
    Thing* w = s.Computer({.perception = c.perception, .spells = {{0, 0}}});
    // With the wanted heading set to 0, the heading itself is the aim error.
    w->word_0x1C_28 = static_cast<uint16_t>(c.error);
    w->word_0x20_32 = 0;
    EXPECT_EQ(AiChooseSpell(w, 0) != nullptr, c.castable);
  }
}

TEST(AiSpells, EachKindsReadiness) {
  struct Case {
    const char* name;
    int kind;
    uint16_t timer;
    int16_t coolDown;
    int error;
    bool castable;
  };
  // `timer` goes into the spell object's running counter and `coolDown` into the wizard's
  // SpellEnabled entry. Each case shows which of the two checks, and the aim check, that kind
  // obeys.
  const std::vector<Case> cases = {
      {"0 running", 0, 5, 0, 0, true},
      {"0 cooling down", 0, 0, 1, 0, false},
      {"1 running", 1, 5, 0, 0, false},
      {"3 ignores cool-down and aim", 3, 5, 9, 1000, true},
      {"6 ignores aim", 6, 0, 0, 1000, true},
      {"6 running", 6, 5, 0, 0, false},
      {"5 cooling down", 5, 0, 1, 0, false},
      {"2 without a castle ignores aim", 2, 5, 0, 1000, true},
      {"15 needs only cool-down and mana", 15, 5, 0, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer({.perception = 255, .spells = {{c.kind, 0}}});
    AiSpellObject(*w, c.kind)->word_0x2E_46 = c.timer;
    Rec(w).str_611.array_0x367_871x.SpellEnabled[c.kind] = static_cast<uint16_t>(c.coolDown);
    w->word_0x1C_28 = static_cast<uint16_t>(c.error);
    EXPECT_EQ(AiChooseSpell(w, c.kind) != nullptr, c.castable);
  }
}

TEST(AiSpells, FundsDecideTheLevelAndARunningCastKeepsItsLevel) {
  AiScene s;
  Thing* w = s.Computer({.perception = 255, .spells = {{0, 0}}});
  const int32_t cost1 = SpellLevel(0, 1).cost;
  ASSERT_GT(cost1, SpellLevel(0, 0).cost);
  // One short of level 1's cost, so only level 0 is affordable.
  w->dword_0x90_144 = static_cast<uint32_t>(cost1 - 1);
  EXPECT_EQ(AiSelectSpell(w, 1, 0), 0);  // level 1 unaffordable: kind 0's "found" value
  EXPECT_EQ(AiSelectSpell(w, 3, 0), 0);  // no such level
  EXPECT_EQ(AiSelectSpell(w, 0, 0), 0);
  // While a cast runs the level change waits, so the object keeps level 0 and the funds of
  // level 1 decide.
  Thing* spell = AiSpellObject(*w, 0);
  spell->word_0x2E_46 = 5;
  // With the object busy, level 1 is judged without moving the object off level 0, and it fails on
  // funds.
  EXPECT_EQ(AiSelectSpell(w, 1, 0), -1);
  EXPECT_EQ(spell->byte_0x46_70, 0);
  w->dword_0x90_144 = static_cast<uint32_t>(cost1);
  EXPECT_EQ(AiSelectSpell(w, 1, 0), 0);
}

// The search leaves the object at the last level it tried. With funds for level 1 exactly, it
// stops at 1. With no funds, it drops to 0 and returns -1.
TEST(AiSpells, TheBestLevelSearchLeavesTheLastTriedLevel) {
  AiScene s;
  Thing* w = s.Computer({.perception = 255, .spells = {{6, 2}}});
  w->dword_0x90_144 = static_cast<uint32_t>(SpellLevel(6, 1).cost);
  // Checked only when level 2 costs more, since otherwise level 2 would also be affordable.
  if (SpellLevel(6, 2).cost > SpellLevel(6, 1).cost) {
    EXPECT_EQ(BestSpellLevel(w, 6), 1);
    EXPECT_EQ(+AiSpellObject(*w, 6)->byte_0x46_70, 1);
  }
  w->dword_0x90_144 = 0;
  EXPECT_EQ(BestSpellLevel(w, 6), -1);
  EXPECT_EQ(+AiSpellObject(*w, 6)->byte_0x46_70, 0);
}

// With a castle the castle spell grows it only while the spell is idle; without one a busy
// spell still founds a castle.
TEST(AiSpells, ABusyCastleSpellDoesNotGrowTheCastle) {
  struct Case {
    const char* name;
    bool castle;
    uint16_t timer;
    bool castable;
  };
  // A timer of 1 already counts as busy. Without a castle the timer is not checked at all.
  const std::vector<Case> cases = {
      {"castle, idle", true, 0, true},
      {"castle, busy", true, 5, false},
      {"castle, busy 1 turn more", true, 1, false},
      {"no castle, busy", false, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer({.perception = 255, .castle = c.castle, .spells = {{2, 0}}});
    AiSpellObject(*w, 2)->word_0x2E_46 = c.timer;
    EXPECT_EQ(AiCastleGrowCheck(w), c.castable);
    EXPECT_EQ(AiChooseSpell(w, 2) != nullptr, c.castable);
  }
}

// --- The attack-spell choice ---

TEST(AiSpells, TheManaReserveHoldsFromAQuarterToAQuarterPlus6000OrHalf) {
  struct Case {
    int32_t maxMana;
    int32_t mana;
    uint16_t flag;
    bool picks;
  };
  // Flag 0 needs a quarter of max mana (25000 of 100000). Flag 1 needs more: 31000 = 25000 + 6000
  // of 100000, and 8500 = 2500 + 6000 of 10000. With max 8000 it needs only 4000, which is half.
  const std::vector<Case> cases = {
      {100000, 24999, 0, false}, {100000, 25000, 0, true}, {100000, 30999, 1, false},
      {100000, 31000, 1, true},  {8000, 3999, 1, false},   {8000, 4000, 1, true},
      {10000, 8499, 1, false},   {10000, 8500, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mana << " of " << c.maxMana << " flag " << c.flag);
    AiScene s;
    Thing* w = s.Computer({.mana = c.mana, .maxMana = c.maxMana, .perception = 255});
    Rec(w).word_0x1A4_420 = c.flag;
    EXPECT_EQ(AiPickSpellForTarget(w) != kNoSpell, c.picks);
    // A refusal sets the flag and a pick clears it, so after one refusal the wizard must clear the
    // higher bar.
    EXPECT_EQ(+Rec(w).word_0x1A4_420, c.picks ? 0 : 1);
  }
}

TEST(AiSpells, AReflectingTargetDrawsTheCounterSpell) {
  for (uint16_t perception : {0, 255}) {
    AiScene s;
    Thing* w =
        s.Computer({.maxMana = 20000, .perception = perception, .spells = {{7, 0}, {16, 0}}});
    Thing* rival = s.Rival(2, At(0x8000, 0x7000));
    // The rival holds a running kind-8 spell. A perceptive wizard answers it with kind 7, while
    // perception 0 keeps kind 16.
    GiveHeldSpell(rival, 8)->word_0x2E_46 = 1;
    Target(w, rival);
    EXPECT_EQ(AiPickSpellForTarget(w), perception == 255 ? 7 : 16) << perception;
  }
}

TEST(AiSpells, Spell19OnlyAtWizards) {
  for (uint8_t model : {0, 1, 3}) {
    AiScene s;
    Thing* w = s.Computer({.maxMana = 20000, .perception = 255, .spells = {{19, 0}}});
    Thing* target = s.Put(3, model, At(0x8000, 0x7000));
    Target(w, target);
    // Only thing class 3 models 0 and 1 draw kind 19. Model 3 falls back to kind 0.
    EXPECT_EQ(AiPickSpellForTarget(w), model <= 1 ? 19 : 0) << int{model};
  }
}

TEST(AiSpells, KindZeroCountsAsFoundWithoutItsObject) {
  AiScene s;
  Thing* w = s.Computer({.maxMana = 20000, .perception = 255});
  // A wizard given no spells still gets kind 0 from both picks, but casting kind 0 fails because
  // no spell object exists for it.
  EXPECT_EQ(AiPickCastleSpell(w), 0);
  EXPECT_EQ(AiPickSpellForTarget(w), 0);
  EXPECT_FALSE(AiCastSelected(w, 0));
}

// --- Casting ---

TEST(AiCasting, AimLimitsByKind) {
  struct Case {
    int kind;
    int error;
    bool casts;
  };
  // Kind 0 casts up to an error of 169 and kind 9 up to 226. Kind 15 never casts, even at 0, and
  // kind 6 still casts at 400.
  const std::vector<Case> cases = {{0, 169, true},  {0, 170, false}, {9, 226, true},
                                   {9, 227, false}, {15, 0, false},  {6, 400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " at " << c.error);
    AiScene s;
    Thing* w = s.Computer({.perception = 0, .spells = {{c.kind, 0}}});
    w->word_0x1C_28 = static_cast<uint16_t>(c.error);
    EXPECT_EQ(AiCastSelected(w, c.kind), c.casts);
    // A cast always starts that kind's cool-down, and a refused cast leaves it at 0.
    EXPECT_EQ(CoolDown(w, c.kind) != 0, c.casts);
  }
}

TEST(AiCasting, TheEighthAimedCastStartsAPauseByReflexes) {
  // The pause is stored as a negative count in the burst counter: -32 at reflexes 0, -16 at 128
  // and -1 at 255.
  for (const auto& [reflexes, pause] :
       std::vector<std::pair<uint16_t, int16_t>>{{0, -32}, {255, -1}, {128, -16}}) {
    AiScene s;
    Thing* w = s.Computer({.reflexes = reflexes, .spells = {{0, 0}}});
    Rec(w).word_0x1A2_418 = 7;
    EXPECT_TRUE(AiCastSelected(w, 0));
    EXPECT_EQ(static_cast<int16_t>(Rec(w).word_0x1A2_418), pause) << reflexes;
    // Clearing the cool-down shows that the negative counter alone blocks the next cast.
    Rec(w).str_611.array_0x367_871x.SpellEnabled[0] = 0;
    EXPECT_FALSE(AiCastSelected(w, 0));  // paused
  }
  AiScene s;
  Thing* w = s.Computer({.spells = {{0, 0}}});
  Rec(w).word_0x1A2_418 = 6;
  EXPECT_TRUE(AiCastSelected(w, 0));
  EXPECT_EQ(+Rec(w).word_0x1A2_418, 7);  // the seventh: no pause yet
}

TEST(AiCasting, ARefusedHandCastCountsInTheBurstButStartsNoCoolDown) {
  AiScene s;
  Thing* w = s.Computer({.perception = 0, .spells = {{7, 1}}});
  // A busy level-1 kind-7 object refuses the cast, yet the burst counter still moves from 0 to 1.
  AiSpellObject(*w, 7)->word_0x2E_46 = 5;
  EXPECT_FALSE(AiCastSelected(w, 7));
  EXPECT_EQ(+Rec(w).word_0x1A2_418, 1);
  EXPECT_EQ(CoolDown(w, 7), 0);
}

TEST(AiCasting, FoundingACastleIsFreeWithoutACastle) {
  AiScene s;
  Thing* w = s.Computer({.perception = 255, .spells = {{2, 0}}});
  // The per-turn thing lists are rebuilt before the site search.
  s.Lists();
  ASSERT_TRUE(AiFindCastleSite(w));
  EXPECT_TRUE(AiCastSelected(w, 2));
  Thing* castle = WizardCastle(Rec(w));
  ASSERT_NE(castle, nullptr);
  EXPECT_EQ(+castle->word_0x1A_26, w->word_0x1A_26);
  // No mana is spent, and neither a cool-down nor a running timer is left behind.
  EXPECT_EQ(+w->dword_0x90_144, 10000u);
  EXPECT_EQ(CoolDown(w, 2), 0);
  EXPECT_EQ(+AiSpellObject(*w, 2)->word_0x2E_46, 0);
  // With the castle the spell is a hand cast with its aim and growth tests.
  w->word_0x1C_28 = 600;
  EXPECT_FALSE(AiCastSelected(w, 2));
}

// --- Wall following ---

TEST(AiWalls, MasksPerSideAndCorners) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> walls;
    uint8_t previous;
    uint16_t side0, side1;
  };
  // Side bits are 1 north, 2 east, 4 south and 8 west. Opposite walls keep only one bit: north
  // wins over south, and east against west depends on the side. A diagonal wall gives 0x100 plus a
  // bit only after certain previous masks. For example, NE after mask 1 gives 0x102 on side 0 and
  // 0 on side 1.
  const std::vector<Case> cases = {
      {"none", {}, 0, 0, 0},
      {"north", {{0, -1}}, 0, 1, 1},
      {"north and south: north only", {{0, -1}, {0, 1}}, 0, 1, 1},
      {"north and east", {{0, -1}, {1, 0}}, 0, 3, 3},
      {"east and west by side", {{1, 0}, {-1, 0}}, 0, 8, 2},
      {"south and west", {{0, 1}, {-1, 0}}, 0, 12, 12},
      {"corner NE after 1", {{1, -1}}, 1, 0x102, 0},
      {"corner NE after 3", {{1, -1}}, 3, 0x102, 0x101},
      {"corner SE after 6", {{1, 1}}, 6, 0x104, 0x102},
      {"corner SW after 4", {{-1, 1}}, 4, 0x108, 0},
      {"corner NW after 9", {{-1, -1}}, 9, 0x101, 0x108},
      {"corner SW after 12", {{-1, 1}}, 12, 0, 0x104},
      {"a diagonal without its previous mask", {{1, -1}}, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer({.at = At(0x8080, 0x8080)});
    for (const auto& [dc, dr] : c.walls) {
      s.world.SetTile(0x80 + dc, 0x80 + dr, kWallTile);
    }
    // The previous mask decides whether a diagonal wall counts as a corner. NE after 4 yields
    // nothing on either side.
    Rec(w).str_611_byte_0x45E_1119 = c.previous;
    EXPECT_EQ(AiWallMask(w, 0), c.side0);
    EXPECT_EQ(AiWallMask(w, 1), c.side1);
  }
}

TEST(AiWalls, TheLineOfCellsToTheTarget) {
  struct Case {
    const char* name;
    MapCell from, to;
    std::vector<std::pair<int, int>> walls;  // absolute cells
    int result;
  };
  // The result is 1 plus the steps to the first wall cell, or 0 when the line is clear, and the
  // end cell is included. Across the wrap from 250 to 5, cell 2 is step 8 (250…255, 0, 1, 2), so
  // the result is 9.
  const std::vector<Case> cases = {
      {"a wall at the start", {10, 10}, {20, 10}, {{10, 10}}, 1},
      {"clear", {10, 10}, {20, 10}, {}, 0},
      {"a wall three steps on", {10, 10}, {20, 10}, {{13, 10}}, 4},
      {"the end cell counts", {10, 10}, {20, 10}, {{20, 10}}, 11},
      {"steep: rows lead", {10, 10}, {12, 20}, {{11, 15}}, 6},
      {"steep: off the line", {10, 10}, {12, 20}, {{10, 15}}, 0},
      {"a tie leads by rows", {10, 10}, {14, 14}, {{12, 12}}, 3},
      {"across the wrap", {250, 10}, {5, 10}, {{2, 10}}, 9},
      {"the long way is not walked", {250, 10}, {5, 10}, {{100, 10}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    for (const auto& [column, row] : c.walls) {
      s.world.SetTile(column, row, kWallTile);
    }
    EXPECT_EQ(AiWallOnLine(c.from, c.to), c.result);
  }
}

TEST(AiWalls, TheTrialWalksPickTheSideThatEndsNearerTheTarget) {
  for (int targetColumn : {0x80 - 40, 0x80 + 40}) {
    AiScene s;
    Thing* w = s.Computer({.at = At(0x8080, 0x8080)});
    // A wall row 101 cells wide runs one row north of the wizard's cell. The target lies 40
    // columns to one side.
    for (int dc = -50; dc <= 50; ++dc) {
      s.world.SetTile(0x80 + dc, 0x7F, kWallTile);
    }
    Thing* target = s.Put(10, 39, At(targetColumn * 256 + 0x80, 0x8580));
    Target(w, target);
    // The same side number is returned and stored as the wall-following mode: 1 for a target to
    // the west, 2 for one to the east.
    EXPECT_EQ(AiProbePath(w), targetColumn < 0x80 ? 1 : 2) << targetColumn;
    EXPECT_EQ(+Rec(w).str_611_byte_0x45E_1118, targetColumn < 0x80 ? 1 : 2);
  }
}

TEST(AiWalls, FollowingStopsAtANewHeadingAndLeavesAtAnOpenCorner) {
  AiScene s;
  Thing* w = s.Computer({.at = At(0x8080, 0x8080)});
  s.world.SetTile(0x80, 0x7F, kWallTile);
  Thing* target = s.Put(10, 39, At(0x7080, 0x8080));
  Target(w, target);
  // Mode 1 is set with both speeds at 64, to see the stop that comes with a new heading.
  Rec(w).str_611_byte_0x45E_1118 = 1;
  Rec(w).speed_0xc_12 = 64;
  w->word_0x82_130 = 64;
  EXPECT_TRUE(AiAvoidObstacles(w));
  EXPECT_EQ(+w->word_0x1C_28, 1536);  // a wall north, kept on the right: west
  EXPECT_EQ(+w->word_0x20_32, 1536);
  EXPECT_EQ(+w->word_0x82_130, 0);
  EXPECT_EQ(+Rec(w).speed_0xc_12, 0);
  Rec(w).speed_0xc_12 = 64;
  EXPECT_TRUE(AiAvoidObstacles(w));
  EXPECT_EQ(+Rec(w).speed_0xc_12, 64);  // the same heading: no stop
  // One cell west only the north-east diagonal is a wall: a corner, and the line is clear.
  w->array_0x4C_76.x -= 256;
  EXPECT_FALSE(AiAvoidObstacles(w));
  EXPECT_EQ(+Rec(w).str_611_byte_0x45E_1118, 4);
}

TEST(AiWalls, AfterAWallTheWizardFliesFreeForFiveTurns) {
  AiScene s;
  Thing* w = s.Computer({.at = At(0x8080, 0x8080)});
  s.world.SetTile(0x80, 0x7F, kWallTile);
  std::vector<int> modes;
  Rec(w).str_611_byte_0x45E_1118 = 3;
  for (int turn = 0; turn < 7; ++turn) {
    AiAvoidObstacles(w);
    modes.push_back(Rec(w).str_611_byte_0x45E_1118);
  }
  // Then the wall beside it is probed again.
  EXPECT_EQ(std::vector<int>(modes.begin(), modes.begin() + 6),
            (std::vector<int>{4, 5, 6, 7, 8, 0}));
  EXPECT_TRUE(modes[6] == 1 || modes[6] == 2);
}

// --- Steering and goals ---

TEST(AiGoals, SteeringArrivesAtNearAndCastsSpeedOnlyBeyondFar) {
  struct Case {
    int distance;
    bool speedSpell;
    bool arrived;
    uint16_t speed;
    bool speedCast;
  };
  // 512 and 2048 are the near and far limits passed in. Within near, the wizard stops (speed 0).
  // Between the limits it flies at 64. Beyond far, a held kind-3 spell is cast, and the wanted
  // speed stays at its old 7.
  const std::vector<Case> cases = {
      {512, true, true, 0, false},  {513, true, false, 64, false},   {2048, true, false, 64, false},
      {2049, true, false, 7, true}, {2049, false, false, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << (c.speedSpell ? " with speed" : ""));
    AiScene s;
    Thing* w = s.Computer();
    if (c.speedSpell) {
      GiveHeldSpell(w, 3);
    }
    Thing* target = s.Put(10, 39, At(0x8000 + c.distance, 0x8000));
    Rec(w).speed_0xc_12 = 7;
    EXPECT_EQ(AiSteerToTarget(w, target, 512, 2048), c.arrived);
    EXPECT_EQ(+Rec(w).speed_0xc_12, c.speed);
    EXPECT_EQ(c.speedSpell && AiSpellObject(*w, 3)->word_0x2E_46 != 0, c.speedCast);
  }
}

TEST(AiGoals, AttackTargetClaimsOnlyWhenFacingIt) {
  // Kind 1 is cast at both errors, but only an error below 28 moves the orb's owner to the wizard.
  for (int error : {27, 28}) {
    AiScene s;
    Thing* w = s.Computer({.perception = 0, .spells = {{1, 0}}});
    Thing* orb = s.Put(10, 39, At(0x8000, 0x7C00));
    orb->playerEntityIndex_0x94_148 = 77;
    Target(w, orb);
    w->word_0x1C_28 = static_cast<uint16_t>(error);
    AiAttackTarget(w);
    EXPECT_NE(+AiSpellObject(*w, 1)->word_0x2E_46, 0);
    EXPECT_EQ(+orb->playerEntityIndex_0x94_148, error < 28 ? w->word_0x1A_26 : 77) << error;
  }
}

TEST(AiGoals, AFailedCastHoversTowardTheTargetsHeightPlus512) {
  for (uint16_t targetZ : {0x100, 0x200, 0x300}) {
    AiScene s;
    Thing* w = s.Computer({.reflexes = 255});
    Thing* castle = s.Put(3, 2, At(0x8000, 0x7C00, targetZ), 99);
    Target(w, castle);
    Rec(w).speed_0xc_12 = 9;
    AiAttackEnemyCastle(w);
    // The wizard starts at z 0x400 and moves 4 toward target z + 512. For z 0x100 that is 0x300,
    // below 0x400, so it moves to 0x3FC. For z 0x200 the goal is exactly 0x400 and it does not
    // move.
    const int expected = 0x400 + (targetZ + 512 > 0x400 ? 4 : targetZ + 512 < 0x400 ? -4 : 0);
    EXPECT_EQ(+w->array_0x4C_76.z, expected) << targetZ;
    EXPECT_EQ(+Rec(w).speed_0xc_12, 0);
  }
}

TEST(AiGoals, TheCastleIsAttackedOnlyOnPeriodTurns) {
  for (uint8_t age : {32, 33}) {
    AiScene s;
    Thing* w = s.Computer({.reflexes = 128});
    Thing* castle = s.Put(3, 2, At(0x8000, 0x7C00, 0), 99);
    Target(w, castle);
    w->byte_0x3E_62 = age;
    AiAttackEnemyCastle(w);
    // At reflexes 128, age 32 is an attack turn and 33 is not. The castle at z 0 puts the goal at
    // 512, so an attack turn drops z by 4.
    EXPECT_EQ(+w->array_0x4C_76.z, age == 32 ? 0x3FC : 0x400) << int{age};
  }
}

TEST(AiGoals, AnInvalidTargetLeavesOnlyTheWallFollowing) {
  AiScene s;
  Thing* w = s.Computer({.at = At(0x8080, 0x8080), .spells = {{1, 0}}});
  s.world.SetTile(0x80, 0x7F, kWallTile);
  Thing* orb = s.Put(10, 39, At(0x8080, 0x7880));
  Target(w, orb);
  // Changing the subtype makes the stored target no longer match. Then there is no cast and no
  // claim, but wall following still starts because of the wall to the north.
  orb->subtype_0x40_64 = 40;  // the slot now holds another thing
  AiAttackTarget(w);
  EXPECT_EQ(+AiSpellObject(*w, 1)->word_0x2E_46, 0);
  EXPECT_EQ(+orb->playerEntityIndex_0x94_148, 0);
  EXPECT_NE(+Rec(w).str_611_byte_0x45E_1118, 0);
}

TEST(AiGoals, ChasingCirclesAWizardItCannotHit) {
  AiScene s;
  // Mana 0 keeps every cast from happening, so only the circling moves are seen.
  Thing* w = s.Computer({.mana = 0, .reflexes = 255});
  Thing* rival = s.Rival(2, At(0x8000, 0x7800));
  Target(w, rival);
  w->word_0x14_20 = 0;
  std::vector<int> counters;
  for (int turn = 0; turn < 22; ++turn) {
    AiChaseAndCast(w);
    counters.push_back(Rec(w).str_611_byte_0x45D_1117);
    if (turn == 0) {
      EXPECT_EQ(+Rec(w).str_611_byte_0x45C_1116, 1);  // seed 9,439: 4 < 127
      EXPECT_EQ(+w->word_0x1C_28, 1536);
    }
    if (turn == 1) {
      // 255 reflexes × 64 × 3 / 255 = 192.
      EXPECT_EQ(+w->word_0x82_130, 192);
    }
  }
  std::vector<int> expected;
  for (int c = 1; c <= 20; ++c) {
    expected.push_back(c);
  }
  // The counter runs 1 to 20, returns to 0 on the 21st turn and starts again at 1.
  expected.push_back(0);
  expected.push_back(1);
  EXPECT_EQ(counters, expected);
}

// The side comes from the wizard's own seed (mod 255 below 127: left); the first turn swings
// the heading 512 that way, the next two turn the wanted heading (north, at the rival) 512
// that way at 3 x reflexes / 255 of the speed unit, and the third leaves it at the rival.
TEST(AiGoals, TheCirclesSideAndItsFirstTurns) {
  struct Case {
    const char* name;
    uint16_t seed;
    uint8_t side;
    uint16_t heading;  // from 100 on the first turn
    uint16_t wanted;   // on the second and third turns
  };
  // Seed 33 steps to 56736, which is 126 mod 255, so the wizard circles left. Seed 147 steps to
  // 11602, which is 127 mod 255, so it circles right. A left turn from heading 100 wraps: 100 −
  // 512 + 2048 = 1636.
  const std::vector<Case> cases = {
      {"126: left", 33, 1, 2048 + 100 - 512, 2048 - 512},
      {"127: right", 147, 2, 100 + 512, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer({.mana = 0, .reflexes = 128});
    Thing* rival = s.Rival(2, At(0x8000, 0x7800));
    Target(w, rival);
    w->word_0x14_20 = c.seed;
    w->word_0x1C_28 = 100;
    AiChaseAndCast(w);
    EXPECT_EQ(+Rec(w).str_611_byte_0x45C_1116, c.side);
    EXPECT_EQ(+w->word_0x1C_28, c.heading);
    EXPECT_EQ(+w->word_0x20_32, 0);
    for (int turn = 2; turn <= 3; ++turn) {
      SCOPED_TRACE(turn);
      w->word_0x82_130 = 0;
      AiChaseAndCast(w);
      EXPECT_EQ(+w->word_0x20_32, c.wanted);
      // 128 × 64 × 3 / 255 = 96.
      EXPECT_EQ(+w->word_0x82_130, 128 * 64 * 3 / 255);
      EXPECT_EQ(+Rec(w).str_611_byte_0x45C_1116, c.side) << "the side holds";
    }
    w->word_0x82_130 = 0;
    AiChaseAndCast(w);
    EXPECT_EQ(+w->word_0x20_32, 0);
    EXPECT_EQ(+w->word_0x82_130, 0);
  }
}

TEST(AiGoals, ASuccessfulAttackOnAWizardEndsTheWar) {
  AiScene s;
  Thing* w = s.Computer({.maxMana = 40000, .perception = 255, .spells = {{9, 0}}});
  Thing* rival = s.Rival(2, At(0x8000, 0x7800));
  SetAtWar(Rec(w), 2, 1);
  Target(w, rival);
  // A successful kind-9 cast on the rival clears the war with slot 2.
  AiChaseAndCast(w);
  EXPECT_NE(+AiSpellObject(*w, 9)->word_0x2E_46, 0);
  EXPECT_FALSE(AtWar(Rec(w), 2));
}

TEST(AiGoals, ReturningHomeCastsAndSteersOnlyToAStoredCastle) {
  for (bool stored : {false, true}) {
    AiScene s;
    Thing* w = s.Computer(
        {.perception = 255, .castle = true, .castleOffset = 0x1000, .spells = {{11, 0}}});
    if (stored) {
      Target(w, WizardCastle(Rec(w)));
    }
    Rec(w).speed_0xc_12 = 9;
    AiReturnToCastle(w);
    EXPECT_NE(+AiSpellObject(*w, 11)->word_0x2E_46, 0);
    // Kind 11 is cast either way. The wanted speed is set to 64 only when the castle is the stored
    // target, and otherwise stays at 9.
    EXPECT_EQ(+Rec(w).speed_0xc_12, stored ? 64 : 9);
  }
}

TEST(AiGoals, WanderingThrowsManaOnADrawAndSpeedsOtherwise) {
  struct Case {
    uint16_t perception;
    bool speed;
    int cast;  // 22, 3 or -1
    uint16_t wanted;
  };
  // Perception 255 throws mana with kind 22. Perception 0 casts kind 3 when it is held, and
  // otherwise sets the wanted speed to 64. When it casts, the speed stays at 9.
  const std::vector<Case> cases = {{255, true, 22, 9}, {0, true, 3, 9}, {0, false, -1, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.perception << (c.speed ? " with speed" : ""));
    AiScene s;
    Thing* w = s.Computer({.perception = c.perception, .spells = {{22, 0}, {2, 0}}});
    if (c.speed) {
      GiveHeldSpell(w, 3);
    }
    Rec(w).speed_0xc_12 = 9;
    AiWander(w);
    EXPECT_EQ(+AiSpellObject(*w, 22)->word_0x2E_46 != 0, c.cast == 22);
    EXPECT_EQ(c.speed && AiSpellObject(*w, 3)->word_0x2E_46 != 0, c.cast == 3);
    EXPECT_EQ(+Rec(w).speed_0xc_12, c.wanted);
  }
}

TEST(AiGoals, TheDuelAttacksBetween2560And5119AndOtherwiseHeadsForTheRival) {
  struct Case {
    int distance;  // -1: no rival
    bool attacks;
  };
  // The attack band is strictly above 2560 and below 5120. Outside it, or with no rival, the
  // target stays the prey.
  const std::vector<Case> cases = {
      {2560, false}, {2561, true}, {5119, true}, {5120, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    AiScene s;
    Thing* w = s.Computer({.mana = 0, .reflexes = 255, .spells = {{4, 0}}});
    Thing* prey = s.Put(5, 2, At(0x8000, 0x8400));
    Target(w, prey);
    Thing* rival = c.distance >= 0 ? s.Rival(2, At(0x8000 + c.distance, 0x8000)) : nullptr;
    s.Lists();
    w->word_0x14_20 = 0;
    AiDuelWizard(w);
    EXPECT_EQ(+w->word_0x96_150, c.attacks ? Index(rival) : Index(prey));
    // Level 0: three times the speed unit when no attack starts.
    EXPECT_EQ(+w->word_0x82_130, 192);
    if (c.attacks) {
      EXPECT_EQ(+Rec(w).speed_0xc_12, 0);
      continue;
    }
    // With no rival, the wanted heading points at the world origin.
    const uint16_t toward =
        rival ? DirectionTo(*w, rival->array_0x4C_76) : DirectionTo(*w, Axis3D{});
    EXPECT_EQ(+w->word_0x20_32, toward);
  }
}

TEST(AiGoals, TheDuelSwingsItsHeadingByTheWizardsOwnSeed) {
  AiScene s;
  Thing* w = s.Computer({.mana = 0, .spells = {{4, 0}}});
  Thing* prey = s.Put(5, 2, At(0x8000, 0x7000));
  Target(w, prey);
  s.Rival(2, At(0x8000 + 3000, 0x8000));
  s.Lists();
  // A seed of 1 makes the swing amount predictable, as traced below.
  w->word_0x14_20 = 1;
  AiDuelWizard(w);
  // 1 x 9377 + 9439 = 18,816, 133 mod 157: the swing adds; the seed steps twice.
  const uint16_t second = static_cast<uint16_t>(18816u * 9377u + 9439u);
  EXPECT_EQ(+w->word_0x14_20, second);
  EXPECT_EQ(+w->word_0x20_32, second % 85);  // the prey lies at heading 0
  EXPECT_EQ(+w->array_0x4C_76.z, 0x408);     // two steps of 4 toward the prey's z + 512
}

}  // namespace
