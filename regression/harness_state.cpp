#include "regression/harness.h"

bool UnderHarness = false;
uint8_t CheckpointEnabled = 0;
std::string PackedDataFile;
std::string RegressionTestFolder;
uint8_t ThingCompareMask[1000] = {};
