// velkor-regression-test (over the fake engine, and the real one for its usage) run as a
// program from a temporary install.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/regressions_tree.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Holds one run's exit code and every line it printed, with stderr merged in. The code stays -1
// when the wait yields no status.
struct Outcome {
  int code = -1;
  std::vector<std::string> lines;
  bool Has(const std::string& text) const {
    for (const std::string& line : lines) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  std::vector<std::string> Folders() const {
    std::vector<std::string> folders;
    for (const std::string& line : lines) {
      // rfind(prefix, 0) == 0 is a starts-with test. 13 is the length of "FAKE-FOLDERS ", so what
      // remains is the folder text the fake program prints.
      if (line.rfind("FAKE-FOLDERS ", 0) == 0) {
        folders.push_back(line.substr(13));
      }
    }
    return folders;
  }
};

class ProgramTest : public testing::Test {
 protected:
  // Builds a private install: the fake program, an empty JSON config beside it, and a packed
  // archive at exe/data/data.binz with one three-byte entry. The archive is what --packed_data
  // runs unpack.
  void SetUp() override {
    const fs::path exe = dir_.path() / "exe";
    fs::create_directories(exe);
    fs::copy_file(FAKE_REGRESSION_PROGRAM, exe / "velkor-regression-test");
    dir_.Write("exe/regression-config.json", "{}");
    DatZ1Writer archive;
    archive.Add("LEVELS/LEVELS.TAB", {1, 2, 3});
    archive.Write((exe / "data" / "data.binz").string());
  }

  // The program runs with the test folder as its working directory. Lines are read until the
  // output ends or a read hits its 120000 limit, and only then does the wait start, so the child
  // is never left blocked on a full pipe.
  Outcome Run(const std::vector<std::string>& args) {
    ChildProcess child((dir_.path() / "exe" / "velkor-regression-test").string(), args, dir_.str(),
                       ChildProcess::Stderr::IntoOutput);
    Outcome outcome;
    while (auto line = child.ReadLine(120000)) {
      outcome.lines.push_back(*line);
    }
    // A wait that yields no status is recorded as -1, which no test expects.
    outcome.code = child.Wait(120000).value_or(-1);
    return outcome;
  }

  // Collects the entries in the temp directory that the program under test made: names starting
  // "velkor-" but not "velkor-test-". std::filesystem::temp_directory_path follows TMPDIR on
  // POSIX, so this reads temp_.
  static std::set<std::string> TempEntries() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
      if (entry.path().filename().string().rfind("velkor-", 0) == 0 &&
          entry.path().filename().string().rfind("velkor-test-", 0) != 0) {
        names.insert(entry.path().string());
      }
    }
    return names;
  }

  TempDir dir_;
  // Tests are written under exe/memimages/regressions, the first place the usage says is searched.
  RegressionsTree tree_{dir_.path() / "exe" / "memimages" / "regressions"};
  // The programs' temporary folders go into a folder of this test's own, so that tests
  // running beside it in other processes cannot change what the test sees there.
  TempDir temp_;
  // Declared after temp_ because it reads temp_'s path when it is built. Members are destroyed in
  // reverse order, so TMPDIR is restored before temp_ is removed.
  ScopedEnv privateTemp_{"TMPDIR", temp_.str().c_str()};
};

// The exit status is the number of failed tests, but an exit status cannot exceed 255, so larger
// counts appear only in the printed line.
TEST_F(ProgramTest, ExitCodeIsTheFailureCount) {
  tree_.AddLevel(1, {2});
  tree_.AddAfterload(2, "level=1\ntype=2\nsteps=2\n", {2});
  Outcome outcome = Run({"--jobs", "1", "--packed_data"});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_TRUE(outcome.Has("All tests passed"));

  for (int n = 3; n <= 5; ++n) {
    // Afterloads 3 to 5 with "steps=0" cannot run, so each counts as a failure: 3 in all.
    tree_.AddAfterload(n, "steps=0\n", {2});
  }
  outcome = Run({});
  EXPECT_EQ(outcome.code, 3);
  EXPECT_TRUE(outcome.Has("3 tests failed!"));

  // n runs from 6 to 302, which adds 297 tests with an unreadable step count. That makes 300
  // failures, while the exit status tops out at 255.
  for (int n = 6; n < 303; ++n) {
    tree_.AddAfterload(n, "steps=abc\n", {0});
  }
  outcome = Run({"--jobs", "1"});
  EXPECT_EQ(outcome.code, 255);  // 3 + 297 failures
  EXPECT_TRUE(outcome.Has("300 tests failed!"));
}

TEST_F(ProgramTest, NoRegressionsFolderStops) {
  // With no regressions folder, the program stops with status 1 before running anything.
  fs::remove_all(tree_.Root());
  const Outcome outcome = Run({});
  EXPECT_EQ(outcome.code, 1);
  EXPECT_TRUE(outcome.Has("not found"));
}

TEST_F(ProgramTest, ABareStartWithTestsRunsThemWithoutTheUsage) {
  tree_.AddLevel(1, {2});
  const Outcome outcome = Run({});
  EXPECT_EQ(outcome.code, 0);
  EXPECT_TRUE(outcome.Has("All tests passed"));
  EXPECT_FALSE(outcome.Has("usage:"));
}

// The real program as a new user first runs it, from an install of its own: --help (or -h,
// wherever it stands) prints the usage and exits with 0 before anything else, no log file
// written; a bare start where no regressions folder is prints the usage, which names the
// places looked at, then the line that none is there, and exits with 1.
TEST(RegressionProgram, HelpAndABareStartWithoutTestsPrintTheUsage) {
  // The real program is installed with no regressions folder and no config, as on a fresh install.
  TempDir dir;
  const fs::path exe = dir.path() / "exe";
  fs::create_directories(exe);
  fs::copy_file(VELKOR_REGRESSION_PROGRAM, exe / "velkor-regression-test");
  struct Case {
    std::vector<std::string> args;
    int code;
    bool logFile;
  };
  // Each case gives the arguments, the expected status, and whether log.txt appears in the working
  // directory. --help wins wherever it stands, even after --jobs 1, and no log is written for it.
  const Case cases[] = {
      {{"--help"}, 0, false},
      {{"-h"}, 0, false},
      {{"--jobs", "1", "--help"}, 0, false},
      {{}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The previous case's log is removed so the existence check reflects only this run.
    fs::remove(dir.path() / "log.txt");
    ChildProcess child((exe / "velkor-regression-test").string(), c.args, dir.str(),
                       ChildProcess::Stderr::IntoOutput);
    std::vector<std::string> lines;
    while (auto line = child.ReadLine(120000)) {
      lines.push_back(*line);
    }
    EXPECT_EQ(child.Wait(120000), c.code);
    std::string text;
    for (const std::string& line : lines) {
      text += line + "\n";
    }
    // The usage must appear in every case, including the failing bare start.
    const std::size_t usage = text.find("usage: velkor-regression-test [options]\n");
    ASSERT_NE(usage, std::string::npos) << text;
    for (const char* option :
         {"--level N", "--afterload N", "--record N", "--resave", "--compare_from N", "--jobs N",
          "--packed_data", "--progress", "--make_tmaps_meta FOLDER FILE", "--help"}) {
      EXPECT_NE(text.find("  " + std::string(option)), std::string::npos) << option;
    }
    // The usage names the install's memimages/regressions first, followed by ", else " and a
    // second place.
    const std::string places = (exe / "memimages" / "regressions").string() + ", else ";
    EXPECT_NE(text.find("It is looked for at " + places), std::string::npos) << text;
    // The missing-folder line must be absent for help. For the bare start it must come after the
    // usage and end its sentence with " not found".
    const std::size_t missing = text.find("Regressions folder ");
    if (c.code == 0) {
      EXPECT_EQ(missing, std::string::npos) << text;
    } else {
      ASSERT_NE(missing, std::string::npos) << text;
      EXPECT_LT(usage, missing);
      EXPECT_NE(text.find(" not found", missing), std::string::npos) << text;
    }
    EXPECT_EQ(fs::exists(dir.path() / "log.txt"), c.logFile);
  }
}

// The real program on a regressions folder that holds no test, or none that the filter
// names: a run that checked nothing is no pass, whether run in one process or in children.
TEST(RegressionProgram, AFolderWithoutTestsIsNoPass) {
  // The "exe" install has only an empty level001 folder; the "empty" install has a regressions
  // folder with nothing in it.
  TempDir dir;
  const fs::path exe = dir.path() / "exe";
  fs::create_directories(exe / "memimages" / "regressions" / "level001");
  fs::copy_file(VELKOR_REGRESSION_PROGRAM, exe / "velkor-regression-test");
  fs::create_directories(dir.path() / "empty" / "memimages" / "regressions");
  fs::copy_file(VELKOR_REGRESSION_PROGRAM, dir.path() / "empty" / "velkor-regression-test");
  struct Case {
    const char* name;
    const char* install;
    std::vector<std::string> args;
    const char* said;
  };
  // Each case expects status 1 and its own message. "--level 3" filters against a folder that only
  // has level001, and "--jobs 2" covers the path that runs children.
  const Case cases[] = {
      {"an empty folder", "empty", {}, "No regression tests found in "},
      {"an empty folder, in children", "empty", {"--jobs", "2"}, "No regression tests found in "},
      {"a level the folder lacks", "exe", {"--level", "3"}, "that match the --level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess child((dir.path() / c.install / "velkor-regression-test").string(), c.args,
                       dir.str(), ChildProcess::Stderr::IntoOutput);
    std::string text;
    while (auto line = child.ReadLine(120000)) {
      text += *line + "\n";
    }
    EXPECT_EQ(child.Wait(120000), 1) << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    // Whatever else was printed, a run that checked nothing must never claim a pass.
    EXPECT_EQ(text.find("All tests passed"), std::string::npos) << text;
  }
}

TEST_F(ProgramTest, EachProcessUnpacksIntoItsOwnFoldersAndRemovesThem) {
  tree_.AddLevel(1, {2});
  // The snapshot is taken before both runs and compared after them, so any folder left behind by
  // either run shows up as a difference.
  const std::set<std::string> before = TempEntries();
  const Outcome first = Run({"--jobs", "1", "--packed_data"});
  const Outcome second = Run({"--jobs", "1", "--packed_data"});
  ASSERT_EQ(first.code, 0);
  ASSERT_EQ(second.code, 0);
  // Each run prints one FAKE-FOLDERS line. The two lines differ, and each names a data folder and
  // a save folder, so every process unpacks into folders of its own.
  ASSERT_EQ(first.Folders().size(), 1u);
  ASSERT_EQ(second.Folders().size(), 1u);
  EXPECT_NE(first.Folders()[0], second.Folders()[0]);
  EXPECT_NE(first.Folders()[0].find("velkor-data-"), std::string::npos);
  EXPECT_NE(first.Folders()[0].find("velkor-save-"), std::string::npos);
  EXPECT_EQ(TempEntries(), before);
}

}  // namespace

namespace {

// Nine passing level tests and three afterload tests are spread over four children.
TEST_F(ProgramTest, ParallelChildrenGiveTheVerdictsOfOneProcessAndASortedSummary) {
  for (int level = 1; level <= 9; ++level) {
    tree_.AddLevel(level, {2});
  }
  for (int n = 10; n <= 12; ++n) {
    tree_.AddAfterload(n, "steps=0\n", {2});  // cannot run: a failure
  }
  const Outcome parallel = Run({"--jobs", "4"});
  EXPECT_EQ(parallel.code, 3);
  EXPECT_TRUE(parallel.Has("3 tests failed!"));
  int failureOutputs = 0;
  std::string printed;
  for (const std::string& line : parallel.lines) {
    // "aftreload" is spelled as the program prints it. Afterload 11's output must appear exactly
    // once even though its child failed.
    failureOutputs += line.find("Testing aftreload 11 for") != std::string::npos ? 1 : 0;
    printed += line + "\n";
  }
  EXPECT_EQ(failureOutputs, 1) << "a failed child's output is printed once:\n" << printed;
  std::vector<std::string> names;
  for (const std::string& line :
       SplitLines(ReadFileBytes(dir_.path() / "exe" / "regression-summary.txt"))) {
    // Each summary line's name starts after its first two characters and ends at the next
    // two-space gap. Afterloads name level 0 because their script sets no level.
    names.push_back(line.substr(2, line.find("  ", 2) - 2));
  }
  const std::vector<std::string> expected = {"afterload 10 level 0",
                                             "afterload 11 level 0",
                                             "afterload 12 level 0",
                                             "level 1",
                                             "level 2",
                                             "level 3",
                                             "level 4",
                                             "level 5",
                                             "level 6",
                                             "level 7",
                                             "level 8",
                                             "level 9"};
  EXPECT_EQ(names, expected);
  // The same tree in one process gives the same failure count as the children did.
  const Outcome oneProcess = Run({"--jobs", "1"});
  EXPECT_EQ(oneProcess.code, 3);
  EXPECT_TRUE(oneProcess.Has("3 tests failed!"));
}

}  // namespace
