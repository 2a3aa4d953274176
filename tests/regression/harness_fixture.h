#pragma once
// What every harness test starts from: a logger, a regressions folder of its own and the
// harness globals as a fresh process has them, put back after the test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/shell/core/logging.h"
#include "regression/checkpoint_frames.h"
#include "regression/harness.h"
#include "regression/runner/runner.h"
#include "regression/sequence/sequence_conversion.h"
#include "tests/support/log_capture.h"
#include "tests/support/regressions_tree.h"
#include "tests/support/temp_dir.h"

inline void ResetHarnessGlobals() {
  UnderHarness = false;
  CheckpointEnabled = 0;
  RegressionTestFolder.clear();
  PackedDataFile.clear();
  HarnessExitStatus = nullptr;
  ProgressBarEnabled = false;
  ExpectedFrames = 0;
  CompareFromFrame = 0;
  ResaveRun = false;
  PackedDataRequested = false;
  CheckpointCounters = {};
  std::memset(ThingCompareMask, 0, sizeof ThingCompareMask);
  ResetSequenceReaders();
  SetProgressClock({});
  SetRegressionGameMain({});
  SetCheckpointFrameSink({});
  regression_runner_testing::SetRegressionsFolder("");
  regression_runner_testing::SetConfigPath("");
  regression_runner_testing::ResetPackedDataPath();
  RemoveHarnessTempFolders();  // what a run's packed data and saves made
}

// True when a logged line holds `text`.
inline bool HasLine(LogCaptureSink& sink, const std::string& text) {
  for (const std::string& line : sink.Lines()) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class HarnessTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (MainLogger == nullptr) {
      static TempDir logFolder;
      ScopedCwd cwd(logFolder.path());  // log.txt goes there
      InitLogging(2);
    }
  }

  void SetUp() override {
    ResetHarnessGlobals();
    regression_runner_testing::SetRegressionsFolder(tree_.Root().string());
    capture_ = std::make_unique<ScopedLogCapture>();
  }
  void TearDown() override {
    capture_.reset();
    ResetHarnessGlobals();
  }

  LogCaptureSink& Logged() { return capture_->sink(); }

  TempDir dir_;
  RegressionsTree tree_{dir_.path() / "regressions"};
  std::unique_ptr<ScopedLogCapture> capture_;
};
