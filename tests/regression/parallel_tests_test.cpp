// How the discovered tests reach the parallel run: each kind's child arguments and name.
#include <gtest/gtest.h>

#include "regression/harness.h"
#include "regression/runner/runner.h"

namespace {

// Each kind is told apart by which field it sets: an afterload number or a record folder, with
// level tests setting only the level.
TEST(ParallelTests, EachKindGetsItsChildArgumentsAndName) {
  RegressionTest level;
  level.level = 5;
  RegressionTest afterload;
  afterload.afterloadNumber = 3;
  afterload.level = 1;
  RegressionTest record;
  record.recordFolder = "record003";
  record.level = 2;
  // The record folder "record003" becomes "--record 003": the word is dropped and the digits kept.
  // An afterload's arguments leave out its level, but its name keeps it.
  const struct {
    const RegressionTest& test;
    const char* args;
    const char* name;
  } cases[] = {{level, "--level 5", "level 5"},
               {afterload, "--afterload 3", "afterload 3 level 1"},
               {record, "--record 003 --level 2", "record003 level 2"}};
  // The global flag only appends " --packed_data" to the arguments; names stay the same either
  // way.
  for (bool packed : {false, true}) {
    PackedDataRequested = packed;
    for (const auto& c : cases) {
      EXPECT_EQ(JobChildArgs(c.test), std::string(c.args) + (packed ? " --packed_data" : ""));
      EXPECT_EQ(JobDisplayName(c.test), c.name);
    }
  }
  // The flag is a process-wide global, so it is reset for later tests in this binary.
  PackedDataRequested = false;
}

}  // namespace
