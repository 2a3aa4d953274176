#pragma once
// What the engine uses of the regression harness: its flags, folders and exit exception.
#include <cstdint>
#include <exception>
#include <string>

// Set by the in-process test runner before the game's main: no window, sound or music,
// saves in temporary folders, and the exit hook throws thread_exit_exception.
extern bool UnderHarness;
// The flag every regression checkpoint receives.
extern uint8_t CheckpointEnabled;
// Path of the packed game data the harness supplies; empty when not used.
extern std::string PackedDataFile;
// Folder of the running test.
extern std::string RegressionTestFolder;
// One byte per thing slot: 1 marks a thing whose varying members the state comparison
// skips. Allocating a thing clears its byte.
extern uint8_t ThingCompareMask[1000];

// The harness's replacement for a process exit while the game runs inside it.
class thread_exit_exception : public std::exception {
 public:
  const char* what() const noexcept override { return "thread_exit_exception"; }
};

// Unpacks the packed game data once per process; the folder it went to.
std::string UnpackPackedGameData();
// The folder of save files.
std::string SaveFolder();
// The folder of custom levels.
std::string CustomLevelsFolder();
