// The constant class and state tables: their shape, the id ranges, and the ids that the
// creature, spell, player and effect descriptions quote.
#include "engine/world/thing_class_table.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "tests/world/thing_rows.h"

namespace {

struct ClassShape {
  unsigned thingClass;
  std::size_t updateRows;
  std::size_t creationRows;
};

const ClassShape kShapes[] = {
    {0, 0, 0},   {1, 0, 9},    {2, 22, 9},  {3, 13, 12}, {4, 0, 0},   {5, 235, 29},
    {6, 0, 0},   {7, 0, 0},    {8, 0, 0},   {9, 32, 31}, {10, 99, 92}, {11, 45, 45},
    {12, 0, 0},  {13, 10, 10}, {14, 11, 6}, {15, 79, 26},
};

TEST(ThingClassTable, EachClassHasItsRowCountsAndNothingIsReadPastThem) {
  for (const ClassShape& shape : kShapes) {
    SCOPED_TRACE(shape.thingClass);
    const ThingClassRecord* record = ThingClassOf(shape.thingClass);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->updateCount, shape.updateRows);
    EXPECT_EQ(record->creationCount, shape.creationRows);
    EXPECT_EQ(record->update == nullptr, shape.updateRows == 0);
    EXPECT_EQ(record->creation == nullptr, shape.creationRows == 0);
    EXPECT_EQ(UpdateRecordOf(shape.thingClass, static_cast<unsigned>(shape.updateRows)), nullptr);
    EXPECT_EQ(CreationRecordOf(shape.thingClass, static_cast<unsigned>(shape.creationRows)), nullptr);
    if (shape.updateRows > 0) {
      EXPECT_EQ(UpdateRecordOf(shape.thingClass, 0), &record->update[0]);
    }
  }
  for (unsigned thingClass : {16u, 17u, 255u, 100000u}) {
    EXPECT_EQ(ThingClassOf(thingClass), nullptr);
    EXPECT_EQ(UpdateRecordOf(thingClass, 0), nullptr);
    EXPECT_EQ(CreationRecordOf(thingClass, 0), nullptr);
  }
  EXPECT_EQ(UpdateRecordOf(5, 255), nullptr);
}

// Every record carries its own index as state number, except the listed gaps.
TEST(ThingClassTable, StateNumbersEqualTheIndexExceptTheGaps) {
  const std::map<ClassState, unsigned> updateExceptions = {
      {{10, 39}, 0}, {{10, 47}, 0}, {{10, 49}, 0}, {{10, 50}, 0}, {{10, 63}, 41}};
  std::map<ClassState, unsigned> creationExceptions = {{{10, 37}, 0}};
  for (unsigned state = 46; state <= 49; ++state) creationExceptions[{10, state}] = 0;
  for (unsigned state = 0; state < 9; ++state) creationExceptions[{1, state}] = state + 1;
  for (const ClassShape& shape : kShapes) {
    for (unsigned state = 0; state < shape.updateRows; ++state) {
      auto it = updateExceptions.find({shape.thingClass, state});
      EXPECT_EQ(UpdateRecordOf(shape.thingClass, state)->state, it == updateExceptions.end() ? state : it->second)
          << "update " << shape.thingClass << "/" << state;
      EXPECT_EQ(ValidUpdateRecordOf(shape.thingClass, state) != nullptr, it == updateExceptions.end());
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
      if (record->id == 0) {
        EXPECT_TRUE(record->enabled == 0 || shape.thingClass == 13) << shape.thingClass << "/" << state;
        continue;
      }
      EXPECT_GE(record->id, 0x1F3910u);
      EXPECT_LE(record->id, 0x2507E0u);
      updateIds.insert(record->id);
    }
    for (unsigned state = 0; state < shape.creationRows; ++state) {
      const ThingStateRecord* record = CreationRecordOf(shape.thingClass, state);
      if (record->id == 0) {
        EXPECT_TRUE(record->enabled == 0 || shape.thingClass == 1 || shape.thingClass == 13);
        continue;
      }
      EXPECT_GE(record->id, 0x22B820u);
      EXPECT_LE(record->id, 0x232A00u);
      creationIds.insert(record->id);
    }
  }
  for (ProcedureId id : creationIds) {
    EXPECT_EQ(updateIds.count(id), 0u) << std::hex << id;
  }
}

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
    {"player things", true, 3, 0, 0x23F010},    {"player things", true, 3, 1, 0x1F3910},
    {"player things", true, 3, 2, 0x23F310},    {"player things", true, 3, 3, 0x23F7C0},
    {"player things", true, 3, 4, 0x2408F0},    {"player things", true, 3, 5, 0x240A70},
    {"player things", true, 3, 6, 0x240CA0},    {"player things", true, 3, 7, 0x241A90},
    {"player things", true, 3, 8, 0x241AA0},    {"player things", true, 3, 9, 0x241AB0},
    {"player things", true, 3, 10, 0x241E90},   {"player things", true, 3, 11, 0x23F8C0},
    {"player things", true, 3, 12, 0x23F8C0},   {"player creation", false, 3, 0, 0x22B920},
    {"player creation", false, 3, 1, 0x22B9C0}, {"player creation", false, 3, 2, 0x22BA40},
    {"player creation", false, 3, 3, 0x22BBA0}, {"spell objects", true, 15, 0, 0x24A3F0},
    {"spell objects", true, 15, 1, 0x24A600},   {"spell objects", true, 15, 2, 0x24A620},
    {"spell objects", true, 15, 3, 0x24A640},   {"spell objects", true, 15, 78, 0x24A2C0},
    {"spell creation", false, 15, 25, 0x2324C0}, {"release flash", false, 10, 1, 0x22F3B0},
    {"effects", true, 10, 0, 0x211D50},         {"effects", true, 10, 41, 0x216940},
    {"effects", true, 10, 63, 0x216940},        {"effects", true, 10, 48, 0x218240},
    {"effects", true, 10, 51, 0x218240},        {"effects", true, 10, 59, 0x219D80},
    {"effects", true, 10, 76, 0x219D80},        {"effects", true, 10, 94, 0x213160},
    {"effects", true, 10, 98, 0x213CF0},        {"segments", true, 5, 232, 0x1FC6B0},
};

TEST(ThingClassTable, IdsQuotedElsewhereMatch) {
  for (const QuotedId& quoted : kQuoted) {
    const ThingStateRecord* record = quoted.update ? UpdateRecordOf(quoted.thingClass, quoted.state)
                                                   : CreationRecordOf(quoted.thingClass, quoted.state);
    ASSERT_NE(record, nullptr) << quoted.where << " " << quoted.state;
    EXPECT_EQ(record->id, quoted.id) << quoted.where << " " << quoted.thingClass << "/" << quoted.state;
    EXPECT_NE(record->enabled, 0u);
  }
}

// Kinds 5-8 and 11 never act and are never made; kind 29 has only state 232; states 233
// and 234 are off.
TEST(ThingClassTable, DisabledCreatureKindsHaveNoEnabledRow) {
  for (unsigned kind : {5u, 6u, 7u, 8u, 11u}) {
    for (unsigned substate = 0; substate < 8; ++substate) {
      EXPECT_EQ(UpdateRecordOf(5, kind * 8 + substate)->enabled, 0u);
    }
    EXPECT_EQ(CreationRecordOf(5, kind)->enabled, 0u);
  }
  EXPECT_EQ(UpdateRecordOf(5, 233)->enabled, 0u);
  EXPECT_EQ(UpdateRecordOf(5, 234)->enabled, 0u);
  for (unsigned state = 0; state < 10; ++state) {
    EXPECT_EQ(UpdateRecordOf(13, state)->enabled, state + 1);
  }
}

}  // namespace
