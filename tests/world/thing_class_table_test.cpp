// The constant class and state tables: their shape, the id ranges, and the ids that the
// creature, spell, player and effect descriptions quote.
#include "engine/world/thing_class_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/world/thing_rows.h"

namespace {

// Expected row counts for one class; kShapes lists classes 0 through 15 in order, and the later
// tests use it to decide which indices they may read without a null check.
struct ClassShape {
  unsigned thingClass;
  std::size_t updateRows;
  std::size_t creationRows;
};

// Classes 0, 4, 6, 7, 8 and 12 have no rows at all. Classes 1 and 14 differ between tables: class
// 1 has creation rows but no update rows, and class 14 has 11 update rows against 6 creation rows.
const ClassShape kShapes[] = {
    {0, 0, 0},  {1, 0, 9},    {2, 22, 9},  {3, 13, 12},  {4, 0, 0},    {5, 235, 29},
    {6, 0, 0},  {7, 0, 0},    {8, 0, 0},   {9, 32, 31},  {10, 99, 92}, {11, 45, 45},
    {12, 0, 0}, {13, 10, 10}, {14, 11, 6}, {15, 79, 26},
};

TEST(ThingClassTable, EachClassHasItsRowCountsAndNothingIsReadPastThem) {
  for (const ClassShape& shape : kShapes) {
    SCOPED_TRACE(shape.thingClass);
    EXPECT_EQ(UpdateRecordCount(shape.thingClass), shape.updateRows);
    EXPECT_EQ(CreationRecordCount(shape.thingClass), shape.creationRows);
    // A record at index 0 is null exactly when the class has no rows. For example, class 4 (0, 0)
    // gives null for both tables, and class 1 (0, 9) gives null only for update.
    EXPECT_EQ(UpdateRecordOf(shape.thingClass, 0) == nullptr, shape.updateRows == 0);
    EXPECT_EQ(CreationRecordOf(shape.thingClass, 0) == nullptr, shape.creationRows == 0);
    // The count is the first index past the end, so class 5 with 235 update rows must return null
    // at index 235.
    EXPECT_EQ(UpdateRecordOf(shape.thingClass, static_cast<unsigned>(shape.updateRows)), nullptr);
    EXPECT_EQ(CreationRecordOf(shape.thingClass, static_cast<unsigned>(shape.creationRows)),
              nullptr);
  }
  // Classes past the last listed one (15) report zero counts and null records, including a very
  // large class number.
  for (unsigned thingClass : {16u, 17u, 255u, 100000u}) {
    EXPECT_EQ(UpdateRecordCount(thingClass), 0u);
    EXPECT_EQ(CreationRecordCount(thingClass), 0u);
    EXPECT_EQ(UpdateRecordOf(thingClass, 0), nullptr);
    EXPECT_EQ(CreationRecordOf(thingClass, 0), nullptr);
  }
  // Index 255 is well past class 5's 235 rows and must still give null rather than reading beyond
  // the table.
  EXPECT_EQ(UpdateRecordOf(5, 255), nullptr);
}

// Every record carries its own index as state number, except the listed gaps.
TEST(ThingClassTable, StateNumbersEqualTheIndexExceptTheGaps) {
  // Update gaps in class 10 carry state 0, except row 63, which carries 41. Row 63 also shares row
  // 41's id, as kQuoted confirms.
  const std::map<ClassState, unsigned> updateExceptions = {
      {{10, 39}, 0}, {{10, 47}, 0}, {{10, 49}, 0}, {{10, 50}, 0}, {{10, 63}, 41}};
  // Class 10 creation rows 37 and 46 to 49 carry state 0.
  std::map<ClassState, unsigned> creationExceptions = {{{10, 37}, 0}};
  for (unsigned state = 46; state <= 49; ++state) {
    creationExceptions[{10, state}] = 0;
  }
  // Class 1 creation rows are shifted by one: index 0 carries state 1, and index 8 carries state
  // 9.
  for (unsigned state = 0; state < 9; ++state) {
    creationExceptions[{1, state}] = state + 1;
  }
  for (const ClassShape& shape : kShapes) {
    // Each record below the class's count is dereferenced without a check, relying on the first
    // test's guarantee that those indices are non-null.
    for (unsigned state = 0; state < shape.updateRows; ++state) {
      auto it = updateExceptions.find({shape.thingClass, state});
      EXPECT_EQ(UpdateRecordOf(shape.thingClass, state)->state,
                it == updateExceptions.end() ? state : it->second)
          << "update " << shape.thingClass << "/" << state;
      // ValidUpdateRecordOf returns non-null exactly for rows that are not update gaps. Class 10
      // row 63, whose state is 41 rather than 0, is still treated as invalid.
      EXPECT_EQ(ValidUpdateRecordOf(shape.thingClass, state) != nullptr,
                it == updateExceptions.end());
    }
    for (unsigned state = 0; state < shape.creationRows; ++state) {
      auto it = creationExceptions.find({shape.thingClass, state});
      EXPECT_EQ(CreationRecordOf(shape.thingClass, state)->state,
                it == creationExceptions.end() ? state : it->second)
          << "creation " << shape.thingClass << "/" << state;
    }
  }
}

// Update ids and creation ids lie in their own address ranges and never meet; id 0 only
// on gaps, disabled rows and the two classes never made.
TEST(ThingClassTable, UpdateAndCreationIdsLieInDisjointRanges) {
  std::set<ProcedureId> updateIds;
  std::set<ProcedureId> creationIds;
  for (const ClassShape& shape : kShapes) {
    for (unsigned state = 0; state < shape.updateRows; ++state) {
      const ThingStateRecord* record = UpdateRecordOf(shape.thingClass, state);
      // An update row with id 0 must be disabled unless it belongs to class 13. Class 13's rows
      // all have a nonzero enabled value, as checked further down.
      if (record->id == 0) {
        EXPECT_TRUE(record->enabled == 0 || shape.thingClass == 13)
            << shape.thingClass << "/" << state;
        continue;
      }
      // Nonzero update ids must fall inside this inclusive range.
      EXPECT_GE(record->id, 0x1F3910u);
      EXPECT_LE(record->id, 0x2507E0u);
      updateIds.insert(record->id);
    }
    for (unsigned state = 0; state < shape.creationRows; ++state) {
      const ThingStateRecord* record = CreationRecordOf(shape.thingClass, state);
      if (record->id == 0) {
        // Class 1 creation rows, like class 13's, may hold id 0 while enabled.
        EXPECT_TRUE(record->enabled == 0 || shape.thingClass == 1 || shape.thingClass == 13);
        continue;
      }
      // The creation range is narrower and is checked separately. The two ranges overlap
      // numerically, so disjointness is checked by value below, not inferred from the bounds.
      EXPECT_GE(record->id, 0x22B820u);
      EXPECT_LE(record->id, 0x232A00u);
      creationIds.insert(record->id);
    }
  }
  for (ProcedureId id : creationIds) {
    // The offending id is printed in hex so it can be compared with the literals in this file.
    EXPECT_EQ(updateIds.count(id), 0u) << std::hex << id;
  }
}

// One id taken from another description, addressed by table (update or creation), class and state.
// where only labels failure messages.
struct QuotedId {
  const char* where;
  bool update;
  unsigned thingClass;
  unsigned state;
  ProcedureId id;
};

// Ids as the player-thing, spell-object, creature-creation and effect descriptions quote
// them.
const QuotedId kQuoted[] = {
    {"player things", true, 3, 0, 0x23F010},     {"player things", true, 3, 1, 0x1F3910},
    {"player things", true, 3, 2, 0x23F310},     {"player things", true, 3, 3, 0x23F7C0},
    {"player things", true, 3, 4, 0x2408F0},     {"player things", true, 3, 5, 0x240A70},
    {"player things", true, 3, 6, 0x240CA0},     {"player things", true, 3, 7, 0x241A90},
    {"player things", true, 3, 8, 0x241AA0},     {"player things", true, 3, 9, 0x241AB0},
    {"player things", true, 3, 10, 0x241E90},    {"player things", true, 3, 11, 0x23F8C0},
    {"player things", true, 3, 12, 0x23F8C0},    {"player creation", false, 3, 0, 0x22B920},
    {"player creation", false, 3, 1, 0x22B9C0},  {"player creation", false, 3, 2, 0x22BA40},
    {"player creation", false, 3, 3, 0x22BBA0},  {"spell objects", true, 15, 0, 0x24A3F0},
    {"spell objects", true, 15, 1, 0x24A600},    {"spell objects", true, 15, 2, 0x24A620},
    {"spell objects", true, 15, 3, 0x24A640},    {"spell objects", true, 15, 78, 0x24A2C0},
    {"spell creation", false, 15, 25, 0x2324C0}, {"release flash", false, 10, 1, 0x22F3B0},
    {"effects", true, 10, 0, 0x211D50},          {"effects", true, 10, 41, 0x216940},
    {"effects", true, 10, 63, 0x216940},         {"effects", true, 10, 48, 0x218240},
    {"effects", true, 10, 51, 0x218240},         {"effects", true, 10, 59, 0x219D80},
    {"effects", true, 10, 76, 0x219D80},         {"effects", true, 10, 94, 0x213160},
    {"effects", true, 10, 98, 0x213CF0},         {"segments", true, 5, 232, 0x1FC6B0},
};

TEST(ThingClassTable, IdsQuotedElsewhereMatch) {
  for (const QuotedId& quoted : kQuoted) {
    const ThingStateRecord* record = quoted.update
                                         ? UpdateRecordOf(quoted.thingClass, quoted.state)
                                         : CreationRecordOf(quoted.thingClass, quoted.state);
    // ASSERT stops the test at the first null record, because the next line dereferences it.
    ASSERT_NE(record, nullptr) << quoted.where << " " << quoted.state;
    EXPECT_EQ(record->id, quoted.id)
        << quoted.where << " " << quoted.thingClass << "/" << quoted.state;
    // Every quoted id must sit in an enabled row.
    EXPECT_NE(record->enabled, 0u);
  }
}

// Kinds 5-8 and 11 never act and are never made; kind 29 has only state 232; states 233
// and 234 are off.
TEST(ThingClassTable, DisabledCreatureKindsHaveNoEnabledRow) {
  // Each class-5 creature kind owns eight consecutive update rows, kind * 8 through kind * 8 + 7.
  // For example, kind 11 covers rows 88 to 95. Its creation row is indexed by the kind itself.
  for (unsigned kind : {5u, 6u, 7u, 8u, 11u}) {
    for (unsigned substate = 0; substate < 8; ++substate) {
      EXPECT_EQ(UpdateRecordOf(5, kind * 8 + substate)->enabled, 0u);
    }
    EXPECT_EQ(CreationRecordOf(5, kind)->enabled, 0u);
  }
  // Kind 29 would start at 29 * 8 = 232. Only 232 itself is live; rows 233 and 234, the last
  // before the count of 235, are off.
  EXPECT_EQ(UpdateRecordOf(5, 233)->enabled, 0u);
  EXPECT_EQ(UpdateRecordOf(5, 234)->enabled, 0u);
  for (unsigned state = 0; state < 10; ++state) {
    // Class 13's enabled field is not a plain flag: row s holds s + 1, so row 0 holds 1 and row 9
    // holds 10.
    EXPECT_EQ(UpdateRecordOf(13, state)->enabled, state + 1);
  }
}

// Expected creation entry for one class-5 kind. enabled is compared only as zero versus nonzero.
struct CreatureCreation {
  unsigned kind;
  ProcedureId id;
  uint32_t enabled;
};

// The creature creation entries as the creature creation description lists them.
const CreatureCreation kCreatureCreation[] = {
    {0, 0x22C240, 1},  {1, 0x22C490, 1},  {2, 0x22C590, 1},  {3, 0x22C6F0, 1},  {4, 0x22CA10, 1},
    {5, 0x22CB60, 0},  {6, 0x22CB70, 0},  {7, 0x22CB90, 0},  {8, 0x22CBA0, 0},  {9, 0x22CBB0, 1},
    {10, 0x22CD00, 1}, {11, 0x22CDE0, 0}, {12, 0x22CDF0, 1}, {13, 0x22CF40, 1}, {14, 0x22D0B0, 1},
    {15, 0x22D1E0, 1}, {16, 0x22D310, 1}, {17, 0x22D460, 1}, {18, 0x22D590, 1}, {19, 0x22D6B0, 1},
    {20, 0x22D7F0, 1}, {21, 0x22D8F0, 1}, {22, 0x22DA00, 1}, {23, 0x22DBF0, 1}, {24, 0x22DCF0, 1},
    {25, 0x22DE00, 1}, {26, 0x22DF00, 1}, {27, 0x22E000, 1}, {28, 0x22E1D0, 1},
};

TEST(ThingClassTable, CreatureCreationMatchesTheCreatureCreationList) {
  for (const CreatureCreation& entry : kCreatureCreation) {
    const ThingStateRecord* record = CreationRecordOf(5, entry.kind);
    EXPECT_EQ(record->id, entry.id) << entry.kind;
    // Only truthiness is compared, so any nonzero enabled value in the table satisfies an expected
    // 1.
    EXPECT_EQ(record->enabled != 0, entry.enabled != 0) << entry.kind;
  }
}

// One class-10 update state and its expected id.
struct EffectState {
  unsigned state;
  ProcedureId id;
};

// The class-10 states and ids as the effects' own state table lists them (its rows of id 0
// left out).
const EffectState kEffectStates[] = {
    {0, 0x211D50},  {1, 0x211F60},  {2, 0x212100},  {3, 0x212890},  {4, 0x213520},  {5, 0x2128B0},
    {6, 0x212760},  {7, 0x212870},  {8, 0x212920},  {9, 0x212940},  {10, 0x212E90}, {11, 0x212FB0},
    {12, 0x2130E0}, {13, 0x213160}, {14, 0x2132A0}, {15, 0x213530}, {16, 0x213600}, {17, 0x213880},
    {18, 0x213A70}, {19, 0x213F40}, {20, 0x2140F0}, {21, 0x214100}, {24, 0x214E10}, {22, 0x214110},
    {23, 0x214D80}, {25, 0x214E20}, {26, 0x214E80}, {27, 0x215110}, {28, 0x215000}, {29, 0x215210},
    {30, 0x215330}, {31, 0x215350}, {33, 0x215480}, {32, 0x2153F0}, {34, 0x2154A0}, {35, 0x216600},
    {36, 0x216390}, {37, 0x216530}, {38, 0x2167C0}, {40, 0x216640}, {41, 0x216940}, {42, 0x217AE0},
    {43, 0x2187F0}, {44, 0x218BC0}, {45, 0x2199F0}, {46, 0x219AF0}, {48, 0x218240}, {51, 0x218240},
    {52, 0x219330}, {53, 0x2195C0}, {54, 0x2162A0}, {60, 0x219E40}, {75, 0x219E20}, {87, 0x215520},
    {55, 0x2162C0}, {56, 0x219B70}, {57, 0x219B80}, {61, 0x219E60}, {66, 0x215370}, {67, 0x215380},
    {58, 0x219B90}, {59, 0x219D80}, {76, 0x219D80}, {62, 0x216FB0}, {63, 0x216940}, {64, 0x2133E0},
    {65, 0x213400}, {68, 0x215390}, {69, 0x2153C0}, {70, 0x219E70}, {71, 0x219F70}, {72, 0x21A040},
    {73, 0x21A6A0}, {74, 0x21A6D0}, {77, 0x213120}, {78, 0x21B2D0}, {79, 0x21B5B0}, {80, 0x21B630},
    {81, 0x21B650}, {83, 0x2149B0}, {85, 0x21B8B0}, {86, 0x21BF00}, {88, 0x215540}, {89, 0x215910},
    {90, 0x215C40}, {91, 0x215EE0}, {92, 0x215EE0}, {93, 0x212120}, {94, 0x213160}, {95, 0x212750},
    {97, 0x212740}, {96, 0x2121E0}, {98, 0x213CF0},
};

TEST(ThingClassTable, EffectIdsMatchTheEffectsStateTable) {
  for (const EffectState& entry : kEffectStates) {
    // The test checks ids only, not enabled. Every listed state lies below class 10's 99 update
    // rows, so the dereference is covered by the first test.
    EXPECT_EQ(UpdateRecordOf(10, entry.state)->id, entry.id) << entry.state;
  }
}

}  // namespace
