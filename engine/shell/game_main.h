#pragma once
// The game's main routine, the 1995 start-up and shutdown around it, and the shell's small
// text and wait helpers.
#include <cstdint>
#include <string>

// Buffers the caller of GameMain allocates before it and frees after it.
struct ProcessBuffersRecord {
  static constexpr uint32_t kFileBufferBytes = 1000000;
  static constexpr uint32_t kTextBufferBytes = 4096;
  static constexpr uint32_t kScreenBlockBytes = 24883200;
  static constexpr uint32_t kScreenBufferOffset = 8294400;  // the second of three equal thirds
  static constexpr uint32_t kMapLimitPlaneBytes = 65536;
  static constexpr uint32_t kLargeScratchBytes = 1048576;
  static constexpr uint32_t kWorkBufferBytes = 10000;

  uint8_t* fileBuffer = nullptr;
  char* textBuffers[2] = {};
  uint8_t* screenBlock = nullptr;
  uint8_t* largeScratch = nullptr;
  uint8_t* workBuffers[4] = {};
};
extern ProcessBuffersRecord ProcessBuffers;

// Allocates the process buffers, points ScreenBuffer into the screen block and MapLimitPlane
// at a zero-filled plane; FreeProcessBuffers undoes it.
void AllocateProcessBuffers();
void FreeProcessBuffers();

// Folders resolved at start-up through the data-path search.
extern std::string ResolvedGameFolder;
extern std::string ResolvedCdFolder;
extern std::string ResolvedHighResFolder;
extern std::string ResolvedFixedMenuFolder;

// Set once by GameStartup; a second start-up in one process ends it with -1.
extern uint8_t StartupDone;
// Steady milliseconds at the start of GameMain (the 1995 code's clock() start value).
extern uint64_t StartClock;
// Set when every network block exists.
extern uint8_t NetNcbsReady;

struct NCB;
// The network blocks of the start-up: the main NCB and, in a network game, two staging
// buffers and a buffer and an NCB per player slot, all zero-filled.
struct NetworkBlocksRecord {
  static constexpr uint32_t kBufferBytes = 61440;
  NCB* mainNcb = nullptr;
  uint8_t* staging[2] = {};
  uint8_t* slotBuffers[8] = {};
  NCB* slotNcbs[8] = {};
};
extern NetworkBlocksRecord NetworkBlocks;

// 0 after a normal end (also after thread_exit_exception); -1 when config.json could not
// be read or any other std::exception reached it.
int GameMain(int argc, char** argv);
void GameStartup();
void GameShutdown();

// printf-style console text of the 1995 code: formatted into 1,024 bytes (cut, never
// overrun), logged at debug with --text_output_to_console, always shown on the debug text.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ProgressText(const char* text);
void LogMissingSubFolder(const std::string& folder);
void UnknownPeripheralWarning();

// Copies name.TAB and name.DAT from `source` to `target`: 0 done, 1 target folder missing,
// 2 source folder missing, 3 an open, create, write or close failed.
uint8_t CopyDataFilePair(const char* source, const char* target, const char* name);

// The rights notice and title lines GameStartup prints first.
inline constexpr const char* kTitleLine = "Tarnmoor 2 (Gloamreach)";
