// What the parallel run shows: the estimate of the time left, the interactive view and the
// summary's order. Pure over the jobs and a given "now".
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <queue>

#include "regression/parallel/parallel_runner.h"

namespace {

// Cells of a job's bar in the interactive view.
constexpr int kBarCells = 20;
// Used when the terminal size cannot be read.
constexpr int kDefaultWidth = 79;

double SecondsBetween(RunnerClock::time_point from, RunnerClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// Only the ASCII digits count, whatever the locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digit run of `s` from `at` without its leading zeros; `at` moves past the run.
std::string_view DigitRunValue(const std::string& s, std::size_t& at) {
  const std::size_t begin = at;
  while (at < s.size() && IsDigit(s[at])) {
    ++at;
  }
  std::size_t first = begin;
  while (first < at && s[first] == '0') {
    ++first;
  }
  return std::string_view(s).substr(first, at - first);
}

// Output longer than 511 characters is truncated by snprintf.
std::string Format(const char* format, auto... values) {
  char line[512];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

std::string Cut(std::string line, int width) {
  if (static_cast<int>(line.size()) > width) {
    line.resize(static_cast<std::size_t>(width));
  }
  return line;
}

// A finished job reports its stored total; a running one reports the time since its start.
double RunSeconds(const RegressionJob& job, RunnerClock::time_point now) {
  return job.finished.load(std::memory_order_acquire) ? job.totalSeconds.load()
                                                      : SecondsBetween(job.startTime, now);
}

bool IsRunning(const RegressionJob& job) {
  return job.started.load(std::memory_order_acquire) &&
         !job.finished.load(std::memory_order_acquire);
}

std::string JobLine(const RegressionJob& job, RunnerClock::time_point now) {
  const int progress = job.progress.load();
  const int expected = job.expectedFrames;
  const double elapsed = SecondsBetween(job.startTime, now);
  const double left =
      progress <= 0 ? 0.0
                    : (expected - progress) * (elapsed - job.startupSeconds.load()) / progress;
  const double done = expected <= 0 ? 0.0 : static_cast<double>(progress) / expected;
  const int cells = static_cast<int>(done * kBarCells + 0.5);
  const std::string bar =
      "[" + std::string(static_cast<std::size_t>(std::max(cells, 0)), '=') +
      std::string(static_cast<std::size_t>(std::max(kBarCells - cells, 0)), '.') + "]";
  return Format("  %-22s %s %5d/%-5d frames, %5d left, %s elapsed, %s left",
                job.displayName.c_str(), bar.c_str(), progress, expected, expected - progress,
                FormatDuration(elapsed).c_str(), FormatDuration(left).c_str());
}

// 'X' means failed, '#' passed, a spinner character running, '.' not yet started.
char StatusOf(const RegressionJob& job, int spinnerStep) {
  if (job.finished.load(std::memory_order_acquire)) {
    return job.failed.load() ? 'X' : '#';
  }
  if (job.started.load(std::memory_order_acquire)) {
    // The spinner turns one step per redraw of the view.
    return "|/-\\"[spinnerStep % 4];
  }
  return '.';
}

}  // namespace

std::string FormatDuration(double seconds) {
  constexpr double kLongest = 359999;
  // 359999 s is 99:59:59. Negative or larger values are shown as 00:00:00.
  const int whole = seconds < 0 || seconds > kLongest ? 0 : static_cast<int>(seconds);
  return Format("%02d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
}

// Digit runs compare by value, so "t9" sorts before "t10", and "t05" and "t5" count as equal.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // kept: the runs compare by value ("05" equals "5"); compared as text without leading
      // zeros, a run of any length has an order.
      const std::string_view x = DigitRunValue(a, i);
      const std::string_view y = DigitRunValue(b, j);
      if (x.size() != y.size()) {
        return x.size() < y.size();
      }
      if (x != y) {
        return x < y;
      }
      continue;
    }
    // As signed chars, bytes above 127 sort before every ASCII character.
    const auto x = static_cast<signed char>(a[i]);
    const auto y = static_cast<signed char>(b[j]);
    if (x != y) {
      return x < y;
    }
    ++i;
    ++j;
  }
  // When one string is used up, the one with less left is smaller. Equal remainders give false
  // both ways.
  return a.size() - i < b.size() - j;
}

// Works like atoi but saturates. It skips whitespace, reads an optional sign, then digits up to
// the first non-digit. "abc" gives 0, "99999999999" gives INT_MAX, and its negative gives INT_MIN.
int ProgressNumber(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
    ++text;
  }
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') {
    ++text;
  }
  int64_t value = 0;
  for (; IsDigit(*text); ++text) {
    // The cap at INT_MAX + 1 keeps the int64 product from overflowing and still lets the negative
    // side reach INT_MIN.
    value = std::min<int64_t>(value * 10 + (*text - '0'), int64_t{INT_MAX} + 1);
  }
  return static_cast<int>(std::clamp<int64_t>(negative ? -value : value, INT_MIN, INT_MAX));
}

// Pools frames per second of work after start-up over all started jobs. Waiting jobs, largest
// first, go to the least loaded worker, and the result is the largest load. Example: rate 10
// frames/s, 2 workers, one running job with 100 frames left (load 10), waiting jobs of 300 and 50,
// average start-up 2 s: 300 gives 0 + 30 + 2 = 32 and 50 gives 10 + 5 + 2 = 17, so 32 s.
double EstimateRemainingSeconds(const RegressionJobs& jobs, int workers,
                                RunnerClock::time_point now) {
  double frames = 0;
  double seconds = 0;
  double startupSum = 0;
  int startupCount = 0;
  for (const auto& job : jobs) {
    if (!job->started.load(std::memory_order_acquire)) {
      continue;
    }
    const double startup = job->startupSeconds.load();
    frames += job->progress.load();
    seconds += RunSeconds(*job, now) - startup;
    if (startup > 0) {
      startupSum += startup;
      ++startupCount;
    }
  }
  // Before any frame or measured time, there is no rate and the estimate is 0.
  if (frames <= 0 || seconds <= 0) {
    return 0;
  }
  const double rate = frames / seconds;
  const double averageStartup = startupCount > 0 ? startupSum / startupCount : 0;
  std::vector<double> loads;
  std::vector<int> waiting;
  for (const auto& job : jobs) {
    if (!job->started.load(std::memory_order_acquire)) {
      waiting.push_back(job->expectedFrames);
    } else if (IsRunning(*job)) {
      const int progress = job->progress.load();
      double load = (job->expectedFrames - progress) / rate;
      // A running job without progress yet adds whatever is left of the average start-up.
      if (progress < 1) {
        load += std::max(averageStartup - SecondsBetween(job->startTime, now), 0.0);
      }
      loads.push_back(load);
    }
  }
  // Idle workers enter the queue with load 0.
  while (static_cast<int>(loads.size()) < workers) {
    loads.push_back(0);
  }
  std::sort(waiting.begin(), waiting.end(), std::greater<>());
  std::priority_queue<double, std::vector<double>, std::greater<>> smallest(loads.begin(),
                                                                            loads.end());
  double largest = loads.empty() ? 0 : *std::max_element(loads.begin(), loads.end());
  for (int expected : waiting) {
    const double load = smallest.top() + expected / rate + averageStartup;
    smallest.pop();
    smallest.push(load);
    largest = std::max(largest, load);
  }
  return largest;
}

// Lines are one per running job, cut to the width, then the status characters of all jobs wrapped
// at the width, then the totals. The totals join the last status line when they fit; otherwise
// they go on a line of their own without their leading space.
std::vector<std::string> DrawJobsView(const RegressionJobs& jobs, RunnerClock::time_point runStart,
                                      int spinnerStep, int workers, int width,
                                      RunnerClock::time_point now) {
  width = std::max(width, 1);
  std::vector<std::string> lines;
  std::string status;
  int finished = 0;
  for (const auto& job : jobs) {
    status += StatusOf(*job, spinnerStep);
    finished += job->finished.load(std::memory_order_acquire) ? 1 : 0;
    if (IsRunning(*job)) {
      lines.push_back(Cut(JobLine(*job, now), width));
    }
  }
  const bool hasStatus = !status.empty();
  for (std::size_t at = 0; at < status.size(); at += static_cast<std::size_t>(width)) {
    lines.push_back(status.substr(at, static_cast<std::size_t>(width)));
  }
  const std::string totals =
      Format(" %d/%d tests, %s elapsed, %s left", finished, static_cast<int>(jobs.size()),
             FormatDuration(SecondsBetween(runStart, now)).c_str(),
             FormatDuration(EstimateRemainingSeconds(jobs, workers, now)).c_str());
  // With a non-empty status, the last line is always a status line.
  if (hasStatus && lines.back().size() + totals.size() <= static_cast<std::size_t>(width)) {
    lines.back() += totals;
  } else {
    lines.push_back(Cut(totals.substr(1), width));
  }
  return lines;
}

int ConsoleWidth(std::FILE* file) {
  winsize size{};
  // mend: a terminal without a size answers 0 columns; the view then had no width at all.
  if (ioctl(fileno(file), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return kDefaultWidth;
  }
  // Returns one column less than the terminal reports, and at least 1.
  return std::max(size.ws_col - 1, 1);
}
