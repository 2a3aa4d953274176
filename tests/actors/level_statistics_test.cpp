// The end-of-level statistics of the local player: the percentages with their empty
// denominators, the spells met, the play time and where the result is stored.
#include <cstring>

#include "engine/shell/core/level_results.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/program_clock.h"
#include "engine/shell/core/shell_globals.h"
#include "tests/actors/spell_fixture.h"

namespace {

// Fixture for the end-of-level statistics that SpellsFromLevelSettings computes. It saves both
// result tables and clears them, puts a wizard in slot 0 and sets level 3. Its destructor copies
// the tables back and restores the level number and start clock, so no case leaks into another.
class LevelStatistics : public SpellScene {
 protected:
  LevelStatistics() {
    std::memcpy(results_, LevelResultTable, sizeof results_);
    std::memcpy(bonusResults_, BonusLevelResults, sizeof bonusResults_);
    std::memset(LevelResultTable, 0, sizeof results_);
    std::memset(BonusLevelResults, 0, sizeof bonusResults_);
    D41A0_0.LevelIndex_0xc = 0;
    wizard_ = Wizard({.slot = 0});
    // Level 3 selects the campaign record that TheStoredRecordHoldsTheFiveValuesInItsOrder reads
    // back, LevelResultTable[3].
    CurrentLevelNumber = 3;
  }
  ~LevelStatistics() override {
    std::memcpy(LevelResultTable, results_, sizeof results_);
    std::memcpy(BonusLevelResults, bonusResults_, sizeof bonusResults_);
    CurrentLevelNumber = level_;
    StartClock = startClock_;
  }
  WizardRecord& Record() { return RecordOf(wizard_); }
  // Splits a signed 64-bit total into the low and high 32-bit words of the level's mana total. By
  // two's complement, -7 becomes 0xFFFFFFF9 low and 0xFFFFFFFF high, which is how the negative
  // case reaches the code.
  void SetLevelManaTotal(int64_t total) {
    D41A0_0.dword_0x23a = static_cast<uint32_t>(total);
    D41A0_0.dword_0x23e = static_cast<uint32_t>(static_cast<uint64_t>(total) >> 32);
  }

  Thing* wizard_ = nullptr;
  LevelResultRecord results_[kCampaignLevels];
  LevelResultRecord bonusResults_[kBonusLevels];
  // Default member initializers run before the constructor body, so level_ and startClock_ capture
  // the globals as they were before the fixture set level 3.
  int16_t level_ = CurrentLevelNumber;
  uint64_t startClock_ = StartClock;
};

struct PercentCase {
  const char* name;
  uint32_t kills, creatures;
  uint32_t hits, shots;
  uint32_t ownMana;
  int castleMana;  // -1: no castle
  int64_t levelMana;
  uint32_t expectKilled, expectAccuracy, expectMana;
};

// Traced: "plain" gives 3 of 12 killed, 1 of 4 hits and 50 of 200 mana, 25 each. Zero denominators
// read as 100, and counts above their totals are held at 100. In "castle mana counts" the castle's
// 300 is added to the own 100, and 400 of 800 is 50. In the large case 0xFFFFFFFF of 2^33 is
// 49.99, truncated to 49, while 0xF0000000 x 100 would overflow 32 bits.
TEST_F(LevelStatistics, PercentagesReadEmptyDenominatorsAs100AndStayWithin0To100) {
  const PercentCase cases[] = {
      {"plain", 3, 12, 1, 4, 50, -1, 200, 25, 25, 25},
      {"nothing to count", 0, 0, 0, 0, 0, -1, 0, 100, 100, 100},
      {"negative mana total", 0, 5, 0, 3, 10, -1, -7, 0, 0, 100},
      {"more than all", 9, 3, 8, 2, 900, -1, 100, 100, 100, 100},
      {"castle mana counts", 0, 1, 0, 1, 100, 300, 800, 0, 0, 50},
      {"large counts in 64 bits", 0xF0000000u, 0xF0000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
       -1, int64_t{1} << 33, 100, 100, 49},
  };
  for (const PercentCase& c : cases) {
    SCOPED_TRACE(c.name);
    Record().creaturesKilledPercent_373 = c.kills;
    D41A0_0.str_0x364D2.dword_0x364D2 = c.creatures;
    Record().dword_0x169_361 = c.hits;
    Record().dword_0x165_357 = c.shots;
    Record().dword_0x13C_316 = c.ownMana;
    // Reset every case so a castle spawned for an earlier case is not counted again.
    Record().CastleEntityIndex_0x3A_58 = 0;
    if (c.castleMana >= 0) {
      Thing* castle = world_.Spawn(3, 2, 4, {0x9000, 0x9000, 0});
      castle->dword_0x90_144 = static_cast<uint32_t>(c.castleMana);
      Record().CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(IndexOf(castle));
    }
    SetLevelManaTotal(c.levelMana);
    SpellsFromLevelSettings();
    EXPECT_EQ(+Record().creaturesKilledPercent_373, c.expectKilled);
    EXPECT_EQ(+Record().hitAccuracyPercent_381, c.expectAccuracy);
    EXPECT_EQ(+Record().manaCollectedPercent_385, c.expectMana);
  }
}

// The castle index names a thing that is not a castle, so its 500 mana is ignored and only the own
// 100 of 1000 counts, giving 10.
TEST_F(LevelStatistics, ACastleIndexNamingAnotherThingCountsNoCastleMana) {
  Thing* orb = world_.Spawn(10, 39, 0, {0x9000, 0x9000, 0});
  orb->dword_0x90_144 = 500;
  Record().CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(IndexOf(orb));
  Record().dword_0x13C_316 = 100;
  SetLevelManaTotal(1000);
  SpellsFromLevelSettings();
  EXPECT_EQ(+Record().manaCollectedPercent_385, 10u);
}

// The placed kinds are 4, 7, 9 and 11, four kinds however many objects each. Of those only kind 4
// was picked up, so 1 of 4 gives 25. Kind 12 was picked up but never placed and adds nothing.
TEST_F(LevelStatistics, SpellsCollectedCountKindsPlacedThatWerePickedUp) {
  SpellBook& book = BookOf(wizard_);
  SpellsFromLevelSettings();
  EXPECT_EQ(+Record().spellsCollectedPercent_377, 100u) << "none placed";
  D41A0_0.str_0x364D2.dword_0x364D6[4] = 3;  // three objects of one kind count once
  D41A0_0.str_0x364D2.dword_0x364D6[7] = 1;
  D41A0_0.str_0x364D2.dword_0x364D6[9] = 1;
  D41A0_0.str_0x364D2.dword_0x364D6[11] = 1;
  book.array_0x403_1027x.SpellIndex[4] = 1;
  book.array_0x403_1027x.SpellIndex[12] = 1;  // picked up, but not placed
  SpellsFromLevelSettings();
  EXPECT_EQ(+Record().spellsCollectedPercent_377, 25u);
}

// Kind 5 is held through Give and kind 8 is only marked picked up. After the run both of them, and
// no other of the 26 kinds, are set in the known-spells array.
TEST_F(LevelStatistics, SpellsHeldOrPickedUpBecomeKnown) {
  SpellBook& book = BookOf(wizard_);
  Give(wizard_, 5);
  book.array_0x403_1027x.SpellIndex[8] = 1;
  SpellsFromLevelSettings();
  for (int kind = 0; kind < 26; ++kind) {
    EXPECT_EQ(book.array_0x3E9_1001x.SpellIndex[kind], kind == 5 || kind == 8 ? 1 : 0) << kind;
  }
}

// With 0x02, bit 0 is clear and the player's byte stays at 2; with 0x01 it moves from 2 to 3.
TEST_F(LevelStatistics, TheLevelStateBit0AdvancesTheEndSpeechChoice) {
  PlayerRecord& player = D41A0_0.array_0x2BDE[0];
  player.byte_0x3E4_2BE4_12226 = 2;
  D41A0_0.byte_0x36E0B = 0x02;
  SpellsFromLevelSettings();
  EXPECT_EQ(player.byte_0x3E4_2BE4_12226, 2);
  D41A0_0.byte_0x36E0B = 0x01;
  SpellsFromLevelSettings();
  EXPECT_EQ(player.byte_0x3E4_2BE4_12226, 3);
}

TEST_F(LevelStatistics, PlayTimeIsTheSecondsSinceTheLevelStartOnTheWrappingClock) {
  StartClock = ProgramMillis();
  // 0u - 4200 wraps to 4200 below 2^32. The start clock was just set to now, so the elapsed time
  // is near zero and the unsigned difference comes back as 4200 hundredths, stored as 42 seconds.
  Record().time_393 = 0u - 4200;  // 42 s before the clock's start, in hundredths
  SpellsFromLevelSettings();
  EXPECT_EQ(+Record().time_393, 42u);
}

// Levels 0 and 24 write the campaign record of the same index, and levels 31 and 34 write bonus
// records 1 and 4. Levels 25, -1 and -300 write nothing. One hit of 2 shots puts 50 in whichever
// record was written, which marks it.
TEST_F(LevelStatistics, TheResultGoesToTheLevelsRecordOrToEveryMatchingBonusRecord) {
  struct Case {
    int16_t level;
    int campaignRecord;  // -1: none
    int bonusRecord;     // -1: none
  };
  const Case cases[] = {{0, 0, -1},   {24, 24, -1}, {31, -1, 1},   {34, -1, 4},
                        {25, -1, -1}, {-1, -1, -1}, {-300, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Both tables are cleared per case so only this case's write can show 50.
    std::memset(LevelResultTable, 0, sizeof results_);
    std::memset(BonusLevelResults, 0, sizeof bonusResults_);
    CurrentLevelNumber = c.level;
    Record().dword_0x169_361 = 1;
    Record().dword_0x165_357 = 2;
    Record().time_393 = 0;
    SpellsFromLevelSettings();
    for (int i = 0; i < kCampaignLevels; ++i) {
      EXPECT_EQ(LevelResultTable[i].hitAccuracy, i == c.campaignRecord ? 50 : 0) << i;
    }
    for (int i = 0; i < kBonusLevels; ++i) {
      EXPECT_EQ(BonusLevelResults[i].hitAccuracy, i == c.bonusRecord ? 50 : 0) << i;
    }
  }
}

// The fixture's level 3 selects LevelResultTable[3]. No placed spells gives 100, 1 of 2 hits gives
// 50, 1 of 4 creatures 25, 3 of 4 mana 75, and 700 hundredths gives 7 seconds.
TEST_F(LevelStatistics, TheStoredRecordHoldsTheFiveValuesInItsOrder) {
  D41A0_0.str_0x364D2.dword_0x364D2 = 4;
  Record().creaturesKilledPercent_373 = 1;
  Record().dword_0x169_361 = 1;
  Record().dword_0x165_357 = 2;
  Record().dword_0x13C_316 = 3;
  SetLevelManaTotal(4);
  StartClock = ProgramMillis();
  Record().time_393 = 0u - 700;
  SpellsFromLevelSettings();
  const LevelResultRecord& r = LevelResultTable[3];
  EXPECT_EQ(r.spellsCollected, 100);
  EXPECT_EQ(r.hitAccuracy, 50);
  EXPECT_EQ(r.creaturesKilled, 25);
  EXPECT_EQ(r.manaCollected, 75);
  EXPECT_EQ(r.seconds, 7);
}

}  // namespace
