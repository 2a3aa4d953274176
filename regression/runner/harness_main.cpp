// The main of velkor-regression-test.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "engine/render/render.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "regression/harness.h"
#include "regression/runner/runner.h"
#include "regression/sequence/sequence_conversion.h"

namespace {

// POSIX keeps only the low 8 bits of an exit code.
constexpr int kMaxExitCode = 255;

// The folders the tests are looked for in, first to last.
std::string RegressionsFolderPlaces() {
  return fmt::format("{}/memimages/regressions, else {}/memimages/regressions", GetExeDirectory(),
                     VELKOR_REGRESSION_SOURCE_DIR);
}

void PrintUsage() {
  std::printf(
      "usage: velkor-regression-test [options]\n"
      "Runs the recorded regression tests of the regressions folder against the engine and\n"
      "exits with the number of failed tests (at most 255), or 1 when there is no regressions\n"
      "folder. It is looked for at %s.\n"
      "\n"
      "  --level N         only the level test of level N (with --record: that level of the\n"
      "                    recording)\n"
      "  --afterload N     only after-load test N\n"
      "  --record N        only the levels of recording N\n"
      "  --resave          re-record the play files of the tests that have one, one step each\n"
      "  --compare_from N  compare nothing before step N\n"
      "  --jobs N          run the tests in N child processes at a time (default: half the\n"
      "                    hardware threads; below 2, and with a filter or --resave, they run\n"
      "                    one after the other in this process)\n"
      "  --packed_data     take the game data from the packed archive data/data.binz\n"
      "  --progress        child mode: progress as @PROGRESS lines, no sequence conversion\n"
      "  --make_tmaps_meta FOLDER FILE\n"
      "                    (alone) write the texture-map metadata file FILE from the TMAPS\n"
      "                    files of FOLDER\n"
      "  --help, -h        this text\n",
      RegressionsFolderPlaces().c_str());
  std::fflush(stdout);
}

bool HelpAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return true;
    }
  }
  return false;
}

struct HarnessOptions {
  int levelFilter = -1;
  int afterloadFilter = -1;
  int recordFilter = -1;
  bool resave = false;
  bool progress = false;
  int jobs = int(std::thread::hardware_concurrency() / 2);
};

// kept: unknown words are ignored, a value is read with atoi, and the word after an option
// is examined as an option too ("--level --resave" sets both).
HarnessOptions ReadOptions(int argc, char** argv) {
  HarnessOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool hasValue = i + 1 < argc;
    const int value = hasValue ? std::atoi(argv[i + 1]) : 0;
    if (word == "--resave") {
      options.resave = true;
    } else if (word == "--progress") {
      options.progress = true;
      ProgressBarEnabled = true;
    } else if (word == "--packed_data") {
      PackedDataRequested = true;
    } else if (!hasValue) {
      continue;
    } else if (word == "--compare_from") {
      CompareFromFrame = value;
    } else if (word == "--level") {
      options.levelFilter = value;
    } else if (word == "--afterload") {
      options.afterloadFilter = value;
    } else if (word == "--record") {
      options.recordFilter = value;
    } else if (word == "--jobs") {
      options.jobs = value;
    }
  }
  return options;
}

int RunSequentially(const std::vector<RegressionTest>& tests, bool resave) {
  int failures = 0;
  for (const RegressionTest& test : tests) {
    if (resave && test.playFile.empty()) {
      continue;
    }
    if (!test.invalid.empty()) {
      Log().error("Test {} FAILED: {}", test.name, test.invalid);
      ++failures;
      continue;
    }
    ResaveRun = resave;
    if (!ProgressBarEnabled && !resave) {
      ExpectedFrames = test.steps;
      ProgressBarEnabled = true;
    }
    if (RunRegressionTest(test.level, test.type, test.afterloadNumber, test.saveIndex,
                          test.playFile, resave ? 1 : test.steps, test.intervalSave,
                          test.recordFolder) != 0) {
      ++failures;
    }
    if (ExpectedFrames > 0) {
      std::printf("\n");
      std::fflush(stdout);
      ProgressBarEnabled = false;
      ExpectedFrames = 0;
    }
    ResaveRun = false;
  }
  return failures;
}

int RunAll(int argc, char** argv) {
  const HarnessOptions options = ReadOptions(argc, argv);
  const int workers = std::max(options.jobs, 1);
  const std::string folder = RegressionsFolder();
  if (!std::filesystem::is_directory(folder)) {
    // mend: a program started without arguments where no tests are (a new user's first try)
    // said only that a folder of the build machine is missing; it shows what it does first.
    if (argc == 1) {
      PrintUsage();
    }
    // mend: a missing folder used to end in an uncaught file-system error.
    Log().error("Regressions folder {} not found", folder);
    return 1;
  }
  if (!options.progress) {
    seqz::ConvertAllSequencesToZ4(folder, workers);
  }
  const bool filtered =
      options.levelFilter >= 0 || options.afterloadFilter >= 0 || options.recordFilter >= 0;
  const std::vector<RegressionTest> tests =
      DiscoverRegressionTests(options.levelFilter, options.afterloadFilter, options.recordFilter);
  if (tests.empty()) {
    // mend: a folder without tests (a wrong folder, a filter that names none) said "All
    // tests passed" and exited 0, though nothing was checked.
    Log().error("No regression tests found in {}{}", folder,
                filtered ? " that match the --level, --afterload or --record given" : "");
    Log().flush();
    return 1;
  }
  int failures = 0;
  if (filtered || options.resave || workers < 2) {
    failures = RunSequentially(tests, options.resave);
  } else {
    failures = RunTestsInParallel(tests, workers, argv[0]);
  }
  if (failures > 0) {
    Log().error("{} tests failed!", failures);
  } else {
    Log().info("All tests passed");
  }
  Log().flush();
  // mend: 256 failures read as success once the system kept the low 8 bits.
  return std::min(failures, kMaxExitCode);
}

}  // namespace

int HarnessMain(int argc, char** argv) {
  const bool toolMode = argc == 4 && std::strcmp(argv[1], "--make_tmaps_meta") == 0;
  // Before the logger, so that asking for the usage writes no log file.
  if (!toolMode && HelpAsked(argc, argv)) {
    PrintUsage();
    return 0;
  }
  InitLogging(2);
  if (toolMode) {
    return MakeTmapsMeta(argv[2], argv[3]) ? 0 : 1;
  }
  int code = 1;
  try {
    code = RunAll(argc, argv);
  } catch (const std::exception& error) {
    // mend: a listing or conversion walk the file system refused ended the program uncaught.
    Log().error("Regression tests stopped: {}", error.what());
    Log().flush();
  }
  // mend: every process left its unpacked data and save folders behind in the temp folder.
  RemoveHarnessTempFolders();
  return code;
}
