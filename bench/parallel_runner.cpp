// The parallel run of 32 fake children of 1 s each (a progress line every 10 ms, 200 other
// lines) on 4 workers in CI mode, against 4 plain threads that spawn the same children,
// drain their pipes and wait. Also reported: the parent's CPU time per job and the run's own
// estimates of the time left at 25, 50 and 75 % against the time that really was left.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/paired_ratio.h"
#include "regression/parallel/parallel_runner.h"
#include "tests/support/temp_dir.h"

// Times one parallel run of 32 fake children on 4 workers against 4 plain threads that take job
// numbers from a shared counter, spawn the child with its output on a pipe, drain the pipe and
// reap it. ChildScripts writes the child's script and sets the environment for the lifetime of
// each benchmark, so it is built before any run. The second benchmark parses the CI progress lines
// one run prints and compares each estimate of the time left with the time really left.
extern char** environ;

namespace {

constexpr int kJobs = 32;
constexpr int kWorkers = 4;

// 100 steps, each a progress line, two other lines and a 10 ms sleep: about 1 s and 200
// non-progress lines per child, then the closing OK line.
std::string ChildScript() {
  std::string script;
  for (int step = 1; step <= 100; ++step) {
    script += "progress " + std::to_string(step) + "\nsay line " + std::to_string(step) +
              "\nsay more\nsleep 10\n";
  }
  return script + "say - OK\n";
}

struct ChildScripts {
  TempDir folder;
  // Member order matters: folder is built first because this value is its path, and members are
  // destroyed in reverse, so the variables are restored before the folder goes.
  ScopedEnv scripts{"FAKE_CHILD_SCRIPTS", folder.str().c_str()};
  ScopedEnv ci{"CI", "1"};
  ChildScripts() { folder.Write("level1.txt", ChildScript()); }
};

std::vector<ParallelTest> Tests() {
  return std::vector<ParallelTest>(kJobs, ParallelTest{"--level 1", "level 1", 100});
}

double ParentCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Microseconds of both times are summed before dividing, so a carry past one second is kept: 0.6
  // s plus 0.7 s of microseconds gives 1.3 s.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void RunOneChild() {
  int ends[2];
  // O_CLOEXEC keeps this pipe out of children that other threads spawn meanwhile; one holding this
  // write end would delay this reader's end of file until it exits. The dup2 actions still give
  // this child the write end as stdout and stderr.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  char program[] = FAKE_REGRESSION_CHILD;
  char level[] = "--level";
  char one[] = "1";
  char progress[] = "--progress";
  char* argv[] = {program, level, one, progress, nullptr};
  pid_t pid = -1;
  posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read returns 0 once the child exits.
  close(ends[1]);
  char buffer[4095];
  while (read(ends[0], buffer, sizeof buffer) > 0) {
  }
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
}

void Reference() {
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kWorkers; ++i) {
    threads.emplace_back([&] {
      // fetch_add hands out each number from 0 to 31 to one thread only; a thread stops at the
      // first number at or past kJobs.
      while (next.fetch_add(1) < kJobs) {
        RunOneChild();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
}

void BM_ParallelRunnerAgainstPlainThreads(benchmark::State& state) {
  ChildScripts scripts;
  const std::vector<ParallelTest> tests = Tests();
  std::FILE* sink = std::fopen("/dev/null", "w");
  ParallelRunOptions options;
  options.childProgram = FAKE_REGRESSION_CHILD;
  options.summaryPath = scripts.folder.str() + "/summary.txt";
  options.out = sink;
  double cpu = 0;
  // Counted like cpu over every target call, warm and calibration calls included, so the per-job
  // figure divides by all of them.
  int runs = 0;  // the helper's warm call runs too
  TimeAgainstReference(
      state,
      [&] {
        const double before = ParentCpuSeconds();
        RunJobsInParallel(tests, kWorkers, options);
        cpu += ParentCpuSeconds() - before;
        ++runs;
      },
      Reference);
  // For example 0.64 s over 2 runs gives 0.64 * 1000 / 32 / 2 = 10 ms per job.
  state.counters["parent_cpu_ms_per_job"] = cpu * 1000 / kJobs / runs;
  std::fclose(sink);
}
BENCHMARK(BM_ParallelRunnerAgainstPlainThreads)->Iterations(2)->Unit(benchmark::kSecond);

// The estimate the CI lines print at 25, 50 and 75 % against the time the run then took.
void BM_EstimateAgainstTheTimeLeft(benchmark::State& state) {
  ChildScripts scripts;
  const std::vector<ParallelTest> tests = Tests();
  TempDir out;
  const std::string printedPath = out.str() + "/printed.txt";
  for (auto _ : state) {
    // Mode "w" truncates the file, so only the last iteration's lines remain.
    std::FILE* printed = std::fopen(printedPath.c_str(), "w");
    ParallelRunOptions options;
    options.childProgram = FAKE_REGRESSION_CHILD;
    options.summaryPath = scripts.folder.str() + "/summary.txt";
    options.out = printed;
    RunJobsInParallel(tests, kWorkers, options);
    std::fclose(printed);
  }
  const std::string text = ReadFileBytes(printedPath);
  // Groups: percent, then elapsed and left as hours, minutes and seconds.
  const std::regex line(R"( progress (\d+) %, (\d+):(\d+):(\d+) elapsed, (\d+):(\d+):(\d+) left)");
  std::vector<std::pair<int, std::pair<int, int>>> points;  // percent, (elapsed, estimate)
  int total = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    const auto& m = *it;
    const int elapsed = std::stoi(m[2]) * 3600 + std::stoi(m[3]) * 60 + std::stoi(m[4]);
    const int left = std::stoi(m[5]) * 3600 + std::stoi(m[6]) * 60 + std::stoi(m[7]);
    points.push_back({std::stoi(m[1]), {elapsed, left}});
    // The largest elapsed time printed is taken as the run's length, so the time really left at a
    // line is that minus the line's elapsed.
    total = std::max(total, elapsed);
  }
  for (int percent : {25, 50, 75}) {
    for (const auto& [at, times] : points) {
      // Points are in printed order, so the first line at or past each percent is used; a percent
      // no line reaches sets no counter.
      if (at >= percent) {
        state.counters["estimate_s_at_" + std::to_string(percent)] = times.second;
        state.counters["really_left_s_at_" + std::to_string(percent)] = total - times.first;
        break;
      }
    }
  }
}
BENCHMARK(BM_EstimateAgainstTheTimeLeft)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
