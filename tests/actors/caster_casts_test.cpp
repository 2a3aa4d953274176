// The spells on the caster: healing, shields, reflection, teleport, invisibility and the map
// spell, each through its launch, its turns and its end.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/world/create_thing.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "tests/actors/spell_fixture.h"

namespace {

class CasterCasts : public SpellScene {
 protected:
  // The caster starts at 1,000 life under a dword_0x4 of 2,000, which the healing test shows is
  // the cap, so healing has room; 100,000 mana keeps every cost check passing until a test lowers
  // dword_0x90_144 itself.
  CasterCasts() {
    caster_ = Wizard({.at = {0x8000, 0x8000, 0}, .life = 1000, .mana = 100000});
    caster_->dword_0x4 = 2000;
  }
  // The spell of `kind` at `level`, parameter `parameter`, duration `duration`, armed.
  Thing* Armed(int kind, uint8_t parameter, int16_t duration = 5, int32_t cost = 100) {
    // Level 0 of the spell table is rewritten for this kind with upkeep 0 and strength 10, so
    // every heal, boost and charge checked below comes from these values and from the cost passed
    // in.
    SpellTableWriter writer;
    SpellLevelValues v = writer.Level(kind, 0);
    v.parameter = parameter;
    v.duration = duration;
    v.cost = cost;
    v.upkeep = 0;
    v.strength = 10;
    writer.SetLevel(kind, 0, v);
    table_.Use(writer);
    Thing* spell = Give(caster_, kind);
    // Setting the counter back to word_0x30_48 makes the next Turn run as a launch; tests repeat
    // this line to launch the same spell again.
    spell->word_0x2E_46 = spell->word_0x30_48;
    return spell;
  }
  void Turn(Thing* spell) {
    // One call is one turn: the class-15 update record chosen by the spell's byte_0x45_69 is
    // looked up and its procedure runs on the spell directly.
    CallThingProcedure(ValidUpdateRecordOf(15, spell->byte_0x45_69)->id, spell);
  }
  // The caster's flag word, masked by the shield, reflection, invisibility and transformation
  // tests.
  uint32_t Flags() const { return caster_->struct_byte_0xc_12_15; }
  Thing* caster_ = nullptr;
};

TEST_F(CasterCasts, HealingHealsByTheStrengthAndChargesOnlyWhileHurt) {
  // Strength 10 heals 10 % of the 2,000 cap each turn, so 1,000 + 200 = 1,200.
  Thing* spell = Armed(5, 0, 3);
  Turn(spell);
  EXPECT_EQ(+caster_->dword_0x8, 1200) << "10 % of the maximum";
  EXPECT_EQ(static_cast<int32_t>(caster_->dword_0x88_136), -100);
  EXPECT_EQ(sounds_.Sounds(), std::vector<int16_t>{25});
  EXPECT_EQ(+BookOf(caster_).spellsExperience_0x2CB_715x[5], 1u);
  // 1,990 + 200 would reach 2,190, so the cap shows. Seeding dword_0x88_136 with 7 shows that the
  // charge replaces the value: -100, not 7 - 100.
  caster_->dword_0x8 = 1990;
  caster_->dword_0x88_136 = 7;
  Turn(spell);
  EXPECT_EQ(+caster_->dword_0x8, 2000) << "capped";
  EXPECT_EQ(static_cast<int32_t>(caster_->dword_0x88_136), -100) << "each healing turn costs";
  caster_->dword_0x88_136 = 7;
  Turn(spell);
  EXPECT_EQ(+caster_->dword_0x88_136, 7u) << "at full life: no cost, regeneration kept";
  EXPECT_EQ(+spell->word_0x2E_46, 0);
  // Mana of 50 is below the cost of 100. Rewinding the timer to 3 shows that a mid-cast turn is
  // checked too, not just the launch.
  caster_->dword_0x90_144 = 50;
  spell->word_0x2E_46 = 3;
  Turn(spell);
  EXPECT_EQ(+spell->word_0x2E_46, 0) << "short mana on any turn aborts";
}

TEST_F(CasterCasts, ShieldsByParameter) {
  struct Case {
    uint8_t parameter;
    uint32_t flagsOnLaunch;
    int32_t chargeOnLaunch;
    bool countsDown;
  };
  // Parameter 0 sets 0x4000 and charges 100. Parameter 1 sets 0x400000 and charges nothing.
  // Parameter 2 sets neither bit and leaves its timer at 3 on the launch turn.
  for (const Case& c :
       {Case{0, 0x4000, -100, true}, Case{1, 0x400000, 0, true}, Case{2, 0, 0, false}}) {
    SCOPED_TRACE(+c.parameter);
    Thing* spell = Armed(6, c.parameter, 3);
    // Both shield bits and the charge are cleared first so one case's launch cannot leak into the
    // next.
    caster_->dword_0x88_136 = 0;
    caster_->struct_byte_0xc_12_15 &= ~0x404000u;
    Turn(spell);
    EXPECT_EQ(Flags() & 0x404000, c.flagsOnLaunch);
    EXPECT_EQ(static_cast<int32_t>(caster_->dword_0x88_136), c.chargeOnLaunch);
    EXPECT_EQ(+spell->word_0x2E_46, c.countsDown ? 2 : 3);
    Turn(spell);
    Turn(spell);
    if (c.countsDown) {
      EXPECT_EQ(+spell->word_0x2E_46, 0);
      EXPECT_EQ(Flags() & 0x404000, 0u) << "both shields end with the timer";
    }
    // The case's spell is disabled in the book and freed before the next parameter is armed.
    BookOf(caster_).array_0x333_819x.SpellEnabled[6] = 0;
    FreeThing(spell);
  }
}

TEST_F(CasterCasts, ReflectionSetsItsFlagEachTurnAndClearsItAfterwards) {
  for (uint8_t parameter : {0, 1}) {
    // Parameter 0 uses bit 0x8000 and parameter 1 uses bit 0x10.
    const uint32_t flag = parameter == 0 ? 0x8000 : 0x10;
    Thing* spell = Armed(8, parameter, 2);
    Turn(spell);
    EXPECT_EQ(Flags() & flag, flag);
    // With duration 2 the timer reaches 0 on this second turn, yet the bit stays set; only the
    // third turn clears it.
    Turn(spell);
    EXPECT_EQ(+spell->word_0x2E_46, 0);
    EXPECT_EQ(Flags() & flag, flag) << "cleared on the turn after";
    Turn(spell);
    EXPECT_EQ(Flags() & flag, 0u);
    BookOf(caster_).array_0x333_819x.SpellEnabled[8] = 0;
    FreeThing(spell);
  }
}

TEST_F(CasterCasts, InvisibilityEndsWhenAnotherCastShowsTheWizard) {
  Thing* spell = Armed(11, 3, 10);
  Turn(spell);
  EXPECT_EQ(Flags() & 0x20, 0x20u);
  // byte_0x1BF_447 takes the spell's parameter, 3.
  EXPECT_EQ(+RecordOf(caster_).byte_0x1BF_447, 3);
  Thing* missile = Give(caster_, 9);
  ASSERT_EQ(WizardHandCast(caster_, missile, 0x100), 1);
  EXPECT_EQ(Flags() & 0x20, 0x20u) << "deep invisibility survives a cast";
  // Launch took the timer from 10 to 9 and this turn takes it to 8, so the spell outlived the
  // cast.
  Turn(spell);
  EXPECT_EQ(+spell->word_0x2E_46, 8);
  // Lowering the depth to 1 and rewinding the missile's counter lets a second cast clear 0x20. The
  // spell's next turn then ends it early, zeroing both its timer and byte_0x1BF_447.
  RecordOf(caster_).byte_0x1BF_447 = 1;
  missile->word_0x2E_46 = 0;
  ASSERT_EQ(WizardHandCast(caster_, missile, 0x100), 1);
  EXPECT_EQ(Flags() & 0x20, 0u);
  Turn(spell);
  EXPECT_EQ(+spell->word_0x2E_46, 0);
  EXPECT_EQ(+RecordOf(caster_).byte_0x1BF_447, 0);
}

TEST_F(CasterCasts, TheMapSpellAwardsBeforeTheGuard) {
  Thing* spell = Armed(12, 0, 4);
  // -1 stored into the unsigned field is read as negative mana. The experience count is still
  // raised before the guard ends the spell.
  caster_->dword_0x90_144 = static_cast<uint32_t>(-1);
  Turn(spell);
  EXPECT_EQ(+BookOf(caster_).spellsExperience_0x2CB_715x[12], 1u);
  EXPECT_EQ(+spell->word_0x2E_46, 0) << "guard: negative mana";
}

TEST_F(CasterCasts, TeleportBesideTheCastleBackAndAtRandom) {
  // A class 3, model 2 thing at 0x4000, 0x4000 stands in the castle slot of the caster's record.
  Thing* castle = world_.Spawn(3, 2, 0, {0x4000, 0x4000, 0});
  RecordOf(caster_).CastleEntityIndex_0x3A_58 = IndexOf(castle);
  RecordOf(caster_).speed_0xc_12 = 40;
  Thing* spell = Armed(10, 1, 1);
  const Axis3D start = caster_->array_0x4C_76;
  Turn(spell);
  // The offsets 262 and 363 lie sqrt(262² + 363²) ≈ 448 from the castle.
  EXPECT_NEAR(static_cast<int16_t>(caster_->array_0x4C_76.x - 0x4000), 262, 2) << "448 at -204";
  EXPECT_NEAR(static_cast<int16_t>(caster_->array_0x4C_76.y - 0x4000), 363, 2);
  EXPECT_EQ(+RecordOf(caster_).speed_0xc_12, 0);
  EXPECT_EQ(sounds_.Sounds(), std::vector<int16_t>{22});
  // Duration 1 ended the cast; rewinding and turning again runs a second launch, which jumps back
  // to the saved start.
  spell->word_0x2E_46 = spell->word_0x30_48;
  Turn(spell);
  EXPECT_EQ(caster_->array_0x4C_76.x, start.x) << "back where it came from";
  EXPECT_EQ(world_.CheckInvariants(), "");
  // Parameter 2 with nobody else and a castle: own castle after the turns for the others.
  RecordOf(caster_).CastleEntityIndex_0x3A_58 = 0;
  sounds_.Clear();
  Thing* far = Armed(10, 2, 1);
  Turn(far);
  EXPECT_TRUE(sounds_.Sounds().empty()) << "the random jump is silent";
  // The differences are taken as int16_t so a jump across the coordinate wrap still measures as a
  // short step.
  const int dx = static_cast<int16_t>(caster_->array_0x4C_76.x - start.x);
  const int dy = static_cast<int16_t>(caster_->array_0x4C_76.y - start.y);
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 16384, 3);
  EXPECT_EQ(+far->word_0x96_150, 0);
}

}  // namespace

namespace {

TEST_F(CasterCasts, SpeedBoostsEachTurnAndEndsOnASpeedChange) {
  // word_0x84_132 is the base of 20. The speed of -5 only carries the sign into the boost.
  caster_->word_0x84_132 = 20;
  RecordOf(caster_).speed_0xc_12 = static_cast<uint16_t>(-5);
  Thing* spell = Armed(3, 0, 4);  // strength 10
  Turn(spell);
  EXPECT_EQ(static_cast<int16_t>(RecordOf(caster_).speed_0xc_12), -220) << "(10 + 1) x -1 x 20";
  EXPECT_EQ(static_cast<int16_t>(caster_->word_0x82_130), -220);
  EXPECT_EQ(sounds_.Sounds(), std::vector<int16_t>{19});
  EXPECT_EQ(static_cast<int32_t>(caster_->dword_0x88_136), -100);
  Turn(spell);
  // The second turn gives -200, recomputed rather than built on the -220 of the launch.
  EXPECT_EQ(static_cast<int16_t>(RecordOf(caster_).speed_0xc_12), -200);
  // Setting word_0xe_14 ends the spell on this turn and puts the speed back to -20, the base of 20
  // with the sign kept.
  RecordOf(caster_).word_0xe_14 = 1;
  Turn(spell);
  EXPECT_EQ(+spell->word_0x2E_46, 0);
  EXPECT_EQ(static_cast<int16_t>(RecordOf(caster_).speed_0xc_12), -20) << "back to the base";
}

TEST_F(CasterCasts, SpeedShortOfManaBoostsTheLaterTurnsFree) {
  caster_->word_0x84_132 = 20;
  // Mana of 10 is short of the cost of 100.
  caster_->dword_0x90_144 = 10;
  Thing* spell = Armed(3, 0, 4);
  Turn(spell);
  EXPECT_EQ(+spell->word_0x2E_46, 3) << "kept: the cast goes on";
  EXPECT_EQ(+RecordOf(caster_).speed_0xc_12, 0);
  Turn(spell);
  // The later turn boosts to 200, the same size the previous test reached on its second turn,
  // while dword_0x88_136 is never touched.
  EXPECT_EQ(+RecordOf(caster_).speed_0xc_12, 200u);
  EXPECT_EQ(+caster_->dword_0x88_136, 0u) << "never charged";
}

TEST_F(CasterCasts, ManaThrowMakesSixOrbsOnlyWithSevenThingsFree) {
  Thing* spell = Armed(22, 3, 2, 500);
  caster_->word_0x82_130 = 50;
  Turn(spell);
  std::vector<Thing*> orbs;
  // Thing indexes 1 to 999 are scanned for class 10, which the cast creates as orbs.
  for (int i = 1; i < 1000; ++i) {
    if (ThingAt(i).type_0x3F_63 == 10) {
      orbs.push_back(&ThingAt(i));
    }
  }
  ASSERT_EQ(orbs.size(), 6u);
  for (Thing* orb : orbs) {
    // Each orb's speed falls in 200 to 327, independent of the caster's 50.
    EXPECT_GE(+orb->word_0x82_130, 200);
    EXPECT_LT(+orb->word_0x82_130, 328);
    EXPECT_EQ(+orb->playerEntityIndex_0x94_148, +caster_->word_0x1A_26);
    // Shifting the int16_t left by 5 and back arithmetically sign-extends the low 11 bits of
    // word_0x1C_28, so an orb's direction counts from 0 either way.
    const int spread = static_cast<int16_t>(orb->word_0x1C_28 << 5) >> 5;
    EXPECT_LE(std::abs(spread), 85);
  }
  EXPECT_EQ(static_cast<int32_t>(caster_->dword_0x88_136), -500);
  for (Thing* orb : orbs) {
    FreeThing(orb);
  }
  // Things are allocated until only 6 stay free, one short of the seven the orbs need. The
  // relaunch then makes no orb but still charges 500.
  while (FreeThingCount() > 6) {
    AllocThing();
  }
  caster_->dword_0x88_136 = 0;
  spell->word_0x2E_46 = spell->word_0x30_48;
  Turn(spell);
  EXPECT_EQ(static_cast<int32_t>(caster_->dword_0x88_136), -500) << "charged all the same";
}

}  // namespace

namespace {

TEST_F(CasterCasts, TransformationRidesACreatureHiddenForTheLocalPlayerOnly) {
  for (uint16_t localSlot : {0, 1}) {
    SCOPED_TRACE(localSlot);
    // LevelIndex_0xc picks which slot is local: slot 0 makes the caster local, slot 1 makes it
    // remote.
    D41A0_0.LevelIndex_0xc = localSlot;
    caster_->struct_byte_0xc_12_15 &= ~0x21u;
    Thing* spell = Armed(4, 1, 12);
    sounds_.Clear();
    Turn(spell);
    Thing* creature = RiddenCreature(*spell);
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(+creature->byte_0x49_73, 12);
    // The creature's byte_0x45_69 is derived from its own subtype: subtype × 8 + 7.
    EXPECT_EQ(+creature->byte_0x45_69, creature->subtype_0x40_64 * 8 + 7);
    EXPECT_EQ(Flags() & 0x21, 0x21u);
    const bool local = localSlot == 0;
    // Bit 1 is set on the creature only when the caster is local.
    EXPECT_EQ(creature->struct_byte_0xc_12_15 & 1, local ? 1u : 0u);
    EXPECT_EQ(sounds_.Sounds(), std::vector<int16_t>{60});
    // Launch plus 11 turns use up the duration of 12.
    for (int turn = 1; turn < 12; ++turn) {
      Turn(spell);
    }
    EXPECT_EQ(+spell->word_0x2E_46, 0);
    EXPECT_EQ(creature->struct_byte_0xc_12_15 & 0x400, 0x400u) << "the creature goes";
    EXPECT_EQ(Flags() & 0x20, 0u);
    EXPECT_EQ(Flags() & 0x1, local ? 1u : 0u) << "a remote wizard is shown again";
    FreeThing(creature);
  }
  D41A0_0.LevelIndex_0xc = 0;
}

TEST_F(CasterCasts, ARemoteTransformationFlickersInItsFirstAndLastTurns) {
  D41A0_0.LevelIndex_0xc = 3;
  Thing* spell = Armed(4, 1, 20);
  std::vector<int> creatureShown;
  // Nineteen turns run with t going 20, 19, … down to 2.
  for (int turn = 0; turn < 19; ++turn) {
    Turn(spell);
    Thing* creature = RiddenCreature(*spell);
    ASSERT_NE(creature, nullptr);
    creatureShown.push_back((creature->struct_byte_0xc_12_15 & 1) == 0);
    // Each turn shows exactly one of the creature and the wizard.
    EXPECT_NE(creatureShown.back(), static_cast<int>(Flags() & 1) == 0) << "one of the two";
  }
  // With t = 20, 19, ...: n = 20 - t while t > 13, n = t below 7, unchanged between; an odd
  // n shows the wizard instead of the creature.
  const std::vector<int> expected = {1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1};
  // For example, t = 19 gives n = 1, odd, so the wizard shows and the entry is 0. From t = 13 to
  // 7, n stays at 6, giving the run of 1s; t = 5 gives n = 5 and another 0.
  EXPECT_EQ(creatureShown, expected);
  D41A0_0.LevelIndex_0xc = 0;
}

}  // namespace
