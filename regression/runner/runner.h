#pragma once
// The regression-test program: its main, the discovery of recorded tests and the run of one
// test inside the program's own process.
#include <functional>
#include <string>
#include <vector>

// One discovered test.
struct RegressionTest {
  std::string name;
  int level = 0;
  int type = 0;
  int afterloadNumber = 0;
  int saveIndex = 0;
  std::string playFile;
  int steps = 20;
  bool intervalSave = false;
  std::string recordFolder;
  // Not empty when the test's files cannot be read as a test: it counts as failed, not run.
  std::string invalid;
};

// The program's main: runs the discovered tests and returns the number that failed (at
// most 255), or 1 when the tests cannot be listed; the tool mode returns 0 or 1.
int HarnessMain(int argc, char** argv);

// The tests below RegressionsFolder() that the filters (-1 = not given) select, sorted by
// kind (level, after-load, record), number and level. A missing folder or a listing the file
// system refuses throws std::runtime_error (a std::filesystem::filesystem_error for the
// latter).
std::vector<RegressionTest> DiscoverRegressionTests(int levelFilter, int afterloadFilter,
                                                    int recordFilter);

// The number after `prefix` when the rest of the name is all digits, else -1 (also for a
// number beyond int, with a warning).
int ParseNumberedName(const std::string& name, const std::string& prefix);
// Frames of the folder's main game-state sequence; 0 when there is none.
int64_t CountSequenceFrames(const std::string& folder);
std::string RegressionsFolder();
// The packed game data archive, or "" when the installed data are used (decided once).
std::string PackedDataPath();
// prefix followed by n in "%03d" form.
std::string NumberedName(const std::string& prefix, int n);

// Runs one test in this process through the game's main: 0 passed, -1 failed.
int RunRegressionTest(int level, int type, int afterloadNumber, int saveIndex,
                      const std::string& playFile, int steps, bool intervalSave,
                      const std::string& recordFolder);

// The game's main that RunRegressionTest calls; tests inject a fake engine. An empty
// function restores GameMain.
using RegressionGameMain = std::function<int(int argc, char** argv)>;
void SetRegressionGameMain(RegressionGameMain gameMain);

// The filter options that make a child run `test` alone ("--packed_data" added when packed
// data are wanted), and the name the progress view and the summary show.
std::string JobChildArgs(const RegressionTest& test);
std::string JobDisplayName(const RegressionTest& test);

// Runs the tests in child processes of the program on `workers` at a time; the failures.
int RunTestsInParallel(const std::vector<RegressionTest>& tests, int workers,
                       const std::string& program);

namespace regression_runner_testing {
// Forgets the once-per-process choice of PackedDataPath.
void ResetPackedDataPath();
// Points RegressionsFolder at a test's own folder; empty: the usual places again.
void SetRegressionsFolder(const std::string& folder);
// The config.json a test's game reads in place of regression-config.json beside the program
// (else in the source folder); empty: those again.
void SetConfigPath(const std::string& path);
}  // namespace regression_runner_testing
