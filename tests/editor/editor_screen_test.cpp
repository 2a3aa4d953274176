// The editor's screen driven as a user drives it: its widgets pressed where they lie, event by
// event and pass by pass, on the kit started over a software renderer, with LEVELS.DAT of the
// test's own and a folder of its own for the user levels.
#include "editor/editor_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/resource_table.h"
#include "tests/editor/kiss_canvas.h"
#include "tests/support/game_tree.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/levels_archive_writer.h"
#include "tests/support/map_planes_fixture.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terrain_levels.h"
#include "tests/support/thing_world.h"

namespace fs = std::filesystem;

namespace {

// Every icon name the editor can ask for.
std::set<std::string> EditorIconNames() {
  // The eight fixed button icons; the set drops repeats, so a name that several values map to is
  // counted once.
  std::set<std::string> names = {kSearchIcon,    kAddIcon,   kAddLitIcon,   kDeleteIcon,
                                 kDeleteLitIcon, kCleanIcon, kCleanLitIcon, kFaceIcon};
  // Every byte value goes through each per-value name: entity types, the subtypes of types 2, 5
  // and 10, and the models of 10/45.
  for (int value = 0; value < 256; ++value) {
    names.insert(EntityTypeIconName(value));
    for (int type : {2, 5, 10}) {
      names.insert(EntitySubtypeIconName(type, value));
    }
    names.insert(BuildingModelIconName(10, 45, value));
  }
  for (int brush = 0; brush < kBrushCount; ++brush) {
    names.insert(BrushIconName(brush));
  }
  // Kinds whose icon name comes back empty are skipped, so no such name is asked of the build.
  for (int kind = 0; kind < kStageKindCount; ++kind) {
    if (!StageKindIconName(kind).empty()) {
      names.insert(StageKindIconName(kind));
    }
  }
  return names;
}

// Passes when every line of editor-icons.txt has its PNG in the same kiss folder and every name
// EditorIconNames gives is among those lines. A missing list reads as no lines, so each asked-for
// name then fails.
TEST(EditorIcons, TheBuildDrawsEveryIconTheEditorAsksFor) {
  std::ifstream list(fs::path(VELKOR_PROGRAM_FOLDER) / "kiss" / "editor-icons.txt");
  std::set<std::string> drawn;
  for (std::string name; std::getline(list, name);) {
    drawn.insert(name);
    EXPECT_TRUE(fs::exists(fs::path(VELKOR_PROGRAM_FOLDER) / "kiss" / (name + ".png"))) << name;
  }
  for (const std::string& name : EditorIconNames()) {
    EXPECT_TRUE(drawn.contains(name)) << name;
  }
}

// Levels 0 ... 29: level n has id 1000 + n, seed 7 + n and entity 1 .. n + 1 of class 2 in a
// row at (10 + i, 20 + n).
std::vector<uint8_t> SelectorLevel(int n) {
  // Level 24, for example, gets id 1024, seed 31 and 25 entities at x 11 … 35 on row 44. Every
  // objective starts empty, then objective 0 is made kind 5 at (30, 40), the stage line the tests
  // read.
  LevelRecordBuilder level;
  TerrainParams terrain = kTypicalDayTerrain.params;
  terrain.seed = static_cast<uint16_t>(7 + n);
  level.Terrain(terrain).LevelId(static_cast<uint16_t>(1000 + n));
  for (std::size_t i = 0; i < 8; ++i) {
    level.Objective(i, 255, 0, 0, 0);
  }
  level.Objective(0, 5, 0, 30, 40);
  for (int i = 1; i <= n + 1; ++i) {
    level.Entry(static_cast<std::size_t>(i), 2, 0, static_cast<uint16_t>(10 + i),
                static_cast<uint16_t>(20 + n));
  }
  return level.Stored();
}

// Each test starts on level 0 of a 30-level LEVELS archive written into the game tree, with one
// solid PNG per icon name, the screen built and its first pass run. TearDown releases in the
// reverse order and restores the configuration held before SetUp.
class EditorScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    // Tests begin from a default configuration; savedConfig_ took the previous one when the
    // fixture was constructed.
    ConfigGlobals = ConfigGlobalsRecord{};
    ReleaseResourceBuffers();
    ASSERT_EQ(LoadResource(ResourceTable[29]), 1);  // the level loader's scratch
    LevelsArchiveWriter archive;
    // Archive record n is SelectorLevel(n), so level n has id 1000 + n and n + 1 entities.
    for (int n = 0; n < 30; ++n) {
      archive.AddRecord(SelectorLevel(n), 1);
    }
    archive.WriteTo(fs::path(tree_.root()) / "CD_Files" / "LEVELS");
    ASSERT_TRUE(canvas_.started());
    for (const std::string& name : EditorIconNames()) {
      // Names that begin with kiss_ and end in 32 get 32 as the first size and the rest get 16;
      // every icon is one flat colour.
      std::ofstream(fs::path(canvas_.folder()) / "kiss" / (name + ".png"), std::ios::binary)
          << SolidPng(name.starts_with("kiss_") && name.ends_with("32") ? 32 : 16, 16, 9, 9, 9);
    }
    KissArrayNew(&icons_);
    // Loads level 0 into the global record that document_ wraps: id 1000, seed 7, entity 1 on (11,
    // 20).
    ASSERT_TRUE(document_.LoadEditorLevel(0));
    screen_ = std::make_unique<EditorScreenState>(document_, EditorScreenSetup{folder_.str(), 0});
    ASSERT_TRUE(screen_->Build(canvas_.renderer(), &icons_));
    Pass();  // the first pass
  }
  // The screen goes before the icon array and the resource buffers it was built with.
  void TearDown() override {
    screen_.reset();
    KissArrayFree(&icons_);
    ReleaseResourceBuffers();
    ConfigGlobals = savedConfig_;
  }

  EditorScreenState& s() { return *screen_; }
  void Event(const SDL_Event& event) { screen_->HandleEvent(event); }
  void Pass() { screen_->EndPass(); }
  // A press and a release at (x, y), and the pass's end.
  void ClickAt(int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    Event(KissPress(x, y, button));
    Event(KissRelease(x, y, button));
    Pass();
  }
  // Presses the rectangle's centre: a rect at (100, 50) of 40 by 20 is clicked at (120, 60).
  void Click(const SDL_Rect& r, uint8_t button = SDL_BUTTON_LEFT) {
    ClickAt(r.x + r.w / 2, r.y + r.h / 2, button);
  }
  // The entity list's line of entity `entity`, scrolled into view.
  SDL_Point EntityLine(int entity) {
    KissTextbox& list = s().entityList;
    list.firstline = std::clamp(entity - 1, 0, 1199 - list.maxlines);
    const int row = entity - 1 - list.firstline;
    // The +10 and +2 keep the point inside the row's text rather than on its edge.
    return {list.textrect.x + 10, list.textrect.y + row * list.font.lineheight + 2};
  }
  void OpenEntity(int entity, uint8_t button = SDL_BUTTON_LEFT) {
    const SDL_Point at = EntityLine(entity);
    ClickAt(at.x, at.y, button);
  }
  // Focuses the entry, clears it with Ctrl+U, types the name and confirms with Return. An empty
  // name sends no text event, so the entry is left empty.
  void TypeName(const std::string& name) {
    Click(s().nameEntry.rect);
    Event(KissKey(SDLK_u, KMOD_LCTRL));
    if (!name.empty()) {
      Event(KissTextInput(name));
    }
    Event(KissKey(SDLK_RETURN));
    Pass();
  }
  int Snapshots() const { return document_.UndoHistory.count; }
  // Counts slots 1 … 1199 whose type is not 0; slot 0 is never counted.
  int UsedEntities() const {
    return static_cast<int>(
        std::count_if(document_.EditorEntityTable.begin() + 1, document_.EditorEntityTable.end(),
                      [](const LevelThingEntry& e) { return e.type_0x30311 != 0; }));
  }

  // Read during construction, before SetUp overwrites ConfigGlobals.
  ConfigGlobalsRecord savedConfig_ = ConfigGlobals;
  ThingWorld world_;
  LimitPlaneBuffer limits_;
  GameTree tree_;
  // Members start in declaration order, so tree_ must stay above home_, which reads tree_.home().
  ScopedEnv home_{"HOME", tree_.home().c_str()};
  KissCanvas canvas_{1100, 800};
  TempDir folder_;
  KissArray icons_{};
  // The document works on the global level record, which the tests read and compare byte by byte.
  EditorDocument document_{D41A0_0.str_2FECE};
  std::unique_ptr<EditorScreenState> screen_;
};

// The hex fields show level 0's entity 1 at (0x000B, 0x0014) = (11, 20), stage 0 as kind 05 at
// (0x1E, 0x28) = (30, 40), and the id 0x03E8 = 1000.
TEST_F(EditorScreenTest, TheFirstPassRegeneratesAndRecordsTheOnlyUndoStep) {
  EXPECT_EQ(s().regenerations, 1);
  EXPECT_EQ(Snapshots(), 1);
  // There is one line for each of entities 1 … 1199.
  EXPECT_EQ(s().entityLines.length, 1199);
  EXPECT_STREQ(static_cast<const char*>(KissArrayData(&s().entityLines, 0)),
               "001|0002|0000|000B|0014|0000|0000|0000|0000|0000|0000NA");
  EXPECT_STREQ(static_cast<const char*>(KissArrayData(&s().stageLines, 0)), "0 |05|0000|001E|0028");
  EXPECT_EQ(s().header.levelId, 1000);
  EXPECT_STREQ(s().levelIdField.valuetext, "03E8");

  // UNDO right after the start has nothing to go back to.
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&D41A0_0.str_2FECE),
                                    reinterpret_cast<uint8_t*>(&D41A0_0.str_2FECE) + 26160);
  // With a single snapshot UNDO has nothing older, so all 26,160 bytes and the entity table stay
  // as they were.
  Click(s().undoButton.rect);
  EXPECT_EQ(Snapshots(), 1);
  EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&D41A0_0.str_2FECE),
                                 reinterpret_cast<uint8_t*>(&D41A0_0.str_2FECE) + 26160),
            before);
  // Unary + makes gtest print the byte as a number.
  EXPECT_EQ(+document_.EditorEntityTable[1].type_0x30311, 2);
}

// Brush 3 is set first to show that opening an entity resets it to 0. The view starts 32 cells
// left of and above the entity, at (-21, -12).
TEST_F(EditorScreenTest, AnEntityLineOpensTheEntityEditorRegeneratesAndRecordsOneStep) {
  s().brush = 3;
  OpenEntity(1);
  EXPECT_EQ(s().CurrentEntity(), 1);
  EXPECT_TRUE(s().entityWindow.visible);
  EXPECT_TRUE(s().entityWindow.focus);
  EXPECT_FALSE(s().mainWindow.focus);
  EXPECT_STREQ(s().entityIndexLabel.text, "INDEX:001");
  EXPECT_STREQ(s().entityFields[2].valuetext, "000B");
  EXPECT_EQ(s().brush, 0);
  EXPECT_TRUE(s().activeButton.selected);
  EXPECT_EQ(s().entityZoom, 4.0f);
  EXPECT_EQ(s().entityX, 11 - 32);
  EXPECT_EQ(s().entityY, 20 - 32);
  EXPECT_EQ(s().regenerations, 2);  // although nothing changed
  EXPECT_EQ(Snapshots(), 2);

  // The main window takes nothing while the editor is open; OK gives it back.
  OpenEntity(1, SDL_BUTTON_RIGHT);
  EXPECT_EQ(document_.EntitySelectedFlags[1], 0);
  Click(s().entityOk.rect);
  EXPECT_FALSE(s().entityWindow.visible);
  EXPECT_TRUE(s().mainWindow.focus);
  OpenEntity(1, SDL_BUTTON_RIGHT);  // a right click selects
  EXPECT_EQ(document_.EntitySelectedFlags[1], 1);
  // Offset 53 skips the number and the ten fields, leaving the two-letter flag: NA before
  // selecting and SA after.
  EXPECT_STREQ(static_cast<const char*>(KissArrayData(&s().entityLines, 0)) + 53, "SA");
}

TEST_F(EditorScreenTest, AnEntityFieldAndAClickInTheEntityViewMoveTheEntity) {
  OpenEntity(1);
  const int steps = Snapshots();
  // arrows[4] steps the X field up by one, from 11 to 12, and records one undo step.
  Click(s().entityFields[2].arrows[4].rect);  // X + 1
  EXPECT_EQ(+document_.EditorEntityTable[1].axis2d_4.x, 12);
  EXPECT_EQ(Snapshots(), steps + 1);
  // Zoom 4 around (11, 20): the view's pixel (8 x 5 + 4, 8 x 3 + 4) is cell (-21 + 5, -12 + 3).
  const SDL_Rect& view = s().entityView.rect;
  // With the view's origin at (100, 50), the pixel five cells across and three down lands on (105,
  // 53), which the field shows as 0x0035.
  s().entityX = 100;
  s().entityY = 50;
  ClickAt(view.x + 8 * 5 + 4, view.y + 8 * 3 + 4);
  EXPECT_EQ(+document_.EditorEntityTable[1].axis2d_4.x, 105);
  EXPECT_EQ(+document_.EditorEntityTable[1].axis2d_4.y, 53);
  EXPECT_STREQ(s().entityFields[3].valuetext, "0035");
  // A press on the land beyond the map moves nothing.
  s().entityX = -40;
  ClickAt(view.x + 4, view.y + 4);
  EXPECT_EQ(+document_.EditorEntityTable[1].axis2d_4.x, 105);
}

// Selection follows each motion event of the drag without an undo step; only the release records
// one and ends selecting.
TEST_F(EditorScreenTest, ARectangleDragSelectsWhileMovingAndRecordsOneStepOnRelease) {
  // Level 0's entity 1 stands on (11, 20): pixels (22, 40) of the large view at zoom 1.
  // The empty slots and entity 0 lie on (0, 0).
  const SDL_Rect& view = s().largeView.rect;
  const int steps = Snapshots();
  Event(KissPress(view.x + 2, view.y + 2));  // cell (1, 1)
  Pass();
  EXPECT_EQ(Snapshots(), steps);
  // Cell (3, 3): no entity inside, so the nearest to the centre (2, 2), entity 0, is chosen.
  Event(KissMotion(view.x + 6, view.y + 6, SDL_BUTTON_LMASK));
  Pass();
  EXPECT_EQ(document_.EntitySelectedFlags[0], 1);
  EXPECT_EQ(document_.EntitySelectedFlags[1], 0);
  Event(KissMotion(view.x + 30, view.y + 50, SDL_BUTTON_LMASK));  // cell (15, 25)
  Pass();
  EXPECT_EQ(document_.EntitySelectedFlags[1], 1);
  EXPECT_EQ(document_.EntitySelectedFlags[0], 0);
  EXPECT_EQ(Snapshots(), steps);  // none while moving
  Event(KissRelease(view.x + 30, view.y + 50));
  Pass();
  EXPECT_EQ(Snapshots(), steps + 1);
  EXPECT_FALSE(s().selecting);
}

TEST_F(EditorScreenTest, SelectingARectangleWithoutEntitiesPicksTheNearestOne) {
  struct Case {
    MapSelectionBox box;
    int selectedBefore;  // entity selected before, 0 none
    int selected;        // the one selected after, 0 none
  };
  // Level 0: entity 1 on (11, 20); entity 0 and the empty slots on (0, 0).
  for (std::size_t i = 2; i < 1200; ++i) {
    // Slots 2 and up are moved to (200, 200), so only entity 0 at (0, 0) and entity 1 at (11, 20)
    // can be the nearest.
    document_.EditorEntityTable[i].axis2d_4 = {200, 200};
  }
  // The distances in the cases are |dx| + |dy| from the box's centre: (35, 35) to (11, 20) is 24 +
  // 15 = 39.
  const Case cases[] = {
      {{30, 30, 40, 40}, 0, 1},  // nearest to (35, 35): (11, 20) at 39, (0, 0) at 70
      {{30, 30, 30, 30}, 0, 1},  // one cell, nothing selected before
      {{30, 30, 30, 30}, 5, 0},  // one cell, something selected before: none after
      {{5, 5, 6, 6}, 0, 0},      // (0, 0) at 10 is nearer than (11, 20) at 21: entity 0
  };
  for (const Case& c : cases) {
    document_.EntitySelectedFlags.fill(0);
    if (c.selectedBefore != 0) {
      document_.EntitySelectedFlags[static_cast<std::size_t>(c.selectedBefore)] = 1;
    }
    SelectEntitiesInRect(document_, c.box);
    const int count = static_cast<int>(
        std::count(document_.EntitySelectedFlags.begin(), document_.EntitySelectedFlags.end(), 1));
    // A one-cell box over nothing, with something selected before, clears the selection; every
    // other case leaves exactly one entity selected.
    if (c.selectedBefore != 0 && c.selected == 0) {
      EXPECT_EQ(count, 0);
    } else {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(document_.EntitySelectedFlags[static_cast<std::size_t>(c.selected)], 1);
    }
  }
}

// Level 24 loads with id 1024 and 25 entities. Stepping to 25 clears the entities but leaves the
// id and the first 1,091 bytes of the record alone, and records one step.
TEST_F(EditorScreenTest, TheLevelSelectorLoadsSelectableLevelsAndClearsEntitiesOfOthers) {
  s().levelNumber = 24;
  Click(s().levelSelector.arrows[1].rect);  // 25: 24 then loaded
  s().levelNumber = 23;
  Click(s().levelSelector.arrows[1].rect);
  EXPECT_EQ(s().levelNumber, 24);
  EXPECT_EQ(s().header.levelId, 1024);
  EXPECT_EQ(UsedEntities(), 25);
  const int steps = Snapshots();
  const std::vector<uint8_t> header(reinterpret_cast<uint8_t*>(&D41A0_0.str_2FECE),
                                    reinterpret_cast<uint8_t*>(&D41A0_0.str_2FECE) + 1091);
  Click(s().levelSelector.arrows[1].rect);  // 25 is not selectable
  EXPECT_EQ(s().levelNumber, 25);
  EXPECT_EQ(UsedEntities(), 0);
  EXPECT_EQ(std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&D41A0_0.str_2FECE),
                                 reinterpret_cast<uint8_t*>(&D41A0_0.str_2FECE) + 1091),
            header);
  EXPECT_EQ(s().header.levelId, 1024);
  EXPECT_EQ(Snapshots(), steps + 1);
  Click(s().levelSelector.arrows[1].rect);  // 26
  // Level 27 loads again, with id 1027 and 28 entities.
  Click(s().levelSelector.arrows[1].rect);  // 27 loads again
  EXPECT_EQ(s().header.levelId, 1027);
  EXPECT_EQ(UsedEntities(), 28);
  // UNDO goes back over the loads.
  Click(s().undoButton.rect);
  Click(s().undoButton.rect);
  EXPECT_EQ(UsedEntities(), 0);
  EXPECT_EQ(s().header.levelId, 1024);
}

// Type 10 turns entity 1 into subtype 45, sets DisId and the stage tag to 0xFFFF, clears the other
// words and keeps the place. Once the subtype becomes 60, the model selector no longer opens.
TEST_F(EditorScreenTest, ChoosingType10MakesABuildingAndTheSelectorsGiveTheFocusBack) {
  OpenEntity(1);
  Click(s().typeSearch.rect);
  EXPECT_TRUE(s().typeWindow.visible);
  EXPECT_FALSE(s().entityWindow.focus);
  Click(s().typeButtons[10].rect);
  EXPECT_FALSE(s().typeWindow.visible);
  EXPECT_TRUE(s().entityWindow.focus);
  const LevelThingEntry& e = document_.EditorEntityTable[1];
  EXPECT_EQ(+e.type_0x30311, 10);
  EXPECT_EQ(+e.subtype_0x30311, 45);
  EXPECT_EQ(+e.DisId, 0xFFFF);
  EXPECT_EQ(+e.stageTag_12, 0xFFFF);
  EXPECT_EQ(+(e.word_10 | e.par1_14 | e.par2_16 | e.par3_18), 0);
  EXPECT_EQ(+e.axis2d_4.x, 11);  // the place stays

  // A building has models; the model selector sets PAR1, the subtype selector ST.
  Click(s().modelSearch.rect);
  ASSERT_TRUE(s().modelWindow.visible);
  Click(s().modelButtons[0x1A].rect);
  EXPECT_EQ(+e.par1_14, 0x1A);
  Click(s().subtypeSearch.rect);
  ASSERT_TRUE(s().subtypeWindow.visible);
  // Type 10 offers subtypes 0 … 60; type 5 offers 0 … 19.
  EXPECT_EQ(s().subtypeButtonsShown, 61);
  Click(s().subtypeButtons[60].rect);
  EXPECT_EQ(+e.subtype_0x30311, 60);
  Click(s().modelSearch.rect);  // not a building any more
  EXPECT_FALSE(s().modelWindow.visible);

  // Creatures offer 20 subtypes.
  Click(s().typeSearch.rect);
  Click(s().typeButtons[5].rect);
  Click(s().subtypeSearch.rect);
  EXPECT_EQ(s().subtypeButtonsShown, 20);
  Click(s().subtypeButtons[19].rect);
  EXPECT_EQ(+e.subtype_0x30311, 19);
}

TEST_F(EditorScreenTest, EachBrushAddsItsCountOfEntities) {
  struct Case {
    int brush;
    int added;
  };
  // Brushes 1 and 2, 3 and 4, and 5 and 6 share counts of 5, 9 and 21.
  const Case cases[] = {{0, 1}, {1, 5}, {2, 5}, {3, 9}, {4, 9}, {5, 21}, {6, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brush);
    OpenEntity(1);
    Click(s().brushButton.rect);
    ASSERT_TRUE(s().brushWindow.visible);
    Click(s().brushButtons[static_cast<std::size_t>(c.brush)].rect);
    EXPECT_EQ(s().brush, c.brush);
    // brushOffsets may hold repeats, so only the distinct offsets are compared with the count
    // added.
    const std::set<std::pair<int, int>> offsets = [&] {
      std::set<std::pair<int, int>> distinct;
      for (const BrushOffset& o : s().brushOffsets) {
        distinct.insert({o.dx, o.dy});
      }
      return distinct;
    }();
    EXPECT_EQ(static_cast<int>(offsets.size()), c.added) << "distinct offsets";
    // Entities added by earlier cases stay, so the count is taken again before each add.
    const int before = UsedEntities();
    const int steps = Snapshots();
    Click(s().addButton.rect);
    EXPECT_EQ(UsedEntities(), before + c.added);
    EXPECT_EQ(Snapshots(), steps + 1);
    Click(s().entityOk.rect);
  }
}

// Opening stage 0 records a second snapshot after the first pass's. It also puts the stage view's
// origin 32 cells left of and above (30, 40), at (-2, 8).
TEST_F(EditorScreenTest, AStageLineOpensTheStageEditorWhoseKindAndPlaceChange) {
  // Level 0's stage 0: kind 5 on (30, 40).
  KissTextbox& list = s().stageList;
  ClickAt(list.textrect.x + 10, list.textrect.y + 2);
  ASSERT_TRUE(s().stageWindow.visible);
  EXPECT_EQ(document_.currentStage, 0);
  EXPECT_STREQ(s().stageIndexLabel.text, "INDEX:000");
  EXPECT_EQ(s().stageX, 30 - 32);
  EXPECT_EQ(s().stageY, 40 - 32);
  EXPECT_EQ(Snapshots(), 2);

  Click(s().stageKindSearch.rect);
  ASSERT_TRUE(s().stageKindWindow.visible);
  // Kind button 3 writes kind 3 into the objective, closes the selector and hands the focus back
  // to the stage window.
  Click(s().stageKindButtons[3].rect);
  EXPECT_FALSE(s().stageKindWindow.visible);
  EXPECT_TRUE(s().stageWindow.focus);
  EXPECT_EQ(D41A0_0.str_2FECE.str_0x36442[0].index_0, 3);
  EXPECT_STREQ(s().stageKindField.valuetext, "03");
  EXPECT_EQ(Snapshots(), 3);

  // Zoom 4 from (-2, 8): the pixel (8 x 7 + 1, 8 x 2 + 1) is cell (5, 10).
  const SDL_Rect& view = s().stageView.rect;
  ClickAt(view.x + 8 * 7 + 1, view.y + 8 * 2 + 1);
  EXPECT_EQ(+D41A0_0.str_2FECE.str_0x36442[0]._axis_2d.x, 5);
  EXPECT_EQ(+D41A0_0.str_2FECE.str_0x36442[0]._axis_2d.y, 10);
  // In hex, the line reads kind 03 at (0x0005, 0x000A) = (5, 10).
  EXPECT_STREQ(static_cast<const char*>(KissArrayData(&s().stageLines, 0)), "0 |03|0000|0005|000A");
  Click(s().stageOk.rect);
  EXPECT_FALSE(s().stageWindow.visible);
  EXPECT_TRUE(s().mainWindow.focus);
}

// Entity 2 is a copy of entity 1, and entity 1's PAR2 names it, so deleting 2 only closes the
// editor. Deleting entity 1 then leaves the former entity 2, copied before PAR2 was set, in slot
// 1.
TEST_F(EditorScreenTest, DeleteClosesTheEditorAndKeepsAReferencedEntity) {
  document_.EditorEntityTable[2] = document_.EditorEntityTable[1];
  document_.EditorEntityTable[1].par2_16 = 2;  // entity 1 names entity 2
  OpenEntity(2);
  Click(s().deleteButton.rect);
  EXPECT_FALSE(s().entityWindow.visible);
  EXPECT_TRUE(s().mainWindow.focus);
  EXPECT_EQ(UsedEntities(), 2);
  OpenEntity(1);
  Click(s().deleteButton.rect);
  EXPECT_EQ(UsedEntities(), 1);
  EXPECT_EQ(+document_.EditorEntityTable[1].par2_16, 0);  // the one that was entity 2
}

TEST_F(EditorScreenTest, DeletingTheSelectedEntitiesRenumbersTheStagesTheListShows) {
  // Entities 1 ... 6 in a row; stage 1 names entity 6, stage 0 a place.
  for (std::size_t i = 2; i <= 6; ++i) {
    document_.EditorEntityTable[i] = document_.EditorEntityTable[1];
    document_.EditorEntityTable[i].axis2d_4.x = static_cast<uint16_t>(10 + i);
  }
  D41A0_0.str_2FECE.str_0x36442[1] = {7, 6, {0, 0}};
  for (std::size_t i : {1, 2, 3, 4}) {
    document_.EntitySelectedFlags[i] = 1;  // entity 1 is never deleted this way
  }
  Click(s().deleteSelectedButton.rect);
  EXPECT_EQ(UsedEntities(), 3);
  EXPECT_EQ(+D41A0_0.str_2FECE.str_0x36442[1].stage_1, 3);
  EXPECT_STREQ(static_cast<const char*>(KissArrayData(&s().stageLines, 1)), "1 |07|0003|0000|0000");
  EXPECT_STREQ(static_cast<const char*>(KissArrayData(&s().stageLines, 0)), "0 |05|0000|001E|0028");
  EXPECT_STREQ(static_cast<const char*>(KissArrayData(&s().entityLines, 1)),
               "002|0002|0000|000F|0014|0000|0000|0000|0000|0000|0000NA");
}

// The name mine saves user-levels/mine.kvx and writes mine.csv in the folder, and LOAD restores
// entity 1's saved X with one regeneration. Each of the four refused names stays in the entry but
// saves, writes and loads nothing.
TEST_F(EditorScreenTest, SaveLoadAndCsvUseTheNamedFileAndRefuseEmptyNamesAndPaths) {
  const fs::path levels = folder_.path() / "user-levels";
  TypeName("mine");
  Click(s().saveButton.rect);
  ASSERT_TRUE(fs::exists(levels / "mine.kvx"));
  Click(s().csvButton.rect);
  EXPECT_TRUE(fs::exists(folder_.path() / "mine.csv"));

  OpenEntity(1);
  Click(s().entityFields[2].arrows[4].rect);
  Click(s().entityOk.rect);
  EXPECT_EQ(+document_.EditorEntityTable[1].axis2d_4.x, 12);
  const int regenerations = s().regenerations;
  Click(s().loadButton.rect);
  EXPECT_EQ(+document_.EditorEntityTable[1].axis2d_4.x, 11);
  EXPECT_EQ(s().regenerations, regenerations + 1);

  for (const char* name : {"", "../escaped", "a/b", "sub\\x"}) {
    SCOPED_TRACE(name);
    TypeName(name);
    EXPECT_STREQ(s().nameEntry.text, name);
    Click(s().saveButton.rect);
    Click(s().csvButton.rect);
    const int before = s().regenerations;
    Click(s().loadButton.rect);
    EXPECT_EQ(s().regenerations, before);
  }
  std::set<std::string> files;
  // The walk over the folder shows the refused names wrote nothing inside it, and the check below
  // shows nothing landed beside it.
  for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
    files.insert(fs::relative(entry.path(), folder_.path()).string());
  }
  EXPECT_EQ(files, (std::set<std::string>{"mine.csv", "user-levels", "user-levels/mine.kvx"}));
  EXPECT_FALSE(fs::exists(folder_.path().parent_path() / "escaped.kvx"));
}

// SEED goes from level 0's 7 to 8, which changes the height plane; MapType then goes to night, 1.
TEST_F(EditorScreenTest, AHeaderFieldRegeneratesAndUndoAndRedoStepThroughIt) {
  const uint64_t before = PlaneHash(MapHeightPlane);
  Click(s().terrainFields[0].arrows[4].rect);  // SEED + 1
  EXPECT_EQ(+D41A0_0.str_2FECE.terrainGenParams.word_0x2FEE5, 8);
  EXPECT_NE(PlaneHash(MapHeightPlane), before);
  EXPECT_EQ(Snapshots(), 2);
  Click(s().mapTypeField.arrows[2].rect);  // DY/NG/CV + 1: night
  EXPECT_EQ(+D41A0_0.str_2FECE.MapType, 1);
  // Each UNDO steps back one change: first MapType, then the seed together with the height plane.
  Click(s().undoButton.rect);
  EXPECT_EQ(+D41A0_0.str_2FECE.MapType, 0);
  EXPECT_STREQ(s().mapTypeField.valuetext, "00");
  Click(s().undoButton.rect);
  EXPECT_EQ(PlaneHash(MapHeightPlane), before);
  EXPECT_EQ(s().header.terrain[0], 7);
  Click(s().redoButton.rect);
  Click(s().redoButton.rect);
  EXPECT_EQ(+D41A0_0.str_2FECE.MapType, 1);
  // Three snapshots: the first pass, the seed and the map type.
  EXPECT_EQ(Snapshots(), 3);  // undo and redo record nothing
}

// Choosing layer 2 leaves exactly one of buttons 0 and 2 selected. The large view's first pixel
// then carries the shade plane's first value in its low byte.
TEST_F(EditorScreenTest, TheLayerButtonsChooseOnePlaneAndExitEndsThePasses) {
  Click(s().layerButtons[2].rect);
  EXPECT_EQ(s().layer, 2);
  EXPECT_EQ(s().layerButtons[2].selected + s().layerButtons[0].selected, 1);
  const auto* pixels = static_cast<const uint32_t*>(s().largeSurface->pixels);
  EXPECT_EQ(pixels[0] & 0xFF, MapShadePlane[0]);
  EXPECT_FALSE(s().quit);
  Click(s().exitButton.rect);
  EXPECT_TRUE(s().quit);
}

}  // namespace
