// The editor's terrain regeneration: the demo levels' planes as the game's level start makes
// them (the editor started as its program starts, in a child copy of this test), the same
// planes from every regeneration, and entities marked inactive left out of the record.
#include "editor/terrain_regeneration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_document.h"
#include "editor/editor_main.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/lifecycle_calls.h"
#include "tests/editor/editor_scene.h"
#include "tests/support/child_digests.h"
#include "tests/support/demo_tree.h"
#include "tests/support/headless_game.h"
#include "tests/support/lifecycle_script.h"
#include "tests/support/log_capture.h"
#include "tests/support/map_planes_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terrain_levels.h"
#include "tests/support/thing_world.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDemoLevels = 5;
constexpr const char* kDigestVariable = "VELKOR_TEST_EDITOR_PLANES_FILE";
constexpr const char* kTreeVariable = "VELKOR_TEST_EDITOR_DEMO_TREE";

// A digest of each map plane the level start builds: heights, terrain, tiles, shades, the
// limit plane and the things' cell lists. Only cave levels build the limit plane (others leave
// it as the last cave level did), so elsewhere it counts as 0.
std::vector<uint64_t> PlaneDigests() {
  return {PlaneHash(MapHeightPlane),
          PlaneHash(MapTerrainPlane),
          PlaneHash(MapTilePlane),
          PlaneHash(MapShadePlane),
          CaveLevel != 0 ? PlaneHash(MapLimitPlane) : 0,
          HashBytes(MapThingIndexPlane, sizeof MapThingIndexPlane)};
}

class EditorRegenerationTest : public testing::Test {
 public:
  static void SetUpTestSuite() {
    if (const char* parent = std::getenv(kTreeVariable)) {
      home_ = parent;
      return;
    }
    dir_ = std::make_unique<TempDir>();
    home_ = dir_->path();
    ASSERT_EQ(WriteDemoTree(Tree(), BuildDemoTree()).result, DemoWriteResult::Written);
    // Where the editor, which takes no configuration option, looks: $HOME/velkor/config.json.
    fs::create_directories(home_ / "velkor");
    std::ofstream(home_ / "velkor" / "config.json") << DemoConfigJson(Tree());
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static fs::path Tree() { return home_ / "demo"; }

  // Each demo level started by the game: the planes as its level start hands them to the
  // placement of the level's things.
  static std::vector<uint64_t> GamePlanes() {
    std::vector<uint64_t> digests;
    for (int level = 0; level < kDemoLevels; ++level) {
      HeadlessGame game;
      std::vector<uint64_t> planes;
      const auto prepareImages = Lifecycle().prepareLevelImages;
      ScopedLifecycleCalls capture({.prepareLevelImages = [&] {
        planes = PlaneDigests();
        prepareImages();
      }});
      ScriptedTurns script(TurnScript{{1, {kQuitCommand}}});
      ScopedEnv home("HOME", home_.c_str());
      EXPECT_EQ(game.Run({"--config_file_path", (Tree() / "config.json").string(), "skipscreens",
                          "--set_level", std::to_string(level)}),
                0);
      EXPECT_EQ(planes.size(), 6u) << "level " << level;
      digests.insert(digests.end(), planes.begin(), planes.end());
    }
    return digests;
  }

  // The editor as its program starts it, then each demo level loaded and regenerated twice:
  // the first regeneration's digests, then the second's.
  static std::vector<uint64_t> EditorPlanes() {
    ScopedEnv home("HOME", home_.c_str());
    AllocateProcessBuffers();
    LoadConfig();
    PrepareEditorEngine();
    EditorDocument document(D41A0_0.str_2FECE);
    std::vector<uint64_t> first;
    std::vector<uint64_t> second;
    for (int level = 0; level < kDemoLevels; ++level) {
      if (!document.LoadEditorLevel(static_cast<int16_t>(level))) {
        return {};
      }
      RegenerateTerrain(document);
      const std::vector<uint64_t> once = PlaneDigests();
      RegenerateTerrain(document);
      const std::vector<uint64_t> twice = PlaneDigests();
      first.insert(first.end(), once.begin(), once.end());
      second.insert(second.end(), twice.begin(), twice.end());
    }
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }

 protected:
  static std::unique_ptr<TempDir> dir_;
  static fs::path home_;
};

std::unique_ptr<TempDir> EditorRegenerationTest::dir_;
fs::path EditorRegenerationTest::home_;

TEST_F(EditorRegenerationTest, TheDemoLevelsGetTheGamesPlanesAtEveryRegeneration) {
  if (WriteDigestsIfChild(kDigestVariable, EditorPlanes)) {
    return;
  }
  const std::vector<uint64_t> game = GamePlanes();
  ScopedEnv tree(kTreeVariable, home_.c_str());
  const std::vector<uint64_t> editor = DigestsFromChild(
      kDigestVariable, "EditorRegenerationTest.TheDemoLevelsGetTheGamesPlanesAtEveryRegeneration");
  ASSERT_EQ(editor.size(), 2 * game.size()) << "the editor's child did not regenerate all levels";
  const std::size_t perLevel = 6;
  const char* planes[] = {"heights", "terrain", "tiles", "shades", "limits", "thing cells"};
  for (std::size_t i = 0; i < game.size(); ++i) {
    EXPECT_EQ(editor[i], game[i]) << "level " << i / perLevel << ", " << planes[i % perLevel];
    EXPECT_EQ(editor[game.size() + i], editor[i])
        << "second regeneration, level " << i / perLevel << ", " << planes[i % perLevel];
  }
}

// --- A document over the game's level record ------------------------------------------------

// A day level of no stages, the entries `addEntries` writes, loaded as the editor's document
// over the game's level record on a thing world of its own.
class RecordDocumentTest : public testing::Test {
 protected:
  template <typename AddEntries>
  explicit RecordDocumentTest(AddEntries addEntries) {
    LevelRecordBuilder level;
    level.Terrain(kTypicalDayTerrain.params);
    for (std::size_t i = 0; i < 8; ++i) {
      level.Objective(i, 255, 0, 0, 0);
    }
    addEntries(level);
    const std::vector<uint8_t> image = level.EditorImage();
    std::memcpy(&D41A0_0.str_2FECE, image.data(), image.size());
    std::memcpy(document_.EditorEntityTable.data(), D41A0_0.str_2FECE.array_0x30311,
                sizeof D41A0_0.str_2FECE.array_0x30311);
  }

  ThingWorld world_;
  LimitPlaneBuffer limits_;
  EditorDocument document_{D41A0_0.str_2FECE};
};

// --- Inactive entities ---------------------------------------------------------------------

class InactiveEntitiesTest : public RecordDocumentTest {
 protected:
  InactiveEntitiesTest()
      : RecordDocumentTest([](LevelRecordBuilder& level) {
          // A ridge drawn from (100, 100) to (140, 100): a two-point chain of line segments.
          level.Entry(1, 10, 29, 100, 100).EntryParams(1, 0xFFFF, 0, 1, 0, 2, 40);
          level.Entry(2, 10, 29, 140, 100).EntryParams(2, 0xFFFF, 0, 1, 1, 0, 40);
          level.Entry(3, 2, 0, 50, 60);
        }) {}
};

TEST_F(InactiveEntitiesTest, AnInactiveEntityKeepsWhatTheRecordHoldsAndAnInactiveFeatureNoRidge) {
  LevelRecord& record = D41A0_0.str_2FECE;
  RegenerateTerrain(document_);
  const uint64_t withRidge = TerrainStateHash();
  // The feature pass used the ridge's entries: the record holds them emptied, the table whole.
  EXPECT_EQ(+record.array_0x30311[1].type_0x30311, 0);
  EXPECT_EQ(+document_.EditorEntityTable[1].type_0x30311, 10);
  RegenerateTerrain(document_);
  EXPECT_EQ(TerrainStateHash(), withRidge);

  // Inactive, an entity is not copied: a change to it stays out of the record, and the
  // ridge, emptied by the last regeneration, shapes nothing any more.
  for (std::size_t i : {1, 2, 3}) {
    document_.EntityInactiveFlags[i] = 1;
  }
  document_.EditorEntityTable[3].axis2d_4.x = 77;
  RegenerateTerrain(document_);
  EXPECT_EQ(+record.array_0x30311[3].axis2d_4.x, 50);
  const uint64_t withoutRidge = TerrainStateHash();
  EXPECT_NE(withoutRidge, withRidge);

  // The same as a table without the ridge ...
  for (std::size_t i : {1, 2}) {
    document_.EditorEntityTable[i].type_0x30311 = 0;
    document_.EntityInactiveFlags[i] = 0;
  }
  RegenerateTerrain(document_);
  EXPECT_EQ(TerrainStateHash(), withoutRidge);
  // ... and active again, the ridge is back.
  for (std::size_t i : {1, 2}) {
    document_.EditorEntityTable[i].type_0x30311 = 10;
  }
  RegenerateTerrain(document_);
  EXPECT_EQ(TerrainStateHash(), withRidge);
}

TEST_F(InactiveEntitiesTest, AMapTypeOtherThanNightOrCaveIsADayLevel) {
  LevelRecord& record = D41A0_0.str_2FECE;
  record.MapType = 0;
  RegenerateTerrain(document_);
  const uint64_t day = PlaneHash(MapShadePlane);
  record.MapType = 1;
  RegenerateTerrain(document_);
  EXPECT_NE(PlaneHash(MapShadePlane), day);
  for (uint8_t typed : {3, 0x80, 0xFF}) {
    record.MapType = typed;
    RegenerateTerrain(document_);
    EXPECT_EQ(PlaneHash(MapShadePlane), day) << +typed;
    EXPECT_EQ(+record.MapType, typed) << "the document keeps the byte typed";
  }
}

// --- Chains that loop ----------------------------------------------------------------------

constexpr int kLoopPairs = 200;

// 200 two-point ridges from entry 49 on whose second point links back to the first: entry 50
// to 49, 52 to 51, ...
class LoopingChainsTest : public RecordDocumentTest {
 protected:
  LoopingChainsTest()
      : RecordDocumentTest([](LevelRecordBuilder& level) {
          for (int pair = 0; pair < kLoopPairs; ++pair) {
            const auto first = static_cast<uint16_t>(49 + 2 * pair);
            const auto x = static_cast<uint16_t>(pair % 100 * 2),
                       y = static_cast<uint16_t>(pair / 100 * 40 + 20);
            level.Entry(first, 10, 29, x, y).EntryParams(first, 0xFFFF, 0, 1, 0, first + 1, 40);
            level.Entry(first + 1, 10, 29, x, y + 10)
                .EntryParams(first + 1, 0xFFFF, 0, 0, 0, first, 40);
          }
        }) {}
};

// A drag over such a level regenerates at each step: each regeneration warns once of the
// loops, with their count, and names the entries as the entity list numbers them.
TEST_F(LoopingChainsTest, EachRegenerationWarnsOnceOfTheLoopsInTheEntityListsNumbers) {
  ScopedLogCapture log;
  constexpr int kDragSteps = 4;
  for (int step = 0; step < kDragSteps; ++step) {
    document_.EditorEntityTable[120].axis2d_4.x = static_cast<uint16_t>(30 + step);
    RegenerateTerrain(document_);
  }
  EditorListLines list;
  document_.FormatEntityList(list);
  const auto listNumber = [&](std::size_t entry) {
    const std::string& line = list[entry - 1];
    return line.substr(0, line.find('|'));
  };
  EXPECT_EQ(listNumber(50), "032");
  EXPECT_EQ(listNumber(49), "031");
  std::vector<std::string> loopWarnings;
  for (const std::string& line : log.sink().LinesAtOrAbove(spdlog::level::warn)) {
    if (line.find("loops back") != std::string::npos) {
      loopWarnings.push_back(line);
    }
  }
  const std::string once = "feature chain of model 29: entry " + listNumber(50) +
                           " loops back to entry " + listNumber(49) +
                           ", the chain ends (200 such loops in this pass, the first shown)";
  EXPECT_EQ(loopWarnings, std::vector<std::string>(kDragSteps, once));
}

}  // namespace
