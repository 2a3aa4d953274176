// velkor-regression-test: runs the recorded regression tests against the engine.
#include "regression/runner/runner.h"

int main(int argc, char** argv) { return HarnessMain(argc, argv); }
