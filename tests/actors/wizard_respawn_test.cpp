// A player's wizard made for the level or reborn: the record's reset, a computer's settings
// and starting castle, strangers, refusals and living wizards.
#include <vector>

#include "engine/actors/ai/computer_wizards.h"
#include "engine/world/collisions.h"
#include "tests/actors/castle_fixture.h"

namespace {

// Slot 0's start point; the fixture moves each further slot 0x800 along x, so slot 1 starts at x
// 0x6800 and slot 3 at x 0x7800, all at y 0x7000.
constexpr uint16_t kStartX = 0x6000, kStartY = 0x7000;

// Sets up a four-player game on level 0 and gives each slot a start point before any test calls
// WizardRespawn. Its helpers reach a slot's player record, the thing that record's index names,
// and the wizard record that the player holds.
class WizardRespawnTest : public CastleScene {
 protected:
  WizardRespawnTest() {
    D41A0_0.NumberOfPlayers_0xe = 4;
    D41A0_0.LevelIndex_0xc = 0;
    // Each slot gets its own start, so the x of a new wizard shows which slot's start it was put
    // at.
    for (int slot = 0; slot < 4; ++slot) {
      D41A0_0.array_0x2362[slot] = {static_cast<uint16_t>(kStartX + 0x800 * slot), kStartY, 0};
    }
  }
  static PlayerRecord& Player(int slot) { return D41A0_0.array_0x2BDE[slot]; }
  // Follows the player's stored thing index, so after a respawn it names whatever thing the
  // respawn left there, whether that thing is new or reborn.
  static Thing& WizardOf(int slot) { return ThingAt(Player(slot).playerIndex_0x00a_2BE4_11240); }
  static WizardRecord& Record(int slot) { return Player(slot).dword_0x3E6_2BE4_12228; }
  // Adds up the live things of type 15 over the 26 values 0 to 25 of the second argument; the
  // rebirth test compares this sum before and after each rebirth.
  static int LiveSpellObjects() {
    int count = 0;
    for (int kind = 0; kind < 26; ++kind) {
      count += static_cast<int>(LiveThings(15, static_cast<uint8_t>(kind)).size());
    }
    return count;
  }
};

TEST_F(WizardRespawnTest, ANewHumanWizardStartsAtItsStartWithAFreshRecord) {
  // These fields are set to nonzero values before the respawn, so that the checks below can tell a
  // reset apart from a field that was already zero.
  Record(0).word_0x24C_588 = 9;
  Record(0).moveBoost_0x1E_30 = 80;
  Record(0).str_611.spellsExperience_0x2CB_715x[4] = 77;
  Record(0).creaturesKilledPercent_373 = 5;
  WizardRespawn(Player(0), &ThingAt(0));
  Thing& wizard = WizardOf(0);
  ASSERT_EQ(wizard.type_0x3F_63, 3);
  EXPECT_EQ(+wizard.subtype_0x40_64, 0);
  EXPECT_EQ(+wizard.array_0x4C_76.x, kStartX);
  // The expected height is 4 * 32 + 256, that is 384.
  EXPECT_EQ(+wizard.array_0x4C_76.z, 4 * 32 + 256);
  const WizardRecord* owner = wizard.dword_0xA4_164x;
  EXPECT_EQ(owner, &Record(0));
  EXPECT_EQ(+wizard.dword_0x4, 10000);
  EXPECT_EQ(+wizard.dword_0x8, 10000);
  EXPECT_EQ(+wizard.dword_0x8C_140, 1000u);
  EXPECT_EQ(+wizard.dword_0x90_144, 1000u);
  // The low bit is expected set here, for player 0, and clear for each computer wizard in the next
  // test.
  EXPECT_EQ(wizard.struct_byte_0xc_12_15 & 1, 1u) << "the local wizard";
  EXPECT_EQ(+wizard.word_0x5A_90, 44);
  EXPECT_EQ(+Record(0).word_0x159_345, 100);
  EXPECT_EQ(+Record(0).word_0x24C_588, 0);
  EXPECT_EQ(+Record(0).moveBoost_0x1E_30, 0);
  // The record's reset puts 256 here, the same value a computer gets when its Life setting is 0.
  EXPECT_EQ(+Record(0).word_0x24A_586, 256);
  EXPECT_EQ(+Record(0).dword_0x16D_365, 2000u);
  EXPECT_EQ(+Record(0).byte_0x150_336, 1000u);
  EXPECT_EQ(+Record(0).str_611.spellsExperience_0x2CB_715x[4], 0u);
  EXPECT_EQ(+Record(0).creaturesKilledPercent_373, 0u);
}

// One computer setting and what the respawn should make of it: the wizard's life, plus the
// castle's level and mana. A castle level of -1 means that no castle is expected.
struct ComputerCase {
  const char* name;
  uint16_t life;
  uint8_t startingCastle;
  bool castleSpell;
  int32_t maxLife;
  int castleLevel;  // -1 none
  uint32_t castleMana;
};

TEST_F(WizardRespawnTest, ANewComputerTakesItsSettingsAndStartingCastle) {
  // Life 128 gives 10000 * 128 / 256 = 5000, while Life 0 keeps the full 10000. A starting castle
  // of 3 gives level 2, and 9 is clamped to 7.
  const ComputerCase cases[] = {
      {"Life 128 halves the life", 128, 0, true, 5000, -1, 0},
      {"Life 0 keeps 10,000", 0, 0, true, 10000, -1, 0},
      {"a castle of 3", 0, 3, true, 10000, 2, 18000},
      {"a castle of 9 is clamped to level 7", 0, 9, true, 10000, 7, 320000},
      {"no castle spell, no castle", 0, 3, false, 10000, -1, 0},
  };
  int slot = 0;
  for (const ComputerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This cycles through slots 1, 2, 3, 1, 2, so the human slot 0 is never used, and the fourth
    // and fifth cases reuse slots 1 and 2.
    slot = slot % 3 + 1;
    Player(slot).IsAiPlayer_0x009_2BE4_11239 = 1;
    // The record is cleared because slots are reused; without this, a castle or spell from an
    // earlier case would carry into this one.
    Record(slot) = {};
    // A castle is made only when spell 2 is enabled, so the last case gets no castle even though
    // its starting castle is 3.
    Record(slot).str_611.array_0x333_819x.SpellEnabled[2] = c.castleSpell ? 1 : 0;
    WizardMapSettings& settings = D41A0_0.str_2FECE.WizardMapSettings_0x360D2[slot];
    settings.Aggression_0x360D5 = 40;
    settings.Perception_0x360DD = 50;
    settings.Reflexes_0x360D9 = 60;
    settings.Life_0x3612F = c.life;
    D41A0_0.str_2FECE.array_0x2FED9[slot] = c.startingCastle;
    WizardRespawn(Player(slot), nullptr);
    Thing& wizard = WizardOf(slot);
    ASSERT_EQ(wizard.subtype_0x40_64, 1);
    EXPECT_EQ(+wizard.dword_0x4, c.maxLife);
    EXPECT_EQ(+wizard.dword_0x8, c.maxLife);
    EXPECT_EQ(+Record(slot).word_0x242_578, 40);
    EXPECT_EQ(+Record(slot).word_0x244_580, 50);
    EXPECT_EQ(+Record(slot).word_0x246_582, 60);
    // A Life setting of 0 leaves 256 in the record rather than 0.
    EXPECT_EQ(+Record(slot).word_0x24A_586, c.life != 0 ? c.life : 256);
    EXPECT_EQ(wizard.struct_byte_0xc_12_15 & 1, 0u);
    const Thing* castle = WizardCastle(Record(slot));
    if (c.castleLevel < 0) {
      EXPECT_EQ(castle, nullptr);
      continue;
    }
    ASSERT_NE(castle, nullptr);
    EXPECT_EQ(+castle->dword_0x10_16, static_cast<uint32_t>(c.castleLevel));
    EXPECT_EQ(+castle->dword_0x90_144, c.castleMana);
    // The castle holds the index of the wizard it was made for.
    EXPECT_EQ(+castle->word_0x1A_26, IndexOf(&wizard));
    EXPECT_TRUE(UnownedRecordStaysZero());
  }
}

TEST_F(WizardRespawnTest, RebirthAtTheCastleKeepsTheThingAndItsSpellsWithoutLeaking) {
  Record(0).str_611.array_0x333_819x.SpellEnabled[0] = 1;
  Record(0).str_611.array_0x333_819x.SpellEnabled[7] = 1;
  // The first respawn makes the wizard, and with spells 0 and 7 enabled it leaves the two objects
  // counted below.
  WizardRespawn(Player(0), nullptr);
  Thing* wizard = &WizardOf(0);
  Thing* castle = world_.Spawn(3, 2, 4, {0x3000, 0x3000, 0});
  // The spawned castle becomes the player's castle, so each rebirth puts the wizard at the
  // castle's x of 0x3000, as checked after the loop.
  Record(0).CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(IndexOf(castle));
  const int objects = LiveSpellObjects();
  ASSERT_EQ(objects, 2);
  for (int rebirth = 0; rebirth < 3; ++rebirth) {
    wizard->dword_0x8 = 3;  // alive: a peer's rebirth command
    WizardRespawn(Player(0), wizard);
    // Free lists are rebuilt after each rebirth, so the object count reflects only the objects
    // that are still live.
    RebuildThingFreeLists();
    EXPECT_EQ(&WizardOf(0), wizard);
    EXPECT_EQ(LiveSpellObjects(), objects) << "the old objects go";
  }
  EXPECT_EQ(+wizard->array_0x4C_76.x, 0x3000);
  EXPECT_EQ(+wizard->byte_0x45_69, 0);
  // An empty string means the world found nothing wrong.
  EXPECT_EQ(world_.CheckInvariants(), "");
}

TEST_F(WizardRespawnTest, AStrangerIsNotRebornAndARefusedCreationMakesNoWizard) {
  // A type-5 thing is not this player's wizard, so the respawn leaves it as it is and makes a new
  // wizard.
  Thing* creature = world_.Spawn(5, 3, 24, {0x2000, 0x2000, 0});
  WizardRespawn(Player(1), creature);
  EXPECT_EQ(+creature->type_0x3F_63, 5);
  const WizardRecord* owner = creature->dword_0xA4_164x;
  EXPECT_EQ(owner, &UnownedPlayerRecord);
  EXPECT_NE(&WizardOf(1), creature);
  EXPECT_EQ(+WizardOf(1).type_0x3F_63, 3) << "a new wizard instead";

  // The index is set to 0, then every free thing is taken and marked non-expendable scenery, so
  // the creation has nothing to take; the index must stay 0.
  Player(2).playerIndex_0x00a_2BE4_11240 = 0;
  for (Thing* taken = AllocThing(); taken != nullptr; taken = AllocThing()) {
    taken->type_0x3F_63 = 2;  // a table full of scenery that may not be taken over
    taken->struct_byte_0xc_12_15 &= ~kThingExpendable;
  }
  WizardRespawn(Player(2), nullptr);
  EXPECT_EQ(+Player(2).playerIndex_0x00a_2BE4_11240, 0);
}

// A network player's quit marks its wizard for removal; a rebirth before the world's pass
// removes it (a damaged peer's record naming that wizard) must not bring back a freed thing.
TEST_F(WizardRespawnTest, AWizardMarkedForRemovalIsReplacedNotReborn) {
  WizardRespawn(Player(0), nullptr);
  Thing* removed = &WizardOf(0);
  MoveThingTo(removed, {0x2000, 0x3000, 0});  // flown away: the rebirth changes its cell
  // The wizard is marked for removal, so the respawn below must make a live replacement that
  // belongs to Record(0).
  WizardRemove(removed);
  WizardRespawn(Player(0), removed);
  EXPECT_EQ(world_.CheckInvariants(), "");
  Thing& wizard = WizardOf(0);
  ASSERT_EQ(+wizard.type_0x3F_63, 3);
  EXPECT_EQ(wizard.struct_byte_0xc_12_15 & kThingDead, 0u);
  const WizardRecord* owner = wizard.dword_0xA4_164x;
  EXPECT_EQ(owner, &Record(0));
  // A thing is taken after the replacement, so that the next invariant check also covers the free
  // list the replacement came from.
  world_.Spawn(5, 3, 24, {0x2000, 0x2000, 0});  // takes the next free thing
  EXPECT_EQ(world_.CheckInvariants(), "");
}

TEST_F(WizardRespawnTest, TheOtherWizardsMeetTheNewcomerWithRaisedHostility) {
  WizardRespawn(Player(0), nullptr);
  Player(1).IsAiPlayer_0x009_2BE4_11239 = 1;
  WizardRespawn(Player(1), nullptr);
  // Wizard 0's hostility toward newcomer 1 must be exactly 40927 after the newcomer arrives; the
  // newcomer's own record holds none toward itself or toward wizard 0.
  EXPECT_EQ(Hostility(Record(0), 1), 40927);
  EXPECT_EQ(Hostility(Record(1), 1), 0) << "not toward itself";
  EXPECT_EQ(Hostility(Record(1), 0), 0) << "only the newcomer's number";
}

}  // namespace
