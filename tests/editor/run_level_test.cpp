// RUN!: the level saved into a temporary file of the editor's own and the game beside the
// editor started on it with an argument vector, whatever the editor's folder or config.json is
// called, the file gone once the game has ended; without a game only the file, which the next
// RUN! removes; editors running at once each play their own level.
#include "editor/run_level.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor/editor_scene.h"
#include "tests/support/forked_child.h"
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

// The level file of a RUN! from `folder`: one of the editor's own in user-levels.
bool IsRunLevelFile(const std::string& path, const fs::path& folder) {
  const std::string stem = folder.string() + "//user-levels/.run-level.kvx.";
  return path.starts_with(stem) && path.ends_with(".tmp") && path.size() > stem.size() + 4;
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

    const std::string level = outcome.levelPath;
    EXPECT_TRUE(IsRunLevelFile(level, folder)) << level;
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
    ASSERT_TRUE(IsRunLevelFile(outcome.levelPath, folder)) << outcome.levelPath;
    Strings expected = {(folder / kGameProgramName).string(), "--custom_level", outcome.levelPath};
    if (!c.configFile.empty()) {
      expected.insert(expected.end(), {"--config_file_path", c.configFile});
    }
    EXPECT_EQ(run.WaitForArguments(), expected);
    EXPECT_FALSE(fs::exists(folder / "pwned"));
  }
}

TEST(RunLevelInGame, EachRunSavesTheLevelAnewAndStartsTheGameAfterTheLastEnded) {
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

// A level file left by a RUN! that started no game (or by an editor that ended while its game
// ran) goes at the next RUN!; the user's own levels stay.
TEST(RunLevelInGame, TheNextRunRemovesTheLevelFilesLeftBehind) {
  TempDir dir;
  const fs::path folder = dir.path() / "editor";
  fs::create_directories(folder);
  DocumentFixture doc;
  StubGameRun run;
  const RunLevelOutcome without = RunLevelInGame(doc.document, folder.string(), "");
  ASSERT_FALSE(without.started);
  ASSERT_TRUE(fs::exists(without.levelPath));
  const std::string mine = dir.Write("editor/user-levels/mine.kvx", "the user's");
  fs::copy_file(VELKOR_STUB_GAME, folder / kGameProgramName);
  const RunLevelOutcome with = RunLevelInGame(doc.document, folder.string(), "");
  EXPECT_TRUE(with.started);
  EXPECT_NE(with.levelPath, without.levelPath);
  EXPECT_FALSE(fs::exists(without.levelPath));
  EXPECT_FALSE(fs::exists(with.levelPath));
  EXPECT_EQ(ReadFileBytes(mine), "the user's");
}

// A FIFO the test holds open for reading and writing (so neither side's open waits), never
// handed on to a program it starts.
class HeldFifo {
 public:
  explicit HeldFifo(const fs::path& path) : path_(path.string()) {
    if (::mkfifo(path_.c_str(), 0600) == 0) {
      fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    }
  }
  ~HeldFifo() { Close(); }
  bool ok() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  void Close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  // Waits for the next byte written into it.
  bool Take() {
    char byte;
    return ::read(fd_, &byte, 1) == 1;
  }
  // Writes one byte into it from a fresh open, as another process would.
  void Put() const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ::write(fd, "a", 1);
    ::close(fd);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// What the level files of two RUN!s from one installation at once must be: each game plays its
// own editor's level, and the files are gone once the games have ended.
bool PlayedOwnLevel(const RunLevelOutcome& outcome, const StubGameRun& run,
                    const DocumentFixture& doc) {
  return outcome.started && Bytes(run.LevelItRead()) == RecordImage(*doc.record) &&
         !fs::exists(outcome.levelPath);
}

// mend: every RUN! saved "run-level.tmp", so when two editors on one installation ran their
// levels at once, the first game played the level the second editor saved (or none, once the
// second editor removed it). The first game is held at a gate, after its editor saved its level,
// until the second editor's RUN! has saved, played and ended.
TEST(RunLevelInGame, TwoEditorsRunningAtOnceEachPlayTheirOwnLevel) {
  TempDir dir;
  const fs::path folder = EditorFolder(dir, "editor");
  DocumentFixture first;
  DocumentFixture second;
  first.entity(1).axis2d_4.x = 100;
  second.entity(1).axis2d_4.x = 200;
  HeldFifo gate(dir.path() / "gate");
  HeldFifo arrived(dir.path() / "arrived");
  ASSERT_TRUE(gate.ok() && arrived.ok());
  const pid_t editor = ::fork();
  if (editor == 0) {
    gate.Close();  // only the test holds the gate shut
    StubGameRun run;
    ScopedEnv held("VELKOR_STUB_GATE", gate.path().c_str());
    ScopedEnv told("VELKOR_STUB_ARRIVED", arrived.path().c_str());
    const RunLevelOutcome outcome = RunLevelInGame(first.document, folder.string(), "");
    if (!outcome.started) {
      arrived.Put();  // the test waits for no game
    }
    ::_exit(PlayedOwnLevel(outcome, run, first) ? 0 : 1);
  }
  ASSERT_TRUE(arrived.Take()) << "the first game started (its level saved) and waits";
  {
    StubGameRun run;
    const RunLevelOutcome outcome = RunLevelInGame(second.document, folder.string(), "");
    EXPECT_TRUE(PlayedOwnLevel(outcome, run, second));
  }
  gate.Close();
  int status = -1;
  ::waitpid(editor, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first game played its level";
  EXPECT_TRUE(fs::is_empty(folder / "user-levels"));
}

// mend: two editors saving into an installation without user-levels at once both found it
// missing, and the second one's mkdir failed on the folder the first had just made: its RUN!
// saved nothing. (At once, with nothing held: the old fault showed in some of the rounds.)
TEST(RunLevelInGame, EditorsRunningAtOnceOnAFreshInstallationEachPlay) {
  for (int round = 0; round < 10 && !testing::Test::HasFailure(); ++round) {
    SCOPED_TRACE(round);
    TempDir dir;
    const fs::path folder = EditorFolder(dir, "editor");
    DocumentFixture docs[2];
    docs[1].entity(1).axis2d_4.x = 200;
    const std::vector<int> statuses = RunInForkedChildrenAtOnce(2, [&](int child) {
      StubGameRun run;
      const RunLevelOutcome outcome = RunLevelInGame(docs[child].document, folder.string(), "");
      return outcome.started ? 0 : 1;
    });
    EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
    EXPECT_TRUE(fs::is_empty(folder / "user-levels"));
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
