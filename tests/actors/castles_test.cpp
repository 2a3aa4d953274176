// Castles: the mana they send out, the levels they gain and lose, their balloons and
// guards, the take-down of a leaving player's castle and the match's put-downs.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/actors/players/players.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/castle_fixture.h"

namespace {

class Castles : public CastleScene {
 protected:
  // Two players are in the match for every castle test.
  Castles() { D41A0_0.NumberOfPlayers_0xe = 2; }

  Thing* CastleOf(Thing* owner, uint32_t level, uint32_t mana = 0) {
    // The castle spawns at cell 60, 60 with its position copied into axis_0x9A_154x. The owner's
    // index, or 0 for no owner, goes into word_0x1A_26.
    Thing* castle = world_.Spawn(3, 2, 4, {At(60), At(60), 0});
    castle->axis_0x9A_154x = castle->array_0x4C_76;
    castle->word_0x1A_26 = owner ? static_cast<uint16_t>(IndexOf(owner)) : 0;
    castle->dword_0x10_16 = level;
    castle->dword_0x90_144 = mana;
    castle->byte_0x3E_62 = 0;
    if (owner) {
      // The owner's record is pointed back at the castle, so the castle and the record name each
      // other.
      RecordOf(owner).CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(IndexOf(castle));
      RecordOf(owner).word_0x24A_586 = 256;
    }
    // CastleCapacity runs after the level is set so the capacity in dword_0x8C_140 follows it;
    // level 1 gives the 8,500 seen below.
    CastleCapacity(castle);
    return castle;
  }

  static std::vector<Thing*> Alive(uint8_t thingClass, uint8_t model) {
    return LiveThings(thingClass, model);
  }
  static std::vector<Thing*> Orbs() { return LiveThings(10, 39); }
  static Thing* Orb(uint16_t x, uint16_t y, uint32_t mana, uint16_t owner) {
    // Orbs are made at height 4 × 32 + 512, the same height as Balloons::kHover, so a balloon and
    // an orb stand level.
    Axis3D at{x, y, 4 * 32 + 512};
    Thing* orb = CreateFromCreationRow(10, 39, at);
    orb->dword_0x90_144 = mana;
    orb->playerEntityIndex_0x94_148 = owner;
    orb->array_0x52_82 = {0, 64, 64, 256};
    return orb;
  }
};

// One CastleStoreMana case: onTheWay is written to the owner's dword_0x13C_316, and kept is the
// castle's mana afterwards.
struct StoreCase {
  const char* name;
  uint32_t level;
  uint32_t mana;
  uint32_t onTheWay;
  int freeThings;  // -1 all
  size_t orbs;
  uint32_t orbMana;
  uint32_t kept;
};

TEST(CastleStore, TheManaAboveTheCapacityGoesOutAsOrbs) {
  const StoreCase cases[] = {
      {"one orb of the 1,500 over 8,500", 1, 10000, 0, -1, 1, 1500, 8500},
      {"50,000 over: 32 orbs of 1,562, 16 kept", 1, 8500 + 50000, 0, -1, 32, 1562, 8500 + 16},
      {"level 0 sends all of it", 0, 700, 0, -1, 1, 700, 0},
      {"below the capacity nothing", 1, 8000, 0, -1, 0, 0, 8000},
      {"mana on the way counts toward the capacity only", 1, 8000, 1000, -1, 0, 0, 8000},
      {"three free things: three orbs", 1, 8500 + 9000, 0, 3, 3, 3000, 8500},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own world, sprites and terrain so orbs from an earlier case are not
    // counted.
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(4, 1);
    Thing* wizard = SpawnWizard(world, {.slot = 0});
    Thing* castle = world.Spawn(3, 2, 4, {At(60), At(60), 0});
    castle->word_0x1A_26 = static_cast<uint16_t>(IndexOf(wizard));
    castle->dword_0x10_16 = c.level;
    CastleCapacity(castle);
    castle->dword_0x90_144 = c.mana;
    RecordOf(wizard).dword_0x13C_316 = c.onTheWay;
    // Things marked class 2 are allocated until the counter plus one no longer exceeds freeThings;
    // -1 skips the loop.
    while (c.freeThings >= 0 && D41A0_0.dword_0x35 + 1 > c.freeThings) {
      AllocThing()->type_0x3F_63 = 2;
    }
    CastleStoreMana(castle);
    const std::vector<Thing*> orbs = LiveThings(10, 39);
    ASSERT_EQ(orbs.size(), c.orbs);
    for (Thing* orb : orbs) {
      EXPECT_EQ(+orb->dword_0x90_144, c.orbMana);
      EXPECT_EQ(orb->playerEntityIndex_0x94_148, IndexOf(wizard));
      // int16_t differences let a throw across the coordinate wrap still measure as near.
      const int dx = std::abs(static_cast<int16_t>(orb->array_0x4C_76.x - castle->array_0x4C_76.x));
      const int dy = std::abs(static_cast<int16_t>(orb->array_0x4C_76.y - castle->array_0x4C_76.y));
      EXPECT_LE(std::max(dx, dy), 8960) << "thrown 3,840 to 8,959 away";
    }
    EXPECT_EQ(+castle->dword_0x90_144, c.kept);
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

TEST_F(Castles, ACastleOwnedByNoWizardWritesNothingIntoTheSharedRecord) {
  // The castle has no owner, level 5 and 400,000 mana, and a pending hit is set up so its damage
  // path runs too.
  Thing* castle = CastleOf(nullptr, 5, 400000);
  castle->str_0x5E_94.word_0x62_98 = 3;
  castle->str_0x5E_94.dword_0x5E_94 = 10;
  castle->str_0x5E_94.word_0x80_128 = 0;
  for (int turn = 0; turn < 6; ++turn) {
    // byte_0x3E_62 steps once per turn, as the castle's turn counter, before its class-3 procedure
    // is called.
    ++castle->byte_0x3E_62;
    CallThingProcedure(UpdateRecordOf(3, castle->byte_0x45_69)->id, castle);
  }
  EXPECT_TRUE(UnownedRecordStaysZero());
  EXPECT_TRUE(Alive(3, 3).empty()) << "no balloons without a player";
}

TEST_F(Castles, ALevelFiveCastleKeepsTwoBalloonsAndFourteenGuardsAndFewerAfterFalling) {
  // Slot 1, model 1.
  Thing* wizard = Wizard({.slot = 1, .model = 1});
  Thing* castle = CastleOf(wizard, 5);
  WizardRecord& record = RecordOf(wizard);
  // Turns 0 to 508 in steps of 2 make 255 calls. The cast to uint8_t wraps byte_0x3E_62 through
  // the even values 0 to 254 about twice.
  for (int turn = 0; turn < 2 * 17 * 15; turn += 2) {
    castle->byte_0x3E_62 = static_cast<uint8_t>(turn);
    CastleConstruct(castle);
  }
  EXPECT_EQ(Alive(3, 3).size(), 2u);
  EXPECT_NE(record.array_0x3C_60[0], 0);
  EXPECT_NE(record.array_0x3C_60[1], 0);
  EXPECT_EQ(record.array_0x3C_60[2], 0);
  EXPECT_EQ(Alive(5, 15).size(), 14u);
  for (int slot = 0; slot < 14; ++slot) {
    EXPECT_NE(record.array_0x5C_92[slot], 0) << slot;
  }
  // Falling to level 4: guards of slots 6 and up that go are not replaced.
  castle->dword_0x10_16 = 4;
  for (int slot = 6; slot < 14; ++slot) {
    ThingAt(record.array_0x5C_92[slot]).byte_0x45_69 = 125;
  }
  for (int turn = 0; turn < 40; turn += 2) {
    castle->byte_0x3E_62 = static_cast<uint8_t>(turn);
    CastleConstruct(castle);
  }
  // Twenty more calls leave the third balloon slot empty and the marked guards unreplaced.
  EXPECT_EQ(record.array_0x3C_60[2], 0);
  for (int slot = 6; slot < 14; ++slot) {
    EXPECT_EQ(ThingAt(record.array_0x5C_92[slot]).byte_0x45_69, 125) << "never replaced";
  }
}

// A castle takes an orb lying on it only while it holds less than its capacity.
TEST_F(Castles, AFullCastleTakesNoOrbAndOneBelowCapacityTakesIt) {
  struct Case {
    const char* name;
    uint32_t mana;
    bool takes;
  };
  const Case cases[] = {
      {"exactly at the 8,500 of level 1", 8500, false},
      {"one below it", 8499, true},
  };
  Thing* wizard = Wizard({.slot = 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The castle is rebuilt at the same spot for each case; the previous one is marked dead at the
    // end of its case.
    Thing* castle = CastleOf(wizard, 1, c.mana);
    Thing* orb = Orb(castle->array_0x4C_76.x, castle->array_0x4C_76.y, 300,
                     static_cast<uint16_t>(IndexOf(wizard)));
    // The orb was created after the per-turn lists were built, so they are rebuilt before the
    // castle's turn.
    RebuildPerTurnThingLists();
    CastleConstruct(castle);
    EXPECT_EQ(Dead(orb), c.takes);
    // A castle at 8,499 takes the whole 300 and ends at 8,799, above capacity; only its holding
    // before the orb is checked.
    EXPECT_EQ(+castle->dword_0x90_144, c.mana + (c.takes ? 300u : 0u));
    FreeThing(orb);  // a dead orb stays in the mana list until it is freed
    castle->struct_byte_0xc_12_15 |= kThingDead;
  }
}

TEST_F(Castles, BalloonAndGuardSlotsNamingOtherThingsAreRefilled) {
  Thing* wizard = Wizard({.slot = 0});
  Thing* castle = CastleOf(wizard, 3);
  Thing* stranger = world_.Spawn(5, 3, 24, {At(70), At(70), 0});
  WizardRecord& record = RecordOf(wizard);
  // Balloon slot 0 names a class 5 creature, and guard slot 0 holds an index past the thing table.
  record.array_0x3C_60[0] = static_cast<uint16_t>(IndexOf(stranger));  // a creature
  record.array_0x5C_92[0] = 4000;                                      // past the table
  CastleConstruct(castle);
  EXPECT_FALSE(Dead(stranger)) << "a creature in a balloon slot is not released";
  ASSERT_NE(record.array_0x3C_60[0], IndexOf(stranger));
  // The refilled slot holds a new balloon with subtype 3 and state 9, the same state
  // Balloons::Balloon gives.
  const Thing& balloon = ThingAt(record.array_0x3C_60[0]);
  EXPECT_EQ(balloon.subtype_0x40_64, 3);
  EXPECT_EQ(balloon.byte_0x45_69, 9);
  EXPECT_EQ(balloon.word_0x1A_26, IndexOf(wizard));
  EXPECT_EQ(record.array_0x5C_92[0], 0) << "cleared, the guard cool-down runs";
  EXPECT_EQ(castle->word_0x2C_44, 16);
}

TEST_F(Castles, ACastleHitToDeathAtLevelThreeLosesALevelAndRebuildsAfterFourTurns) {
  Thing* wizard = Wizard({.slot = 0});
  Thing* spell = Give(wizard, 2);
  Thing* castle = CastleOf(wizard, 3, 38800);
  // Life of -1 with byte_0x3E_62 at 1 sends this CastleConstruct into state 6.
  castle->dword_0x8 = -1;
  castle->byte_0x3E_62 = 1;
  CastleConstruct(castle);
  ASSERT_EQ(castle->byte_0x45_69, 6);
  sounds_.Clear();
  CastleLoseLevelState_240CA0(castle);
  // Falling from level 3 to 2 drops the capacity to 18,000.
  EXPECT_EQ(+castle->dword_0x10_16, 2u);
  EXPECT_EQ(+castle->dword_0x8C_140, 18000u);
  uint32_t sent = 0;
  for (Thing* orb : Orbs()) {
    sent += orb->dword_0x90_144;
  }
  // The orbs and the castle together still hold exactly the 38,800 the castle had. 34,920 is 90 %
  // of 38,800, so at least 3,880 must go out.
  EXPECT_EQ(sent + castle->dword_0x90_144, 38800u);
  EXPECT_GE(sent, 38800u - 34920u) << "at least what lay above 90 % of the old capacity";
  EXPECT_EQ(sounds_.Sounds().front(), 30);
  EXPECT_EQ(castle->byte_0x45_69, 4);
  EXPECT_EQ(castle->word_0x30_48, 5);
  for (int turn = 0; turn < 4; ++turn) {
    // The spell's counter is zeroed before each call, and every call sets it back to one below
    // word_0x30_48 while the castle waits in state 4.
    spell->word_0x2E_46 = 0;
    CastleConstruct(castle);
    EXPECT_EQ(castle->byte_0x45_69, 4);
    EXPECT_EQ(spell->word_0x2E_46, static_cast<uint16_t>(spell->word_0x30_48 - 1)) << "busy";
  }
  // The fifth call ends the wait: state 5 with word_0x2E_46 at 3.
  CastleConstruct(castle);
  EXPECT_EQ(castle->byte_0x45_69, 5);
  EXPECT_EQ(castle->word_0x2E_46, 3);
}

struct FallCase {
  const char* name;
  uint8_t model;
  uint8_t levelFlags;
  bool spellKept;
};

TEST_F(Castles, ACastleDestroyedAtLevelOneGoesAndTheOwnerHasNoCastle) {
  const FallCase cases[] = {
      {"human keeps its castle spell", 0, 0x04, true},
      {"computer keeps it without the level flag", 1, 0, true},
      {"computer loses it with the level flag", 1, 0x04, false},
  };
  for (const FallCase& c : cases) {
    SCOPED_TRACE(c.name);
    // byte_0x2FED2 carries the level flag 0x04 for the case; it is reset after the loop.
    D41A0_0.str_2FECE.byte_0x2FED2 = c.levelFlags;
    Thing* wizard = Wizard({.slot = 0, .model = c.model});
    // Kind 2 is the castle spell whose fate depends on the wizard model and the level flag.
    Thing* spell = Give(wizard, 2);
    Thing* castle = CastleOf(wizard, 1, 100);
    // A level 1 castle losing a level is destroyed outright, and its owner's record no longer
    // names it.
    CastleLoseLevel(castle);
    EXPECT_TRUE(Dead(castle));
    EXPECT_EQ(RecordOf(wizard).CastleEntityIndex_0x3A_58, 0);
    EXPECT_EQ(Dead(spell), !c.spellKept);
    EXPECT_EQ(BookOf(wizard).array_0x333_819x.SpellEnabled[2] != 0, c.spellKept);
    world_.Spawn(0, 0, 0, {});  // keeps indexes apart between cases
  }
  D41A0_0.str_2FECE.byte_0x2FED2 = 0;
}

TEST_F(Castles, ThePartChainIsFreedOnlyThroughTheOwnersParts) {
  Thing* wizard = Wizard({.slot = 0});
  // Entry 9 + 2 of the owner's array_0x24E_590 is 3, which each part takes into byte_0x43_67.
  RecordOf(wizard).array_0x24E_590[9 + 2] = 3;
  Thing* castle = CastleOf(wizard, 2);
  // Level 2 makes four class 10, model 79 parts. They are chained from the castle's word_0x34_52
  // through each part's own word_0x34_52.
  CastleLevelParts(castle);
  std::vector<Thing*> parts = Alive(10, 79);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(castle->word_0x34_52, IndexOf(parts[0]));
  for (Thing* part : parts) {
    EXPECT_EQ(part->byte_0x43_67, 3);
    EXPECT_EQ(part->word_0x4A_74, 2);
    EXPECT_EQ(part->word_0x1A_26, IndexOf(wizard));
  }
  // A stale chain: the second link now names a creature that must survive.
  Thing* creature = world_.Spawn(5, 15, 120, {At(90), At(90), 0});
  creature->word_0x1A_26 = static_cast<uint16_t>(IndexOf(wizard));  // a guard of the owner
  parts[0]->word_0x34_52 = static_cast<uint16_t>(IndexOf(creature));
  // Freeing the chain again must stop at the creature even though it has the same owner, so it
  // keeps class 5.
  CastleLevelParts(castle);
  EXPECT_EQ(creature->type_0x3F_63, 5);
}

// One BalloonDamage call on a castle. Result is 0, 1 or 2, and growRequest is bit 0x40 of the
// castle's flags afterwards.
struct DamageCase {
  const char* name;
  int32_t life;
  uint32_t damage;
  uint16_t attacker;
  bool castleSpellOfOwner;
  uint32_t level;
  int result;
  bool growRequest;
};

TEST_F(Castles, TheDamageRuleHurtsDestroysAndTakesTheOwnersGrowRequest) {
  const DamageCase cases[] = {
      {"dying already", -1, 0, 0, false, 1, 2, false},
      {"hurt", 100, 40, 9, false, 1, 1, false},
      {"killed", 100, 101, 9, false, 1, 2, false},
      {"own castle spell", 100, 0, 0, true, 1, 0, true},
      {"own castle spell at level 7", 100, 0, 0, true, 7, 0, false},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* wizard = Wizard({.slot = 0});
    Thing* castle = CastleOf(wizard, c.level);
    RecordOf(wizard).byte_0x195_405 = 0;
    castle->dword_0x8 = c.life;
    castle->str_0x5E_94.dword_0x5E_94 = c.damage;
    castle->str_0x5E_94.word_0x62_98 = c.attacker;
    castle->str_0x5E_94.word_0x80_128 = c.castleSpellOfOwner ? castle->word_0x1A_26 : 0;
    EXPECT_EQ(BalloonDamage(castle), c.result);
    EXPECT_EQ((castle->struct_byte_0xc_12_15 & 0x40) != 0, c.growRequest);
    // byte_0x195_405 is set to 4 only on a hurt (result 1).
    EXPECT_EQ(RecordOf(wizard).byte_0x195_405, c.result == 1 ? 4 : 0);
    if (c.attacker != 0) {
      // The attacker field is always consumed; word_0x24_36 keeps the attacker only when the
      // castle is killed.
      EXPECT_EQ(castle->str_0x5E_94.word_0x62_98, 0);
      EXPECT_EQ(castle->word_0x24_36, c.result == 2 ? c.attacker : 0);
    }
  }
}

TEST_F(Castles, GrowingALevelZeroCastleStartsItsConstruction) {
  Thing* wizard = Wizard({.slot = 0});
  Thing* castle = CastleOf(wizard, 0);
  // The record is unlinked, state 5 with counter 0 and grow bit 0x40 set, so CastleGrow takes the
  // castle from level 0 and must link it back.
  RecordOf(wizard).CastleEntityIndex_0x3A_58 = 0;
  castle->byte_0x45_69 = 5;
  castle->word_0x2E_46 = 0;
  castle->struct_byte_0xc_12_15 |= 0x40;
  CastleGrow(castle);
  EXPECT_EQ(+castle->dword_0x10_16, 1u);
  EXPECT_EQ(castle->word_0x2E_46, 4);
  EXPECT_EQ(castle->struct_byte_0xc_12_15 & 0x40, 0u);
  EXPECT_EQ(+castle->dword_0x8C_140, 8500u);
  EXPECT_EQ(RecordOf(wizard).CastleEntityIndex_0x3A_58, IndexOf(castle));
  EXPECT_EQ(RecordOf(wizard).word_0x1C2_450, 1);
  // One class 10, model 42 thing is made; it names the castle in word_0x28_40.
  const std::vector<Thing*> work = Alive(10, 42);
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(work[0]->word_0x28_40, IndexOf(castle));
  EXPECT_EQ(work[0]->byte_0x46_70, 1);
  EXPECT_EQ(sounds_.Sounds(), std::vector<int16_t>{10});
}

TEST_F(Castles, AGrowthTheFootprintRefusesEndsWithTheHelpPage) {
  Thing* wizard = Wizard({.slot = 0});
  Thing* castle = CastleOf(wizard, 1);
  // Castle grids are 2k + 3 cells a side around cell 60: 5 cells (58 to 62) at level 1 and 7 cells
  // (57 to 63) at level 2. So cell 63 blocks only the growth.
  MapTerrainPlane[60 * 256 + 63] |= 0x80;  // built on, in level 2's footprint only
  castle->byte_0x45_69 = 5;
  castle->word_0x2E_46 = 0;
  castle->struct_byte_0xc_12_15 |= 0x40;
  std::vector<int16_t> forced;
  // The help access hook answers 1, and each forced help entry is recorded instead of shown.
  ScopedHook<InGameHelpAccess()> help(UiServices.inGameHelp, [] { return InGameHelpAccess{1}; });
  ScopedHook<void(int16_t)> force(UiServices.forceHelpEntry,
                                  [&](int16_t entry) { forced.push_back(entry); });
  CastleGrow(castle);
  EXPECT_EQ(+castle->dword_0x10_16, 1u);
  // The refused growth keeps level 1, clears the grow bit and leaves the counter at 2 rather than
  // the 4 of a started build.
  EXPECT_EQ(castle->word_0x2E_46, 2);
  EXPECT_EQ(castle->struct_byte_0xc_12_15 & 0x40, 0u);
  EXPECT_EQ(forced, std::vector<int16_t>{93});
}

// --- Balloons ---

class Balloons : public Castles {
 protected:
  // Every balloon test works for a wizard in slot 0.
  Balloons() { owner_ = Wizard({.slot = 0}); }
  Thing* Balloon(uint16_t x, uint16_t y, int z) {
    Axis3D at{x, y, static_cast<uint16_t>(z)};
    // Each balloon is class 3, model 3, owned through both owner fields and in state 9, like a
    // balloon a castle makes.
    Thing* balloon = CreateFromCreationRow(3, 3, at);
    balloon->word_0x1A_26 = balloon->playerEntityIndex_0x94_148 = Owner();
    balloon->byte_0x45_69 = 9;
    return balloon;
  }
  uint16_t Owner() const { return static_cast<uint16_t>(IndexOf(owner_)); }
  // 4 × 32 + 512 = 640, the orb height, and the highest height at which a balloon still unloads.
  static constexpr int kHover = 4 * 32 + 512;
  Thing* owner_;
};

TEST_F(Balloons, ABalloonTakesItsOwnOrbAndHoversOverAnothers) {
  struct Case {
    const char* name;
    bool own;
  };
  for (const Case c : {Case{"own orb", true}, Case{"another's orb", false}}) {
    SCOPED_TRACE(c.name);
    Thing* balloon = Balloon(At(40), At(40), kHover);
    balloon->dword_0x90_144 = 100;
    // Owner 4000 names no wizard, so that orb belongs to another.
    Thing* orb = Orb(At(40, 30), At(40), 700, c.own ? Owner() : 4000);
    balloon->word_0x96_150 = static_cast<uint16_t>(IndexOf(orb));
    BalloonUpdate(balloon);
    EXPECT_EQ(Dead(orb), c.own);
    // Taking its own orb adds 700 to the balloon's 100 and clears its target.
    EXPECT_EQ(+balloon->dword_0x90_144, c.own ? 800u : 100u);
    EXPECT_EQ(+balloon->word_0x96_150, c.own ? 0 : IndexOf(orb));
    EXPECT_EQ(+balloon->array_0x4C_76.x, c.own ? At(40, 30) : At(40)) << "hovers in place";
  }
}

TEST_F(Balloons, ABalloonFliesToAFarOrbAndReservesItOnlyWithinReach) {
  Thing* balloon = Balloon(At(40), At(40), kHover);
  Thing* orb = Orb(At(40), At(50), 700, Owner());
  balloon->word_0x96_150 = static_cast<uint16_t>(IndexOf(orb));
  orb->struct_byte_0xc_12_15 |= 0x40;
  BalloonUpdate(balloon);
  EXPECT_EQ(orb->struct_byte_0xc_12_15 & 0x40, 0u) << "2,560 away: not reserved";
  // Per the comment, the orb at cell 50 is 2,560 away.
  EXPECT_EQ(+balloon->array_0x4C_76.y, At(40) + 48) << "48 toward it";
  // At 48 a call the 2,560 gap closes within 54 calls, inside the 80 allowed.
  for (int turn = 0; turn < 80 && !Dead(orb); ++turn) {
    BalloonUpdate(balloon);
  }
  EXPECT_TRUE(Dead(orb));
  // A taken orb names the balloon in word_0x96_150.
  EXPECT_EQ(+orb->word_0x96_150, IndexOf(balloon));
}

// An own orb is reserved out to 1,024 on open land and 2,048 in a cave, and let go past it.
TEST_F(Balloons, AnOrbIsReservedOnlyWithinTheReachOfItsMap) {
  struct Case {
    const char* name;
    uint8_t mapType;
    int distance;
    bool reserved;
  };
  const Case cases[] = {
      {"open land, at 1,024", 0, 1024, true},
      {"open land, at 1,025", 0, 1025, false},
      {"cave, at 2,048", 2, 2048, true},
      {"cave, at 2,049", 2, 2049, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // MapType 0 is open land and 2 is a cave.
    D41A0_0.str_2FECE.MapType = c.mapType;
    Thing* balloon = Balloon(At(40), At(40), kHover);
    Thing* orb = Orb(static_cast<uint16_t>(At(40) + c.distance), At(40), 700, Owner());
    balloon->word_0x96_150 = static_cast<uint16_t>(IndexOf(orb));
    // The orb's 0x40 bit is preset to the opposite of the expected result so the check sees the
    // balloon change it either way.
    orb->struct_byte_0xc_12_15 = (orb->struct_byte_0xc_12_15 & ~0x40u) | (c.reserved ? 0 : 0x40);
    BalloonUpdate(balloon);
    EXPECT_EQ((orb->struct_byte_0xc_12_15 & 0x40) != 0, c.reserved);
    EXPECT_EQ(+orb->word_0x96_150, c.reserved ? IndexOf(balloon) : 0);
    // Both things are killed so the next case's balloon does not meet them.
    balloon->struct_byte_0xc_12_15 |= kThingDead;
    orb->struct_byte_0xc_12_15 |= kThingDead;
  }
}

// The castle's reach is the speed times its level: a level-0 castle reaches no balloon that
// is not right over it, and one right over it takes nothing.
TEST_F(Balloons, ABalloonReachesItsCastleByItsSpeedTimesTheLevel) {
  struct Case {
    const char* name;
    uint32_t level;
    int away;  // in x, the balloon before the castle
    int x;     // where the balloon ends, from the castle
    bool unloads;
  };
  // Reach is 48 × level: 48 at level 1 and 144 at level 3, so 145 away flies 48 on to -97.
  // Unloading moves 500 into the castle's 1,000, making 1,500.
  const Case cases[] = {
      {"level 0, right over it: stays, keeps its mana", 0, 0, 0, false},
      {"level 0, 40 away: flies on by its speed", 0, -40, -40 + 48, false},
      {"level 1, 100 away: flies on by its speed", 1, -100, -100 + 48, false},
      {"level 1, 48 away: stands over it and unloads", 1, -48, 0, true},
      {"level 3, 144 away: stands over it and unloads", 3, -144, 0, true},
      {"level 3, 145 away: flies on", 3, -145, -145 + 48, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* castle = CastleOf(owner_, c.level, 1000);
    Thing* balloon = Balloon(static_cast<uint16_t>(At(60) + c.away), At(60), kHover);
    balloon->dword_0x90_144 = 500;
    balloon->word_0x96_150 = static_cast<uint16_t>(IndexOf(castle));
    BalloonUpdate(balloon);
    EXPECT_EQ(balloon->array_0x4C_76.x - At(60), c.x);
    EXPECT_EQ(+castle->dword_0x90_144, c.unloads ? 1500u : 1000u);
    EXPECT_EQ(+balloon->dword_0x90_144, c.unloads ? 0u : 500u);
    balloon->struct_byte_0xc_12_15 |= kThingDead;
    castle->struct_byte_0xc_12_15 |= kThingDead;
  }
}

TEST_F(Balloons, ABalloonUnloadsOnlyLowOverACastleAboveLevelZero) {
  struct Case {
    const char* name;
    uint32_t level;
    int height;
    bool unloads;
  };
  const Case cases[] = {
      {"level 1, low", 1, kHover, true},
      {"level 0", 0, kHover, false},
      {"too high", 1, kHover + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Thing* castle = CastleOf(owner_, c.level, 1000);
    // The balloon is offset from the castle's centre yet still over it.
    Thing* balloon = Balloon(At(60, 20), At(60), c.height);
    balloon->dword_0x90_144 = 500;
    balloon->word_0x96_150 = static_cast<uint16_t>(IndexOf(castle));
    BalloonUpdate(balloon);
    EXPECT_EQ(+castle->dword_0x90_144, c.unloads ? 1500u : 1000u);
    EXPECT_EQ(+balloon->dword_0x90_144, c.unloads ? 0u : 500u);
    castle->struct_byte_0xc_12_15 |= kThingDead;
  }
}

TEST_F(Balloons, UnderALowCaveCeilingABalloonSlowsAndSoundsAtMostEvery32Turns) {
  D41A0_0.str_2FECE.MapType = 2;
  for (int x = 30; x < 50; ++x) {
    for (int y = 30; y < 50; ++y) {
      // Cells with x below 40 get a limit of 30, and the rest get 200.
      world_.SetLimit(x, y, x < 40 ? 30 : 200);
    }
  }
  Thing* balloon = Balloon(At(35), At(40), kHover);
  balloon->array_0x52_82.fov = 768;
  balloon->word_0x82_130 = 96;
  Thing* orb = Orb(At(45), At(40), 10, 4000);  // another's: it hovers
  balloon->word_0x96_150 = static_cast<uint16_t>(IndexOf(orb));
  BalloonUpdate(balloon);
  // Under the low limit the balloon's speed of 96 halves to 48, and sound 22 plays.
  EXPECT_EQ(+balloon->word_0x82_130, 48);
  EXPECT_EQ(sounds_.Sounds(), std::vector<int16_t>{22});
  sounds_.Clear();
  // Moving straight out to cell 45 restores the speed at once; the 32-turn sound counter has not
  // run out, so no sound plays.
  balloon->array_0x4C_76.x = At(45);  // out under the open ceiling at once
  BalloonUpdate(balloon);
  EXPECT_EQ(+balloon->word_0x82_130, 96);
  EXPECT_TRUE(sounds_.Sounds().empty()) << "the counter still runs";
}

TEST_F(Balloons, HitsHurtTheBalloonAndTellItsPlayer) {
  Thing* balloon = Balloon(At(40), At(40), kHover);
  balloon->str_0x5E_94 = {};
  balloon->str_0x5E_94.dword_0x5E_94 = 4000;
  balloon->str_0x5E_94.word_0x62_98 = 77;
  BalloonUpdate(balloon);
  // 4,000 damage leaving 6,000 means the balloon was made with 10,000 life.
  EXPECT_EQ(+balloon->dword_0x8, 6000);
  // byte_0x197_407 is set to 4 in the owner's record on each hit that counts.
  EXPECT_EQ(+RecordOf(owner_).byte_0x197_407, 4);
  balloon->str_0x5E_94.dword_0x5E_94 = 7000;
  balloon->str_0x5E_94.word_0x62_98 = 78;
  BalloonUpdate(balloon);
  EXPECT_LT(+balloon->dword_0x8, 0);
  // The 7,000 hit takes the life below 0 and records attacker 78 in word_0x24_36 as the killer.
  EXPECT_EQ(+balloon->word_0x24_36, 78);

  // A balloon already below 0 life takes no further hit: its castle releases it.
  Thing* wreck = Balloon(At(50), At(50), kHover);
  wreck->dword_0x8 = -1;
  wreck->word_0x24_36 = 0;
  wreck->str_0x5E_94.dword_0x5E_94 = 10;
  wreck->str_0x5E_94.word_0x62_98 = 79;
  RecordOf(owner_).byte_0x197_407 = 0;
  BalloonUpdate(wreck);
  EXPECT_EQ(+wreck->dword_0x8, -1);
  EXPECT_EQ(+wreck->word_0x24_36, 0) << "no new killer";
  EXPECT_EQ(+wreck->str_0x5E_94.word_0x62_98, 79) << "the hit is left as it was";
  EXPECT_EQ(+RecordOf(owner_).byte_0x197_407, 0) << "its player is not told again";
  // At exactly 0 life it still is hit.
  Thing* worn = Balloon(At(55), At(55), kHover);
  worn->dword_0x8 = 0;
  worn->str_0x5E_94.dword_0x5E_94 = 1;
  worn->str_0x5E_94.word_0x62_98 = 80;
  BalloonUpdate(worn);
  EXPECT_EQ(+worn->dword_0x8, -1);
  EXPECT_EQ(+worn->word_0x24_36, 80);
  EXPECT_EQ(+RecordOf(owner_).byte_0x197_407, 4);

  Thing* stray = Balloon(At(30), At(30), kHover);
  // With owner 0 the hit must not write into UnownedPlayerRecord.
  stray->word_0x1A_26 = 0;  // a balloon of no player
  stray->str_0x5E_94.dword_0x5E_94 = 10;
  stray->str_0x5E_94.word_0x62_98 = 3;
  BalloonUpdate(stray);
  EXPECT_TRUE(UnownedRecordStaysZero());
}

// --- A leaving player's castle and the match's put-downs ---

class MatchRules : public Castles {
 protected:
  MatchRules() {
    // Bit 0x10 of GameModeFlags[0] makes the match a network game for CastleTakeDown, and the
    // score starts cleared.
    GameModeFlags[0] |= 0x10;
    ClearMatchScore();
  }
  // The debug option and the score are restored from copies that the member initializers took
  // before the constructor body cleared the score.
  ~MatchRules() override {
    CommandLineOptions.network_debug = debug_;
    PlayerScore = saved_;
  }
  uint8_t debug_ = CommandLineOptions.network_debug;
  PlayerScoreRecord saved_ = PlayerScore;
  std::vector<std::string> log_;
  // Network log lines are collected instead of written out.
  ScopedHook<void(const std::string&)> logHook_{
      NetServices.networkLog, [this](const std::string& line) { log_.push_back(line); }};
};

TEST_F(MatchRules, ALeavingPlayersCastleIsTakenDownToNothing) {
  CommandLineOptions.network_debug = 1;
  Thing* wizard = Wizard({.slot = 1});
  Thing* castle = CastleOf(wizard, 7);
  // Slot 1 appears as player 2 in the log, and a level 7 castle is taken down in one call.
  CastleTakeDown(1);
  EXPECT_TRUE(Dead(castle));
  EXPECT_EQ(RecordOf(wizard).CastleEntityIndex_0x3A_58, 0);
  EXPECT_EQ(log_, std::vector<std::string>{
                      "CASTLE: player 2 left, taking down its castle (7 level(s))\n"});
}

TEST_F(MatchRules, NoTakeDownOutsideANetworkGameOrPastSlot7) {
  Thing* wizard = Wizard({.slot = 1});
  Thing* castle = CastleOf(wizard, 2);
  // Slots 8 and -1 are out of range; once bit 0x10 is cleared, even slot 1 is left alone.
  CastleTakeDown(8);
  CastleTakeDown(-1);
  GameModeFlags[0] &= ~0x10;
  CastleTakeDown(1);
  EXPECT_FALSE(Dead(castle));
  EXPECT_EQ(+castle->dword_0x10_16, 2u);
  EXPECT_TRUE(log_.empty());
}

TEST_F(MatchRules, APutDownCountsOnceAndCreditsTheHittersPlayerNeverItself) {
  Thing* a = Wizard({.slot = 0});
  Thing* b = Wizard({.slot = 1});
  Thing* c = Wizard({.slot = 2});
  Thing* missile = world_.Spawn(9, 1, 0, {At(10), At(10), 0});
  missile->word_0x1A_26 = static_cast<uint16_t>(IndexOf(c));
  // b was last hit by a, so putting b down credits a's slot 0.
  b->word_0x26_38 = static_cast<uint16_t>(IndexOf(a));
  MatchScorePutDown(1, b);
  MatchScorePutDown(1, b);  // once only
  // Hit by c's missile, a's put-down credits the missile's owner in slot 2.
  a->word_0x26_38 = static_cast<uint16_t>(IndexOf(missile));
  MatchScorePutDown(0, a);  // c's missile
  // c hit by itself is counted and ordered third but earns no kill.
  c->word_0x26_38 = static_cast<uint16_t>(IndexOf(c));
  MatchScorePutDown(2, c);  // itself
  EXPECT_EQ(PlayerScore.putDownCount, 3u);
  EXPECT_EQ(PlayerScore.putDownOrder[1], 1u);
  EXPECT_EQ(PlayerScore.putDownOrder[0], 2u);
  EXPECT_EQ(PlayerScore.putDownOrder[2], 3u);
  EXPECT_EQ(PlayerScore.kills[0], 1u);
  EXPECT_EQ(PlayerScore.kills[2], 1u);
  EXPECT_TRUE(log_.empty()) << "logged only with --network_debug";
  CommandLineOptions.network_debug = 1;
  ClearMatchScore();
  MatchScorePutDown(1, b);
  EXPECT_EQ(log_, std::vector<std::string>{"SCORE: player 1 put down player 2 (now 1)\n"});
  // Slot 8 is ignored, so the count stays at 1.
  MatchScorePutDown(8, b);
  EXPECT_EQ(PlayerScore.putDownCount, 1u);
}

}  // namespace
