#pragma once
// Loading a level: its record from LEVELS.TAB / LEVELS.DAT (or a user level file), laid
// out in memory, and the globals that depend on the level's map type.
//
// The archive and user-level parses take bytes, not files, so that the fuzzer and the
// tests drive exactly what LevelDecompress_533B0 runs after opening the files.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/shell/core/level_record.h"

inline constexpr std::size_t kEditorLevelImageBytes = sizeof(LevelRecord);
// LEVELS.TAB: the loader reads this many u32 offsets at most.
inline constexpr std::size_t kLevelsTabBytes = 4000;
inline constexpr int16_t kLevelCount = 1000;

// 1 while the level's map type is 2 (cave); read by the renderers, the generator and the
// terrain effects.
extern uint8_t CaveLevel;
// The cave level's ceiling height (the record's byte_0x2FED3), set with CaveLevel.
extern uint8_t CaveCeilingHeight;
// A flag byte of the frame loop that every level load clears.
extern uint8_t LevelLoadFrameFlag;

// Member-by-member copy of the 26,116 stored bytes into the in-memory record: the level
// orders widen from 8 to 12 bytes (their upper 4 bytes are not written) and a MapType
// other than 1 or 2 becomes 0. Nothing else changes.
void ConvertLevelRecord(const uint8_t* stored, LevelRecord& record);

// LEVELS.DAT as the archive parse sees it.
struct LevelDatReader {
  uint64_t size = 0;
  // Reads `length` bytes at `offset` into `into`; true only for a full read.
  std::function<bool(uint64_t offset, std::size_t length, uint8_t* into)> read;
};

enum class LevelBlockResult {
  Loaded,        // the record was filled
  EmptyArchive,  // LEVELS.DAT is empty: the record stays, the level still counts as loaded
  BadBlock,      // no entry, offsets outside the file or the scratch, short read or record
  Damaged,       // the RNC block did not unpack
};

// Level `level`'s block: its offsets from `tab` (u32 each, as many as it holds whole; the
// end is the next entry or, past the last one, the file's end), read into `scratch` and
// unpacked there in place; the first 26,116 bytes are then converted into `record` and
// zeroed in the scratch. `tab` may lie in `scratch`. On anything but Loaded the record is
// unchanged; BadBlock and Damaged are logged, or, when `problem` is given, a BadBlock's
// reason goes there instead (a Damaged block's "ERROR decompressing" line is logged always).
LevelBlockResult ReadLevelBlock(int16_t level, std::span<const uint8_t> tab,
                                const LevelDatReader& dat, std::span<uint8_t> scratch,
                                LevelRecord& record, std::string* problem = nullptr);

// How a user level file is read, by its size.
enum class UserLevelLayout {
  Stored,       // 26,116 bytes: the layout of LEVELS.DAT
  EditorImage,  // 26,160 bytes: the editor's image of the in-memory record
  Refused,      // any other size
};
UserLevelLayout UserLevelLayoutOfSize(uint64_t size);

// Converts a user level of a layout other than Refused (`bytes` holds the whole file).
void ApplyUserLevelImage(UserLevelLayout layout, std::span<const uint8_t> bytes,
                         LevelRecord& record);

// The globals that follow the record's map type: cave flag, spell entries, transparency,
// sound bank, interface colours, level-state bytes, 2D scale and the level identifier.
void ApplyLevelTypeSettings(const LevelRecord& record);

// What a load makes of an empty LEVELS.DAT.
enum class EmptyLevelsFile {
  KeepsTheRecord,  // the game's: the record stays and the level counts as loaded
  Refused,         // a failure like a missing file (the editor, which would show a blank level)
};

// Loads level `level` (below 1,000; higher numbers change nothing and succeed) into
// `record` (the game-state block's own), then, when `userLevelPath` is not empty, the
// user level file over it, then the map-type settings. False when a levels file is
// missing (or, with EmptyLevelsFile::Refused, empty), the level's block is unusable
// (logged) or does not unpack, or `level` < 0; with `problem` given, it receives the reason
// (and the reason is not logged as well).
bool LevelDecompress_533B0(int16_t level, LevelRecord& record, const std::string& userLevelPath,
                           std::string* problem = nullptr,
                           EmptyLevelsFile empty = EmptyLevelsFile::KeepsTheRecord);
