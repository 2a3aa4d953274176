#pragma once
// The process's own state outside the game-state block: the buffers the caller of GameMain
// allocates around it, the data folders the start-up resolved and its start time.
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

// Steady milliseconds at the start of GameMain (the 1995 code's clock() start value).
extern uint64_t StartClock;

// The game's title line: GameStartup prints it first, the debug overlay names the product.
inline constexpr const char* kTitleLine = "Tarnmoor 2 (Gloamreach)";
