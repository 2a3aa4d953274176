// The computer wizard's turn: its update, the goal period and the goal choice with its
// predicates, the hostility the turn's missiles raise, the wizard searches other subsystems
// ask for, and damaged records read without harm.
#include <cstring>
#include <functional>
#include <vector>

#include "engine/shell/core/angles.h"
#include "engine/world/terrain_queries.h"
#include "tests/actors/computer_wizard_fixture.h"

namespace {

// --- The update ---

TEST(ComputerWizardUpdate, CountsDownCoolDownsAndTheBurstPause) {
  // Slot 3 starts at 5 and slot 4 at -3. After one update slot 3 reads 4 while slot 4 keeps -3, so
  // only positive cool downs count down, and slot 5 reads 0.
  AiScene s;
  Thing* w = s.Computer();
  s.Lists();
  SpellBook& book = Rec(w).str_611;
  book.array_0x367_871x.SpellEnabled[3] = 5;
  book.array_0x367_871x.SpellEnabled[4] = static_cast<uint16_t>(-3);
  // The burst pause is a negative count that rises by one each update and stops at zero: -2 reads
  // -1 after one update and still reads 0 after three.
  Rec(w).word_0x1A2_418 = static_cast<uint16_t>(-2);
  Rec(w).strafeSpeed_0x10_16 = 40;  // each flight step takes 4 off
  WizardUpdate(w);
  EXPECT_EQ(CoolDown(w, 3), 4);
  EXPECT_EQ(CoolDown(w, 4), -3);
  EXPECT_EQ(CoolDown(w, 5), 0);
  EXPECT_EQ(static_cast<int16_t>(Rec(w).word_0x1A2_418), -1);
  WizardUpdate(w);
  WizardUpdate(w);
  EXPECT_EQ(+Rec(w).word_0x1A2_418, 0);
  // Three updates at 4 each take the strafe speed from 40 to 28.
  EXPECT_EQ(+Rec(w).strafeSpeed_0x10_16, 28) << "one flight step an update";
}

TEST(ComputerWizardUpdate, HostilityDecaysTowardRestUnlessAtWar) {
  struct Case {
    uint16_t aggression;
    uint16_t value;
    uint16_t war;
    uint16_t expected;
  };
  // With aggression 0, a value of 30,000 falls 256 to 29,744 and 24,700 falls only to 24,607,
  // while 20,000 rises by one. With aggression 255, 30,000 falls by one and 24,500 rises to
  // 24,607. At war, 30,000 is held but 20,000 still rises by one.
  const std::vector<Case> cases = {
      {0, 20000, 0, 20001},   {255, 24500, 0, 24607}, {0, 30000, 0, 29744},
      {255, 30000, 0, 29999}, {0, 30000, 1, 30000},   {0, 20000, 1, 20001},
      {300, 30000, 0, 30044}, {0, 24607, 0, 24607},   {0, 24700, 0, 24607},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.aggression << " " << c.value << " " << c.war);
    AiScene s;
    Thing* w = s.Computer({.aggression = c.aggression});
    s.Lists();
    // Both players get the same start and must reach the same result. Player 3 is left alone and
    // must still read kHostilityRest.
    for (int player : {0, 7}) {
      SetHostility(Rec(w), player, c.value);
      SetAtWar(Rec(w), player, c.war);
    }
    WizardUpdate(w);
    EXPECT_EQ(Hostility(Rec(w), 0), c.expected);
    EXPECT_EQ(Hostility(Rec(w), 7), c.expected);
    EXPECT_EQ(Hostility(Rec(w), 3), kHostilityRest);
  }
}

TEST(ComputerWizardUpdate, CastleContactShieldsAndRegeneratesFaster) {
  struct Case {
    const char* name;
    int castleOffset;
    uint32_t fastFlag;
    uint32_t manaRate;
    uint16_t lifeRate;
    bool hitTaken;
  };
  // Offset 0 puts the wizard in contact with its castle and offset 0x3000 puts it away. The fast
  // flag (0x1000) gives the in-castle rates of 5,000 mana and 5 life, but not the castle's shield
  // against the hit.
  const std::vector<Case> cases = {
      {"in the castle", 0, 0, 5000, 5, false},
      {"away", 0x3000, 0, 500, 2, true},
      {"away with the fast flag", 0x3000, 0x1000, 5000, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer({.castle = true, .castleOffset = c.castleOffset});
    Thing* rival = s.Rival(2, At(0x2000, 0x2000));
    s.Lists();
    w->dword_0x8 = 990;
    w->dword_0x88_136 = 7;
    Rec(w).lifeRegen_0x163_355 = 20;
    w->struct_byte_0xc_12_15 |= c.fastFlag;
    // This is a pending hit of 100 from the rival. In contact it is dropped and life is topped up
    // to 1,000, while away the 990 life falls.
    w->str_0x5E_94.dword_0x5E_94 = 100;
    w->str_0x5E_94.word_0x62_98 = Index(rival);
    WizardUpdate(w);
    // The value 10,007 is the same in all three cases, so it does not depend on castle contact.
    EXPECT_EQ(+w->dword_0x90_144, 10007u);
    EXPECT_EQ(+w->dword_0x88_136, c.manaRate);
    EXPECT_EQ(+Rec(w).lifeRegen_0x163_355, c.lifeRate);
    // The fast flag is cleared in every case, so it lasts for a single update.
    EXPECT_EQ(+w->struct_byte_0xc_12_15 & 0x1000, 0u);
    EXPECT_EQ(+w->dword_0x8 < 990, c.hitTaken);
    if (!c.hitTaken) {
      EXPECT_EQ(+w->str_0x5E_94.dword_0x5E_94, 0u);
      EXPECT_EQ(+w->dword_0x8, 1000);
      EXPECT_EQ(+Rec(w).word_0x159_345, 1);
    }
  }
}

TEST(ComputerWizardUpdate, ADeadlyHitEndsTheUpdateButTheGoalStillRuns) {
  AiScene s;
  Thing* w = s.Computer({.reflexes = 255, .goal = 12});
  Thing* rival = s.Rival(2, At(0x2000, 0x2000));
  s.Lists();
  // A pending hit of 5,000 is deadly. Afterwards byte_0x45_69 reads 2 and the flight step is
  // skipped, yet goal 12 still runs.
  w->str_0x5E_94.dword_0x5E_94 = 5000;
  w->str_0x5E_94.word_0x62_98 = Index(rival);
  Rec(w).strafeSpeed_0x10_16 = 40;
  // The state procedure runs the update and then the goal, so the goal runs even when the update
  // stops early.
  ComputerWizardState_1F3910(w);
  EXPECT_EQ(+w->byte_0x45_69, 2);
  EXPECT_EQ(+Rec(w).strafeSpeed_0x10_16, 40) << "no flight step after the deadly hit";
  EXPECT_NE(AiRandomSeed(), 1u);  // the wander drew
}

TEST(ComputerWizardUpdate, DefendsOnlyOnPeriodTurnsByTheMissilesModel) {
  struct Case {
    const char* name;
    uint8_t model;
    int dx;
    uint8_t age;
    uint8_t mode;
    bool reflection, shield;
    int expected;  // spell kind cast, -1 none
    uint16_t strafe;
  };
  // Model 0 casts reflection (kind 8). Model 3 falls back to the shield (kind 6) only when
  // reflection is not held, model 4 uses only the shield, and model 2 never casts. A cast needs
  // the missile nearer than 1,024, and the strafe of 80 needs it nearer than 5,120. Wall mode 1
  // keeps the cast but drops the strafe.
  const std::vector<Case> cases = {
      {"model 0: reflection", 0, 1000, 0, 0, true, true, 8, 80},
      {"model 3 without reflection: shield", 3, 1000, 0, 0, false, true, 6, 80},
      {"model 4: shield only", 4, 1000, 0, 0, true, true, 6, 80},
      {"model 4 without shield", 4, 1000, 0, 0, true, false, -1, 80},
      {"model 2: nothing", 2, 1000, 0, 0, true, true, -1, 80},
      {"at 1,024: no cast, still a strafe", 0, 1024, 0, 0, true, true, -1, 80},
      {"at 5,119: a strafe", 0, 5119, 0, 0, true, true, -1, 80},
      {"at 5,120: unseen", 0, 5120, 0, 0, true, true, -1, 0},
      {"off the period", 0, 1000, 1, 0, true, true, -1, 0},
      {"following a wall: no strafe", 0, 1000, 0, 1, true, true, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer({.reflexes = 0});
    Thing* reflection = c.reflection ? GiveHeldSpell(w, 8) : nullptr;
    Thing* shield = c.shield ? GiveHeldSpell(w, 6) : nullptr;
    Thing* missile = s.Put(9, c.model, At(0x8000 + c.dx, 0x8000), 0);
    missile->word_0x96_150 = w->word_0x1A_26;
    s.Lists();
    // With reflexes 0 the period is 64, so age 128 lies on it and 129 does not. Off the period
    // there is neither a cast nor a strafe.
    w->byte_0x3E_62 = c.age == 0 ? 128 : 129;
    Rec(w).str_611_byte_0x45E_1118 = c.mode;
    WizardUpdate(w);
    EXPECT_EQ(+Rec(w).strafeSpeed_0x10_16, c.strafe);
    // A cast shows as a nonzero word_0x2E_46 on the held spell thing.
    EXPECT_EQ(reflection && reflection->word_0x2E_46 != 0, c.expected == 8);
    EXPECT_EQ(shield && shield->word_0x2E_46 != 0, c.expected == 6);
  }
}

TEST(ComputerWizardUpdate, HealsOnPeriodTurnsWhenHurt) {
  for (int32_t life : {999, 1000}) {
    AiScene s;
    Thing* w = s.Computer({.reflexes = 255});
    Thing* healing = GiveHeldSpell(w, 5);
    s.Lists();
    w->dword_0x8 = life;
    // With regeneration at 0 the update cannot lift 999 to 1,000 before the check, so the heal is
    // cast only below 1,000.
    Rec(w).lifeRegen_0x163_355 = 0;
    WizardUpdate(w);
    EXPECT_EQ(+healing->word_0x2E_46 != 0, life < 1000) << life;
  }
}

TEST(ComputerWizardUpdate, KeepsTheHeightBand) {
  AiScene s;
  const int ground = TerrainHeightAt(0x8000, 0x8000);
  // The flight step sinks the wizard 4 (and keeps it 128 over the ground) before the band.
  const std::vector<std::pair<int, int>> cases = {
      {ground + 772, ground + 768},
      {ground + 773, ground + 768},
      {ground + 128, ground + 128},
      {ground + 127, ground + 128},
  };
  // The band top is 768 over the ground. 772 sinks 4 to exactly 768, and 773 sinks to 769 and is
  // pulled down to 768. Both 127 and 128 end held at 128.
  for (const auto& [z, expected] : cases) {
    Thing* w = s.Computer({.at = At(0x8000, 0x8000, z)});
    s.Lists();
    WizardUpdate(w);
    EXPECT_EQ(+w->array_0x4C_76.z, expected) << z;
    // All cases share one scene, so each wizard is freed before the next is made, and the lists
    // are rebuilt for each case.
    FreeThing(w);
  }
}

// --- The goal period and the choice ---

TEST(ComputerWizardChoice, ChoosesOnlyOnTurnsOfTheGoalPeriod) {
  struct Case {
    uint16_t reflexes;
    uint8_t age;
    bool chooses;
  };
  // The period shrinks as reflexes grow. Reflexes 0 chooses at ages 0, 64 and 192 but not 63,
  // reflexes 128 at 32 but not 16, and 255 at age 7. Values over 255, such as 257 and 65,535,
  // still choose at ages 3 and 5.
  const std::vector<Case> cases = {
      {0, 0, true},     {0, 64, true},  {0, 63, false}, {0, 192, true},   {128, 32, true},
      {128, 16, false}, {255, 7, true}, {257, 3, true}, {65535, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reflexes << " at " << int{c.age});
    AiScene s;
    Thing* w = s.Computer({.reflexes = c.reflexes, .goal = 5});
    s.Lists();
    w->byte_0x3E_62 = c.age;
    WizardChooseGoal(w);
    // In a scene with nothing else in it the choice lands on goal 12. So 12 means a choice ran,
    // and 5 means the old goal was kept.
    EXPECT_EQ(+Rec(w).byte_0x1C1_449, c.chooses ? 12 : 5);
  }
}

TEST(ComputerWizardChoice, WithoutAGoalTheChoiceRunsBeforeTheGoalToo) {
  for (uint8_t goal : {0, 5, 200}) {
    AiScene s;
    Thing* w = s.Computer({.reflexes = 255, .goal = goal});
    s.Lists();
    ComputerWizardState_1F3910(w);
    // Every start ends as 12, including the out-of-range goal 200.
    EXPECT_EQ(+Rec(w).byte_0x1C1_449, 12) << int{goal};
    // Only a goal chosen before the goal procedures wanders (and draws) this turn.
    EXPECT_EQ(AiRandomSeed() != 1u, goal == 0) << int{goal};
  }
}

TEST(ComputerWizardChoice, FoundingAndHealingAreChosenOnAnyTurn) {
  AiScene s;
  // Holding spell 2 with no castle picks founding (goal 3) at age 1. That age is off the
  // reflexes-0 period of 64, so this choice runs on any turn.
  Thing* w = s.Computer({.reflexes = 0, .goal = 5, .spells = {{2, 0}}});
  s.Lists();
  w->byte_0x3E_62 = 1;
  WizardChooseGoal(w);
  EXPECT_EQ(+Rec(w).byte_0x1C1_449, 3);

  Thing* castle = SpawnCastle(s.world, w, At(0x9000, 0x8000));
  s.Lists();
  // Now that the wizard owns a castle, founding no longer applies. Life 499 picks healing (goal
  // 11) aimed at its own castle, while life 500 keeps goal 5, so healing needs life below 500.
  w->dword_0x8 = 499;
  WizardChooseGoal(w);
  EXPECT_EQ(+Rec(w).byte_0x1C1_449, 11);
  EXPECT_EQ(+w->word_0x96_150, Index(castle));
  w->dword_0x8 = 500;
  Rec(w).byte_0x1C1_449 = 5;
  WizardChooseGoal(w);
  EXPECT_EQ(+Rec(w).byte_0x1C1_449, 5);
}

TEST(ComputerWizardChoice, TheCastleSiteStartsInTheWizardsQuadrant) {
  struct Case {
    const char* name;
    uint16_t x, y;
    int rivalX;  // -1: no rival castle
    uint16_t siteX, siteY;
  };
  // Coordinates are read as signed 16-bit values and divided by 16,384 toward zero, and the site
  // is that quotient times 16,384. So -1 gives 0, both -16,384 and -16,385 give -1 (0xC000), and
  // -32,768 gives -2 (0x8000).
  const std::vector<Case> cases = {
      {"x -1 reads quadrant 0", 0xFFFF, 0x0100, -1, 0x0000, 0x0000},
      {"x -16,384", 0xC000, 0x0100, -1, 0xC000, 0x0000},
      {"x -16,385 truncates", 0xBFFF, 0x0100, -1, 0xC000, 0x0000},
      {"x -32,768 is -2", 0x8000, 0x0100, -1, 0x8000, 0x0000},
      {"y -16,384", 0x0100, 0xC000, -1, 0x0000, 0xC000},
      {"a rival at 12,288 closes two", 0x0100, 0x0100, 12288, 0x8000, 0x0000},
      {"a rival at 12,289 is far enough", 0x0100, 0x0100, 12289, 0x0000, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer({.at = At(c.x, c.y), .spells = {{2, 0}}});
    // A rival castle at x 12,288 from the first site (0, 0) rules that site out, and the site
    // found is 0x8000, 0. At 12,289 the first site stands.
    if (c.rivalX >= 0) {
      Thing* rival = s.Rival(2, At(0x4000, 0x4000));
      SpawnCastle(s.world, rival, At(c.rivalX, 0));
    }
    s.Lists();
    // The site's z comes from thing 0, and the search gives thing 0 the wizard's word_0x1A_26, as
    // the checks below show.
    ThingAt(0).array_0x4C_76.z = 77;
    ASSERT_TRUE(AiFindCastleSite(w));
    EXPECT_EQ(+w->axis_0x9A_154x.x, c.siteX);
    EXPECT_EQ(+w->axis_0x9A_154x.y, c.siteY);
    EXPECT_EQ(+w->axis_0x9A_154x.z, 77);
    EXPECT_EQ(ThingAt(0).word_0x1A_26, w->word_0x1A_26);
  }
}

TEST(ComputerWizardChoice, NoSiteWithACastleWithoutTheSpellOrWithoutTheMana) {
  AiScene s;
  Thing* w = s.Computer();
  s.Lists();
  EXPECT_FALSE(AiFindCastleSite(w));
  Thing* spell = GiveHeldSpell(w, 2);
  // The wizard's dword_0x8C_140 must reach the spell thing's dword_0x8C_140: one below fails and
  // equal passes. Owning a castle then makes it fail again.
  w->dword_0x8C_140 = spell->dword_0x8C_140 - 1;
  EXPECT_FALSE(AiFindCastleSite(w));
  w->dword_0x8C_140 = spell->dword_0x8C_140;
  EXPECT_TRUE(AiFindCastleSite(w));
  SpawnCastle(s.world, w, At(0x9000, 0x8000));
  EXPECT_FALSE(AiFindCastleSite(w));
}

TEST(ComputerWizardChoice, EnemyCastlesByHostilityOrByTheirMana) {
  struct Case {
    const char* name;
    uint16_t hostility;
    int ownerDx, ownerDy;
    uint32_t rivalMana, ownMana;
    bool ownCastle;
    int castleDx;
    bool picked;
  };
  // At aggression 0 the bar H is 50,000: a hostility of 50,000 is not picked and 50,001 is. The
  // owner must stand farther than 7,680 from its castle, so (7,680, 1) counts and (7,680, 0) does
  // not. A castleDx of 8,191 is in reach and 8,192 is not. With hostility 0, an own castle of
  // 163,201 mana picks a rival castle of 0 mana, but 163,200 does not.
  const std::vector<Case> cases = {
      {"hostility at H", 50000, 7680, 1, 0, 0, false, 4000, false},
      {"hostility above H", 50001, 7680, 1, 0, 0, false, 4000, true},
      {"owner at 7,680 from its castle", 50001, 7680, 0, 0, 0, false, 4000, false},
      {"out of reach", 50001, 7680, 1, 0, 0, false, 8192, false},
      {"just in reach", 50001, 7680, 1, 0, 0, false, 8191, true},
      {"a richer own castle", 0, 0, 0, 0, 163201, true, 4000, true},
      {"not rich enough", 0, 0, 0, 0, 163200, true, 4000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer(
        {.aggression = 0, .castle = c.ownCastle, .castleOffset = -0x100, .spells = {{0, 0}}});
    const Axis3D castleAt = At(0x8000 + c.castleDx, 0x8000);
    // The rival stands at the castle plus ownerDx, ownerDy, so those two values set the owner's
    // distance from its castle.
    Thing* rival = s.Rival(2, At(castleAt.x + c.ownerDx, castleAt.y + c.ownerDy));
    Thing* target = SpawnCastle(s.world, rival, castleAt);
    target->dword_0x90_144 = c.rivalMana;
    if (c.ownCastle) {
      WizardCastle(Rec(w))->dword_0x90_144 = c.ownMana;
    }
    SetHostility(Rec(w), 2, c.hostility);
    s.Lists();
    EXPECT_EQ(AiPickEnemyCastle(w), c.picked);
    if (c.picked) {
      EXPECT_EQ(+w->word_0x96_150, Index(target));
      // A pick also leaves a target that ValidTarget accepts.
      EXPECT_NE(ValidTarget(*w), nullptr);
    }
  }
}

TEST(ComputerWizardChoice, AWizardAtWarFirstAndNoInvisibleOne) {
  struct Case {
    const char* name;
    uint16_t invisibility;  // cast timer of the far rival's spell 11; 0xFFFF: none held
    bool farAtWar;
    uint16_t nearHostility;
    int nearDx;
    int expected;  // 0 none, 1 near, 2 far
  };
  // A rival at war is picked at any distance unless its invisibility timer is still running: 1
  // hides it, 0 does not. A rival that is only hostile is picked at 8,201 but not at 8,202, the
  // castle reach of 8,192 plus 10.
  const std::vector<Case> cases = {
      {"war at any distance", 0xFFFF, true, 24607, 3000, 2},
      {"invisible for 1 more turn", 1, true, 24607, 3000, 0},
      {"invisibility over", 0, true, 24607, 3000, 2},
      {"hostile within reach + 10", 0xFFFF, false, 60000, 8201, 1},
      {"hostile at reach + 10", 0xFFFF, false, 60000, 8202, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer({.aggression = 0, .spells = {{0, 0}}});
    Thing* nearRival = s.Rival(2, At(0x8000 + c.nearDx, 0x8000));
    Thing* farRival = s.Rival(3, At(0x0000, 0x0000));
    if (c.invisibility != 0xFFFF) {
      GiveHeldSpell(farRival, 11)->word_0x2E_46 = c.invisibility;
    }
    SetAtWar(Rec(w), 3, c.farAtWar);
    SetHostility(Rec(w), 2, c.nearHostility);
    s.Lists();
    // In the last two cases the far rival at (0, 0) is not at war, so only the near one can be
    // picked.
    EXPECT_EQ(AiPickEnemyWizard(w), c.expected != 0);
    if (c.expected != 0) {
      EXPECT_EQ(+w->word_0x96_150, Index(c.expected == 1 ? nearRival : farRival));
    }
  }
}

TEST(ComputerWizardChoice, AFoundingWizardPoorerThanTheComputerIsPrey) {
  // A rival holding the founding spell 2 is prey with 1,839 mana against the computer's 10,000,
  // but not with 1,840.
  for (uint32_t rivalMana : {1839u, 1840u}) {
    AiScene s;
    Thing* w = s.Computer({.mana = 10000, .aggression = 0, .spells = {{0, 0}}});
    Thing* rival = s.Rival(2, At(0x9000, 0x8000));
    GiveHeldSpell(rival, 2);
    rival->dword_0x90_144 = rivalMana;
    s.Lists();
    EXPECT_EQ(AiPickEnemyWizard(w), rivalMana < 1840) << rivalMana;
  }
}

TEST(ComputerWizardChoice, RaidTargets) {
  struct Case {
    const char* name;
    int claimant;  // 0 none, 1 the wizard, 2 the rival
    uint16_t hostility;
    int rivalDx;  // the rival wizard's distance from the orb
    bool guarded;
    uint16_t perception;
    int expected;  // 0 none, 1 the orb, 2 the orb by the castle, 3 the carrier
  };
  // The carrier is the answer whenever no orb qualifies. An unclaimed orb is taken, and so is a
  // claimed one when the claimant's rival stands more than 5,120 away. The wizard's own claim, a
  // rival at 5,120, or a rival castle on the orb rules the orb out. A claimant hostile above
  // 50,000 turns the search to the orb by the wizard's castle.
  const std::vector<Case> cases = {
      {"an unclaimed orb", 0, 24607, 9000, false, 0, 1},
      {"its own claim", 1, 24607, 9000, false, 0, 3},
      {"a hostile claimant: from the castle", 2, 60000, 9000, false, 0, 2},
      {"a claimant's rival at 5,120", 2, 24607, 5120, false, 0, 3},
      {"a claimant's rival at 5,121", 2, 24607, 5121, false, 0, 1},
      {"guarded by a rival castle", 2, 24607, 5121, true, 0, 3},
      {"a draw on the model-57 thing", 0, 24607, 9000, false, 255, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w =
        s.Computer({.aggression = 0, .castle = true, .castleOffset = 0x3000, .spells = {{1, 0}}});
    Rec(w).word_0x244_580 = c.perception;
    const Axis3D orbAt = At(0x8000, 0x9000);
    Thing* rival = s.Rival(2, At(0x8000 + c.rivalDx, 0x9000));
    Thing* claimer = s.Rival(3, At(0x2000, 0x2000));
    Thing* sentinel = s.Put(10, 57, At(0x7000, 0x7000));
    sentinel->playerEntityIndex_0x94_148 = Index(w);  // its own: skipped unless drawn first
    Thing* orb = s.Put(10, 39, orbAt);
    Thing* castleOrb = s.Put(10, 39, At(0xB000, 0x8100));
    castleOrb->playerEntityIndex_0x94_148 = Index(w);
    const uint16_t claimants[] = {0, Index(w), Index(claimer)};
    orb->playerEntityIndex_0x94_148 = claimants[c.claimant];
    // Above 50,000 the claimer also holds the orb by the castle, which is the expected answer for
    // the hostile case.
    if (c.hostility > 50000) {
      castleOrb->playerEntityIndex_0x94_148 = Index(claimer);
    }
    if (c.guarded) {
      SpawnCastle(s.world, rival, orbAt);
    }
    Thing* carrier = s.Put(5, 22, At(0x8000, 0xA000));
    carrier->byte_0x45_69 = 176;
    SetHostility(Rec(w), 3, c.hostility);
    (void)rival;
    s.Lists();
    if (c.perception == 255) {
      sentinel->playerEntityIndex_0x94_148 = 0;
    }
    Thing* found = AiFindRaidTarget(w);
    Thing* expected[] = {nullptr, orb, castleOrb, carrier};
    EXPECT_EQ(found, expected[c.expected]);
  }
}

TEST(ComputerWizardChoice, TheDuelFormFollowsTheNearestCreatureToTheRival) {
  struct Case {
    uint8_t kind;
    int creatureDx;
    int rivalDx;
    int level;  // -1: not chosen
  };
  // Kinds 2 and 19 give level 0, 25 gives 1 and 16 gives 2, while kind 7 is never chosen. The
  // creature must lie under 5,120 from the rival (5,119 yes, 5,120 no). The rival must be no
  // farther than 5,120 from the wizard (5,121 no).
  const std::vector<Case> cases = {
      {2, 100, 5120, 0},    {19, 100, 3000, 0},  {25, 100, 3000, 1}, {16, 100, 3000, 2},
      {16, 5120, 3000, -1}, {16, 5119, 3000, 2}, {2, 100, 5121, -1}, {7, 100, 3000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.kind} << " " << c.creatureDx << " " << c.rivalDx);
    AiScene s;
    Thing* w = s.Computer({.spells = {{4, 0}}});
    Thing* rival = s.Rival(2, At(0x8000 + c.rivalDx, 0x8000));
    Thing* creature = s.Put(5, c.kind, At(rival->array_0x4C_76.x + c.creatureDx, 0x8000));
    // Matching heights keep the height from adding to the distance between the creature and the
    // rival.
    creature->array_0x4C_76.z = rival->array_0x4C_76.z;
    s.Lists();
    EXPECT_EQ(AiFindEnemyWizard(w), c.level >= 0);
    if (c.level >= 0) {
      EXPECT_EQ(+w->word_0x96_150, Index(creature));
      // The chosen level is written to byte_0x46_70 of the held spell 4.
      EXPECT_EQ(AiSpellObject(*w, 4)->byte_0x46_70, c.level);
    }
  }
}

// --- Hostility from the turn's missiles ---

TEST(AiHostility, MissilesRaiseHostilityOnceAndCastleHitsStartWars) {
  struct Case {
    const char* name;
    uint8_t targetClass, targetModel, missileModel;
    uint16_t before;
    uint16_t after;
    bool war;
  };
  // Into a castle, models 3 and 4 add 5,000, model 1 adds 1,000 and model 10 adds nothing. Into a
  // wizard, model 4 adds 3,000 and another model adds 500. Into an orb, model 1 adds a quarter of
  // its 1,003 mana, which is 250. Sums cap at 65,535. A castle hit starts a war once hostility
  // passes 50,000, even when model 10 adds nothing, but a balloon hit never does.
  const std::vector<Case> cases = {
      {"castle, model 3", 3, 2, 3, 24607, 29607, false},
      {"castle, model 10 adds nothing", 3, 2, 10, 24607, 24607, false},
      {"castle, model 1", 3, 2, 1, 24607, 25607, false},
      {"castle, to war", 3, 2, 4, 46000, 51000, true},
      {"castle, capped", 3, 2, 11, 63000, 65535, true},
      {"castle, model 10 at war level", 3, 2, 10, 50001, 50001, true},
      {"wizard, model 4", 3, 1, 4, 24607, 27607, false},
      {"wizard, other model", 3, 0, 7, 24607, 25107, false},
      {"balloon, model 10", 3, 3, 10, 24607, 24607, false},
      {"balloon, no war", 3, 3, 3, 64000, 65535, false},
      {"orb, model 1: a quarter of its mana", 10, 39, 1, 24607, 24857, false},
      {"orb, model 3: nothing", 10, 39, 3, 24607, 24607, false},
      {"a creature: nothing", 5, 4, 3, 24607, 24607, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* shooter = s.Rival(2, At(0x2000, 0x2000));
    Thing* victim = s.Computer({.aggression = 0});
    Thing* target = victim;
    if (c.targetClass == 3 && c.targetModel == 2) {
      target = SpawnCastle(s.world, victim, At(0x9000, 0x8000));
    } else if (c.targetClass == 3 && c.targetModel == 3) {
      target = s.Put(3, 3, At(0x9000, 0x8000), Index(victim));
    } else if (c.targetClass != 3) {
      target = s.Put(c.targetClass, c.targetModel, At(0x9000, 0x8000));
      target->playerEntityIndex_0x94_148 = Index(victim);
      target->dword_0x90_144 = 1003;
    } else {
      // Otherwise the missile aims at the wizard itself, with the wizard's subtype set to the
      // case's model.
      victim->subtype_0x40_64 = c.targetModel;
    }
    Thing* missile = s.Put(9, c.missileModel, At(0x3000, 0x3000), Index(shooter));
    missile->word_0x96_150 = Index(target);
    SetHostility(Rec(victim), 2, c.before);
    s.Lists();
    AiRecordHostility();
    // The second call adds nothing, because the 0x2000 mark left on the missile keeps each missile
    // to one count.
    AiRecordHostility();
    EXPECT_EQ(Hostility(Rec(victim), 2), c.after);
    EXPECT_EQ(AtWar(Rec(victim), 2), c.war);
    EXPECT_NE(missile->struct_byte_0xc_12_15 & 0x2000, 0u);
  }
}

// The war starts only above 50,000 - aggression x (the shooter's max mana / 10) / 255.
TEST(AiHostility, AWarStartsOnlyAboveTheThreshold) {
  struct Case {
    uint16_t aggression;
    uint32_t shooterMaxMana;
    uint16_t hostility;
    bool war;
  };
  // Aggression 255 and max mana 100,000 give 255 x 10,000 / 255 = 10,000 off, so 40,000 is held
  // and 40,001 starts the war. Aggression 128 and 51,000 give 652,800 / 255 = 2,560 off, a
  // threshold of 47,440. Max mana 51,009 also divides to 5,100, so the threshold stays 47,440.
  const std::vector<Case> cases = {
      {0, 100000, 50000, false},  {0, 100000, 50001, true},   {255, 100000, 40000, false},
      {255, 100000, 40001, true}, {128, 51000, 47440, false}, {128, 51000, 47441, true},
      {128, 51009, 47440, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aggression " << c.aggression << ", max mana "
                                    << c.shooterMaxMana << ", hostility " << c.hostility);
    AiScene s;
    Thing* shooter = s.Rival(2, At(0x2000, 0x2000));
    shooter->dword_0x8C_140 = c.shooterMaxMana;
    Thing* victim = s.Computer({.aggression = c.aggression});
    Thing* castle = SpawnCastle(s.world, victim, At(0x9000, 0x8000));
    Thing* missile = s.Put(9, 10, At(0x3000, 0x3000), Index(shooter));  // model 10 adds 0
    missile->word_0x96_150 = Index(castle);
    SetHostility(Rec(victim), 2, c.hostility);
    s.Lists();
    AiRecordHostility();
    EXPECT_EQ(Hostility(Rec(victim), 2), c.hostility);
    EXPECT_EQ(AtWar(Rec(victim), 2), c.war);
  }
}

TEST(AiHostility, ANegativeThresholdNeverStartsAWar) {
  AiScene s;
  Thing* shooter = s.Rival(2, At(0x2000, 0x2000));
  shooter->dword_0x8C_140 = 1000000;  // 255 x 100,000 / 255 > 50,000
  Thing* victim = s.Computer({.aggression = 255});
  Thing* castle = SpawnCastle(s.world, victim, At(0x9000, 0x8000));
  Thing* missile = s.Put(9, 3, At(0x3000, 0x3000), Index(shooter));
  missile->word_0x96_150 = Index(castle);
  SetHostility(Rec(victim), 2, 65000);
  s.Lists();
  AiRecordHostility();
  // The hostility still climbs to the 65,535 cap; only the war is withheld.
  EXPECT_EQ(Hostility(Rec(victim), 2), 65535);
  EXPECT_FALSE(AtWar(Rec(victim), 2));
}

TEST(AiHostility, NoPlayerNoRecordNothingWritten) {
  struct Case {
    const char* name;
    uint16_t shooterPlayer;
    bool removeOwner;
  };
  // Shooters of players 9 and 300 count as no player, and a freed owner leaves no record to raise.
  // In each case nothing may change.
  const std::vector<Case> cases = {{"shooter of player 9", 9, false},
                                   {"shooter of player 300", 300, false},
                                   {"castle of a removed owner", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* shooter = s.Rival(2, At(0x2000, 0x2000));
    Rec(shooter).playerColorIndex_0x38_56 = c.shooterPlayer;
    Thing* victim = s.Computer({.aggression = 0});
    Thing* castle = SpawnCastle(s.world, victim, At(0x9000, 0x8000));
    Thing* missile = s.Put(9, 3, At(0x3000, 0x3000), Index(shooter));
    missile->word_0x96_150 = Index(castle);
    if (c.removeOwner) {
      FreeThing(victim);
    }
    // The whole record is copied byte by byte, so a write to any field, not just the hostility, is
    // caught.
    const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&Rec(victim)),
                                      reinterpret_cast<uint8_t*>(&Rec(victim) + 1));
    s.Lists();
    AiRecordHostility();
    EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&Rec(victim)),
                                   reinterpret_cast<uint8_t*>(&Rec(victim) + 1)),
              before);
    const WizardRecord empty{};
    // UnownedPlayerRecord must stay zeroed, so nothing is written there either.
    EXPECT_EQ(std::memcmp(&UnownedPlayerRecord, &empty, sizeof empty), 0);
  }
}

// --- Searches for other subsystems and the generator ---

TEST(AiServices, TheNearestRivalSkipsBothOwners) {
  AiScene s;
  Thing* master = s.Computer({.slot = 1});
  Thing* creature = s.Put(5, 13, At(0x8000, 0x8000), Index(master));
  Thing* sameOwner = s.Rival(2, At(0x8100, 0x8000));
  // The creature belongs to master, and its word_0x1A_26 names the nearer rival, so both are
  // skipped and the farther rival is returned. With that one freed, no wizard is left to return.
  creature->word_0x1A_26 = Index(sameOwner);
  Thing* farther = s.Rival(3, At(0x9000, 0x8000));
  s.Lists();
  EXPECT_EQ(AiNearestRivalWizard(creature, master), farther);
  FreeThing(farther);
  s.Lists();
  EXPECT_EQ(AiNearestRivalWizard(creature, master), nullptr);
}

TEST(AiServices, WizardsAheadWithinReachAndCone) {
  struct Case {
    int dx, dy;
    uint16_t heading;
    uint32_t distance;
  };
  // Heading 0 faces -y and heading 512 faces +x. A wizard straight ahead counts at 5,375 but not
  // at 5,376. A heading off by 255 still sees it but one off by 256 does not, and a wizard on the
  // same spot gives 0.
  const std::vector<Case> cases = {
      {0, -5375, 0, 5375}, {0, -5376, 0, 0}, {0, -1000, 255, 1000},
      {0, -1000, 256, 0},  {0, 0, 0, 0},     {1000, 0, 512, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " heading " << c.heading);
    AiScene s;
    Thing* self = s.Rival(0, At(0x8000, 0x8000));
    Thing* other = s.Rival(1, At(0x8000 + c.dx, 0x8000 + c.dy));
    self->word_0x1C_28 = c.heading;
    s.Lists();
    EXPECT_EQ(WizardAheadDistance(self, other), c.distance);
    EXPECT_EQ(IsNearestWizardAhead(self, other), c.distance != 0);
  }
}

TEST(AiServices, TheNearestAheadIsAHumanWizardAtTheSmallestDistance) {
  AiScene s;
  Thing* self = s.Rival(0, At(0x8000, 0x8000));
  Thing* far = s.Rival(1, At(0x8000, 0x7000));
  // The wizard made with the extra argument 1 is nearest but is passed over, so near is the only
  // wizard that answers true.
  Thing* computer = s.Rival(2, At(0x8000, 0x7C00), 1);
  Thing* near = s.Rival(3, At(0x8000, 0x7800));
  s.Lists();
  EXPECT_TRUE(IsNearestWizardAhead(self, near));
  EXPECT_FALSE(IsNearestWizardAhead(self, far));
  EXPECT_FALSE(IsNearestWizardAhead(self, computer));
}

TEST(AiServices, TheGeneratorFromSeedOneDraws8Then148Then168) {
  ScopedAiRandom random(1);
  // Other checks in this file compare AiRandomSeed() with 1 to tell whether a draw happened; these
  // values fix the sequence from that seed.
  EXPECT_EQ(AiRandom(), 8);
  EXPECT_EQ(AiRandom(), 148);
  EXPECT_EQ(AiRandom(), 168);
}

// --- Damaged records ---

TEST(ComputerWizardBadInput, DamagedIndexesAndMembersAreReadSafely) {
  struct Case {
    const char* name;
    std::function<void(Thing* wizard, Thing* creature)> damage;
  };
  // Each case breaks one index or field, either to an out-of-range value or to one naming the
  // wrong kind of thing. The last case points the wizard at UnownedPlayerRecord, which must still
  // be zeroed afterwards.
  const std::vector<Case> cases = {
      {"target 4,000", [](Thing* w, Thing*) { w->word_0x96_150 = 4000; }},
      {"castle index naming a creature",
       [](Thing* w, Thing* creature) { Rec(w).CastleEntityIndex_0x3A_58 = Index(creature); }},
      {"castle index 65,535", [](Thing* w, Thing*) { Rec(w).CastleEntityIndex_0x3A_58 = 65535; }},
      {"player 300", [](Thing* w, Thing*) { Rec(w).playerColorIndex_0x38_56 = 300; }},
      {"reflexes 257", [](Thing* w, Thing*) { Rec(w).word_0x246_582 = 257; }},
      {"reflexes 65,535", [](Thing* w, Thing*) { Rec(w).word_0x246_582 = 65535; }},
      {"goal 200", [](Thing* w, Thing*) { Rec(w).byte_0x1C1_449 = 200; }},
      {"circling 250", [](Thing* w, Thing*) { Rec(w).str_611_byte_0x45D_1117 = 250; }},
      {"wall mode 200", [](Thing* w, Thing*) { Rec(w).str_611_byte_0x45E_1118 = 200; }},
      {"spell level 255",
       [](Thing* w, Thing*) { Rec(w).str_611.array_0x41D_1053z.SpellIndex[1] = 255; }},
      {"book slot 5,000",
       [](Thing* w, Thing*) { Rec(w).str_611.array_0x333_819x.SpellEnabled[0] = 5000; }},
      {"the unowned record", [](Thing* w, Thing*) { w->dword_0xA4_164x = &UnownedPlayerRecord; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AiScene s;
    Thing* w = s.Computer({.reflexes = 255, .spells = {{0, 0}, {1, 0}, {3, 0}, {4, 0}}});
    Thing* orb = s.Put(10, 39, At(0x8400, 0x8000));
    // The orb's owner 65,535 and the missile's target 4,000 are out of range in every case, on top
    // of each case's own damage.
    orb->playerEntityIndex_0x94_148 = 65535;
    Thing* creature = s.Put(5, 3, At(0x9000, 0x8000));
    Thing* missile = s.Put(9, 3, At(0x8100, 0x8000), Index(w));
    missile->word_0x96_150 = 4000;
    c.damage(w, creature);
    // Each of the seventy turns rebuilds the lists, records hostility and raises the age by one
    // before the state runs. So the choice and goal code run many times on the damaged record.
    for (int turn = 0; turn < 70; ++turn) {
      s.Lists();
      AiRecordHostility();
      ++w->byte_0x3E_62;
      ComputerWizardState_1F3910(w);
    }
    const WizardRecord empty{};
    EXPECT_EQ(std::memcmp(&UnownedPlayerRecord, &empty, sizeof empty), 0);
    EXPECT_EQ(s.world.CheckInvariants(), "");
  }
}

}  // namespace
