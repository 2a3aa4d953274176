// Hand casting and the hits a wizard takes: the per-kind rules and the arming, the shields,
// knock-back, kills, the latch and the mana theft.
#include <algorithm>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/in_game_help.h"
#include "tests/actors/spell_fixture.h"

namespace {

class HandCast : public SpellScene {
 protected:
  // Entries handed out by the hooked help service; the short-mana test reads and resets the
  // priority of entry 40 to see whether a hint was raised.
  HelpEntry help_[kHelpEntries] = {};
  // Passed as the first field of InGameHelpAccess; the short-mana cases set it to 0 or 1 to turn
  // hints off or on.
  uint8_t helpOn_ = 1;
  // For the fixture's lifetime, UiServices.inGameHelp is answered by this lambda, so whatever the
  // cast code writes into help lands in help_ and can be checked.
  ScopedHook<InGameHelpAccess()> helpHook_{
      UiServices.inGameHelp, [this] {
        return InGameHelpAccess{helpOn_, help_, nullptr, nullptr};
      }};
};

// One press of a spell whose timer (word_0x2E_46) is preset, with the expected return, timer,
// burst byte and sound list afterwards.
struct PressCase {
  const char* name;
  int kind;
  int level;
  int16_t timer;
  uint8_t model;
  int result;
  int16_t timerAfter;  // kDuration: armed with the cast duration
  uint8_t burst;
  std::vector<int16_t> sounds;
};
// The largest int16_t, used only as a marker: when timerAfter holds it, the loop expects the timer
// to equal the spell's word_0x30_48 instead of a literal.
constexpr int16_t kDuration = 0x7FFF;

TEST_F(HandCast, EachKindsRuleBeforeTheManaCheck) {
  // The table shows each kind's rule: kind 0 re-arms at level 1 but refuses at level 2 while
  // running; kind 1 with a positive timer returns 1 with burst 1 and keeps its timer; kinds 4, 6
  // and 14 pressed again by a human refuse and cut the timer to 7, 1 and 1, while a computer's
  // timer stays unchanged.
  const std::vector<PressCase> cases = {
      {"0 at level 1 while running", 0, 1, 3, 0, 1, kDuration, 0, {}},
      {"0 at level 2 while running", 0, 2, 3, 0, 0, 3, 0, {}},
      {"0 at level 2 idle", 0, 2, 0, 0, 1, kDuration, 0, {}},
      {"1 repeated: a burst, no new timer", 1, 1, 3, 0, 1, 3, 1, {}},
      {"1 at a negative timer", 1, 1, -3, 0, 1, kDuration, 0, {}},
      {"2 while building, human", 2, 0, 3, 0, 0, 3, 0, {29}},
      {"2 while building, computer", 2, 0, 3, 1, 0, 3, 0, {}},
      {"4 pressed again stops in 7", 4, 0, 50, 0, 0, 7, 0, {}},
      {"6 pressed again stops", 6, 0, 50, 0, 0, 1, 0, {}},
      {"14 pressed again stops", 14, 0, 50, 0, 0, 1, 0, {}},
      {"6 at a negative timer, human", 6, 0, -2, 0, 1, kDuration, 0, {}},
      {"6 running, computer", 6, 0, 50, 1, 0, 50, 0, {}},
      {"6 at a negative timer, computer", 6, 0, -2, 1, 0, -2, 0, {}},
      {"7 at level 1 while running", 7, 1, -1, 0, 0, -1, 0, {}},
      {"7 at level 0 while running", 7, 0, -1, 0, 1, kDuration, 0, {}},
      {"9 while running", 9, 0, 5, 0, 0, 5, 0, {}},
      {"24 while running", 24, 0, -5, 1, 0, -5, 0, {}},
      {"3 re-armed while running", 3, 0, 5, 0, 1, kDuration, 0, {}},
      {"25 re-armed while running", 25, 2, 5, 1, 1, kDuration, 0, {}},
  };
  // Every case gets a fresh wizard and spell, cast with hand 0x100, and both are freed so no state
  // leaks into the next case.
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Wizard({.model = c.model});
    Thing* spell = Give(wizard, c.kind, c.level);
    // Negative timers are stored through uint16_t, e.g. -3 becomes 0xFFFD, and are read back as
    // int16_t in the check below.
    spell->word_0x2E_46 = static_cast<uint16_t>(c.timer);
    sounds_.Clear();
    EXPECT_EQ(WizardHandCast(wizard, spell, 0x100), c.result);
    EXPECT_EQ(static_cast<int16_t>(spell->word_0x2E_46),
              c.timerAfter == kDuration ? static_cast<int16_t>(spell->word_0x30_48) : c.timerAfter);
    EXPECT_EQ(+spell->byte_0x3C_60, c.burst);
    EXPECT_EQ(sounds_.Sounds(), c.sounds);
    FreeThing(spell);
    FreeThing(wizard);
  }
  // Both a null spell and the thing at index 0 are refused with 0.
  EXPECT_EQ(WizardHandCast(Wizard(), nullptr, 0x100), 0);
  EXPECT_EQ(WizardHandCast(Wizard(), &ThingAt(0), 0x100), 0);
}

// A wizard with 99 mana against a cost of 100 is refused and the timer stays 0; sound 29 needs
// help on and a human, and entry 40 gets priority 6 only for slot 0.
TEST_F(HandCast, ShortManaRefusesAndHintsOnlyWithHelpForTheLocalWizard) {
  struct Case {
    const char* name;
    int slot;
    uint8_t model;
    uint8_t help;
    uint8_t priority;
    std::vector<int16_t> sounds;
  };
  const Case cases[] = {
      {"local human, help on", 0, 0, 1, 6, {29}},
      {"other human, help on", 1, 0, 1, 0, {29}},
      {"local human, help off", 0, 0, 0, 0, {}},
      {"computer", 0, 1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset before each case so a priority seen comes from this case alone.
    help_[40].priority = 0;
    helpOn_ = c.help;
    Thing* wizard = Wizard({.slot = c.slot, .model = c.model, .mana = 99});
    Thing* spell = Give(wizard, 0);  // costs 100
    sounds_.Clear();
    EXPECT_EQ(WizardHandCast(wizard, spell, 0x200), 0);
    EXPECT_EQ(+spell->word_0x2E_46, 0);
    EXPECT_EQ(help_[40].priority, c.priority);
    EXPECT_EQ(sounds_.Sounds(), c.sounds);
    // Mana equal to the cost passes, so the check is not strict.
    wizard->dword_0x90_144 = 100;
    EXPECT_EQ(WizardHandCast(wizard, spell, 0x200), 1) << "exactly the cost is enough";
  }
}

// Bits 0x300 of struct_byte_0xc_12_15 hold the casting hand, 0x20 is cleared when the wizard
// becomes targetable, and 0x1 is expected to survive every cast.
TEST_F(HandCast, ArmingMarksTheHandAndMakesTheWizardATargetUnlessDeeplyInvisible) {
  struct Case {
    uint8_t model;
    uint32_t hand;
    int kind;
    uint8_t invisibility;
    uint32_t handBits;
    bool targetable;
  };
  // A human's hand bits become exactly the hand passed, a computer's (model 1) become 0;
  // invisibility 3 or more keeps 0x20 set, and invisibility 2 keeps it only for kind 1.
  const Case cases[] = {
      {0, 0x100, 0, 0, 0x100, true}, {0, 0x200, 0, 1, 0x200, true},  {1, 0x200, 0, 0, 0, true},
      {0, 0x100, 0, 2, 0x100, true}, {0, 0x100, 1, 2, 0x100, false}, {0, 0x100, 0, 3, 0x100, false},
      {0, 0, 3, 200, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "model " << +c.model << " kind " << c.kind << " invisible " << +c.invisibility);
    Thing* wizard = Wizard({.model = c.model});
    // All three bits are preset so the checks show which ones the cast clears or rewrites.
    wizard->struct_byte_0xc_12_15 = 0x300 | 0x20 | 0x1;
    RecordOf(wizard).byte_0x1BF_447 = c.invisibility;
    Thing* spell = Give(wizard, c.kind);
    ASSERT_EQ(WizardHandCast(wizard, spell, c.hand), 1);
    EXPECT_EQ(+wizard->struct_byte_0xc_12_15 & 0x300, c.handBits);
    EXPECT_EQ((wizard->struct_byte_0xc_12_15 & 0x20) == 0, c.targetable);
    EXPECT_EQ(+wizard->struct_byte_0xc_12_15 & 0x1, 1u);
    FreeThing(spell);
    FreeThing(wizard);
  }
}

class WizardHits : public SpellScene {
 protected:
  // Spawns the attacker at x 0x7000, y 0x8000; class 9 model 0 unless a test asks otherwise.
  Thing* Attacker(uint8_t thingClass = 9, uint8_t model = 0) {
    return world_.Spawn(thingClass, model, 0, {0x7000, 0x8000, 0});
  }
  // Queues a hit: damage in dword_0x5E_94 and the attacker's index in word_0x62_98, both consumed
  // by the next WizardCollect.
  void Hit(Thing* wizard, Thing* attacker, int32_t damage) {
    wizard->str_0x5E_94.dword_0x5E_94 = static_cast<uint32_t>(damage);
    wizard->str_0x5E_94.word_0x62_98 = IndexOf(attacker);
  }
};

// The push is a tenth of the life lost, capped at 80 and 0 for negative hits: 300 gives 30, 900
// gives 80, and a quartered 1000 loses 250 life and 250 mana, giving 25.
TEST_F(WizardHits, ShieldsQuarterOrStopAndTheHitPushesBack) {
  struct Case {
    const char* name;
    uint32_t shields;
    int32_t damage;
    int32_t lifeLost;
    int32_t manaLost;
    uint32_t shieldsAfter;
    uint16_t push;
  };
  // Shield bits in struct_byte_0xc_12_15; a stopping shield alone absorbs the hit and is left as a
  // quartering shield, and with both the quartering one is spent first.
  constexpr uint32_t kQuarter = 0x4000, kStop = 0x400000;
  const Case cases[] = {
      {"bare 300", 0, 300, 300, 0, 0, 30},
      {"bare 900: push limited", 0, 900, 900, 0, 0, 80},
      {"bare -500: no pull", 0, -500, -500, 0, 0, 0},
      {"quartering 1000", kQuarter, 1000, 250, 250, 0, 25},
      {"stopping 1000", kStop, 1000, 0, 0, kQuarter, 0},
      {"both: the quartering one goes", kQuarter | kStop, 1000, 250, 250, kStop, 25},
      {"quartering -20", kQuarter, -20, -3, -3, 0, 0},
      {"quartering -13 rounds down", kQuarter, -13, -2, -2, 0, 0},
      {"quartering 3", kQuarter, 3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Wizard({.life = 5000, .mana = 5000});
    Thing* attacker = Attacker();
    wizard->struct_byte_0xc_12_15 |= c.shields;
    Hit(wizard, attacker, c.damage);
    sounds_.Clear();
    EXPECT_EQ(WizardCollect(wizard), 1);
    EXPECT_EQ(+wizard->dword_0x8, 5000 - c.lifeLost);
    EXPECT_EQ(static_cast<int32_t>(wizard->dword_0x90_144), 5000 - c.manaLost);
    EXPECT_EQ(+wizard->struct_byte_0xc_12_15 & (kQuarter | kStop), c.shieldsAfter);
    const WizardRecord& record = RecordOf(wizard);
    EXPECT_EQ(+record.moveBoost_0x1E_30, c.push);
    EXPECT_EQ(+record.yaw_0x1E_30, 512) << "away from the attacker, along +x";
    EXPECT_EQ(+record.PlayerHitFrameTime_406, 4);
    EXPECT_EQ(+record.dword_0x18D_397, 16u);
    EXPECT_EQ(+record.word_0x24C_588, 64);
    EXPECT_EQ(+record.word_0x36_54, 100);
    EXPECT_EQ(+wizard->word_0x26_38, IndexOf(attacker));
    EXPECT_EQ(+wizard->str_0x5E_94.word_0x62_98, 0);
    EXPECT_EQ(PaletteEffect, 2);
    // The hurt sound is 54 plus the low two bits of word_0x14_20, requested on the wizard with -1
    // as second argument.
    const int16_t expectedSound = static_cast<int16_t>(54 + (wizard->word_0x14_20 & 3));
    ASSERT_FALSE(sounds_.Requests().empty());
    EXPECT_EQ(sounds_.Requests().back(),
              ScopedSoundRecording::Request(IndexOf(wizard), -1, expectedSound));
    // Experience of kind 6 rises by one only when a shield took part.
    EXPECT_EQ(+BookOf(wizard).spellsExperience_0x2CB_715x[6], c.shields ? 1u : 0u);
    FreeThing(wizard);
    FreeThing(attacker);
    // Reset so the next case again expects 0 or 1.
    BookOf(wizard).spellsExperience_0x2CB_715x[6] = 0;
    PaletteEffect = 0;
  }
}

// 101 damage against 100 life leaves -1 and returns 2; an attacker of class 10 model 66 is
// recorded as killer in word_0x24_36, model 67 leaves 0, and the hit's attacker index is kept.
TEST_F(WizardHits, AKillRecordsTheKillerAndKeepsTheHit) {
  for (bool nobodys : {false, true}) {
    SCOPED_TRACE(nobodys);
    Thing* wizard = Wizard({.slot = 1, .life = 100});
    Thing* attacker = nobodys ? Attacker(10, 67) : Attacker(10, 66);
    Hit(wizard, attacker, 101);
    EXPECT_EQ(WizardCollect(wizard), 2);
    EXPECT_EQ(+wizard->word_0x24_36, nobodys ? 0 : IndexOf(attacker));
    EXPECT_EQ(+wizard->str_0x5E_94.word_0x62_98, IndexOf(attacker));
    // A slot 1 wizard gets no palette effect, unlike the shields test where 2 is expected.
    EXPECT_EQ(PaletteEffect, 0) << "not the local wizard";
    // A second collect on the dead wizard still returns 2 and leaves life at -1.
    EXPECT_EQ(WizardCollect(wizard), 2) << "dead: nothing more is applied";
    EXPECT_EQ(+wizard->dword_0x8, -1);
    FreeThing(wizard);
    FreeThing(attacker);
  }
}

TEST_F(WizardHits, InvincibilityKeepsHumansAliveEveryTurn) {
  // With bit 0x01 of GameModeFlags[3] set, a human (model 0) has life reset to 10000 and returns 0
  // on each collect, while a computer dies at 100 - 500 = -400.
  GameModeFlags[3] |= 0x01;
  for (uint8_t model : {0, 1}) {
    Thing* wizard = Wizard({.slot = model, .model = model, .life = 100});
    Thing* attacker = Attacker();
    Hit(wizard, attacker, 500);
    EXPECT_EQ(WizardCollect(wizard), model == 0 ? 0 : 2);
    EXPECT_EQ(+wizard->dword_0x8, model == 0 ? 10000 : -400);
    EXPECT_EQ(+wizard->word_0x24_36, model == 0 ? 0 : IndexOf(attacker));
    if (model == 0) {
      wizard->dword_0x8 = 7;
      EXPECT_EQ(WizardCollect(wizard), 0);
      EXPECT_EQ(+wizard->dword_0x8, 10000) << "set on every call";
    }
  }
}

// The caster's record gets the latched wizard's index, the strength from word_0x76_118 and a
// length held between 1024 and 3072: offsets of 500, 2000 and 0x1800 from 0x8000 give 1024, 2000
// and 3072.
TEST_F(WizardHits, TheLatchTiesTheCasterAtAClampedDistance) {
  struct Case {
    uint16_t casterX;
    uint32_t length;
  };
  for (const Case& c : {Case{0x8000 + 500, 1024}, Case{0x8000 + 2000, 2000}, Case{0x9800, 3072}}) {
    Thing* wizard = Wizard({.slot = 1});
    Thing* caster = Wizard({.slot = 0, .at = {c.casterX, 0x8000, 0}});
    wizard->str_0x5E_94.word_0x7A_122 = IndexOf(caster);
    wizard->str_0x5E_94.word_0x76_118 = 2;
    EXPECT_EQ(WizardCollect(wizard), 0);
    EXPECT_EQ(+RecordOf(caster).word_0x146_326, IndexOf(wizard));
    EXPECT_EQ(+RecordOf(caster).dword_0x142_322, c.length);
    EXPECT_EQ(+RecordOf(caster).word_0x14A_330, 2);
    // Each latch adds one to the caster's kind 14 experience; it is reset after every case.
    EXPECT_EQ(+BookOf(caster).spellsExperience_0x2CB_715x[14], 1u);
    EXPECT_EQ(+wizard->str_0x5E_94.word_0x7A_122, 0);
    EXPECT_EQ(+RecordOf(wizard).PlayerHitFrameTime_406, 4);
    BookOf(caster).spellsExperience_0x2CB_715x[14] = 0;
    FreeThing(wizard);
    FreeThing(caster);
  }
  // A latch from a thing that is no wizard (its index reused) touches no record.
  Thing* wizard = Wizard({.slot = 1});
  // A class 5 thing whose record pointer aims at UnownedPlayerRecord; the record must stay
  // byte-for-byte the same while the latch is still cleared.
  Thing* creature = world_.Spawn(5, 3, 24, {0x8100, 0x8000, 0});
  const WizardRecord before = UnownedPlayerRecord;
  creature->dword_0xA4_164x = &UnownedPlayerRecord;
  wizard->str_0x5E_94.word_0x7A_122 = IndexOf(creature);
  WizardCollect(wizard);
  EXPECT_EQ(std::memcmp(&before, &UnownedPlayerRecord, sizeof before), 0);
  EXPECT_EQ(+wizard->str_0x5E_94.word_0x7A_122, 0);
}

class ManaTheft : public WizardHits {
 protected:
  // Kind 13 gets strength 300 at level 0 and 10 at levels 1 and 2, with each level's parameter
  // equal to the level; the thief has 100 mana and 350 in dword_0x8C_140, and each wizard is
  // linked to a castle.
  void SetUp() override {
    SpellTableWriter writer;
    for (int level = 0; level < 3; ++level) {
      SpellLevelValues v = writer.Level(13, level);
      v.strength = level == 0 ? 300 : 10;
      v.parameter = static_cast<uint8_t>(level);
      writer.SetLevel(13, level, v);
    }
    table_.Use(writer);
    victim_ = Wizard({.slot = 1, .mana = 1000});
    thief_ = Wizard({.slot = 0, .at = {0x6000, 0x6000, 0}, .mana = 100});
    thief_->dword_0x8C_140 = 350;
    ownCastle_ = world_.Spawn(3, 2, 0, {0x9000, 0x9000, 0});
    thiefCastle_ = world_.Spawn(3, 2, 0, {0x5000, 0x5000, 0});
    thiefCastle_->array_0x52_82.pitch = 300;
    thiefCastle_->array_0x52_82.roll = 400;
    RecordOf(victim_).CastleEntityIndex_0x3A_58 = IndexOf(ownCastle_);
    RecordOf(thief_).CastleEntityIndex_0x3A_58 = IndexOf(thiefCastle_);
  }
  // Queues a theft at the given level by the thief and applies it at once.
  void Steal(uint32_t level) {
    victim_->str_0x5E_94.dword_0x70_112 = level;
    victim_->str_0x5E_94.word_0x74_116 = IndexOf(thief_);
    WizardCollect(victim_);
  }
  // Orbs are found by scanning indices 1 to 999 for type 10 with word_0x2C_44 equal to 128.
  std::vector<Thing*> Orbs() const {
    std::vector<Thing*> orbs;
    for (int i = 1; i < 1000; ++i) {
      Thing& thing = ThingAt(i);
      if (thing.type_0x3F_63 == 10 && thing.word_0x2C_44 == 128) {
        orbs.push_back(&thing);
      }
    }
    return orbs;
  }
  Thing* victim_ = nullptr;
  Thing* thief_ = nullptr;
  Thing* ownCastle_ = nullptr;
  Thing* thiefCastle_ = nullptr;
};

TEST_F(ManaTheft, APlainLevelMovesTheStrengthWithinEachWizardsRange) {
  // The thief's 100 + 300 is capped at 350, while the victim drops from 1000 to 700; a second
  // theft from 100 stops at 0.
  Steal(0);
  EXPECT_EQ(+thief_->dword_0x90_144, 350u) << "100 + 300 capped at the maximum";
  EXPECT_EQ(+victim_->dword_0x90_144, 700u);
  EXPECT_EQ(+victim_->str_0x5E_94.word_0x74_116, 0);
  EXPECT_EQ(+BookOf(thief_).spellsExperience_0x2CB_715x[13], 1u);
  victim_->dword_0x90_144 = 100;
  Steal(0);
  EXPECT_EQ(+victim_->dword_0x90_144, 0u) << "not below 0";
}

// The victim's castle loses a tenth, split into orbs of at most 500 on a ring of radius about 500
// round the thief's castle: 2100 gives one orb of 210, 60000 gives twelve of 500, 5200 gives 500
// and 20.
TEST_F(ManaTheft, APercentageLevelThrowsTheCastlesManaInOrbsOfFiveHundred) {
  struct Case {
    uint32_t level;
    int32_t castleMana;
    std::size_t orbs;
    uint32_t lastOrb;
    uint16_t owner;  // 1: the thief
  };
  const Case cases[] = {{1, 2100, 1, 210, 0}, {2, 60000, 12, 500, 1}, {200, 5200, 2, 20, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Orbs left by the previous case are freed so the count is this case's alone.
    for (Thing* orb : Orbs()) {
      FreeThing(orb);
    }
    ownCastle_->dword_0x90_144 = static_cast<uint32_t>(c.castleMana);
    Steal(c.level);
    const std::vector<Thing*> orbs = Orbs();
    ASSERT_EQ(orbs.size(), c.orbs);
    EXPECT_EQ(+ownCastle_->dword_0x90_144, static_cast<uint32_t>(c.castleMana - c.castleMana / 10));
    uint32_t total = 0;
    for (Thing* orb : orbs) {
      total += orb->dword_0x90_144;
      EXPECT_EQ(+orb->playerEntityIndex_0x94_148, c.owner ? IndexOf(thief_) : 0);
      EXPECT_GE(+orb->word_0x82_130, 16);
      EXPECT_LT(+orb->word_0x82_130, 64);
      const int dx = static_cast<int16_t>(orb->array_0x4C_76.x - thiefCastle_->array_0x4C_76.x);
      const int dy = static_cast<int16_t>(orb->array_0x4C_76.y - thiefCastle_->array_0x4C_76.y);
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 500, 2) << "on the thief castle's ring";
    }
    EXPECT_EQ(total, static_cast<uint32_t>(c.castleMana / 10));
    // The odd-sized orb may be first or last in index order.
    EXPECT_EQ(orbs.front()->dword_0x90_144 == c.lastOrb || orbs.back()->dword_0x90_144 == c.lastOrb,
              true);
  }
}

TEST_F(ManaTheft, AHugeCastleLosesOnlyWhatTheOrbsCarry) {
  // A tenth here far exceeds what the spawned orbs carry; the castle is charged 500 per orb and
  // nothing more.
  ownCastle_->dword_0x90_144 = 300000000;
  Steal(1);
  const std::vector<Thing*> orbs = Orbs();
  ASSERT_FALSE(orbs.empty());
  EXPECT_EQ(+ownCastle_->dword_0x90_144, 300000000u - 500u * static_cast<uint32_t>(orbs.size()))
      << "the tenth is taken in full, and what no orb carries goes back";
}

TEST_F(ManaTheft, WithoutCastlesOrWithAnEmptyOneThePlainRuleApplies) {
  // An empty castle falls back to moving strength 10: the thief gets 110, the victim 990.
  ownCastle_->dword_0x90_144 = 0;
  Steal(1);  // strength 10
  EXPECT_EQ(+thief_->dword_0x90_144, 110u);
  EXPECT_EQ(+victim_->dword_0x90_144, 990u);
  // Without a castle for the thief, level 2 also moves just 10 and spawns no orbs.
  RecordOf(thief_).CastleEntityIndex_0x3A_58 = 0;
  ownCastle_->dword_0x90_144 = 5000;
  Steal(2);
  EXPECT_EQ(+thief_->dword_0x90_144, 120u);
  EXPECT_TRUE(Orbs().empty());
  SpellTableWriter writer;
  SpellLevelValues v = writer.Level(13, 2);
  // With parameter 3 the level moves no mana at all.
  v.parameter = 3;
  writer.SetLevel(13, 2, v);
  table_.Use(writer);
  Steal(2);
  EXPECT_EQ(+thief_->dword_0x90_144, 120u) << "parameter 3 moves nothing";
}

}  // namespace
