#pragma once
// Whether a save slot holds a complete save, and where a slot's files are read from.
#include <cstdint>
#include <string>

inline constexpr uint32_t kSaveVersion = 15;
inline constexpr uint32_t kSaveVersionBytes = 8;
inline constexpr uint32_t kSaveMapBytes = 463554;

// The folder a load reads a slot from: SaveFolder(); with the regression flag the
// --memimages_path option followed by "regressions", or, under the harness, the test
// folder followed by "/SAVE".
std::string SaveSlotReadFolder(bool regression);

// "<folder>/<kind><slot + 1>.DAT", e.g. SVER1.DAT for slot 0.
std::string SaveSlotFilePath(const std::string& folder, const char* kind, uint8_t slot);

// True when the slot's SVER (version 15 and `level`), SLEV (this level's identifier,
// whole image) and SMAP (whole) files are complete.
bool CheckSaveSlot(uint8_t slot, int32_t level, bool regression);
