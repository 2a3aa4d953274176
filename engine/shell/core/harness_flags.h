#pragma once
// What every floor knows of the regression harness the process may run under. The harness
// sets them before its first test; the game, the sound layer, the data loaders and the
// renderer read them.
#include <string>

// Set by the in-process test runner before its first test and never cleared: no window,
// sound or music, saves in temporary folders, and runs end through HarnessExit.
extern bool UnderHarness;
// Path of the packed game data the harness supplies; empty when not used.
extern std::string PackedDataFile;
// Folder of the running test.
extern std::string RegressionTestFolder;
