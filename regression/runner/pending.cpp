// Placeholder of the parallel runner until it is built: the tests run one after the other.
#include "engine/shell/core/pending.h"
#include "regression/runner/runner.h"

VELKOR_PENDING int RunTestsInParallel(const std::vector<RegressionTest>& tests, int workers,
                                      const std::string& program) {
  VELKOR_PENDING_BODY(RunTestsInParallel, tests, workers, program);
  int failures = 0;
  for (const RegressionTest& test : tests) {
    if (!test.invalid.empty() ||
        RunRegressionTest(test.level, test.type, test.afterloadNumber, test.saveIndex,
                          test.playFile, test.steps, test.intervalSave, test.recordFolder) != 0) {
      ++failures;
    }
  }
  return failures;
}
