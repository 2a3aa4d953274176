// The per-turn mana tally: maximum mana from what each wizard owns, the level's total, and that
// total as the objectives read it.
#include <cstdint>
#include <vector>

#include "engine/shell/core/floor_services.h"
#include "tests/actors/spell_fixture.h"

namespace {

class ManaTally : public SpellScene {
 protected:
  Thing* Owned(uint8_t thingClass, uint8_t model, uint32_t mana, uint16_t owner) {
    Thing* thing = world_.Spawn(thingClass, model, 0, {0x8000, 0x8000, 0});
    thing->dword_0x90_144 = mana;
    thing->playerEntityIndex_0x94_148 = owner;
    return thing;
  }
};

TEST_F(ManaTally, WithNothingOwnedEveryWizardHasItsBaseAndTheTotalIs1) {
  Thing* a = Wizard({.slot = 0});
  Thing* b = Wizard({.slot = 1, .model = 1});
  RecordOf(a).byte_0x150_336 = RecordOf(b).byte_0x150_336 = 1000;
  RecordOf(a).dword_0x13C_316 = 77;
  D41A0_0.NumberOfPlayers_0xe = 2;
  TallyPlayerMana();
  EXPECT_EQ(+a->dword_0x8C_140, 1000u);
  EXPECT_EQ(+b->dword_0x8C_140, 1000u);
  EXPECT_EQ(+RecordOf(a).dword_0x13C_316, 0u);
  EXPECT_EQ(LevelManaTotal(), 1);
}

TEST_F(ManaTally, OwnedThingsRaiseTheirWizardsMaximumAndEveryOneTheTotal) {
  Thing* a = Wizard({.slot = 0});
  Thing* b = Wizard({.slot = 1, .model = 1});
  RecordOf(a).byte_0x150_336 = RecordOf(b).byte_0x150_336 = 1000;
  D41A0_0.NumberOfPlayers_0xe = 2;
  const uint16_t ia = static_cast<uint16_t>(IndexOf(a)), ib = static_cast<uint16_t>(IndexOf(b));
  Owned(3, 2, 4000, ia);                                   // a's castle
  Owned(3, 3, 300, ia);                                    // a's balloon
  Owned(10, 45, 500, ib);                                  // b's building
  Owned(10, 39, 20, ib);                                   // b's orb
  Owned(5, 3, 7, 0);                                       // a wild creature
  Owned(10, 39, 11, 4000);                                 // an orb of a stale owner
  Thing* tree = Owned(10, 12, 999, ia);                    // not a mana holder
  Owned(10, 58, 2, static_cast<uint16_t>(IndexOf(tree)));  // owner not a wizard
  TallyPlayerMana();
  EXPECT_EQ(+a->dword_0x8C_140, 1000u + 4000 + 300);
  EXPECT_EQ(+b->dword_0x8C_140, 1000u + 500 + 20);
  EXPECT_EQ(+RecordOf(b).dword_0x13C_316, 500u) << "the building's mana";
  EXPECT_EQ(+RecordOf(a).dword_0x13C_316, 0u);
  EXPECT_EQ(+tree->dword_0x8C_140, 0u);
  EXPECT_EQ(LevelManaTotal(), 1 + 4000 + 300 + 500 + 20 + 7 + 11 + 2);
}

// The objectives, a floor below, read the total of the turn's tally through their slot; a
// total at or below 0, which only damaged mana gives, reads as none.
TEST_F(ManaTally, TheObjectivesReadTheTallysTotalThroughTheirSlotAndOneBelow1AsNone) {
  struct Case {
    const char* name;
    int32_t creatureMana;
    uint64_t read;
  };
  const Case cases[] = {{"a creature's 4,000", 4000, 4001},
                        {"nothing held", 0, 1},
                        {"a damaged -1", -1, 0},
                        {"a damaged -5,000", -5000, 0}};
  Thing* creature = Owned(5, 3, 0, 0);
  D41A0_0.NumberOfPlayers_0xe = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    creature->dword_0x90_144 = static_cast<uint32_t>(c.creatureMana);
    TallyPlayerMana();
    EXPECT_EQ(ActorServices.levelManaTotal(), c.read);
  }
}

TEST_F(ManaTally, APlayerCountPast8TalliesTheEightRecords) {
  Thing* a = Wizard({.slot = 7});
  RecordOf(a).byte_0x150_336 = 1000;
  D41A0_0.NumberOfPlayers_0xe = 300;
  TallyPlayerMana();
  EXPECT_EQ(+a->dword_0x8C_140, 1000u);
}

}  // namespace
