// The spell table and the spell book: the file and its kind bits, experience and levels, the
// level values of a spell object, and the objects the book holds.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/resource_table.h"
#include "regression/harness.h"
#include "tests/actors/spell_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// --- The file and the kind bits ---

struct FileCase {
  const char* name;
  // An empty vector yields a file of zero length.
  std::vector<uint8_t> bytes;
  bool replaces;
};

// Each case writes its bytes to SPELLS.DAT and loads that file. Only the exact plain table and its
// packed form replace the table; every other file leaves the built-in values in place and logs an
// error.
TEST(SpellTableFile, OnlyAWholeTableReplacesTheBuiltInOne) {
  SpellTableWriter changed;
  // Spell 9 level 1 gets a strength of 1234, so a replaced table can be told apart from the
  // built-in one by that single value.
  SpellLevelValues level = changed.Level(9, 1);
  level.strength = 1234;
  changed.SetLevel(9, 1, level);
  std::vector<uint8_t> badHeader = changed.FileBytes(true);
  badHeader[18] ^= 0xFF;  // the packed data no longer unpacks
  // The one-short and one-long cases are one byte either side of the unpacked table, so the file's
  // size must match exactly.
  const std::vector<FileCase> cases = {
      {"plain", changed.FileBytes(false), true},
      {"packed", changed.FileBytes(true), true},
      {"empty", {}, false},
      {"one short", {changed.Bytes().begin(), changed.Bytes().end() - 1}, false},
      {"one long",
       [&] {
         std::vector<uint8_t> b = changed.Bytes();
         b.push_back(0);
         return b;
       }(),
       false},
      {"bad packed data", badHeader, false},
  };
  TempDir dir;
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedSpellTable table;
    // Every case starts from the built-in table, so a table installed by an earlier case cannot
    // make a rejected file look like a replacement.
    RestoreBuiltInSpellTable();
    const std::string path = (dir.path() / "SPELLS.DAT").string();
    {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      // For the empty case nothing is written, which leaves a file that exists but has zero
      // length.
      if (!c.bytes.empty()) {
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
      }
      std::fclose(file);
    }
    ScopedLogCapture log;
    EXPECT_EQ(LoadSpellTable(path), c.replaces);
    // On rejection the strength must equal what a default SpellTableWriter gives, and that default
    // stands for the built-in row.
    EXPECT_EQ(SpellLevel(9, 1).strength,
              c.replaces ? 1234 : SpellTableWriter().Level(9, 1).strength);
    // The whole table is compared, not just the changed row. A packed file that is accepted must
    // therefore unpack to exactly the same bytes as the plain one.
    EXPECT_EQ(
        std::memcmp(SpellDefinitionTable, c.replaces ? changed.Bytes().data() : BuiltInSpellTable(),
                    kSpellTableBytes),
        0);
    // An error line is expected exactly when the file is refused, and none when it is accepted.
    EXPECT_EQ(log.sink().LinesAtOrAbove(spdlog::level::err).empty(), c.replaces);
  }
}

// Nine rows from kinds 0, 2 and 14 are checked field by field. The loops that follow then check
// rules that hold for every kind in the built-in table.
TEST(SpellTableFile, TheBuiltInTableHoldsTheGivenRowsAndEveryKindCanBeCast) {
  struct Row {
    int kind, level, strength, cost, upkeep, single, multi, duration, parameter;
  };
  const Row rows[] = {
      {0, 0, 250, 100, 0, 0, 0, 5, 0},
      {0, 1, 160, 250, 0, 400, 150, 11, 1},
      {0, 2, 80, 1500, 2500, 5000, 750, 15, 2},
      {2, 0, 0, 1000, 0, 0, 0, 101, 0},
      {2, 1, 0, 1250, 0, 25, 4, 101, 1},
      {2, 2, 1, 2000, 0, 125, 6, 101, 2},
      {14, 0, 5170, 2500, 10000, 0, 0, 195, 0},
      {14, 1, 7720, 3500, 15000, 100, 50, 395, 1},
      {14, 2, 7720, 5000, 20000, 200, 100, 603, 2},
  };
  ScopedSpellTable table;
  RestoreBuiltInSpellTable();
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "spell " << r.kind << " level " << r.level);
    const SpellLevelValues v = SpellLevel(r.kind, r.level);
    EXPECT_EQ(v.strength, r.strength);
    EXPECT_EQ(v.cost, r.cost);
    EXPECT_EQ(v.upkeep, r.upkeep);
    EXPECT_EQ(v.singlePlayerThreshold, r.single);
    EXPECT_EQ(v.multiplayerThreshold, r.multi);
    EXPECT_EQ(v.duration, r.duration);
    EXPECT_EQ(v.parameter, r.parameter);
  }
  // Every kind has three levels, each with a positive cost. Each level's name text index is 186 +
  // 3 × kind + level, so kind 2 level 1 reads index 193.
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    EXPECT_EQ(SpellLevelCount(kind), 3);
    for (int level = 0; level < 3; ++level) {
      const SpellLevelValues v = SpellLevel(kind, level);
      EXPECT_GT(v.cost, 0) << kind << "/" << level;
      EXPECT_EQ(v.nameText, 186 + 3 * kind + level);
      // Only level 0 has a single-player threshold of zero, because a spell starts at level 0
      // without any experience.
      EXPECT_EQ(v.singlePlayerThreshold == 0, level == 0) << kind;
    }
  }
}

TEST(SpellTableFile, LevelReadsStayInTheRecordWhateverTheLevelCount) {
  ScopedSpellTable table;
  SpellTableWriter writer;
  // Kind 3 is given a level count of 0, kind 4 a count of 1, and kind 5 a count of 200.
  writer.SetLevelCount(3, 0).SetLevelCount(4, 1).SetLevelCount(5, 200);
  table.Use(writer);
  // A count of 0 reads as 1, and 200 is capped at 3, so reads never run past a record's three
  // levels.
  EXPECT_EQ(SpellLevelCount(3), 1);
  EXPECT_EQ(SpellLevelCount(4), 1);
  EXPECT_EQ(SpellLevelCount(5), 3);
  // With one level, kind 3 clamps every request to 0. Kind 5 clamps into 0..2, so -5 becomes 0 and
  // 200 becomes 2.
  for (int level : {-5, 0, 2, 3, 200}) {
    EXPECT_EQ(ClampSpellLevel(3, level), 0);
    EXPECT_EQ(ClampSpellLevel(5, level), std::clamp(level, 0, 2));
  }
  // Spell 5 level 99 reads level 2's values, not memory past the record.
  EXPECT_EQ(SpellLevel(5, 99).duration, writer.Level(5, 2).duration);
}

// ResetSpellFlags works out each kind's bits from its level costs. In these cases, a level-2 cost
// from 1 to 1000 with no upkeep marks level 2 as cheap. Failing that, a level-1 cost of 500 or
// 1000 marks level 1, while 1001 or -5 leaves the kind plain.
TEST(SpellKindBits, FollowTheCostsAndUpkeepOfTheTopLevels) {
  struct Case {
    int32_t level2Cost, level2Upkeep, level1Cost;
    uint8_t bits;  // besides the sustained bit
  };
  const Case cases[] = {
      {0, 0, 500, kSpellKindCheapLevel1},    {1, 0, 500, kSpellKindCheapLevel2},
      {1000, 0, 500, kSpellKindCheapLevel2}, {1001, 0, 500, kSpellKindCheapLevel1},
      {-5, 0, -5, kSpellKindPlain},          {500, 1, 1001, kSpellKindPlain},
      {500, 1, 1000, kSpellKindCheapLevel1},
  };
  ScopedSpellTable table;
  for (const Case& c : cases) {
    // Kind 6 also carries the sustained bit whatever its costs, and kind 1 never does. Both kinds
    // therefore go through the same cost cases.
    for (int kind : {1, 6}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " cost " << c.level2Cost);
      SpellTableWriter writer;
      SpellLevelValues two = writer.Level(kind, 2);
      two.cost = c.level2Cost;
      two.upkeep = c.level2Upkeep;
      // All eight flag bits are set on level 2, so the check after the reset shows that only bit 0
      // is touched: 0xFF becomes 0xFE.
      two.flags = 0xFF;
      SpellLevelValues one = writer.Level(kind, 1);
      one.cost = c.level1Cost;
      writer.SetLevel(kind, 2, two).SetLevel(kind, 1, one);
      table.Use(writer);
      ResetSpellFlags();
      const uint8_t sustained = kind == 6 ? kSpellKindSustained : 0;
      EXPECT_EQ(SpellDefinitionTable[kind][kSpellKindBitsByte], c.bits | sustained);
      EXPECT_EQ(SpellLevel(kind, 2).flags, 0xFE) << "bit 0 cleared, the rest kept";
    }
  }
  // On the last writer's table, the reset leaves bit 0 set on spell 0 level 1 and spell 7 level 0,
  // and clear on spell 0 level 0.
  ResetSpellFlags();
  EXPECT_EQ(SpellLevel(0, 1).flags & 1, 1);
  EXPECT_EQ(SpellLevel(7, 0).flags & 1, 1);
  EXPECT_EQ(SpellLevel(0, 0).flags & 1, 0);
  // Kind 23's upkeep rises 20,000 per level: 50,000, then 70,000, then 90,000.
  for (int level = 0; level < 3; ++level) {
    EXPECT_EQ(SpellLevel(23, level).upkeep, 50000 + 20000 * level);
  }
}

// --- Experience and levels ---

class SpellLevels : public SpellScene {};

// The awards add up to 399, 400, 4999 and 5000. Only crossing 400 and crossing 5000 change the
// level, and each of those crossings gives one message and sound 61.
TEST_F(SpellLevels, SinglePlayerThresholdsGiveTheLevelAndAnnounceIt) {
  Thing* wizard = Wizard();
  Give(wizard, 0);
  SpellBook& book = BookOf(wizard);
  struct Step {
    int32_t award;
    int level;
    bool message;
  };
  // Spell 0: 400 for level 1, 5,000 for level 2.
  const Step steps[] = {{399, 0, false}, {1, 1, true}, {4599, 1, false}, {1, 2, true}};
  for (const Step& s : steps) {
    messages_.clear();
    sounds_.Clear();
    SpellAwardExperience(IndexOf(wizard), 0, s.award);
    // The unary plus prints the byte as a number rather than as a character.
    EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[0], s.level);
    EXPECT_EQ(messages_.size(), s.message ? 1u : 0u);
    if (s.message) {
      // The message is the level-up text followed by the two fields "|5|200".
      EXPECT_EQ(messages_[0], "S0 up 100%|5|200");
      EXPECT_EQ(sounds_.Sounds(), std::vector<int16_t>{61});
    }
  }
  EXPECT_EQ(+book.array_0x263_611x.dword[0], 0u) << "nothing merged during the level";
}

// Bit 0x10 of GameModeFlags[0] selects the multiplayer thresholds, which for spell 0 are 150 and
// 750.
TEST_F(SpellLevels, MultiplayerStepsOneLevelAtATimeAndNeverDrops) {
  GameModeFlags[0] |= 0x10;
  Thing* wizard = Wizard();
  Give(wizard, 0);
  SpellBook& book = BookOf(wizard);
  SpellAwardExperience(IndexOf(wizard), 0, 149);
  EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[0], 0);
  SpellAwardExperience(IndexOf(wizard), 0, 1);
  EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[0], 1);
  // 5150 is far past 750, yet the level only reaches 2 because that is the top level. The two
  // messages counted are one per step.
  SpellAwardExperience(IndexOf(wizard), 0, 5000);
  EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[0], 2) << "750 reached";
  EXPECT_EQ(messages_.size(), 2u);
  // Stored as unsigned, -100000 is a huge value. The refresh still leaves the level at 2.
  book.spellsExperience_0x2CB_715x[0] = static_cast<uint32_t>(-100000);
  SpellsRefreshAll();
  EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[0], 2);
  // With 100,000 experience, which is past both thresholds, a level of 0 rises only to 1 in one
  // refresh.
  book.array_0x41D_1053z.SpellIndex[0] = 0;
  book.spellsExperience_0x2CB_715x[0] = 100000;
  SpellsRefreshAll();
  EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[0], 1) << "one step per refresh";
}

// Each case sends 500 experience that must land nowhere. The final award shows that the same spell
// does take experience once the level flag is cleared.
TEST_F(SpellLevels, NoExperienceForBlockedLevelsNobodyComputerWizardsOrUnknownKinds) {
  Thing* human = Wizard();
  Thing* computer = Wizard({.slot = 1, .model = 1});
  // A freed wizard, or a castle whose model a damaged save made the wizard's.
  Thing* ownerless = world_.Spawn(3, 0, 0, human->array_0x4C_76);
  Give(human, 0);
  struct Case {
    const char* name;
    uint16_t index;
    uint8_t kind;
    uint8_t runFlags;
  };
  ScopedLogCapture log;
  const Case cases[] = {{"level flag 0x04", IndexOf(human), 0, 0x04},
                        {"index 0", 0, 0, 0},
                        {"computer wizard", IndexOf(computer), 0, 0},
                        {"kind 26", IndexOf(human), 26, 0},
                        {"index past the table", 4000, 0, 0},
                        {"the record of no player", IndexOf(ownerless), 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelRunFlags = c.runFlags;
    SpellAwardExperience(c.index, c.kind, 500);
    EXPECT_EQ(+BookOf(human).spellsExperience_0x2CB_715x[0], 0u);
    EXPECT_EQ(+BookOf(computer).spellsExperience_0x2CB_715x[0], 0u);
    // UnownedPlayerRecord is the record used for a thing with no player, so an award that fell
    // through to it would show here.
    EXPECT_EQ(+UnownedPlayerRecord.str_611.spellsExperience_0x2CB_715x[0], 0u);
  }
  // Across all six refused awards exactly one warning is logged.
  EXPECT_EQ(log.sink().LinesAtOrAbove(spdlog::level::warn).size(), 1u);
  LevelRunFlags = 0;
  SpellAwardExperience(IndexOf(human), 0, 500);
  EXPECT_EQ(+BookOf(human).spellsExperience_0x2CB_715x[0], 500u);
}

// Without bit 0x80 of GameModeFlags[1], an award of 30 to spell 2 is cut to 7, which is below
// level 1's threshold of 25. With that bit set, the full 30 lifts the spell to level 1.
TEST_F(SpellLevels, CastleExperienceIsCappedAtSevenUnlessCheatsAreAllowed) {
  Thing* wizard = Wizard();
  Thing* castleSpell = Give(wizard, 2);
  for (bool cheats : {false, true}) {
    SCOPED_TRACE(cheats);
    GameModeFlags[1] = cheats ? 0x80 : 0;
    BookOf(wizard).spellsExperience_0x2CB_715x[2] = 0;
    SpellAwardExperience(IndexOf(wizard), 2, 30);
    EXPECT_EQ(+BookOf(wizard).spellsExperience_0x2CB_715x[2], cheats ? 30u : 7u);
    EXPECT_EQ(+BookOf(wizard).array_0x41D_1053z.SpellIndex[2], cheats ? 1 : 0);
  }
  // The castle spell's object is re-levelled on each award: a running cast only hears of it.
  castleSpell->word_0x2E_46 = 3;
  BookOf(wizard).array_0x437_1079x.SpellIndex[2] = 1;
  SpellAwardExperience(IndexOf(wizard), 2, 1);
  // 2 is level 1 plus one, stored as pending, so the running cast keeps its level until it ends.
  EXPECT_EQ(+castleSpell->word_0x2C_44, 2);
}

// The award of 100,000 takes spell 25 to level 2 on both kinds of level, but only a cave level
// announces it.
TEST_F(SpellLevels, Spell25AnnouncesOnlyOnCaveLevels) {
  Thing* wizard = Wizard();
  Give(wizard, 25);
  for (uint8_t cave : {0, 1}) {
    CaveLevel = cave;
    messages_.clear();
    BookOf(wizard).spellsExperience_0x2CB_715x[25] = 0;
    BookOf(wizard).array_0x41D_1053z.SpellIndex[25] = 0;
    SpellAwardExperience(IndexOf(wizard), 25, 100000);
    EXPECT_EQ(+BookOf(wizard).array_0x41D_1053z.SpellIndex[25], 2);
    EXPECT_EQ(messages_.size(), cave ? 1u : 0u);
  }
}

// SpellUpdateLevel adds the level's experience into array_0x263_611x. The sum is capped at level
// 2's threshold, so 4000 plus 3000 becomes 5000, not 7000, and no message is sent.
TEST_F(SpellLevels, TheLevelEndMergesUpToTheTopThresholdAndLowersTheChosenLevel) {
  Thing* wizard = Wizard();
  Give(wizard, 0);
  SpellBook& book = BookOf(wizard);
  book.array_0x263_611x.dword[0] = 4000;
  book.spellsExperience_0x2CB_715x[0] = 3000;
  book.array_0x41D_1053z.SpellIndex[0] = 2;
  SpellUpdateLevel(&RecordOf(wizard), 0, 1, 0);
  EXPECT_EQ(+book.array_0x263_611x.dword[0], 5000u) << "capped at level 2's threshold";
  EXPECT_TRUE(messages_.empty());
  // A merged total of 100 is under level 1's threshold of 400. In single player both the level and
  // the chosen level fall back to 0.
  book.array_0x263_611x.dword[0] = 100;
  book.spellsExperience_0x2CB_715x[0] = 0;
  book.array_0x437_1079x.SpellIndex[0] = 2;
  SpellUpdateLevel(&RecordOf(wizard), 0, 1, 0);
  EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[0], 0) << "levels fall in single player";
  EXPECT_EQ(+book.array_0x437_1079x.SpellIndex[0], 0);
  // A spell neither known nor held merges nothing.
  book.spellsExperience_0x2CB_715x[5] = 50;
  SpellUpdateLevel(&RecordOf(wizard), 5, 1, 1);
  EXPECT_EQ(+book.array_0x263_611x.dword[5], 0u);
}

TEST_F(SpellLevels, TheLevelUpTextTakesOnlyTheFirstNameAndPercentSigns) {
  // Text 159 becomes a format with one %d, three conversions and a %%, and every other text index
  // reads "Fire".
  ScopedHook<const char*(int)> text{UiServices.gameText, [](int index) -> const char* {
                                      return index == 159 ? "%d %s %s %x %%" : "Fire";
                                    }};
  Thing* wizard = Wizard();
  Give(wizard, 0);
  SpellAwardExperience(IndexOf(wizard), 0, 400);
  ASSERT_EQ(messages_.size(), 1u);
  // Only the first %s takes the spell name and %% collapses to a single %. The %d, the second %s
  // and the %x are left as written.
  EXPECT_EQ(messages_[0], "%d Fire %s %x %|5|200");
}

// --- The level values of a spell object ---

class SpellObjectLevels : public SpellScene {};

// The object is given spell 0 at level 2.
TEST_F(SpellObjectLevels, TakesTheLevelsValuesOrPutsThemOffWhileCasting) {
  Thing* wizard = Wizard();
  // Strength 80 goes to word_0x2A_42 and duration 15 to word_0x30_48. Upkeep 2500 goes to
  // dword_0x88_136 and cost 1500 to dword_0x8C_140.
  Thing* object = Give(wizard, 0, 2);
  EXPECT_EQ(+object->byte_0x46_70, 2);
  EXPECT_EQ(+object->word_0x2A_42, 80);
  EXPECT_EQ(+object->word_0x30_48, 15);
  EXPECT_EQ(+object->dword_0x88_136, 2500u);
  EXPECT_EQ(static_cast<int32_t>(object->dword_0x8C_140), 1500);
  // The value 100 is the cost per turn, 1500 / 15.
  EXPECT_EQ(+object->dword_0x90_144, 100u);
  // byte_0x3B_59 is the inverse of flag bit 0: level 2 reads 1 here, and level 1, which has that
  // bit, reads 0.
  EXPECT_EQ(+object->byte_0x3B_59, 1);
  SetSpellThingLevel(object, 1);
  EXPECT_EQ(+object->byte_0x3B_59, 0) << "spell 0 level 1 has flag bit 0";
  object->byte_0x3C_60 = object->byte_0x3D_61 = 5;
  // -3 is clamped to level 0, and bytes 0x3C and 0x3D are cleared along with the level.
  SetSpellThingLevel(object, -3);
  EXPECT_EQ(+object->byte_0x46_70, 0);
  EXPECT_EQ(+object->byte_0x3C_60 + object->byte_0x3D_61, 0);
  // A running cast, four turns left, defers the change. Level 9 clamps to 2 and is stored as 3 in
  // word_0x2C_44 while the level stays at 0.
  object->word_0x2E_46 = 4;
  SetSpellThingLevel(object, 9);
  EXPECT_EQ(+object->word_0x2C_44, 3) << "level 2 pending";
  EXPECT_EQ(+object->byte_0x46_70, 0);
}

// Level 0 has a duration of 0 and level 1 a duration of -1 with the most negative cost. These are
// edge cases for the per-turn division.
TEST_F(SpellObjectLevels, DurationZeroFreeModeAndMarkers) {
  Thing* wizard = Wizard();
  SpellTableWriter writer;
  SpellLevelValues v = writer.Level(9, 0);
  v.duration = 0;
  v.cost = 700;
  v.upkeep = 50;
  writer.SetLevel(9, 0, v);
  v.duration = -1;
  v.cost = INT32_MIN;
  writer.SetLevel(9, 1, v);
  table_.Use(writer);
  Thing* object = Give(wizard, 9);
  // With a duration of 0 the whole cost of 700 is taken as the per-turn value instead of dividing
  // by zero.
  EXPECT_EQ(+object->dword_0x90_144, 700u);
  SetSpellThingLevel(object, 1);
  EXPECT_EQ(+object->dword_0x90_144, 0x80000000u) << "-2^31 / -1 wraps, no trap";
  // Bit 0x20 of GameModeFlags[2] turns on free mode. It zeroes the upkeep and sets the per-turn
  // value to 1, but keeps the cost.
  GameModeFlags[2] |= 0x20;
  SetSpellThingLevel(object, 0);
  EXPECT_EQ(+object->dword_0x88_136, 0u);
  EXPECT_EQ(+object->dword_0x90_144, 1u);
  EXPECT_EQ(+object->dword_0x8C_140, 700u) << "free spells still cost";
  // A class-15 thing of model 26 lies past the spell kinds. Setting its level must leave every
  // byte unchanged and only mark its compare mask entry.
  Thing* marker = world_.Spawn(15, 26, 0, wizard->array_0x4C_76);
  const Thing before = *marker;
  ThingCompareMask[ThingIndex(marker)] = 0;
  SetSpellThingLevel(marker, 1);
  EXPECT_EQ(ThingCompareMask[ThingIndex(marker)], 1);
  EXPECT_EQ(std::memcmp(&before, marker, sizeof before), 0);
  // The mask entry set by the call is cleared again.
  ThingCompareMask[ThingIndex(marker)] = 0;
}

// The castle level is read from the castle's dword_0x10_16. byte_0x1BE_446 chooses whether the
// extra charge for having no castle applies.
TEST_F(SpellObjectLevels, TheCastleSpellCostFollowsTheCastleLadder) {
  Thing* wizard = Wizard();
  Thing* castle = world_.Spawn(3, 2, 0, wizard->array_0x4C_76);
  struct Case {
    uint32_t castleLevel;
    int level;
    bool noCastleExtra;
    int32_t cost;
  };
  // Castle levels 7 and above, including 0xFFFFFFFF, all cost 300,000,000. Below that, the ladder
  // climbs, for example 60,000 at castle level 3 and 480,000 at castle level 6, both at spell
  // level 2.
  const Case cases[] = {
      {0, 0, false, 1000},      {0, 0, true, 4000},
      {0, 1, false, 1250},      {0, 2, true, 4500},
      {1, 0, true, 10000},      {3, 2, false, 60000},
      {6, 1, false, 400000},    {6, 2, false, 480000},
      {7, 2, false, 300000000}, {0xFFFFFFFF, 0, false, 300000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "castle level " << c.castleLevel << " spell level " << c.level);
    RecordOf(wizard).CastleEntityIndex_0x3A_58 = IndexOf(castle);
    RecordOf(wizard).byte_0x1BE_446 = c.noCastleExtra;
    castle->dword_0x10_16 = c.castleLevel;
    EXPECT_EQ(SpellValueByLevel(wizard, 2, c.level), c.cost);
  }
  RecordOf(wizard).CastleEntityIndex_0x3A_58 = 0;
  RecordOf(wizard).byte_0x1BE_446 = 1;
  // With no castle index and the flag set, level 1 costs the table's 1250 plus 3000.
  EXPECT_EQ(SpellValueByLevel(wizard, 2, 1), 1250 + 3000);
  // The castle thing itself has no wizard record, so it gets the bare table cost.
  EXPECT_EQ(SpellValueByLevel(castle, 2, 1), 1250) << "no wizard record: the table's cost";
  // Spells other than kind 2 always read the table's cost.
  EXPECT_EQ(SpellValueByLevel(wizard, 9, 1), SpellLevel(9, 1).cost);
}

// --- Lookups of the castle and the skills ---

TEST_F(SpellObjectLevels, TheCastleLookupTakesOnlyACastleAndReflexesStayInTheirRange) {
  // WizardCastle only returns a thing of class 3 model 2. A class 3 model 3 thing, the wizard
  // itself, index 0 and an index past the table all give null.
  Thing* wizard = Wizard();
  Thing* castle = world_.Spawn(3, 2, 0, wizard->array_0x4C_76);
  Thing* balloon = world_.Spawn(3, 3, 0, wizard->array_0x4C_76);
  WizardRecord& record = RecordOf(wizard);
  const struct {
    uint16_t index;
    Thing* castle;
  } castles[] = {{IndexOf(castle), castle},
                 {IndexOf(balloon), nullptr},
                 {IndexOf(wizard), nullptr},
                 {0, nullptr},
                 {4000, nullptr}};
  for (const auto& c : castles) {
    SCOPED_TRACE(testing::Message() << "castle index " << c.index);
    record.CastleEntityIndex_0x3A_58 = c.index;
    EXPECT_EQ(WizardCastle(record), c.castle);
  }
  EXPECT_EQ(WizardRecordOf(wizard), &record);
  EXPECT_EQ(WizardRecordOf(castle), nullptr) << "a castle has the record of no player";
  EXPECT_EQ(WizardRecordOf(balloon), nullptr);
  const struct {
    uint16_t skill, reflexes;
  } skills[] = {{0, 0}, {128, 128}, {255, 255}, {256, 255}, {65535, 255}};
  for (const auto& c : skills) {
    record.word_0x246_582 = c.skill;
    EXPECT_EQ(WizardReflexes(record), c.reflexes) << "skill " << c.skill;
  }
}

// --- The book's objects ---

class SpellBookObjects : public SpellScene {};

// The book starts in the state a new life leaves behind. Spell 9 is known, has 100,000 experience
// and is chosen at level 1 in the left hand; the right hand is empty; spell 25 has enough merged
// experience for level 2.
TEST_F(SpellBookObjects, SetupMakesTheHeldSpellsAgainAndCountsThePlacedOnes) {
  Thing* wizard = Wizard();
  SpellBook& book = BookOf(wizard);
  book.array_0x333_819x.SpellEnabled[0] = 999;  // a stale index from the last life
  // Slot 9 names index 5, a thing that is not spell 9's object, so setup makes a new one.
  book.array_0x333_819x.SpellEnabled[9] = 5;
  book.array_0x3E9_1001x.SpellIndex[9] = 1;
  book.array_0x263_611x.dword[9] = 100000;
  book.array_0x437_1079x.SpellIndex[9] = 1;
  book.SpellIndexLeft_0x451_1105 = 9;
  book.SpellIndexRight_0x453_1107 = -1;
  book.array_0x263_611x.dword[25] = 100000;  // level 2
  LevelRecord& level = D41A0_0.str_2FECE;
  // The count only covers class-15 placed objects of kinds the wizard does not know: kind 4 twice
  // gives 2. Kind 9 is known, kind 30 is a marker, and the class-5 entry is a different class, so
  // none of those is counted.
  level.array_0x30311[0] = {15, 4, {}, 0, 0, 0, 0, 0, 0};
  level.array_0x30311[1] = {15, 4, {}, 0, 0, 0, 0, 0, 0};
  level.array_0x30311[2] = {15, 9, {}, 0, 0, 0, 0, 0, 0};   // known: not counted
  level.array_0x30311[3] = {15, 30, {}, 0, 0, 0, 0, 0, 0};  // a marker: not counted
  level.array_0x30311[4] = {5, 4, {}, 0, 0, 0, 0, 0, 0};
  // A leftover count for kind 7 must be cleared by setup.
  D41A0_0.str_0x364D2.dword_0x364D6[7] = 3;
  WizardSetupSpells(wizard, false);
  for (int kind : {0, 9}) {
    Thing* object = HeldSpellObject(book, kind);
    ASSERT_NE(object, nullptr) << kind;
    EXPECT_EQ(+object->word_0x28_40, IndexOf(wizard));
    EXPECT_EQ(+object->struct_byte_0xc_12_15 & 1, 1u);
  }
  // The object takes the chosen level 1, not the book's refreshed level of 2.
  EXPECT_EQ(HeldSpellObject(book, 9)->byte_0x46_70, 1);
  EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[9], 2) << "levels refreshed from experience";
  // The left hand shows spell 9's chosen level.
  EXPECT_EQ(+book.SubSpellIndexLeft_1109, 1);
  EXPECT_EQ(+book.SubSpellIndexRight_1110, 2) << "an empty hand reads spell 25's level";
  EXPECT_EQ(+D41A0_0.str_0x364D2.dword_0x364D6[4], 2u);
  EXPECT_EQ(+D41A0_0.str_0x364D2.dword_0x364D6[9], 0u);
  EXPECT_EQ(+D41A0_0.str_0x364D2.dword_0x364D6[7], 0u);
  // Passing true also clears the chosen levels.
  WizardSetupSpells(wizard, true);
  EXPECT_EQ(+book.array_0x437_1079x.SpellIndex[9], 0);
}

// Every thing slot is used up first, so making the object fails and slot 3 must be emptied rather
// than left naming index 7.
TEST_F(SpellBookObjects, SetupEmptiesASlotWhoseObjectCannotBeMade) {
  Thing* wizard = Wizard();
  SpellBook& book = BookOf(wizard);
  book.array_0x333_819x.SpellEnabled[3] = 7;
  while (AllocThing() != nullptr) {
  }
  WizardSetupSpells(wizard, false);
  EXPECT_EQ(+book.array_0x333_819x.SpellEnabled[3], 0);
}

// The object already held for kind 4 must be kept. A hidden class-11 thing belonging to the wizard
// must have bit 0 cleared.
TEST_F(SpellBookObjects, GiveAllFillsTheEmptySlotsAndShowsTheClassElevenThings) {
  Thing* wizard = Wizard();
  Thing* kept = Give(wizard, 4);
  Thing* hidden = world_.Spawn(11, 0, 0, wizard->array_0x4C_76);
  hidden->struct_byte_0xc_12_15 |= 1;
  GiveAllSpells(wizard);
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    Thing* object = HeldSpellObject(BookOf(wizard), kind);
    ASSERT_NE(object, nullptr) << kind;
    EXPECT_EQ(+object->word_0x28_40, IndexOf(wizard));
    // Given objects carry no upkeep.
    EXPECT_EQ(+object->dword_0x88_136, 0u);
  }
  EXPECT_EQ(HeldSpellObject(BookOf(wizard), 4), kept);
  EXPECT_EQ(+hidden->struct_byte_0xc_12_15 & 1, 0u);
  const uint64_t before = world_.StateHash();
  // With all 26 kinds held, a second call must leave the world's state hash unchanged.
  GiveAllSpells(wizard);
  EXPECT_EQ(world_.StateHash(), before) << "26 held: nothing more";
}

// Every kind becomes known at level 2 without any message being sent.
TEST_F(SpellBookObjects, MaxExperienceTakesEverySpellToItsTopLevel) {
  Thing* wizard = Wizard();
  SpellsMaxExperience();
  SpellBook& book = BookOf(wizard);
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    EXPECT_EQ(+book.array_0x3E9_1001x.SpellIndex[kind], 1);
    EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[kind], 2) << kind;
    // Spell 25 merges only on cave levels.
    EXPECT_EQ(static_cast<int32_t>(book.array_0x263_611x.dword[kind]),
              SpellLevel(kind, 2).singlePlayerThreshold + (kind == 25 ? 1 : 0))
        << kind;
  }
  EXPECT_TRUE(messages_.empty());
}

// Each slot is set up to test one rule of matching objects to what the wizard knows after a load,
// and free mode is on, so new objects should read it.
TEST_F(SpellBookObjects, RestoreAfterLoadMatchesTheObjectsToWhatTheWizardKnows) {
  Thing* wizard = Wizard();
  SpellBook& book = BookOf(wizard);
  Thing* forgotten = Give(wizard, 1);
  Thing* creature = world_.Spawn(5, 3, 24, wizard->array_0x4C_76);
  // The slot names a creature of class 5, not a spell object, so only the slot may be cleared.
  book.array_0x333_819x.SpellEnabled[2] = IndexOf(creature);  // names no spell object
  book.array_0x3E9_1001x.SpellIndex[3] = 1;                   // known, no object
  // Kind 4 is only picked up. Its slot index of 4000 is past the thing table, so a new object must
  // be made with its chosen level of 1.
  book.array_0x403_1027x.SpellIndex[4] = 1;                   // picked up, slot past the table
  book.array_0x333_819x.SpellEnabled[4] = 4000;
  book.array_0x437_1079x.SpellIndex[4] = 1;
  book.array_0x41D_1053z.SpellIndex[4] = 1;
  book.SpellIndexLeft_0x451_1105 = 1;
  // Hand 30 is not a spell kind, and hand 1 names the spell whose object goes, so both hands must
  // end empty at -1.
  book.SpellIndexRight_0x453_1107 = 30;
  GameModeFlags[2] |= 0x20;
  RestoreSpellThingsAfterLoad(D41A0_0.array_0x2BDE[0]);
  int spellObjects = 0;
  // Class-15 things are counted over indices 1 to 999.
  for (int index = 1; index < 1000; ++index) {
    spellObjects += ThingAt(index).type_0x3F_63 == 15;
  }
  EXPECT_EQ(spellObjects, 2) << "spell 1's object freed, 3's and 4's made";
  EXPECT_NE(HeldSpellObject(book, 1), forgotten);
  EXPECT_EQ(+book.array_0x333_819x.SpellEnabled[1], 0);
  EXPECT_EQ(+book.array_0x333_819x.SpellEnabled[2], 0);
  EXPECT_EQ(+creature->type_0x3F_63, 5) << "a creature named by a slot is left alone";
  for (int kind : {3, 4}) {
    Thing* object = HeldSpellObject(book, kind);
    ASSERT_NE(object, nullptr) << kind;
    // New objects are placed where the wizard stands.
    EXPECT_EQ(+object->array_0x4C_76.x, wizard->array_0x4C_76.x);
    EXPECT_EQ(+object->dword_0x90_144, 1u) << "free mode";
  }
  EXPECT_EQ(HeldSpellObject(book, 4)->byte_0x46_70, 1);
  EXPECT_EQ(+book.SpellIndexLeft_0x451_1105, -1);
  EXPECT_EQ(+book.SpellIndexRight_0x453_1107, -1);
}

// Object types with no spell map to 0, the same value as kind 0.
TEST(ObjectTypeToSpell, MapsThePlacedObjectsToTheirSpells) {
  const std::pair<uint8_t, uint8_t> pairs[] = {{9, 18},  {11, 16}, {15, 17}, {17, 9}, {22, 21},
                                               {67, 20}, {71, 15}, {0, 0},   {10, 0}, {255, 0}};
  for (const auto& [type, kind] : pairs) {
    EXPECT_EQ(ObjectTypeToSpell(type), kind) << int{type};
  }
}

}  // namespace
