// The parallel run: worker threads start a child copy of the program per test and read its
// output through a pipe; the main thread prints progress and results and writes the summary.
#include "regression/parallel/parallel_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <thread>

#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"

// The process environment, copied for each child.
extern char** environ;

namespace {

// Matches fgets with a 4096-byte buffer: 4095 characters plus the terminator.
constexpr std::size_t kPieceLength = 4095;
constexpr std::string_view kProgressPrefix = "@PROGRESS ";

double SecondsSince(RunnerClock::time_point from) {
  return std::chrono::duration<double>(RunnerClock::now() - from).count();
}

// Splits on whitespace only, with no quoting, so one argument cannot contain a space.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// The environment of this process with TMPDIR replaced.
std::vector<std::string> ChildEnvironment(const std::string& tmpFolder) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "TMPDIR=", 7) != 0) {
      entries.emplace_back(*entry);
    }
  }
  entries.push_back("TMPDIR=" + tmpFolder);
  return entries;
}

// The pointers point into the strings, which must stay alive and unchanged until the spawn. The
// terminating null is what argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// A running child with its output pipe; -1 pid when it could not be started.
struct Child {
  pid_t pid = -1;
  int output = -1;
  std::string error;
};

Child SpawnChild(const std::string& program, const std::string& args,
                 const std::string& tmpFolder) {
  Child child;
  int pipeEnds[2];
  // Close-on-exec: a sibling child started meanwhile must not hold this job's write end.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    child.error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return child;
  }
  // The child gets argv[0] = program, then the words of args, then "--progress", which is always
  // appended.
  std::vector<std::string> argv = {program};
  for (std::string& word : Words(args)) {
    argv.push_back(std::move(word));
  }
  argv.emplace_back("--progress");
  std::vector<std::string> env = ChildEnvironment(tmpFolder);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error share the one pipe, so their order in the output is the
  // order of writing.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  // The program is taken as a path; there is no PATH search.
  const int status = posix_spawn(&child.pid, program.c_str(), &actions, nullptr,
                                 argvPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end, so read sees end of file once the child and its descendants
  // have closed theirs.
  close(pipeEnds[1]);
  // posix_spawn returns an error number instead of setting errno.
  if (status != 0) {
    close(pipeEnds[0]);
    child.pid = -1;
    child.error = "cannot start " + program + ": " + std::strerror(status);
    return child;
  }
  child.output = pipeEnds[0];
  return child;
}

// Splits the child's output into the pieces fgets would give (a line, or 4,095 characters of
// a longer one) and hands each to the job.
class OutputPieces {
 public:
  OutputPieces(RegressionJob& job) : job_(job) {}
  void Add(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      piece_ += bytes[i];
      // A piece ends at a newline or at 4095 characters, whichever comes first.
      if (bytes[i] == '\n' || piece_.size() == kPieceLength) {
        Flush();
      }
    }
  }
  void Flush() {
    if (piece_.empty()) {
      return;
    }
    // Progress lines update the job and never reach its output.
    if (piece_.starts_with(kProgressPrefix)) {
      // kept: the start-up is measured at each progress line that still finds progress 0.
      if (job_.progress.load() == 0) {
        job_.startupSeconds.store(SecondsSince(job_.startTime));
      }
      // For example, "@PROGRESS 40\n" stores 40, because the newline ends the digits.
      job_.progress.store(ProgressNumber(piece_.c_str() + kProgressPrefix.size()));
    } else {
      job_.output += piece_;
    }
    piece_.clear();
  }

 private:
  RegressionJob& job_;
  std::string piece_;
};

// Whether the child's output can be read before it has been silent for the limit.
bool OutputBeforeSilence(int fd, const RegressionJob& job, const ParallelRunOptions& options) {
  // A test can replace the wait.
  if (options.awaitOutput) {
    return options.awaitOutput(fd, job);
  }
  pollfd wait{fd, POLLIN, 0};
  int ready = 0;
  do {
    // The limit is in milliseconds. A poll error other than EINTR also returns true, so the
    // following read decides.
    ready = poll(&wait, 1, static_cast<int>(options.silenceLimit.count()));
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

// Reads the child's output to its end; a child silent for the limit is killed.
void ReadChildOutput(const Child& child, RegressionJob& job, const ParallelRunOptions& options) {
  OutputPieces pieces(job);
  char buffer[kPieceLength];
  bool killed = false;
  for (;;) {
    // After the kill there is no more waiting; the loop reads until end of file.
    if (!killed && !OutputBeforeSilence(child.output, job, options)) {
      kill(child.pid, SIGKILL);
      killed = true;
      // The partial piece is flushed first, so the note follows it in the output.
      pieces.Flush();
      // The limit is in milliseconds and is shown in whole seconds.
      job.output += "no output for " + std::to_string(options.silenceLimit.count() / 1000) + " s\n";
    }
    const ssize_t count = read(child.output, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // Both end of file and a read error end the loop.
    if (count <= 0) {
      break;
    }
    pieces.Add(buffer, static_cast<std::size_t>(count));
  }
  pieces.Flush();
  close(child.output);
}

// Waits for the child; true when it exited with 0. A signal's end is added to the output.
bool ChildExitedCleanly(const Child& child, RegressionJob& job) {
  int status = 0;
  // An interrupted wait is retried; any other failure counts as a failed test.
  while (waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) {
      job.output += std::string("cannot wait for the child: ") + std::strerror(errno) + "\n";
      return false;
    }
  }
  if (WIFSIGNALED(status)) {
    job.output += "terminated by signal " + std::to_string(WTERMSIG(status)) + "\n";
    return false;
  }
  // Passes only on a normal exit with status 0.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One instance is shared by all worker threads. next is the shared position in order.
struct WorkerState {
  const std::string& program;
  const std::string& tmpFolder;
  const ParallelRunOptions& options;
  const std::vector<std::size_t>& order;
  RegressionJobs& jobs;
  std::atomic<std::size_t> next{0};
};

// Each fetch_add hands out one position, so each job runs exactly once, and a thread stops once it
// passes the end.
void RunJobsWorker(WorkerState& state) {
  for (std::size_t at = state.next.fetch_add(1); at < state.order.size();
       at = state.next.fetch_add(1)) {
    RunChildTest(state.program, *state.jobs[state.order[at]], state.tmpFolder, state.options);
  }
}

// Largest expected frames first; ties keep the discovery order.
std::vector<std::size_t> RunOrder(const RegressionJobs& jobs) {
  // Example: expected frames 100, 300, 100 give the order 1, 0, 2.
  std::vector<std::size_t> order(jobs.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return jobs[a]->expectedFrames > jobs[b]->expectedFrames;
  });
  return order;
}

bool AllReported(const RegressionJobs& jobs) {
  return std::all_of(jobs.begin(), jobs.end(),
                     [](const auto& job) { return job->reported.load(); });
}

// The exchange lets each finished job be reported only once across both output loops.
bool TakeForReport(RegressionJob& job) {
  return job.finished.load(std::memory_order_acquire) && !job.reported.exchange(true);
}

void ShowProgressLines(const RegressionJobs& jobs, int workers, RunnerClock::time_point runStart,
                       const ParallelRunOptions& options) {
  std::FILE* out = options.out;
  int64_t total = 0;
  for (const auto& job : jobs) {
    total += job->expectedFrames;
  }
  // Counts only job results reported by this loop; the percentage reaches 100 because a finished
  // job's progress is set to its expected frames.
  int lastPercent = 0;
  int reported = 0;
  for (;;) {
    for (const auto& job : jobs) {
      if (!TakeForReport(*job)) {
        continue;
      }
      ++reported;
      if (job->failed.load()) {
        std::fputs(job->output.c_str(), out);
      }
      std::fprintf(out, "  %-22s %-6s %6d frames in %s  (%d/%d tests)\n", job->displayName.c_str(),
                   job->failed.load() ? "FAILED" : "OK", job->expectedFrames,
                   FormatDuration(job->totalSeconds.load()).c_str(), reported,
                   static_cast<int>(jobs.size()));
    }
    int64_t done = 0;
    for (const auto& job : jobs) {
      done += job->progress.load();
    }
    // With no expected frames, the percentage shows 100.
    const int percent = total < 1 ? 100 : static_cast<int>(done * 100 / total);
    if (percent >= lastPercent + 5) {
      // Rounds down to a multiple of 5. A jump from 0 to 13 % prints 10 %, and the next line comes
      // at 15 %.
      lastPercent = percent / 5 * 5;
      std::fprintf(
          out, " progress %d %%, %s elapsed, %s left\n", lastPercent,
          FormatDuration(SecondsSince(runStart)).c_str(),
          FormatDuration(EstimateRemainingSeconds(jobs, workers, RunnerClock::now())).c_str());
    }
    std::fflush(out);
    // Checked after printing, so the last results and the last progress line appear before
    // returning.
    if (AllReported(jobs)) {
      return;
    }
    std::this_thread::sleep_for(options.ciPause);
  }
}

void ShowProgressView(const RegressionJobs& jobs, int workers, RunnerClock::time_point runStart,
                      const ParallelRunOptions& options) {
  std::FILE* out = options.out;
  std::size_t linesDrawn = 0;
  int viewCount = 0;
  // After ShowProgressLines has reported every job, this loop does not run.
  while (!AllReported(jobs)) {
    // Each escape sequence moves up one line and clears it, erasing the lines of the previous
    // view.
    for (std::size_t i = 0; i < linesDrawn; ++i) {
      std::fputs("\r\x1b[1A\x1b[2K", out);
    }
    for (const auto& job : jobs) {
      // Only failed jobs are printed; passed ones are just marked as reported.
      if (TakeForReport(*job) && job->failed.load()) {
        std::fputs(job->output.c_str(), out);
        std::fprintf(out, "  %-22s FAILED %d frames in %s\n\n", job->displayName.c_str(),
                     job->expectedFrames, FormatDuration(job->totalSeconds.load()).c_str());
      }
    }
    const std::vector<std::string> lines =
        DrawJobsView(jobs, runStart, viewCount++, workers, ConsoleWidth(out), RunnerClock::now());
    for (const std::string& line : lines) {
      std::fprintf(out, "%s\n", line.c_str());
    }
    std::fflush(out);
    std::this_thread::sleep_for(options.viewPause);
    linesDrawn = lines.size();
  }
}

void WriteSummary(RegressionJobs& jobs, const ParallelRunOptions& options) {
  // Sorts the jobs in place, so job indices no longer match the run order. The threads are joined
  // before this.
  std::sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) {
    return NaturalLess(a->displayName, b->displayName);
  });
  std::fputs("\n", options.out);
  // By default the summary goes next to the executable.
  const std::string path = options.summaryPath.empty()
                               ? GetExeDirectory() + "/regression-summary.txt"
                               : options.summaryPath;
  std::FILE* file = std::fopen(path.c_str(), "w");
  // A file that cannot be opened only gives a warning; the summary is still printed to the output.
  if (file == nullptr) {
    Log().warn("cannot write the summary {}: {}", path, std::strerror(errno));
  }
  for (const auto& job : jobs) {
    char line[256];
    std::snprintf(line, sizeof line, "  %-22s %-6s %6d frames in %s\n", job->displayName.c_str(),
                  job->failed.load() ? "FAILED" : "OK", job->expectedFrames,
                  FormatDuration(job->totalSeconds.load()).c_str());
    std::fputs(line, options.out);
    if (file != nullptr) {
      std::fputs(line, file);
    }
  }
  if (file != nullptr) {
    std::fclose(file);
  }
  std::fflush(options.out);
}

// A private folder the children get as TMPDIR, removed with what they left in it.
class RunTmpFolder {
 public:
  RunTmpFolder() {
    // mkdtemp fills in the XXXXXX. On failure the path stays empty and the children get an empty
    // TMPDIR.
    std::string pattern = (std::filesystem::temp_directory_path() / "velkor-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  // Passing an error code keeps the destructor from throwing.
  ~RunTmpFolder() {
    std::error_code ignored;
    if (!path_.empty()) {
      std::filesystem::remove_all(path_, ignored);
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string OwnProgram() {
  std::error_code error;
  // Reads the program's own path from /proc; on failure an empty program name is passed to
  // SpawnChild.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

}  // namespace

void RunChildTest(const std::string& program, RegressionJob& job, const std::string& tmpFolder,
                  const ParallelRunOptions& options) {
  // startTime is written before the release store of started, so a reader that sees started also
  // sees the start time.
  job.startTime = RunnerClock::now();
  job.started.store(true, std::memory_order_release);
  bool passed = false;
  const Child child = SpawnChild(program, job.childArgs, tmpFolder);
  if (child.pid < 0) {
    job.output += child.error + "\n";
  } else {
    ReadChildOutput(child, job, options);
    // A pass needs exit status 0 and "- OK" somewhere in the output.
    passed = ChildExitedCleanly(child, job) && job.output.find("- OK") != std::string::npos;
  }
  job.failed.store(!passed);
  job.totalSeconds.store(SecondsSince(job.startTime));
  // Progress is set to the expected frames, so the run totals add up to 100 %.
  job.progress.store(job.expectedFrames);
  // Stored last with release, so a reader that sees finished also sees failed, totalSeconds and
  // output.
  job.finished.store(true, std::memory_order_release);
}

int RunJobsInParallel(const std::vector<ParallelTest>& tests, int workers,
                      const ParallelRunOptions& options) {
  RegressionJobs jobs;
  for (const ParallelTest& test : tests) {
    auto job = std::make_unique<RegressionJob>();
    job->childArgs = test.childArgs;
    job->displayName = test.displayName;
    job->expectedFrames = test.expectedFrames;
    jobs.push_back(std::move(job));
  }
  const std::vector<std::size_t> order = RunOrder(jobs);
  const std::string program = options.childProgram.empty() ? OwnProgram() : options.childProgram;
  // The folder outlives the children, since the threads are joined before it is destroyed.
  const RunTmpFolder tmpFolder;
  const RunnerClock::time_point runStart = RunnerClock::now();
  // The state lives on this stack frame; every thread is joined before it goes away.
  WorkerState state{program, tmpFolder.path(), options, order, jobs};
  std::vector<std::thread> threads;
  for (int i = 0; i < workers; ++i) {
    threads.emplace_back(RunJobsWorker, std::ref(state));
  }
  // CI mode applies when either environment variable is set or the output is not a terminal.
  const bool ciMode = std::getenv("GITHUB_ACTIONS") != nullptr || std::getenv("CI") != nullptr ||
                      !isatty(fileno(options.out));
  if (ciMode && !jobs.empty()) {
    ShowProgressLines(jobs, workers, runStart, options);
  }
  // Also runs in CI mode, where it returns at once because every job has been reported.
  ShowProgressView(jobs, workers, runStart, options);
  for (std::thread& thread : threads) {
    thread.join();
  }
  WriteSummary(jobs, options);
  // Returns the number of failed tests, so 0 means every test passed.
  return static_cast<int>(
      std::count_if(jobs.begin(), jobs.end(), [](const auto& job) { return job->failed.load(); }));
}
