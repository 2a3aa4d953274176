/*
 * Storage for the harness flags; they start false and empty.
 */
#include "engine/shell/core/harness_flags.h"

bool UnderHarness = false;
std::string PackedDataFile;
std::string RegressionTestFolder;
