// User level files and the CSV export over temporary folders standing for the editor's
// own: what is saved loads back byte for byte and plays in the game's --custom_level
// reader; a failed save or a bad file changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_document.h"
#include "editor/user_level_files.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/data/level_loader.h"
#include "tests/editor/editor_scene.h"
#include "tests/support/forked_child.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/levels_archive_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Views the whole record as raw bytes. A saved file is exactly this image, 26160 bytes as checked
// below, so a file and a record can be compared byte for byte.
std::vector<uint8_t> RecordBytes(const LevelRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return {p, p + sizeof record};
}

// Turns the text from ReadFileBytes into bytes so that it compares directly with RecordBytes.
std::vector<uint8_t> FileBytes(const fs::path& path) {
  const std::string text = ReadFileBytes(path);
  return {text.begin(), text.end()};
}

// Sorted so the result does not depend on directory iteration order. The tests use it to show that
// a save leaves exactly one file behind, with no second or temporary name.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a fresh temporary folder standing for the editor's own folder, plus a loaded
// document. The user-levels subfolder does not exist until the first save creates it.
class UserLevelFiles : public testing::Test {
 protected:
  fs::path Levels() const { return dir_.path() / "user-levels"; }

  TempDir dir_;
  DocumentFixture f_;
};

TEST_F(UserLevelFiles, ASavedLevelLoadsBackByteForByte) {
  f_.document.EntityInactiveFlags[2] = 1;
  f_.document.EntitySelectedFlags[9] = 1;
  f_.entity(2).axis2d_4.x = 77;  // an edit the record has not seen yet
  ASSERT_FALSE(fs::exists(Levels()));
  // The save makes the missing user-levels folder itself. The returned path joins the folder
  // string with "//user-levels/", so it is compared as that literal text.
  const std::string path = SaveUserLevel(f_.document, dir_.str(), "a");
  EXPECT_EQ(path, dir_.str() + "//user-levels/a.kvx");
  ASSERT_TRUE(fs::is_directory(Levels()));
  const std::vector<uint8_t> saved = FileBytes(path);
  ASSERT_EQ(saved.size(), 26160u);
  // After the save the record equals the file and holds the unapplied edit of 77. So the save
  // brings the entity table into the record before writing.
  EXPECT_EQ(saved, RecordBytes(*f_.record));
  EXPECT_EQ(saved[1091 + 2 * 20 + 4], 77);  // inactive entities are saved too
  EXPECT_EQ(FolderNames(Levels()), std::vector<std::string>{"a.kvx"});

  // A second document, built from an empty level, loads the file. Its selection flag and undo
  // snapshot are set first to show that loading leaves them alone.
  DocumentFixture other{LevelRecordBuilder{}};
  other.document.EntitySelectedFlags[3] = 1;
  other.document.PushUndoSnapshot();
  ASSERT_TRUE(LoadUserLevel(other.document, dir_.str(), "a"));
  EXPECT_EQ(RecordBytes(*other.record), saved);
  EXPECT_EQ(+other.entity(2).axis2d_4.x, 77);
  // The flags and the undo history belong to the editor, not to the file.
  EXPECT_EQ(other.document.EntitySelectedFlags[3], 1);
  EXPECT_EQ(other.document.EntityInactiveFlags[2], 0);
  // One entry: the snapshot pushed above. Loading adds none.
  EXPECT_EQ(other.document.UndoHistory.count, 1);

  // Saving again replaces the file.
  f_.entity(2).axis2d_4.x = 78;
  EXPECT_EQ(SaveUserLevel(f_.document, dir_.str(), "a"), path);
  EXPECT_EQ(FileBytes(path)[1091 + 2 * 20 + 4], 78);
  EXPECT_EQ(FolderNames(Levels()), std::vector<std::string>{"a.kvx"});
}

// Every size near 26160 fails, including one byte short and one byte over, as does a missing file.
// After each failure the document state equals the state taken before.
TEST_F(UserLevelFiles, OnlyAWholeImageLoads) {
  const auto before = f_.State();
  ScopedLogCapture log;
  EXPECT_FALSE(LoadUserLevel(f_.document, dir_.str(), "missing"));
  EXPECT_EQ(f_.State(), before);
  for (std::size_t size : {0, 100, 26116, 26159, 26161, 30000}) {
    SCOPED_TRACE(size);
    dir_.Write("user-levels/odd.kvx", std::vector<uint8_t>(size, 0xA5));
    EXPECT_FALSE(LoadUserLevel(f_.document, dir_.str(), "odd"));
    EXPECT_EQ(f_.State(), before);
  }
  // Seven loads fail here: the missing file and six sizes. At least six of them must have logged
  // an error.
  EXPECT_GE(log.sink().LinesAtOrAbove(spdlog::level::err).size(), 6u);
}

// The explicit-length constructor for "x\0y" keeps the embedded NUL, which the const char*
// constructor would cut off. Each of these names is refused by save, load and export alike.
TEST_F(UserLevelFiles, ANameIsOneFileName) {
  const auto before = f_.State();
  for (const std::string& name :
       {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("a\\b"),
        std::string("x\x01"), std::string("x\0y", 3), std::string("../up")}) {
    SCOPED_TRACE(name);
    ScopedLogCapture log;
    EXPECT_EQ(SaveUserLevel(f_.document, dir_.str(), name), "");
    EXPECT_FALSE(LoadUserLevel(f_.document, dir_.str(), name));
    EXPECT_EQ(EntityCsvExport(f_.document, dir_.str(), name), "");
    EXPECT_EQ(f_.State(), before);
    // The empty name may be refused silently. Every other refused name must log an error.
    if (!name.empty()) {
      EXPECT_FALSE(log.sink().LinesAtOrAbove(spdlog::level::err).empty());
    }
  }
  // No refused call made anything, not even the user-levels folder.
  EXPECT_TRUE(fs::is_empty(dir_.path()));

  // UTF-8 letters, a space and a 199-character name are taken as given. The longest becomes a
  // 203-character file name with ".kvx".
  for (const std::string& name :
       {std::string("\xC3\x84rger"), std::string("level 2"), std::string(199, 'n')}) {
    SCOPED_TRACE(name);
    const std::string path = SaveUserLevel(f_.document, dir_.str(), name);
    ASSERT_EQ(path, dir_.str() + "//user-levels/" + name + ".kvx");
    EXPECT_TRUE(fs::exists(Levels() / (name + ".kvx")));
    EXPECT_TRUE(LoadUserLevel(f_.document, dir_.str(), name));
  }
}

// A plain file sits where the folder belongs. The save must return an empty path rather than
// throw, and must leave that file's text untouched.
TEST_F(UserLevelFiles, AFolderInTheWayFailsTheSaveWithAnErrorLine) {
  dir_.Write("user-levels", std::string("not a folder"));
  ScopedLogCapture log;
  std::string path = "unset";
  EXPECT_NO_THROW(path = SaveUserLevel(f_.document, dir_.str(), "a"));
  EXPECT_EQ(path, "");
  EXPECT_FALSE(log.sink().LinesAtOrAbove(spdlog::level::err).empty());
  EXPECT_EQ(ReadFileBytes(Levels()), "not a folder");
}

// The 20000-byte file size cap is below the 26160-byte image, so the write comes up short. A child
// status of 0 means the save reported failure, and the old bytes and the single file name must
// survive.
TEST_F(UserLevelFiles, AShortWriteLeavesTheOldFile) {
  const std::string path = SaveUserLevel(f_.document, dir_.str(), "keep");
  ASSERT_FALSE(path.empty());
  const std::vector<uint8_t> old = FileBytes(path);
  f_.entity(1).axis2d_4.x = 200;
  const int status = RunWithFileSizeLimit(
      20000, [&] { return SaveUserLevel(f_.document, dir_.str(), "keep").empty() ? 0 : 1; });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FileBytes(path), old);
  EXPECT_EQ(FolderNames(Levels()), std::vector<std::string>{"keep.kvx"});

  // The CSV goes through the same writer.
  ASSERT_FALSE(EntityCsvExport(f_.document, dir_.str(), "table").empty());
  const std::string csv = ReadFileBytes(dir_.path() / "table.csv");
  f_.entity(1).axis2d_4.x = 201;
  // The 1000-byte cap is far below a 1200-line CSV, so this export must fail the same way and
  // leave the earlier CSV and no .tmp file.
  EXPECT_EQ(
      RunWithFileSizeLimit(
          1000, [&] { return EntityCsvExport(f_.document, dir_.str(), "table").empty() ? 0 : 1; }),
      0);
  EXPECT_EQ(ReadFileBytes(dir_.path() / "table.csv"), csv);
  EXPECT_TRUE(FileNamesEndingIn(dir_.path(), ".tmp").empty());
}

// A temporary file that cannot be made: the user may not write into user-levels.
TEST_F(UserLevelFiles, AnOpenFailureIsSeenAndLeavesTheOldFile) {
  const std::string path = SaveUserLevel(f_.document, dir_.str(), "b");
  ASSERT_FALSE(path.empty());
  const std::vector<uint8_t> old = FileBytes(path);
  f_.entity(1).axis2d_4.x = 201;
  // The status is checked against kChildSetUpFailed first. This separates a child that could not
  // make the folder read-only from one whose save misbehaved.
  const int status = RunWithReadOnlyFolder(Levels(), [&] {
    ScopedLogCapture log;
    const bool refused = SaveUserLevel(f_.document, dir_.str(), "b").empty();
    return refused && !log.sink().LinesAtOrAbove(spdlog::level::err).empty() ? 0 : 1;
  });
  ASSERT_NE(status, kChildSetUpFailed);
  EXPECT_EQ(status, 0) << "refused, with an error line";
  EXPECT_EQ(FileBytes(path), old);
  EXPECT_EQ(FolderNames(Levels()), std::vector<std::string>{"b.kvx"});
}

// The game's --custom_level reader plays the saved image: every byte up to the level
// orders (map type normalised) and each order's stored 8 bytes.
TEST_F(UserLevelFiles, TheGameReadsTheSavedLevel) {
  // The reader finds its files through cdFolder and gameFolder, so both point into the temporary
  // folder. The old globals are put back at the end.
  ConfigGlobalsRecord saved = ConfigGlobals;
  ConfigGlobals.cdFolder = dir_.str();
  ConfigGlobals.gameFolder = (dir_.path() / "game").string();
  // A LEVELS archive holding one stored record is written for the reader to find.
  LevelsArchiveWriter archive;
  archive.AddRecord(LevelRecordBuilder{}.Stored(), 0);
  archive.WriteTo(dir_.path() / "LEVELS");

  LevelRecordBuilder level = EditorScene();
  // Eleven orders with distinct values, so each order's bytes can be told apart in the played
  // image.
  for (std::size_t i = 0; i < 11; ++i) {
    level.LevelOrder(i, static_cast<uint8_t>(i), 1, static_cast<uint16_t>(i * 3),
                     0xA0B0C0D0u + static_cast<uint32_t>(i),
                     0x11111111u * static_cast<uint32_t>(i));
  }
  // Map types 0 and 2 are played as saved. Type 7 is expected back as 0.
  for (uint8_t mapType : {0, 2, 7}) {
    SCOPED_TRACE(int{mapType});
    level.MapType(mapType);
    DocumentFixture document(level);
    document.entity(1199) = {2, 2, {9, 9}, 0, 0, 0, 0, 0, 0};
    const std::string path = SaveUserLevel(document.document, dir_.str(), "play");
    ASSERT_FALSE(path.empty());
    const std::vector<uint8_t> image = FileBytes(path);

    auto game = std::make_unique<LevelRecord>();
    // The 0xEE fill makes every byte the reader leaves unwritten visible.
    std::memset(game.get(), 0xEE, sizeof(LevelRecord));
    ASSERT_TRUE(LevelDecompress_533B0(0, *game, path));
    const std::vector<uint8_t> played = RecordBytes(*game);
    // Only the first 26028 bytes are compared whole. The eleven orders follow at a 12-byte stride,
    // for example order 3 at 26028 + 36 = 26064. Of each order, bytes 0 to 7 come from the file
    // and byte 8 keeps the 0xEE fill.
    std::vector<uint8_t> expected(image.begin(), image.begin() + 26028);
    expected[6] = mapType <= 2 ? mapType : 0;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
    for (std::size_t i = 0; i < 11; ++i) {
      const std::size_t at = 26028 + 12 * i;
      EXPECT_TRUE(std::equal(image.begin() + at, image.begin() + at + 8, played.begin() + at)) << i;
      EXPECT_EQ(played[at + 8], 0xEE) << i;  // the game's own tail bytes stay
    }
  }
  ConfigGlobals = saved;
}

TEST_F(UserLevelFiles, TheCsvExportHasALinePerEntity) {
  // Columns six and eight print a set top bit widened to eight hex digits: 0xFFFF becomes
  // 0xFFFFFFFF and 0x8001 becomes 0xFFFF8001. Every other column keeps four digits, as 0xFFFF and
  // 0x8000 show.
  f_.entity(5).DisId = 0xFFFF;
  f_.entity(6) = {0xFFFF, 0x7FFF, {0x8000, 0x1234}, 0x0001, 0xFFFF, 0x8001, 0xFFFF, 0x8000, 0xABC};
  // An empty export name is refused and creates nothing.
  EXPECT_EQ(EntityCsvExport(f_.document, dir_.str(), ""), "");
  EXPECT_TRUE(fs::is_empty(dir_.path()));

  const std::string path = EntityCsvExport(f_.document, dir_.str(), "entities");
  // The CSV goes straight into the given folder with a single slash, unlike a user level's
  // "//user-levels/" path.
  EXPECT_EQ(path, dir_.str() + "/entities.csv");
  const std::string text = ReadFileBytes(path);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  ASSERT_EQ(text.back(), '\n');
  const std::vector<std::string> lines = SplitLines(text);
  // There is one line per table entry. Each line starts with its index in three hex digits, so the
  // last line, 1199, starts "0x4AF;".
  ASSERT_EQ(lines.size(), 1200u);
  EXPECT_EQ(lines[0],
            "0x000;0x0000;0x0000;0x0000;0x0000;0x0000;0x0000;0x0000;0x0000;0x0000;0x0000");
  EXPECT_EQ(lines[5],
            "0x005;0x0007;0x0006;0x0032;0x0033;0xFFFFFFFF;0x0000;0x0000;0x0000;0x0000;0x0000");
  EXPECT_EQ(lines[6],
            "0x006;0xFFFF;0x7FFF;0x8000;0x1234;0x0001;0xFFFF;0xFFFF8001;0xFFFF;0x8000;0x0ABC");
  EXPECT_EQ(lines[1199].substr(0, 6), "0x4AF;");

  // Exporting again replaces the file.
  f_.entity(6).type_0x30311 = 1;
  EXPECT_EQ(EntityCsvExport(f_.document, dir_.str(), "entities"), path);
  EXPECT_EQ(SplitLines(ReadFileBytes(path))[6].substr(0, 12), "0x006;0x0001");
}

}  // namespace
