// The editor's document over a record of the test's own: deletion and duplication with
// their references and objectives, the clears, undo and redo, the three lists and the
// level numbers the selector loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/editor_document.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/level_record.h"
#include "tests/editor/editor_scene.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/levels_archive_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Pars {
  uint16_t par1, par2, par3;
};
// Copies the three parameter words of an entry into one value, so a single check covers all three
// references at once.
Pars ParsOf(const LevelThingEntry& e) { return {e.par1_14, e.par2_16, e.par3_18}; }
// This lives in the anonymous namespace, so ordinary lookup finds it for the Pars comparisons in
// this file.
bool operator==(const Pars& a, const Pars& b) {
  return a.par1 == b.par1 && a.par2 == b.par2 && a.par3 == b.par3;
}

// The parameters of the scene's objectives 0..3 (kinds 1, 2, 5 and 7).
void ExpectObjectiveParameters(DocumentFixture& f, std::array<uint16_t, 4> expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The unary plus promotes the field to int, so gtest prints a failure as a number rather than
    // as a character.
    EXPECT_EQ(+f.objective(i).stage_1, expected[i]) << "objective " << i;
  }
}

// The scene's path chain of four points starting at `first`, linked through PAR1.
void ExpectPathChain(DocumentFixture& f, uint16_t first) {
  // With first = 8 this checks that 8 links to 9, 9 to 10 and 10 to 11. The chain starts at 9 in
  // the scene, sits at 8 after a deletion below it and at 10 after a duplication below it.
  for (uint16_t i = first; i < first + 3; ++i) {
    EXPECT_EQ(+f.entity(i).par1_14, i + 1) << i;
  }
  // The fourth point ends the chain with a PAR1 of 0.
  EXPECT_EQ(+f.entity(first + 3u).par1_14, 0);
}

// Each refused deletion must return false and leave the whole fixture state as it was, flags
// included.
TEST(EditorDelete, RefusalsLeaveTheDocumentByteIdentical) {
  struct Case {
    const char* what;
    int n;
    uint8_t objectiveKind;  // objective 4 is set to this kind naming n (255: none)
  };
  const Case cases[] = {
      {"named by a class-5 PAR2", 4, 255},
      {"named by an objective of kind 1", 7, 1},
      {"named by an objective of kind 2", 7, 2},
      {"named by an objective of kind 6", 7, 6},
      {"named by a path point's PAR1", 10, 255},
      {"entity 0", 0, 255},
      {"past the table", 1200, 255},
      {"negative", -1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentFixture f;
    // A set flag makes the state comparison catch any flag that a refused deletion shifts or
    // clears.
    f.document.EntitySelectedFlags[5] = 1;
    // The parameter is cast to 16 bits, so the "negative" case names 0xFFFF; kind 255 makes
    // objective 4 name nothing.
    f.objective(4) = {c.objectiveKind, static_cast<uint16_t>(c.n), {0, 0}};
    const auto before = f.State();
    EXPECT_FALSE(f.document.DeleteEntity(c.n));
    EXPECT_EQ(f.State(), before);
  }
}

// Entity 5 is deleted. Every later entry moves down by one, and every entity-naming reference
// above 5 drops by one.
TEST(EditorDelete, MovesLaterEntitiesDownAndRenumbersReferencesAboveN) {
  DocumentFixture f;
  f.document.EntityInactiveFlags[6] = 1;
  f.document.EntitySelectedFlags[8] = 1;
  // This is a copy of entity 7 taken before the delete. The whole entry must reappear byte for
  // byte at index 6.
  const LevelThingEntry seven = f.entity(7);
  ASSERT_TRUE(f.document.DeleteEntity(5));

  EXPECT_EQ(std::memcmp(&f.entity(6), &seven, sizeof seven), 0);
  // The trigger's PAR1 (5, the deleted one) neither blocked nor follows; its PAR2 7 does.
  EXPECT_TRUE(ParsOf(f.entity(3)) == (Pars{5, 6, 0}));
  // The building moved to 5 and keeps its PAR1 8; the flags moved with their entities.
  EXPECT_EQ(+f.entity(5).subtype_0x30311, 45);
  EXPECT_EQ(+f.entity(5).par1_14, 8);
  EXPECT_EQ(f.document.EntityInactiveFlags[5], 1);
  EXPECT_EQ(f.document.EntitySelectedFlags[7], 1);
  // Index 6 now holds the old entity 7, which had no inactive flag, so the flag that was here must
  // not linger.
  EXPECT_EQ(f.document.EntityInactiveFlags[6], 0);
  ExpectPathChain(f, 8);
  // A reference below the deleted index is left alone.
  EXPECT_EQ(+f.entity(2).par2_16, 4);
  // Objectives of entity-naming kinds follow; kind 5's parameter is no entity.
  ExpectObjectiveParameters(f, {10, 7, 8, 11});
  // The old 13 was empty, so after the shift entry 12 is empty as well.
  EXPECT_EQ(+f.entity(12).type_0x30311, 0);
}

// The last entry is emptied after the move, so no entity stands twice and deleting entity
// 1199 deletes it.
TEST(EditorDelete, TheLastEntryIsEmptiedAfterTheMove) {
  {
    DocumentFixture f;
    f.entity(1199) = {3, 9, {1, 2}, 0, 0, 0, 0, 0, 0};
    f.document.EntityInactiveFlags[1199] = 1;
    f.document.EntitySelectedFlags[1199] = 1;
    // Deleting the final entry has nothing to move down, so only entry 1199 and its two flags are
    // cleared.
    ASSERT_TRUE(f.document.DeleteEntity(1199));
    EXPECT_EQ(+f.entity(1199).type_0x30311, 0);
    EXPECT_EQ(+f.entity(1199).subtype_0x30311, 0);
    EXPECT_EQ(f.document.EntityInactiveFlags[1199], 0);
    EXPECT_EQ(f.document.EntitySelectedFlags[1199], 0);
    EXPECT_EQ(+f.entity(12).par1_14, 0);  // nothing else moved
  }
  {
    DocumentFixture f;
    f.entity(1199) = {3, 9, {1, 2}, 0, 0, 0, 0, 0, 0};
    f.document.EntitySelectedFlags[1199] = 1;
    // Cutting 9's link to 10 lifts the path-point refusal that the first test checks for entity
    // 10.
    f.entity(10).par1_14 = 0;  // 10 is no longer named by the chain
    f.entity(9).par1_14 = 0;
    ASSERT_TRUE(f.document.DeleteEntity(10));
    // Entry 1199 moved down to 1198 with its selected flag, and the freed last slot is empty.
    EXPECT_EQ(+f.entity(1198).type_0x30311, 3);
    EXPECT_EQ(+f.entity(1198).subtype_0x30311, 9);
    EXPECT_EQ(f.document.EntitySelectedFlags[1198], 1);
    EXPECT_EQ(+f.entity(1199).type_0x30311, 0);
    EXPECT_EQ(f.document.EntitySelectedFlags[1199], 0);
  }
}

TEST(EditorDuplicate, CopiesTheCurrentEntityAndRenumbersByTheDuplicateRule) {
  DocumentFixture f;
  f.document.EntitySelectedFlags[5] = 1;
  f.document.EntityInactiveFlags[5] = 1;
  f.entity(5).axis2d_4 = {0xFFFF, 3};
  // The current line is the entity index minus one.
  f.document.currentEntityLine = 4;  // entity 5
  // The copy goes in right after entity 5, and the offsets (1, -4) are added to its two coordinate
  // words.
  ASSERT_TRUE(f.document.DuplicateEntity(1, -4));

  EXPECT_EQ(+f.entity(6).type_0x30311, 7);
  EXPECT_EQ(+f.entity(6).axis2d_4.x, 0);       // 0xFFFF + 1 wraps
  EXPECT_EQ(+f.entity(6).axis2d_4.y, 0xFFFF);  // 3 - 4 wraps
  EXPECT_EQ(+f.entity(5).axis2d_4.x, 0xFFFF);
  // The flags move to the copy, so the original at 5 ends up with neither flag set.
  EXPECT_EQ(f.document.EntitySelectedFlags[5], 0);
  EXPECT_EQ(f.document.EntityInactiveFlags[5], 0);
  EXPECT_EQ(f.document.EntitySelectedFlags[6], 1);
  EXPECT_EQ(f.document.EntityInactiveFlags[6], 1);
  // PAR2/PAR3 naming C or later grow by one; PAR1 only in path points.
  EXPECT_TRUE(ParsOf(f.entity(3)) == (Pars{5, 8, 0}));
  EXPECT_EQ(+f.entity(7).subtype_0x30311, 45);
  EXPECT_EQ(+f.entity(7).par1_14, 8);
  EXPECT_EQ(+f.entity(2).par2_16, 4);
  ExpectPathChain(f, 10);
  // Objectives of the six entity-naming kinds naming C + 1 or later grow by one.
  ExpectObjectiveParameters(f, {12, 9, 8, 13});
  // Duplication leaves the current line on the original entity, not on the copy.
  EXPECT_EQ(f.document.currentEntityLine, 4);
}

TEST(EditorDuplicate, APathPointsLinksFollowAndAnObjectiveNamingCStays) {
  DocumentFixture f;
  f.objective(5) = {4, 10, {1, 1}};
  f.document.currentEntityLine = 9;  // entity 10, a path point
  ASSERT_TRUE(f.document.DuplicateEntity(0, 0));
  EXPECT_EQ(+f.entity(9).par1_14, 11);   // now links to the copy
  EXPECT_EQ(+f.entity(10).par1_14, 12);  // C and its copy both link to the old 11
  EXPECT_EQ(+f.entity(11).par1_14, 12);
  EXPECT_EQ(+f.entity(12).par1_14, 13);
  EXPECT_EQ(+f.entity(13).par1_14, 0);
  // An objective naming C itself stays, since only objectives naming C + 1 or later grow.
  EXPECT_EQ(+f.objective(5).stage_1, 10);
}

// Each case would either push a used entry past index 1199 or grow a reference to 1200, so the
// call must refuse and change nothing.
TEST(EditorDuplicate, RefusedWhenTheLastEntryOrAnIndexWouldPassTheTable) {
  struct Case {
    const char* what;
    void (*set)(DocumentFixture&);
  };
  const Case cases[] = {
      {"entry 1199 in use", [](DocumentFixture& f) { f.entity(1199).type_0x30311 = 2; }},
      {"a PAR2 names 1199", [](DocumentFixture& f) { f.entity(1).par2_16 = 1199; }},
      {"a PAR3 names 1199", [](DocumentFixture& f) { f.entity(1).par3_18 = 1199; }},
      {"a path link names 1199", [](DocumentFixture& f) { f.entity(12).par1_14 = 1199; }},
      {"an objective of kind 9 names 1199",
       [](DocumentFixture& f) {
         f.objective(6) = {9, 1199, {0, 0}};
       }},
      {"no current line", [](DocumentFixture& f) { f.document.currentEntityLine = -1; }},
      {"current line 1199", [](DocumentFixture& f) { f.document.currentEntityLine = 1199; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentFixture f;
    // Entity 5 is the baseline current entity; the set-up hook may then override it.
    f.document.currentEntityLine = 4;
    c.set(f);
    const auto before = f.State();
    EXPECT_FALSE(f.document.DuplicateEntity(1, 1));
    EXPECT_EQ(f.State(), before);
  }
  // A non-entity PAR1 and a kind-5 parameter of 1199 do not move, so they do not refuse.
  DocumentFixture f;
  f.entity(1).par1_14 = 1199;
  f.objective(6) = {5, 1199, {0, 0}};
  f.document.currentEntityLine = 4;
  EXPECT_TRUE(f.document.DuplicateEntity(1, 1));
}

// Entity 1199 is duplicated with no room for a copy. The table must stay as it was, and only that
// entity's two flags are cleared.
TEST(EditorDuplicate, TheLastEntityOnlyLosesItsFlags) {
  DocumentFixture f;
  f.entity(1199) = {2, 1, {5, 5}, 0, 0, 0, 0, 0, 0};
  f.document.EntitySelectedFlags[1199] = 1;
  f.document.EntityInactiveFlags[1199] = 1;
  f.document.currentEntityLine = 1198;
  // This is taken before the call, with the flags set. The flags are set again after the call so
  // that the comparison checks everything else.
  auto expected = f.State();
  ASSERT_TRUE(f.document.DuplicateEntity(3, 3));
  f.document.EntitySelectedFlags[1199] = 1;
  f.document.EntityInactiveFlags[1199] = 1;
  EXPECT_EQ(f.State(), expected);
}

TEST(EditorDuplicate, ABrushMakesOneCopyPerOffsetInOrder) {
  DocumentFixture f;
  f.document.currentEntityLine = 0;  // entity 1 at (10, 10)
  const BrushOffset brush[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {2, 2}};
  // Each of the five offsets makes its own copy of entity 1, one after another.
  f.document.AddEntitiesWithBrush(brush);
  // Each copy goes in right after C, so the first offset's copy ends last.
  for (std::size_t k = 1; k <= 5; ++k) {
    // Entity 2 holds the last offset's copy (2, 2), and entity 6 holds the first offset's copy (1,
    // 0), which is why this reads the brush backwards.
    const BrushOffset& offset = brush[5 - k];
    EXPECT_EQ(+f.entity(1 + k).axis2d_4.x, 10 + offset.dx) << k;
    EXPECT_EQ(+f.entity(1 + k).axis2d_4.y, 10 + offset.dy) << k;
    EXPECT_EQ(+f.entity(1 + k).type_0x30311, 2) << k;
  }
  EXPECT_EQ(+f.entity(7).type_0x30311, 5);  // the old entity 2
  // The old entity 2's PAR2 of 4 grew once per copy: 4 + 5 = 9.
  EXPECT_EQ(+f.entity(7).par2_16, 9);       // naming the old 4, now 9
}

TEST(EditorClears, EachClearsItsPart) {
  DocumentFixture f;
  f.document.EntitySelectedFlags[1] = 1;
  f.document.EntityInactiveFlags[9] = 1;
  // Entity 1 and its selected flag survive. Entries 2 to 1199 and their inactive flags go, both in
  // the table and in the record.
  f.document.ClearEntities();
  EXPECT_EQ(+f.entity(1).type_0x30311, 2);
  EXPECT_EQ(f.document.EntitySelectedFlags[1], 1);
  EXPECT_EQ(+f.record->array_0x30311[1].type_0x30311, 2);
  for (std::size_t i = 2; i < 1200; ++i) {
    ASSERT_EQ(+f.entity(i).type_0x30311, 0) << i;
    ASSERT_EQ(+f.record->array_0x30311[i].type_0x30311, 0) << i;
    ASSERT_EQ(f.document.EntityInactiveFlags[i], 0) << i;
  }
  EXPECT_EQ(+f.objective(0).stage_1, 11);  // kept: objectives still name cleared entries

  DocumentFixture g;
  g.document.EntitySelectedFlags[1] = 1;
  const LevelRecord before = *g.record;
  // Only the table and the flags are cleared; the record must stay byte for byte as it was.
  g.document.ClearEntityTable();
  EXPECT_EQ(+g.entity(1).type_0x30311, 0);
  EXPECT_EQ(g.document.EntitySelectedFlags[1], 0);
  EXPECT_EQ(std::memcmp(g.record.get(), &before, sizeof before), 0);

  DocumentFixture h;
  h.document.currentEntityLine = 1;
  h.document.EntityInactiveFlags[2] = 1;
  h.document.NewEntityInSlot();
  EXPECT_EQ(+h.entity(2).type_0x30311, 0);
  EXPECT_EQ(+h.entity(2).par2_16, 0);
  EXPECT_EQ(h.document.EntityInactiveFlags[2], 0);
  h.document.currentEntityLine = 1199;
  const auto state = h.State();
  h.document.NewEntityInSlot();
  EXPECT_EQ(h.State(), state);
}

// --- Undo and redo --------------------------------------------------------------------

TEST(EditorUndo, StepsBackAndForthOverTheSnapshots) {
  DocumentFixture f;
  // The first snapshot is the base state, and no undo goes below it.
  f.document.PushUndoSnapshot();
  const auto loaded = f.State();
  f.document.UndoStep();  // one snapshot: nothing to undo
  EXPECT_EQ(f.State(), loaded);

  std::vector<std::vector<uint8_t>> edits;
  for (int i = 0; i < 3; ++i) {
    // Each edit touches the table, the record and the flags, so each snapshot must carry all
    // three. edits[i] is the state after push i.
    f.entity(1).axis2d_4.x = static_cast<uint16_t>(100 + i);
    f.record->levelID_2FED0 = static_cast<uint16_t>(7000 + i);
    f.document.EntityInactiveFlags[20 + i] = 1;
    f.document.PushUndoSnapshot();
    edits.push_back(f.State());
  }
  for (int i = 0; i < 3; ++i) {
    f.document.UndoStep();
  }
  // Three undos walk back to the base, and a fourth undo stays there.
  EXPECT_EQ(f.State(), loaded);
  f.document.UndoStep();
  EXPECT_EQ(f.State(), loaded);
  for (int i = 0; i < 3; ++i) {
    f.document.RedoStep();
    EXPECT_EQ(f.State(), edits[static_cast<std::size_t>(i)]) << i;
  }
  // A redo past the newest snapshot leaves the state unchanged.
  f.document.RedoStep();
  EXPECT_EQ(f.State(), edits.back());

  // A new edit after an undo drops the redo steps.
  f.document.UndoStep();
  // Two undos land on edits[0]. The push after this edit drops edits[1] and edits[2], so the
  // following redo has nothing to apply.
  f.document.UndoStep();
  f.entity(1).axis2d_4.y = 55;
  f.document.PushUndoSnapshot();
  const auto branch = f.State();
  f.document.RedoStep();
  EXPECT_EQ(f.State(), branch);
  f.document.UndoStep();
  EXPECT_EQ(f.State(), edits[0]);
}

TEST(EditorUndo, RecordingStopsAfter5001SnapshotsAndUndoReachesTheFirst) {
  DocumentFixture f;
  // The snapshot storage is still null before the first push.
  EXPECT_FALSE(f.document.UndoHistory.slots);  // nothing reserved before the first push
  for (int i = 0; i < 5002; ++i) {
    // Each snapshot carries its push index in levelID, so the level reached later shows which
    // snapshot it came from.
    f.record->levelID_2FED0 = static_cast<uint16_t>(i);
    f.document.PushUndoSnapshot();
  }
  // The count stops at 5001, and the 5002nd push adds nothing.
  EXPECT_EQ(f.document.UndoHistory.count, 5001);
  EXPECT_EQ(f.document.UndoHistory.redoLimit, 5001);
  for (int i = 0; i < 5000; ++i) {
    f.document.UndoStep();
  }
  EXPECT_EQ(f.document.UndoHistory.count, 1);
  EXPECT_EQ(+f.record->levelID_2FED0, 0);
  for (int i = 0; i < 5000; ++i) {
    f.document.RedoStep();
  }
  // 5000 redos from snapshot 0 reach the 5001st snapshot, which holds index 5000.
  EXPECT_EQ(+f.record->levelID_2FED0, 5000);  // the 5,002nd push was not kept
}

// The entity table is restored from the snapshot's record, not from the table as it was.
TEST(EditorUndo, ARestoreBringsBackImageFlagsAndTable) {
  DocumentFixture f;
  f.document.PushUndoSnapshot();
  f.document.currentEntityLine = 4;
  // The duplicate is snapshotted, then buried under a delete, a flag and a record edit. Undoing
  // the last push must bring it back exactly.
  ASSERT_TRUE(f.document.DuplicateEntity(2, 2));
  f.document.PushUndoSnapshot();
  const auto duplicated = f.State();
  ASSERT_TRUE(f.document.DeleteEntity(6));
  f.document.EntitySelectedFlags[3] = 1;
  f.record->MapType = 2;
  f.document.PushUndoSnapshot();
  f.document.UndoStep();
  EXPECT_EQ(f.State(), duplicated);
}

// --- Lists ----------------------------------------------------------------------------

TEST(EditorLists, LinesAreThePrintedFields) {
  DocumentFixture f;
  // A subtype of 0x8001 passes through int16 before being printed, so it prints sign-extended as
  // FFFF8001.
  f.entity(1) = {0x0A, 0x8001, {0x12, 0xFF}, 0xFFFF, 0x10, 0x8000, 0x1, 0x2, 0x3};
  f.document.EntitySelectedFlags[2] = 1;
  f.document.EntityInactiveFlags[3] = 1;
  f.document.EntitySelectedFlags[4] = 1;
  f.document.EntityInactiveFlags[4] = 1;
  // The stale line shows that the call replaces the list rather than appending to it.
  EditorListLines lines{"stale"};
  f.document.FormatEntityList(lines);
  // There is one line per entity from 1 to 1199; entity 0 is not listed.
  ASSERT_EQ(lines.size(), 1199u);
  EXPECT_EQ(lines[0], "001|000A|FFFF8001|0012|00FF|FFFF|0010|8000|0001|0002|0003NA");
  EXPECT_EQ(lines[1], "002|0005|0003|0014|0015|0000|0000|0000|0000|0004|0000SA");
  EXPECT_EQ(lines[2], "003|000B|0002|001E|001F|0000|0000|0000|0005|0007|0000NI");
  EXPECT_EQ(lines[3], "004|0005|0004|0028|0029|0000|0000|0000|0000|0000|0000SI");
  // 4AF is 1199 in hex. The last entity is empty and carries neither flag.
  EXPECT_EQ(lines[1198], "4AF|0000|0000|0000|0000|0000|0000|0000|0000|0000|0000NA");
  char expected[96];
  for (std::size_t i = 1; i < 1200; ++i) {
    const LevelThingEntry& e = f.entity(i);
    std::snprintf(expected, sizeof expected,
                  "%03X|%04X|%04X|%04X|%04X|%04X|%04X|%04X|%04X|%04X|%04X%c%c",
                  static_cast<unsigned>(i), e.type_0x30311,
                  static_cast<unsigned>(static_cast<int16_t>(e.subtype_0x30311)), e.axis2d_4.x,
                  e.axis2d_4.y, e.DisId, e.word_10, e.stageTag_12, e.par1_14, e.par2_16, e.par3_18,
                  f.document.EntitySelectedFlags[i] ? 'S' : 'N',
                  f.document.EntityInactiveFlags[i] ? 'I' : 'A');
    ASSERT_EQ(lines[i - 1], expected) << i;
  }

  f.objective(0) = {0x09, 0x8000, {0xFFF0, 0x0012}};
  f.document.FormatStageList(lines);
  ASSERT_EQ(lines.size(), 8u);
  // 0x8000 and 0xFFF0 print sign-extended, while 0x0012 keeps four digits.
  EXPECT_EQ(lines[0], "0 |09|FFFF8000|FFFFFFF0|0012");
  EXPECT_EQ(lines[2], "2 |05|0008|0003|0004");
  // Objective 7 is unused, with kind FF and zero parameters.
  EXPECT_EQ(lines[7], "7 |FF|0000|0000|0000");

  LevelRecordBuilder level = EditorScene();
  // These are level orders 10 and 0. The list has one line per index, from 0 to 10.
  level.LevelOrder(10, 0xA3, 0x04, 0xFFF0, 0x89ABCDEF, 0x11223344);
  level.LevelOrder(0, 0x01, 0x02, 0x0304, 0x00000005);
  DocumentFixture g(level);
  g.document.FormatVarList(lines);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "0 |01|02|0304|0005|0000");
  EXPECT_EQ(lines[10], "A |A3|04|FFF0|CDEF|89AB");
}

// --- Levels ---------------------------------------------------------------------------

TEST(EditorLevels, TheSelectorsLevelNumbers) {
  // There are 102 numbers in ascending order. The two loops below check numbers on each side of
  // the gaps.
  const auto levels = SelectableLevels();
  EXPECT_EQ(levels.size(), 102u);
  EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
  for (int level : {0,  24, 27, 30, 33, 38, 40,  46,  48,  52,  74,
                    77, 80, 85, 87, 91, 93, 103, 105, 117, 120, 127}) {
    EXPECT_TRUE(IsSelectableLevel(level)) << level;
  }
  for (int level : {-1, 25, 26, 28, 29, 34, 37,  41,  45,  47,  49,  51,
                    75, 76, 78, 79, 86, 92, 104, 118, 119, 128, 1000}) {
    EXPECT_FALSE(IsSelectableLevel(level)) << level;
  }
}

class EditorLevelLoad : public testing::Test {
 protected:
  void SetUp() override {
    // The archive is looked for under the temporary folder, which each test fills in itself.
    ConfigGlobals.cdFolder = dir_.str();
    ConfigGlobals.gameFolder = (dir_.path() / "game").string();
  }
  // Restores the globals captured when the fixture was built, so no other test sees these folders.
  void TearDown() override { ConfigGlobals = saved_; }

  TempDir dir_;
  // This is copied during construction, before SetUp changes the globals.
  ConfigGlobalsRecord saved_ = ConfigGlobals;
};

TEST_F(EditorLevelLoad, ALevelFromTheArchiveReplacesTheEntitiesAndClearsTheFlags) {
  LevelsArchiveWriter archive;
  LevelRecordBuilder first;
  first.Entry(1, 2, 2, 1, 1);
  archive.AddRecord(first.Stored(), 0);
  LevelRecordBuilder second = EditorScene();
  second.Entry(1199, 14, 3, 200, 201);
  archive.AddRecord(second.Stored(), 1);
  archive.WriteTo(dir_.path() / "LEVELS");

  // The fixture starts from an empty record, so everything checked below comes from the archive's
  // level 1.
  DocumentFixture f{LevelRecordBuilder{}};
  f.document.EntitySelectedFlags[3] = 1;
  f.document.EntityInactiveFlags[1199] = 1;
  // This loads level 1, the second record, built from the editor scene with an entry at 1199.
  ASSERT_TRUE(f.document.LoadEditorLevel(1));
  EXPECT_EQ(+f.record->levelID_2FED0, 540);
  // After the load, the document's entity table equals the record's entity array.
  EXPECT_EQ(std::memcmp(f.document.EditorEntityTable.data(), f.record->array_0x30311,
                        sizeof f.record->array_0x30311),
            0);
  EXPECT_EQ(+f.entity(3).par2_16, 7);
  EXPECT_EQ(+f.entity(1199).type_0x30311, 14);
  // Every flag is cleared, including the ones set before the load.
  EXPECT_EQ(
      std::count(f.document.EntitySelectedFlags.begin(), f.document.EntitySelectedFlags.end(), 0),
      1200);
  EXPECT_EQ(
      std::count(f.document.EntityInactiveFlags.begin(), f.document.EntityInactiveFlags.end(), 0),
      1200);
}

// Each case must fail, leave the state untouched and log exactly one error line, and that line
// must carry the case's reason.
TEST_F(EditorLevelLoad, ALevelThatDoesNotLoadChangesNothingAndOneLineSaysWhy) {
  const auto archiveOfJunk = [](const fs::path& folder) {
    LevelsArchiveWriter archive;
    archive.AddBlock(std::vector<uint8_t>(300, 0x5A));  // neither a record nor RNC
    archive.WriteTo(folder);
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> writeLevels;
    int16_t level;
    const char* reason;
  };
  const Case cases[] = {
      {"no archive at all", [](const fs::path&) {}, 1, "LEVELS.DAT opens neither"},
      {"a block of junk", archiveOfJunk, 0,
       "LEVELS.DAT: level 0 holds 300 bytes, less than a level record"},
      {"a level not in the archive", archiveOfJunk, 5, "LEVELS.TAB has no entry for level 5"},
      {"an empty LEVELS.DAT",
       [](const fs::path& folder) {
         LevelsArchiveWriter archive;
         archive.TableEntries(3);
         archive.WriteTo(folder);
       },
       0, "LEVELS.DAT is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's archive, so each case sees only what it writes.
    fs::remove_all(dir_.path() / "LEVELS");
    c.writeLevels(dir_.path() / "LEVELS");
    DocumentFixture f;
    f.document.EntitySelectedFlags[3] = 1;
    const auto before = f.State();
    ScopedLogCapture log;
    EXPECT_FALSE(f.document.LoadEditorLevel(c.level));
    EXPECT_EQ(f.State(), before);
    const std::vector<std::string> lines = log.sink().LinesAtOrAbove(spdlog::level::err);
    // Only lines at error level or above are counted, so a single reason line is expected.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Level " + std::to_string(c.level) + " does not load (" + c.reason),
              std::string::npos)
        << lines[0];
  }
}

}  // namespace
