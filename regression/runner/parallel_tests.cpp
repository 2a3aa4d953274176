// The discovered tests handed to the parallel run: the filter options that make a child copy
// of this program run one test alone, and the name the view and the summary show.
#include <algorithm>

#include "regression/harness.h"
#include "regression/parallel/parallel_runner.h"
#include "regression/runner/runner.h"

std::string JobChildArgs(const RegressionTest& test) {
  std::string args;
  if (!test.recordFolder.empty()) {
    const std::size_t digits = std::min<std::size_t>(6, test.recordFolder.size());
    args =
        "--record " + test.recordFolder.substr(digits) + " --level " + std::to_string(test.level);
  } else if (test.afterloadNumber < 1) {
    args = "--level " + std::to_string(test.level);
  } else {
    args = "--afterload " + std::to_string(test.afterloadNumber);
  }
  if (PackedDataRequested) {
    args += " --packed_data";
  }
  return args;
}

std::string JobDisplayName(const RegressionTest& test) {
  if (!test.recordFolder.empty()) {
    return test.recordFolder + " level " + std::to_string(test.level);
  }
  if (test.afterloadNumber < 1) {
    return "level " + std::to_string(test.level);
  }
  return "afterload " + std::to_string(test.afterloadNumber) + " level " +
         std::to_string(test.level);
}

int RunTestsInParallel(const std::vector<RegressionTest>& tests, int workers,
                       const std::string& /*program*/) {
  std::vector<ParallelTest> jobs;
  for (const RegressionTest& test : tests) {
    jobs.push_back({JobChildArgs(test), JobDisplayName(test), test.steps});
  }
  // The children are started from the program's procfs link, not from argv[0], which may be
  // a bare name found through PATH.
  return RunJobsInParallel(jobs, workers, ParallelRunOptions{});
}
