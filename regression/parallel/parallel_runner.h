#pragma once
// The parallel run of the regression tests: each test in a child copy of the program, worker
// threads that start the children and read their output, and a main thread that shows their
// progress and writes the sorted summary. It knows the tests only by their child arguments,
// names and frames, so it stands on the core alone.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using RunnerClock = std::chrono::steady_clock;

// One test as the parallel run sees it.
struct ParallelTest {
  std::string childArgs;
  std::string displayName;
  int expectedFrames = 0;
};

// One child run. A worker writes the plain fields before it stores `started` (start time) or
// `finished` (output, verdict): the main thread reads them only after it has seen that flag.
struct RegressionJob {
  std::string childArgs;
  std::string displayName;
  int expectedFrames = 0;
  std::atomic<int> progress{0};
  std::atomic<bool> started{false};
  std::atomic<bool> reported{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> failed{false};
  RunnerClock::time_point startTime{};
  std::atomic<double> startupSeconds{0};
  std::atomic<double> totalSeconds{0};
  std::string output;
};
using RegressionJobs = std::vector<std::unique_ptr<RegressionJob>>;

struct ParallelRunOptions {
  // The program each child runs; empty: this program (its procfs link).
  std::string childProgram;
  // Where the summary goes; empty: regression-summary.txt beside this program.
  std::string summaryPath;
  // Where progress and results are printed.
  std::FILE* out = stdout;
  std::chrono::milliseconds ciPause{1000};
  std::chrono::milliseconds viewPause{250};
  // A child that writes nothing for this long is killed and fails.
  std::chrono::milliseconds silenceLimit{600000};
  // Waits until the child's output `fd` can be read (true) or the child has been silent for
  // the limit (false); `job` holds what the child said so far. Empty: poll() for the limit. A
  // test ends a silence on an event of its child rather than on the clock.
  std::function<bool(int fd, const RegressionJob& job)> awaitOutput;
};

// "hh:mm:ss" of the whole seconds; below 0 or past 99:59:59 it is 00:00:00.
std::string FormatDuration(double seconds);
// The summary's order: digit runs compare by value, other bytes as signed chars.
bool NaturalLess(const std::string& a, const std::string& b);
// The number of an "@PROGRESS " line as atoi reads it, held to int.
int ProgressNumber(const char* text);

// Seconds until every job has ended on `workers` workers; 0 when nothing can be estimated.
double EstimateRemainingSeconds(const RegressionJobs& jobs, int workers,
                                RunnerClock::time_point now);
// The interactive view's lines, cut to `width` characters.
std::vector<std::string> DrawJobsView(const RegressionJobs& jobs, RunnerClock::time_point runStart,
                                      int spinnerStep, int workers, int width,
                                      RunnerClock::time_point now);
// The width the view may use on the terminal `file` is: one less than its columns, 79 when
// it cannot be asked.
int ConsoleWidth(std::FILE* file);

// Runs one job's child to its end: `program` with the job's arguments and "--progress",
// TMPDIR set to `tmpFolder`.
void RunChildTest(const std::string& program, RegressionJob& job, const std::string& tmpFolder,
                  const ParallelRunOptions& options);

// Runs every test in a child on `workers` threads, prints progress and results, writes the
// summary; the number of failed tests.
int RunJobsInParallel(const std::vector<ParallelTest>& tests, int workers,
                      const ParallelRunOptions& options);
