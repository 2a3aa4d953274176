// The parallel run over a fake child program: verdicts, the CI lines, the summary, children
// that crash, hang or leave files behind, and many children on many workers. A loaded machine
// takes seconds to start a child: a test that needs a child to be running when something
// happens holds it (the script's "await") until the run shows that event.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "regression/parallel/parallel_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// The seconds of the summary line that starts with "  " + start and ends in HH:MM:SS; -1
// when there is no such line.
int SummarySeconds(const std::string& summary, const std::string& start) {
  const std::size_t at = summary.find("  " + start);
  int hours = 0, minutes = 0, seconds = 0;
  if (at == std::string::npos || std::sscanf(summary.c_str() + at + 2 + start.size(), "%d:%d:%d",
                                             &hours, &minutes, &seconds) != 3) {
    return -1;
  }
  return hours * 3600 + minutes * 60 + seconds;
}

// `text` with each duration written "hh:mm:ss": how long a child takes depends on the machine,
// and the durations' form is checked on jobs made by hand.
std::string WithoutDurations(const std::string& text) {
  return std::regex_replace(text, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:mm:ss");
}

// Sees what a run prints so far, on the reader's thread.
using PrintWatch = std::function<void(const std::string& printed)>;

// What a run prints on `fd`, read on a thread of its own until the run's end closes the other
// side; `watch` sees all of it after each read.
class PrintedText {
 public:
  PrintedText(int fd, PrintWatch watch)
      : reader_([this, fd, watch = std::move(watch)] {
          char buffer[4096];
          for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
            text_.append(buffer, static_cast<std::size_t>(n));
            if (watch) {
              watch(text_);
            }
          }
        }) {}
  std::string Take() {
    reader_.join();
    return std::move(text_);
  }

 private:
  std::string text_;
  std::thread reader_;
};

// What the run printed (to a pipe: CI mode) and its failure count.
struct RunResult {
  int failures;
  std::string printed;
};

class ParallelRun : public testing::Test {
 protected:
  // `scripts`: level number -> the fake child's script for "--level N".
  void Scripts(const std::map<int, std::string>& scripts) {
    for (const auto& [level, script] : scripts) {
      folder_.Write("scripts/level" + std::to_string(level) + ".txt", script);
    }
  }
  static ParallelTest Level(int level, int frames) {
    return {"--level " + std::to_string(level), "level " + std::to_string(level), frames};
  }
  ParallelRunOptions Options(std::FILE* out) const {
    ParallelRunOptions options;
    options.childProgram = program_;
    options.summaryPath = summary_;
    options.out = out;
    options.ciPause = std::chrono::milliseconds(20);
    options.viewPause = std::chrono::milliseconds(20);
    options.silenceLimit = silence_;
    options.awaitOutput = awaitOutput_;
    return options;
  }
  RunResult Run(const std::vector<ParallelTest>& tests, int workers, PrintWatch watch = {}) {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    PrintedText printed(ends[0], std::move(watch));
    std::FILE* out = fdopen(ends[1], "w");
    const int failures = RunJobsInParallel(tests, workers, Options(out));
    std::fclose(out);
    RunResult result{failures, printed.Take()};
    close(ends[0]);
    return result;
  }
  std::string Summary() const { return ReadFileBytes(summary_); }
  // A file of the test's folder, for a held child's "await"; made by Release.
  std::string Gate(const std::string& name) const { return folder_.str() + "/" + name; }
  static void Release(const std::string& gate) { std::ofstream{gate}; }

  TempDir folder_;
  std::string summary_ = folder_.str() + "/regression-summary.txt";
  std::chrono::milliseconds silence_ = ParallelRunOptions{}.silenceLimit;
  std::function<bool(int, const RegressionJob&)> awaitOutput_;
  std::string program_ = FAKE_REGRESSION_CHILD;
  ScopedEnv scripts_{"FAKE_CHILD_SCRIPTS", (folder_.str() + "/scripts").c_str()};
  ScopedEnv ci_{"CI", "1"};
  // The fake child's leak check at its exit is most of its run time under ASan.
  ScopedEnv childAsan_{"ASAN_OPTIONS", "detect_leaks=0"};
};

int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) {
    ++count;
  }
  closedir(dir);
  return count;
}

TEST_F(ParallelRun, EachChildsExitAndOkDecideItsVerdict) {
  silence_ = std::chrono::milliseconds(1500);
  // Level 5's silence ends on its event, not on the clock (a child slow to start would be
  // silent too): the child has said all it will once its output ends in "waiting".
  awaitOutput_ = [](int fd, const RegressionJob& job) {
    if (job.output.ends_with("waiting\n")) {
      return false;
    }
    pollfd wait{fd, POLLIN, 0};
    while (poll(&wait, 1, -1) < 0 && errno == EINTR) {
    }
    return true;
  };
  Scripts({{1, "say - OK\nexit 0\n"},
           {2, "say all good\nexit 0\n"},
           {3, "say - OK\nexit 1\n"},
           {4, "say - OK\nsegv\n"},
           {5, "say waiting\nsleep 30000\nsay - OK\n"},
           {6, "long 10000\nsay - OK\n"}});
  std::vector<ParallelTest> tests;
  for (int level = 1; level <= 6; ++level) {
    tests.push_back(Level(level, 10));
  }
  tests.push_back({"--level 7", "missing program", 10});
  const RunResult run = Run(tests, 3);
  EXPECT_EQ(run.failures, 4) << run.printed;
  const std::vector<std::string> summary = SplitLines(Summary());
  ASSERT_EQ(summary.size(), 7u) << Summary();
  const char* verdicts[] = {"OK", "FAILED", "FAILED", "FAILED", "FAILED", "OK"};
  for (int level = 1; level <= 6; ++level) {
    EXPECT_TRUE(summary[level - 1].starts_with("  level " + std::to_string(level)));
    EXPECT_NE(summary[level - 1].find(verdicts[level - 1]), std::string::npos)
        << summary[level - 1];
  }
  EXPECT_NE(run.printed.find("terminated by signal 11"), std::string::npos) << run.printed;
  EXPECT_NE(run.printed.find("waiting\nno output for 1 s\nterminated by signal 9\n"),
            std::string::npos)
      << run.printed;
  EXPECT_EQ(run.printed.find(std::string(10000, 'x')), std::string::npos)
      << "a passed child's output is not printed";
}

// The silence limit on the clock: a child that never writes is killed once it has passed,
// however long the child took to start.
TEST_F(ParallelRun, AChildSilentForTheLimitIsKilled) {
  silence_ = std::chrono::milliseconds(1000);
  Scripts({{1, "sleep 30000\nsay - OK\n"}});
  const RunResult run = Run({Level(1, 5)}, 2);
  EXPECT_EQ(run.failures, 1);
  EXPECT_NE(WithoutDurations(run.printed)
                .find("no output for 1 s\nterminated by signal 9\n"
                      "  level 1                FAILED      5 frames in hh:mm:ss"),
            std::string::npos)
      << run.printed;
}

TEST_F(ParallelRun, AProgramThatCannotStartFailsWithTheReason) {
  program_ = folder_.str() + "/no-such-program";
  const RunResult run = Run({Level(1, 5)}, 2);
  EXPECT_EQ(run.failures, 1);
  EXPECT_NE(run.printed.find("cannot start " + program_ +
                             ": No such file or directory\n"
                             "  level 1                FAILED      5 frames"),
            std::string::npos)
      << run.printed;
}

TEST_F(ParallelRun, CiLinesReportEachTestOnceWithItsFailedOutputFirst) {
  Scripts({{1, "progress 0\nprogress 5\nsay - OK\n"}, {2, "say broken\nexit 3\n"}});
  const RunResult run = Run({Level(1, 10), Level(2, 10)}, 2);
  EXPECT_EQ(run.failures, 1);
  const std::string printed = WithoutDurations(run.printed);
  const std::string failedLine = "  level 2                FAILED     10 frames in hh:mm:ss";
  const std::size_t output = printed.find("broken\n");
  const std::size_t line = printed.find(failedLine);
  ASSERT_NE(output, std::string::npos) << run.printed;
  ASSERT_NE(line, std::string::npos) << run.printed;
  EXPECT_LT(output, line);
  EXPECT_EQ(printed.find("broken\n", output + 1), std::string::npos) << "printed once";
  EXPECT_NE(printed.find(" progress 100 %, hh:mm:ss elapsed"), std::string::npos);
  EXPECT_EQ(printed.find(" progress 0 %"), std::string::npos);
  EXPECT_EQ(printed.find("@PROGRESS"), std::string::npos);
  // Nothing to count: one line at 100 %.
  const RunResult empty = Run({Level(3, 0)}, 2);
  int hundreds = 0;
  for (const std::string& l : SplitLines(empty.printed)) {
    hundreds += l.starts_with(" progress 100 %") ? 1 : 0;
  }
  EXPECT_EQ(hundreds, 1) << empty.printed;
}

TEST_F(ParallelRun, AnEmptyRunPrintsANewlineAndWritesAnEmptySummary) {
  std::ofstream(summary_) << "an earlier run\n";
  const RunResult run = Run({}, 4);
  EXPECT_EQ(run.failures, 0);
  EXPECT_EQ(run.printed, "\n");
  EXPECT_EQ(Summary(), "");
}

TEST_F(ParallelRun, ASummaryThatCannotBeWrittenIsOnlyPrinted) {
  summary_ = folder_.str() + "/no-such-folder/regression-summary.txt";
  const RunResult run = Run({Level(1, 3)}, 2);
  EXPECT_EQ(run.failures, 0);
  EXPECT_NE(WithoutDurations(run.printed)
                .find("\n  level 1                OK          3 frames in hh:mm:ss\n"),
            std::string::npos)
      << run.printed;
}

TEST_F(ParallelRun, WhatChildrenLeaveInTheirTemporaryFolderIsRemoved) {
  TempDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.str().c_str());
  Scripts({{1, "tmpfile\nsegv\n"}, {2, "tmpfile\nsay - OK\n"}});
  EXPECT_EQ(Run({Level(1, 3), Level(2, 3)}, 2).failures, 1);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST_F(ParallelRun, ManyChildrenRunOnceEachAndEachJobHasItsOwnChildsTime) {
  const std::string log = folder_.str() + "/runs.log";
  ScopedEnv logEnv("FAKE_CHILD_LOG", log.c_str());
  std::mt19937 random(3);
  std::vector<ParallelTest> tests;
  std::map<int, std::string> scripts;
  for (int level = 1; level <= 200; ++level) {
    tests.push_back(Level(level, static_cast<int>(random() % 50)));
    scripts[level] = "sleep " + std::to_string(random() % 20) + "\nsay - OK\n";
  }
  // A short test beside a slow one: its time is its own child's. The slow child is held until
  // the short one's result is printed (a slow child that held the short job's output open
  // would never be let go, and fail), then sleeps.
  const std::string shortReported = Gate("short-reported");
  scripts[201] = "say - OK\n";
  scripts[202] = "await " + shortReported + "\nsleep 3500\nsay - OK\n";
  tests.push_back({"--level 201", "short", 1000});
  tests.push_back({"--level 202", "slow", 1000});
  Scripts(scripts);
  const int descriptors = OpenDescriptors();
  const RunResult run = Run(tests, 8, [&](const std::string& printed) {
    if (printed.find("  short ") != std::string::npos) {
      Release(shortReported);
    }
  });
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(run.failures, 0) << run.printed;
  std::vector<std::string> started = SplitLines(ReadFileBytes(log));
  ASSERT_EQ(started.size(), tests.size());
  EXPECT_EQ(std::set<std::string>(started.begin(), started.end()).size(), tests.size())
      << "each test once";
  const std::string summary = Summary();
  EXPECT_GE(SummarySeconds(summary, "short                  OK       1000 frames in "), 0)
      << summary;
  EXPECT_GE(SummarySeconds(summary, "slow                   OK       1000 frames in "), 3)
      << summary;
}

TEST_F(ParallelRun, TestsStartLargestFirstAndTiesKeepTheirOrder) {
  const std::string log = folder_.str() + "/runs.log";
  ScopedEnv logEnv("FAKE_CHILD_LOG", log.c_str());
  const int frames[] = {5, 40, 5, 90, 0, 40, 7};
  std::vector<ParallelTest> tests;
  for (int level = 1; level <= 7; ++level) {
    tests.push_back(Level(level, frames[level - 1]));
  }
  // One worker: its children start in the run order.
  EXPECT_EQ(Run(tests, 1).failures, 0);
  const std::vector<std::string> expected = {"--level 4", "--level 2", "--level 6", "--level 7",
                                             "--level 1", "--level 3", "--level 5"};
  std::vector<std::string> started;
  for (const std::string& line : SplitLines(ReadFileBytes(log))) {
    started.push_back(line.substr(0, line.find(" --progress")));
  }
  EXPECT_EQ(started, expected);
}

// The run's output on a pseudo-terminal of `columns` x `rows` (read while it is written).
std::string RunOnTerminal(ParallelRunOptions options, const std::vector<ParallelTest>& tests,
                          unsigned short columns, unsigned short rows, PrintWatch watch) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = columns;
  size.ws_row = rows;
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  PrintedText printed(master, std::move(watch));
  options.out = fdopen(slave, "w");
  EXPECT_EQ(RunJobsInParallel(tests, 8, options), 0);
  std::fclose(options.out);
  std::string text = printed.Take();
  close(master);
  return text;
}

TEST_F(ParallelRun, OnATerminalTheViewIsRedrawnWithinItsWidth) {
  ScopedEnv ci("CI", nullptr);
  ScopedEnv actions("GITHUB_ACTIONS", nullptr);
  // Level 1 runs until the view has been drawn and erased once.
  const std::string redrawn = Gate("redrawn");
  Scripts({{1, "progress 1\nawait " + redrawn + "\nprogress 2\nsay - OK\n"}});
  std::vector<ParallelTest> tests = {Level(1, 4)};
  for (int i = 0; i < 100; ++i) {
    tests.push_back({"--level 2", "a test with a long name " + std::to_string(i), 3});
  }
  for (unsigned short columns : {80, 0}) {
    SCOPED_TRACE(columns);
    std::filesystem::remove(redrawn);
    const std::string printed =
        RunOnTerminal(Options(nullptr), tests, columns, 24, [&](const std::string& text) {
          if (text.find("\r\x1b[1A\x1b[2K") != std::string::npos) {
            Release(redrawn);
          }
        });
    EXPECT_NE(printed.find("\r\x1b[1A\x1b[2K"), std::string::npos) << "the last view is erased";
    EXPECT_EQ(printed.find(" progress "), std::string::npos) << "no CI lines";
    std::size_t longest = 0;
    std::size_t statusLines = 0;
    for (std::string line : SplitLines(printed)) {
      for (const std::string erase : {"\r", "\x1b[1A", "\x1b[2K"}) {
        for (std::size_t at; (at = line.find(erase)) != std::string::npos;) {
          line.erase(at, erase.size());
        }
      }
      longest = std::max(longest, line.size());
      statusLines += line.find_first_not_of("#X|/-\\.") == std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(longest, 79u);
    EXPECT_GT(statusLines, 0u) << "101 statuses fill a line of 79 and go on in the next";
  }
}

}  // namespace
