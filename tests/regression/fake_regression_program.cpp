// velkor-regression-test over the fake engine, for tests of the program as a user runs it.
// Prints the temporary folders each run was given.
#include <cstdio>

#include "regression/runner/runner.h"
#include "tests/support/fake_engine.h"

int main(int argc, char** argv) {
  FakeEngine fake;
  SetRegressionGameMain(fake.AsGameMain());
  const int code = HarnessMain(argc, argv);
  for (const FakeEngineStart& start : fake.Starts()) {
    std::printf("FAKE-FOLDERS %s %s\n", start.dataFolder.c_str(), start.saveFolder.c_str());
  }
  return code;
}
