/*
 * Decides whether a save slot holds a usable save by checking its three files in turn: SVER must
 * load as exactly 8 bytes carrying the save version and the requested level, SLEV must have the
 * expected size and carry D41A0_0.dword_0x4 as its second header word, and SMAP must have the
 * expected size. SaveSlotReadFolder and SaveSlotFilePath build the paths that CheckSaveSlot
 * probes. Only SLEV's header and SVER's contents are read.
 */
#include "engine/shell/data/save_slot_check.h"

#include <cstdio>
#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_folders.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/open_file_size.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/resource_table.h"

namespace {

// Least significant byte first, so the bytes 0F 00 00 00 give 15.
uint32_t LittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// SVER goes through the game's file buffer, as every small data file does.
bool VersionFileMatches(const std::string& path, int32_t level) {
  uint8_t* buffer = ProcessBuffers.fileBuffer;
  if (!buffer) {
    return false;
  }
  // The load replaces the contents of the shared file buffer. Requiring exactly kSaveVersionBytes
  // rejects both short and over-long files.
  const int32_t size = LoadPackedFile(path.c_str(), buffer, ProcessBuffersRecord::kFileBufferBytes);
  // Short-circuiting means the two words are compared only after the size shows that all 8 bytes
  // arrived.
  return size == static_cast<int32_t>(kSaveVersionBytes) &&
         LittleEndian32(buffer) == kSaveVersion &&
         LittleEndian32(buffer + 4) == static_cast<uint32_t>(level);
}

bool StateFileMatches(const std::string& path) {
  FILE* file = myopen(path.c_str(), kOpenRead);
  if (!file) {
    return false;
  }
  uint8_t head[8] = {};
  // The size is taken and the file closed even when the header read falls short, so no path leaves
  // the handle open.
  const bool headRead = myread(file, head, sizeof head) == sizeof head;
  const uint64_t size = SizeOfOpenFile(file);
  std::fclose(file);
  return headRead && LittleEndian32(head + 4) == D41A0_0.dword_0x4 && size == kPackedGameStateBytes;
}

bool MapFileMatches(const std::string& path) {
  FILE* file = myopen(path.c_str(), kOpenRead);
  if (!file) {
    return false;
  }
  const uint64_t size = SizeOfOpenFile(file);
  std::fclose(file);
  // Only the byte count is checked; the map data itself is never read here.
  return size == kSaveMapBytes;
}

}  // namespace

std::string SaveSlotReadFolder(bool regression) {
  if (!regression) {
    return SaveFolder();
  }
  if (UnderHarness) {
    return RegressionTestFolder + "/SAVE";
  }
  // "regressions" is appended with no separator, so any separator has to come from the end of the
  // option's own path.
  return CommandLineOptions.memimages_path + "regressions";
}

std::string SaveSlotFilePath(const std::string& folder, const char* kind, uint8_t slot) {
  // slot is promoted to int before adding 1, so slot 255 gives "256" rather than wrapping: folder
  // "F", kind "SMAP", slot 2 gives "F/SMAP3.DAT".
  return folder + "/" + kind + std::to_string(slot + 1) + ".DAT";
}

bool CheckSaveSlot(uint8_t slot, int32_t level, bool regression) {
  const std::string folder = SaveSlotReadFolder(regression);
  // The checks run in order and stop at the first failure, so a slot without a matching SVER never
  // has its SLEV or SMAP opened.
  return VersionFileMatches(SaveSlotFilePath(folder, "SVER", slot), level) &&
         StateFileMatches(SaveSlotFilePath(folder, "SLEV", slot)) &&
         MapFileMatches(SaveSlotFilePath(folder, "SMAP", slot));
}
