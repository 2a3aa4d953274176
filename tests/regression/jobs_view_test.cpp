// The parallel run's pure parts: durations, the summary's order, progress numbers, the
// estimate of the time left and the interactive view, over jobs made by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "regression/parallel/parallel_runner.h"

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// A fixed instant one hour past the clock's epoch: every estimate and view in these tests is
// computed from it, so SecondsAgo of up to an hour never goes before the epoch.
const RunnerClock::time_point kNow = RunnerClock::time_point{} + std::chrono::hours(1);

// Fractional seconds become the clock's own duration, so SecondsAgo(0.5) is half a second before
// kNow.
RunnerClock::time_point SecondsAgo(double seconds) {
  return kNow - duration_cast<RunnerClock::duration>(std::chrono::duration<double>(seconds));
}

// A job as a test writes it. A waiting job keeps only its name and expected frames. A running or
// ended job also gets a start time, its progress and its start-up seconds.
struct JobSpec {
  std::string name;
  int expected;
  enum { kWaiting, kRunning, kPassed, kFailed } state;
  int progress = 0;
  double seconds = 0;  // since its start, or its total when it ended
  double startup = 0;
};

RegressionJobs MakeJobs(const std::vector<JobSpec>& specs) {
  RegressionJobs jobs;
  for (const JobSpec& spec : specs) {
    auto job = std::make_unique<RegressionJob>();
    job->displayName = spec.name;
    job->expectedFrames = spec.expected;
    if (spec.state != JobSpec::kWaiting) {
      job->startTime = SecondsAgo(spec.seconds);
      job->started = true;
      job->progress = spec.progress;
      job->startupSeconds = spec.startup;
    }
    // An ended job's progress is forced to its expected frames, whatever the spec gave, and its
    // seconds become its total.
    if (spec.state == JobSpec::kPassed || spec.state == JobSpec::kFailed) {
      job->totalSeconds = spec.seconds;
      job->progress = spec.expected;
      job->failed = spec.state == JobSpec::kFailed;
      job->finished = true;
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

// 3725.9 s truncates to 3725 s, which is 1 h 2 min 5 s. 359999 s is the largest value that prints
// (99:59:59). 100 hours and any negative value print as zeros.
TEST(JobsView, DurationsAreWholeSecondsWithinNinetyNineHours) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{3725.9, "01:02:05"}, {0.99, "00:00:00"}, {359999, "99:59:59"},
               {360000, "00:00:00"}, {-1, "00:00:00"},   {-0.5, "00:00:00"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
  }
}

// Digit runs compare by value, so 2 comes before 10, even past the range of any integer type. "05"
// and "5" are neither less than the other. A name that is a prefix of another sorts first.
TEST(JobsView, NamesSortWithTheirNumbersByValue) {
  const struct {
    const char* a;
    const char* b;
    bool less;
  } pairs[] = {
      {"level 2", "level 10", true},
      {"level 10", "level 2", false},
      {"afterload 3 level 1", "level 1", true},
      {"record001 level 9", "record002 level 1", true},
      {"level 05", "level 5", false},
      {"level 5", "level 05", false},
      {"level 1", "level 1x", true},
      {"level 1x", "level 1", false},
      {"level 9", "level 1234567890123456789012345", true},
      {"level 1234567890123456789012345", "level 1234567890123456789012346", true},
      {"\xC3", "a", true},  // bytes compare signed
      {"", "a", true},
      {"a", "a", false},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(NaturalLess(p.a, p.b), p.less) << p.a << " < " << p.b;
  }
  const std::vector<std::string> sorted = {"afterload 1 level 3",
                                           "afterload 2 level 1",
                                           "afterload 10 level 1",
                                           "level 1",
                                           "level 2",
                                           "level 10",
                                           "record001 level 9",
                                           "record002 level 1",
                                           "record002 level 12"};
  std::vector<std::string> shuffled = sorted;
  // The fixed seed makes the shuffle repeat run to run. Sorting with NaturalLess must give back
  // the listed order.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::stable_sort(shuffled.begin(), shuffled.end(), NaturalLess);
  EXPECT_EQ(shuffled, sorted);
}

// Leading spaces are skipped and trailing text is ignored. No digits gives 0, and values out of
// range clamp to INT_MAX or INT_MIN.
TEST(JobsView, ProgressNumbersReadAsAtoiHeldToInt) {
  const struct {
    const char* text;
    int number;
  } cases[] = {{"20\n", 20},
               {" 7", 7},
               {"-3", -3},
               {"abc", 0},
               {"12abc", 12},
               {"99999999999999999999", INT_MAX},
               {"-99999999999999999999", INT_MIN}};
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressNumber(c.text), c.number) << c.text;
  }
}

TEST(JobsView, TheEstimatePacksWaitingTestsOntoTheLeastLoadedWorker) {
  // Rate 110 frames in 14 s; A needs 50 more frames; D then C go to the free worker and to A's.
  const RegressionJobs jobs = MakeJobs({{"A", 100, JobSpec::kRunning, 50, 10, 2},
                                        {"B", 60, JobSpec::kPassed, 60, 8, 2},
                                        {"C", 40, JobSpec::kWaiting},
                                        {"D", 80, JobSpec::kWaiting}});
  // The rate is 110 frames over 14 s past start-up (A: 50 frames in 10 - 2 s; B: 60 frames in 8 -
  // 2 s), so r ≈ 7.86 frames/s. A's worker: 50/r ≈ 6.36 s, then C with 2 s of start-up and 40/r ≈
  // 5.09 s, 13.45 s in all. The free worker: D with 2 + 80/r ≈ 12.18 s. The later of the two is
  // the estimate.
  EXPECT_NEAR(EstimateRemainingSeconds(jobs, 2, kNow), 50 / (110.0 / 14) + 40 / (110.0 / 14) + 2,
              1e-9);
  EXPECT_NEAR(EstimateRemainingSeconds(jobs, 2, kNow), 13.4545, 1e-3);
  // Without a started job, or without any frame done, there is no rate, and the estimate is 0.
  EXPECT_EQ(EstimateRemainingSeconds(MakeJobs({{"C", 40, JobSpec::kWaiting}}), 2, kNow), 0)
      << "nothing started";
  EXPECT_EQ(EstimateRemainingSeconds(MakeJobs({{"A", 100, JobSpec::kRunning, 0, 5, 0}}), 2, kNow),
            0)
      << "no frames yet";
  // A job still at progress 0 adds the part of the average start-up it has not spent.
  const RegressionJobs starting =
      MakeJobs({{"B", 60, JobSpec::kPassed, 60, 8, 2}, {"E", 60, JobSpec::kRunning, 0, 0.5, 0}});
  // E's half second counts toward the rate: 60 frames in 6 + 0.5 s. E then needs 60/r plus the 2 s
  // start-up, less the 0.5 s it has already run: 1.5 s.
  EXPECT_NEAR(EstimateRemainingSeconds(starting, 2, kNow), 60 / (60.0 / 6.5) + 1.5, 1e-9);
}

TEST(JobsView, TheViewShowsStatusBarsAndTotalsCutToTheWidth) {
  const RegressionJobs jobs = MakeJobs({{"level 1", 10, JobSpec::kPassed, 10, 3, 1},
                                        {"level 2", 10, JobSpec::kFailed, 10, 3, 1},
                                        {"level 5", 100, JobSpec::kRunning, 40, 20, 4},
                                        {"level 6", 10, JobSpec::kWaiting}});
  const RunnerClock::time_point runStart = SecondsAgo(30);
  for (int step = 0; step < 4; ++step) {
    const std::vector<std::string> lines = DrawJobsView(jobs, runStart, step, 2, 79, kNow);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 4), std::string("#X") + "|/-\\"[step] + ".");
  }
  const std::vector<std::string> lines = DrawJobsView(jobs, runStart, 0, 2, 79, kNow);
  // The running job's own rate gives its time left: 40 frames in 20 - 4 = 16 s is 2.5 frames/s, so
  // 60 frames take 24 s. 40 % fills 8 of the bar's 20 cells.
  const std::string whole =
      "  level 5                [========............]    40/100   frames,    60 left, "
      "00:00:20 elapsed, 00:00:24 left";
  EXPECT_EQ(lines[0], whole.substr(0, 79));
  // Two of the four tests have ended. runStart was 30 s before kNow.
  EXPECT_TRUE(lines[1].starts_with("#X|. 2/4 tests, 00:00:30 elapsed, ")) << lines[1];
  // Narrow: the job line is cut, the status fills its line and the totals get their own.
  const std::vector<std::string> narrow = DrawJobsView(jobs, runStart, 0, 2, 40, kNow);
  ASSERT_EQ(narrow.size(), 3u);
  EXPECT_EQ(narrow[0].size(), 40u);
  EXPECT_EQ(narrow[1], "#X|.");
  EXPECT_TRUE(narrow[2].starts_with("2/4 tests, 00:00:30 elapsed")) << narrow[2];
  for (const std::string& line : DrawJobsView(jobs, runStart, 0, 2, 0, kNow)) {
    EXPECT_LE(line.size(), 1u) << "a width below 1 counts as 1";
  }
}

}  // namespace
