#pragma once
// The game's main routine, the 1995 start-up and shutdown around it, and the shell's small
// text and wait helpers.
#include <cstdint>
#include <string>

#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/process_state.h"

// Set once by GameStartup; a second start-up in one process ends it with -1.
extern uint8_t StartupDone;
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

void LogMissingSubFolder(const std::string& folder);

// Copies name.TAB and name.DAT from `source` to `target`: 0 done, 1 target folder missing,
// 2 source folder missing, 3 an open, create, write or close failed.
uint8_t CopyDataFilePair(const char* source, const char* target, const char* name);
