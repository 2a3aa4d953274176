// RUN!: the level saved as "run-level.tmp" and the game beside the editor started on it with an
// argument vector, whatever the editor's folder or config.json is called, the file gone once
// the game has ended; without a game only the file.
#include "editor/run_level.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor/editor_scene.h"
#include "tests/support/stub_game_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

std::vector<uint8_t> Bytes(const std::string& bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
std::vector<uint8_t> FileBytes(const std::string& path) { return Bytes(ReadFileBytes(path)); }

std::vector<uint8_t> RecordImage(const LevelRecord& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(bytes, bytes + sizeof record);
}

// The editor's folder, holding the stand-in game as "velkor".
fs::path EditorFolder(const TempDir& dir, const std::string& name) {
  const fs::path folder = dir.path() / name;
  fs::create_directories(folder);
  fs::copy_file(VELKOR_STUB_GAME, folder / kGameProgramName);
  return folder;
}

TEST(RunLevelInGame, StartsTheGameBesideTheEditorOnTheSavedLevelWithoutAShell) {
  // Folder names a shell command line would have run or split. (A backslash is a separator
  // to the engine's DOS-style file layer, so it has no place in a folder name here.)
  const char* folders[] = {"editor", "my editor", "quoted \"editor\" 'here'",
                           "$HOME; touch pwned; `id`", "amp & pipe | (x) > y"};
  for (const char* name : folders) {
    SCOPED_TRACE(name);
    TempDir dir;
    const fs::path folder = EditorFolder(dir, name);
    DocumentFixture doc;
    doc.entity(4).axis2d_4 = {123, 45};  // an edit not yet in the record
    StubGameRun run;
    ScopedEnv exitCode("VELKOR_STUB_EXIT_CODE", "3");
    const RunLevelOutcome outcome = RunLevelInGame(doc.document, folder.string(), "");

    const std::string level = folder.string() + "//user-levels/run-level.tmp.kvx";
    EXPECT_EQ(outcome.levelPath, level);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exitStatus, 3);  // logged, not acted on
    EXPECT_EQ(run.WaitForArguments(),
              (Strings{(folder / kGameProgramName).string(), "--custom_level", level}));
    EXPECT_EQ(Bytes(run.LevelItRead()), RecordImage(*doc.record));
    EXPECT_FALSE(fs::exists(level)) << "the file outlived the game";
    EXPECT_EQ(+doc.record->array_0x30311[4].axis2d_4.x, 123);
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists(folder / "pwned"));
  }
}

// The editor's --config_file_path goes on to the game as its own option, as one argument
// whatever it holds; without it the game's command line is the program and the level alone.
TEST(RunLevelInGame, HandsTheEditorsConfigFileOnToTheGameOnlyWhenItWasGivenOne) {
  struct Case {
    const char* name;
    std::string configFile;  // the editor's --config_file_path, "" when none was given
  };
  const Case cases[] = {
      {"none given", ""},
      {"the demo installation's", "/home/player/velkor-demo/config.json"},
      {"a relative one", "velkor-demo/config.json"},
      {"one a shell would have run or split", "my demo/$HOME; touch pwned; `id` 'x'/config.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = EditorFolder(dir, "editor");
    DocumentFixture doc;
    StubGameRun run;
    const RunLevelOutcome outcome = RunLevelInGame(doc.document, folder.string(), c.configFile);
    ASSERT_TRUE(outcome.started);
    Strings expected = {(folder / kGameProgramName).string(), "--custom_level",
                        folder.string() + "//user-levels/run-level.tmp.kvx"};
    if (!c.configFile.empty()) {
      expected.insert(expected.end(), {"--config_file_path", c.configFile});
    }
    EXPECT_EQ(run.WaitForArguments(), expected);
    EXPECT_FALSE(fs::exists(folder / "pwned"));
  }
}

TEST(RunLevelInGame, EachRunOverwritesTheLevelAndStartsTheGameAfterTheLastEnded) {
  TempDir dir;
  const fs::path folder = EditorFolder(dir, "editor");
  DocumentFixture doc;
  for (uint16_t x : {7, 9}) {
    doc.entity(1).axis2d_4.x = x;
    StubGameRun run;
    const RunLevelOutcome outcome = RunLevelInGame(doc.document, folder.string(), "");
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(run.WaitForArguments().size(), 3u);
    EXPECT_EQ(Bytes(run.LevelItRead()), RecordImage(*doc.record)) << x;
    EXPECT_FALSE(fs::exists(outcome.levelPath)) << x;
  }
  // The folder stays for the user's own levels.
  EXPECT_TRUE(fs::is_directory(folder / "user-levels"));
}

TEST(RunLevelInGame, WithoutARunnableGameTheLevelIsWrittenAndNothingStarts) {
  struct Case {
    const char* name;
    bool game;        // a file named velkor beside the editor
    bool executable;  // ... that may run
  };
  const Case cases[] = {{"no game", false, false}, {"a game that may not run", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir.path() / "editor";
    fs::create_directories(folder);
    if (c.game) {
      dir.Write("editor/velkor", "not a program");
      fs::permissions(folder / "velkor", fs::perms::owner_read | fs::perms::owner_write);
    }
    DocumentFixture doc;
    StubGameRun run;
    const RunLevelOutcome outcome = RunLevelInGame(doc.document, folder.string(), "");
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(FileBytes(outcome.levelPath), RecordImage(*doc.record));
    EXPECT_FALSE(run.Started());
  }
}

TEST(RunLevelInGame, ALevelThatCannotBeSavedStartsNothing) {
  TempDir dir;
  const fs::path folder = EditorFolder(dir, "editor");
  dir.Write("editor/user-levels", "a file where the folder should be");
  DocumentFixture doc;
  StubGameRun run;
  const RunLevelOutcome outcome = RunLevelInGame(doc.document, folder.string(), "");
  EXPECT_EQ(outcome.levelPath, "");
  EXPECT_FALSE(outcome.started);
  EXPECT_FALSE(run.Started());
}

}  // namespace
