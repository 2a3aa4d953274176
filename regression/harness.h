#pragma once
// What the engine uses of the regression harness: its flags, folders, exit, checkpoint and
// the comparison of the live state with recorded sequences.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/shell/core/game_folders.h"
#include "engine/shell/core/harness_flags.h"

// The flag every regression checkpoint receives.
extern uint8_t CheckpointEnabled;
// One byte per thing slot: 1 marks a thing whose varying members the state comparison
// skips. Allocating a thing clears its byte.
extern uint8_t ThingCompareMask[1000];

// Where HarnessExit stores the running test's status (20 passed, -1 a difference, 0 else).
extern int* HarnessExitStatus;
// Progress output is on: a bar when ExpectedFrames is above 0, "@PROGRESS" lines otherwise.
extern bool ProgressBarEnabled;
// Frames the running test is expected to reach; 0 = unknown.
extern int ExpectedFrames;
// First step at which the checkpoints compare.
extern int CompareFromFrame;
// The running test re-records its play file.
extern bool ResaveRun;
// The game data come from the packed archive.
extern bool PackedDataRequested;

// Calls per checkpoint id, filled in order of first use.
struct CheckpointCounter {
  int calls = 0;
  uint32_t id = 0;
};
struct CheckpointCountersRecord {
  static constexpr int kCapacity = 100;
  int used = 0;
  CheckpointCounter entries[kCapacity] = {};
  bool overflowReported = false;  // a 101st id was reported in this test
};
extern CheckpointCountersRecord CheckpointCounters;

// The harness's replacement for a process exit while the game runs inside it.
class thread_exit_exception : public std::exception {
 public:
  const char* what() const noexcept override { return "thread_exit_exception"; }
};

// Under the harness: stores the status and throws thread_exit_exception; otherwise ends the
// process with the status.
[[noreturn]] void HarnessExit(int status);

// The per-frame and level-initialisation hook of the game code. Counts the enabled calls
// per id, reports progress, compares frame n of the id's sequences and ends the run
// through HarnessExit(20) at toStep. `spare` is not read.
void RegressionCheckpoint(uint32_t id, bool enabled, int fromStep, int spare, int toStep);
// Index of the id among the used counters, or -1.
int FindCheckpoint(uint32_t id);
// The complete save of "--interval_save": slot 0 with the suffix "-<n mod 5000>",
// the game-state block left as it was before the save.
void IntervalSave(int n);
// The clock of the progress bar's elapsed time, in milliseconds (steady). Tests set their
// own; an empty function restores the program clock. The bar's start is taken again at
// its next output.
void SetProgressClock(std::function<uint64_t()> clock);

// Frame sizes of the two recorded sequence kinds.
inline constexpr uint32_t kStateFrameBytes = 224790;
inline constexpr uint32_t kMemoryImageFrameBytes = 0x70000;

// Fills out[0..length) with bytes offset.. of frame `index` of the sequence at `path`
// (".bin", or ".binz" in either packed form); zeros and an error line when the sequence is
// missing or damaged or the range lies outside the frame.
void ReadSequenceFrame(const std::string& path, int64_t index, uint32_t frameSize, uint32_t offset,
                       uint32_t length, uint8_t* out);
// The same bytes without a copy: a pointer to `length` bytes that stays valid until the next
// read of a sequence or ResetSequenceReaders.
const uint8_t* SequenceFrameBytes(const std::string& path, int64_t index, uint32_t frameSize,
                                  uint32_t offset, uint32_t length);
// Closes every open sequence reader; each test starts with an empty table.
void ResetSequenceReaders();
// Number of sequences with an open reader (for tests of the reset).
size_t OpenSequenceReaderCount();

// Compares a live region with its slice of frame `step` of a memory-image sequence: the
// region size when equal; on a difference logs it and ends the run (HarnessExit(-1)).
int compare_with_sequence(const char* name, const uint8_t* region, int step, uint32_t size,
                          uint8_t* recorded, uint8_t* current, uint32_t offset, bool upperLimit);
// Compares the packed game state with frame `step` of a game-state sequence, by offset
// class; 224,790 when equal, else logs, dumps and ends the run (HarnessExit(-1)).
int compare_with_sequence_D41A0(const char* name, const uint8_t* packed, int step,
                                uint8_t* recorded, uint8_t* current, bool upperLimit);

// How the comparison treats a packed offset: 0 exactly, 1 a 4-byte word compared as zero
// or non-zero, 2 not compared.
enum StateOffsetClass : uint8_t { kCompareExact = 0, kCompareZeroness = 1, kCompareSkip = 2 };
StateOffsetClass ClassifyStateOffset(size_t offset);

// One field of the packed game-state layout, or a strided array of plain elements.
struct D41A0FieldInfo {
  size_t offset;
  size_t size;
  std::string name;  // for a strided entry a format with one "%zu"
  size_t stride;     // 0 for a single field
};
const std::vector<D41A0FieldInfo>& D41A0FieldTable();
std::string D41A0FieldName(size_t offset);

// The folder the packed game data went to; empty while they are not in use.
extern std::string UnpackedDataFolder;
// Unpacks the packed game data once per process; the folder it went to.
std::string UnpackPackedGameData();
// Writes the entries of a KVXDATZ1 archive's bytes (header included, magic not checked)
// below cdFolder; damaged or unsafe entries are logged and not written.
void UnpackArchiveInto(const std::string& archive, const std::filesystem::path& cdFolder);
// Removes the temporary folders this process made (the harness's main calls it last).
void RemoveHarnessTempFolders();

// The state-monitor window (--state_monitor): opened once by the main loop, stepped by the
// loops; a step does nothing while it is not open. Its close box closes it; the game's end
// closes it before the platform stops.
void OpenStateMonitor();
void UpdateStateMonitor();
void CloseStateMonitor();
