/*
 * Loads one level's record from the LEVELS.TAB offset table and the LEVELS.DAT archive, may lay a
 * user level file over it, and then sets the globals that follow the record's map type.
 * LevelDecompress_533B0 opens both files, and ReadLevelFromFiles reads the table into the level
 * scratch and gives ReadLevelBlock a reader over LEVELS.DAT. FindLevelBlock turns the table into a
 * byte range, the block is unpacked in place in the same scratch, and ConvertLevelImage widens the
 * stored layout into the in-memory LevelRecord. User level files take the same conversion with a
 * stride chosen by their size, and ApplyLevelTypeSettings runs last, after every source has
 * written the record.
 */
#include "engine/shell/data/level_loader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_folders.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/open_file_size.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/data/rnc.h"
#include "engine/shell/data/spell_table.h"

// Written on every load by ApplyLevelTypeSettings: CaveLevel is cleared first and set to 1, with
// the ceiling height, only for a cave map.
uint8_t CaveLevel = 0;
uint8_t CaveCeilingHeight = 0;
uint8_t LevelLoadFrameFlag = 0;

namespace {

constexpr std::size_t kLevelOrderCount = 11;
constexpr std::size_t kStoredLevelOrderBytes = 8;
// Both layouts match up to this offset. The asserts fix their sizes to this prefix plus 11 orders
// of 8 stored bytes, or of a full LevelOrderEntry, so a change to LevelRecord that breaks either
// layout fails to compile.
constexpr std::size_t kLevelOrdersOffset = offsetof(LevelRecord, array_0x3647A);
static_assert(kLevelOrdersOffset + kLevelOrderCount * kStoredLevelOrderBytes ==
              kStoredLevelRecordBytes);
static_assert(kLevelOrdersOffset + kLevelOrderCount * sizeof(LevelOrderEntry) ==
              kEditorLevelImageBytes);

// A converted record holds only these three values, because ConvertLevelImage turns every other
// MapType into kDayMap.
enum MapTypeValue : uint8_t { kDayMap = 0, kNightMap = 1, kCaveMap = 2 };

// Level 0 of a spell definition: its name text and parameter follow the map type.
void SetSpellLevelEntry(int kind, uint16_t value, uint8_t byte) {
  // The whole level-0 value set is read first, so every field other than the name text and
  // parameter is written back unchanged.
  SpellLevelValues level = SpellLevel(kind, 0);
  level.nameText = static_cast<int16_t>(value);
  level.parameter = byte;
  SetSpellLevel(kind, 0, level);
}

uint32_t LittleEndian32(const uint8_t* p) {
  // Example: the bytes 10 27 00 00 (hex) give 0x2710, that is 10000.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Both layouts share everything before the level orders; the orders lie `orderStride`
// bytes apart, and only their stored 8 bytes are taken.
void ConvertLevelImage(const uint8_t* image, std::size_t orderStride, LevelRecord& record) {
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  std::memcpy(bytes, image, kLevelOrdersOffset);
  // MapType is fixed after the byte copy: a stored 7 becomes 0, while 1 and 2 pass through.
  if (record.MapType != kNightMap && record.MapType != kCaveMap) {
    record.MapType = kDayMap;
  }
  // With stride 8 the source orders are contiguous. A larger stride skips each source order's
  // bytes past the first 8, and in the record those bytes keep whatever they held before the call.
  for (std::size_t i = 0; i < kLevelOrderCount; ++i) {
    std::memcpy(&record.array_0x3647A[i], image + kLevelOrdersOffset + i * orderStride,
                kStoredLevelOrderBytes);
  }
}

// The block of level n runs from entry n to entry n + 1 of LEVELS.TAB, or to the end of
// LEVELS.DAT after the last entry. The 1995 loader trusted both offsets; a block must now
// lie inside the file and fit the scratch.
struct LevelBlockBounds {
  // The offset is inclusive and the end exclusive, both absolute positions in LEVELS.DAT; they
  // mean something only when FindLevelBlock returned true.
  uint64_t offset = 0;
  uint64_t end = 0;
};

// The levels LEVELS.TAB lists: its entries without the trailing ones that hold the size of
// LEVELS.DAT, which mark where the last level's block ends rather than start a level.
std::size_t LevelsListed(std::span<const uint8_t> tab, uint64_t datSize) {
  // A partial trailing entry is not counted, so a 4001-byte table has 1000 entries. Example:
  // entries 0, 500, 1200 with a 1200-byte LEVELS.DAT list 2 levels, and entries 0, 500 alone also
  // list 2.
  std::size_t levels = tab.size() / 4;
  while (levels > 0 && LittleEndian32(tab.data() + 4 * (levels - 1)) == datSize) {
    --levels;
  }
  return levels;
}

// A failure the caller asked to hear of goes to it; else it is logged here.
void Report(std::string* problem, std::string text) {
  if (problem) {
    *problem = std::move(text);
  } else {
    Log().error("{}", text);
  }
}

std::string LevelsListedText(std::size_t levels) {
  if (levels == 0) {
    return "it lists no level";
  }
  // Example: 3 levels give "it lists 3 levels, 0 to 2".
  return levels == 1 ? "it lists 1 level, 0"
                     : fmt::format("it lists {} levels, 0 to {}", levels, levels - 1);
}

bool FindLevelBlock(int16_t level, std::span<const uint8_t> tab, uint64_t datSize,
                    std::size_t scratchSize, LevelBlockBounds& bounds, std::string* problem) {
  const std::size_t entries = tab.size() / 4;
  const std::size_t levels = LevelsListed(tab, datSize);
  // The level is checked against the listed levels rather than the raw entries, so a trailing size
  // entry is never read as a level's start.
  if (level < 0 || static_cast<std::size_t>(level) >= levels) {
    Report(problem, fmt::format("LEVELS.TAB has no entry for level {} ({})", level,
                                LevelsListedText(levels)));
    return false;
  }
  const std::size_t n = static_cast<std::size_t>(level);
  bounds.offset = LittleEndian32(tab.data() + 4 * n);
  // Example: entries 0, 500, 1200 and size 1200 give level 1 the range 500 to 1200, a 700-byte
  // block; the end comes from the trimmed size entry.
  bounds.end = n + 1 < entries ? LittleEndian32(tab.data() + 4 * (n + 1)) : datSize;
  // The block must be non-empty, end inside the file and fit the scratch that it is read and
  // unpacked into.
  if (bounds.offset < bounds.end && bounds.end <= datSize &&
      bounds.end - bounds.offset <= scratchSize) {
    return true;
  }
  Report(problem,
         fmt::format("LEVELS.DAT: level {} has no usable block (offsets {} to {}, file {} bytes, "
                     "at most {} per level)",
                     level, bounds.offset, bounds.end, datSize, scratchSize));
  return false;
}

// --- The files ---------------------------------------------------------------------

// The level scratch is the back-screen buffer; a private one stands in while the screens
// group has not been loaded.
std::span<uint8_t> LevelScratch() {
  // ResourceBufferCapacity is 0 for a null or unowned pointer, so BackScreen is used only after
  // the resource table has allocated it at full size.
  if (ResourceBufferCapacity(BackScreen) >= kBackScreenBytes) {
    return {BackScreen, kBackScreenBytes};
  }
  // Allocated once, zero-filled, and reused by every later call while BackScreen is too small.
  static std::unique_ptr<uint8_t[]> standIn(new uint8_t[kBackScreenBytes]());
  return {standIn.get(), kBackScreenBytes};
}

// LEVELS.DAT and LEVELS.TAB are each looked for first in the custom levels folder, then
// in the CD folder's LEVELS.
FILE* OpenLevelsFile(const char* name) {
  const std::string customFolder = CustomLevelsFolder();
  // Without a custom folder the search goes straight to the CD folder, and a custom folder that
  // lacks the file falls through to it as well.
  if (!customFolder.empty()) {
    if (FILE* file = myopen((customFolder + "/" + name).c_str(), kOpenRead)) {
      return file;
    }
  }
  const std::string cdPath = FindDataFileIn(ConfigGlobals.cdFolder, "LEVELS", name);
  return cdPath.empty() ? nullptr : myopen(cdPath.c_str(), kOpenRead);
}

std::string MissingLevelsFileText(const char* name) {
  const std::string customFolder = CustomLevelsFolder();
  return fmt::format("{} opens neither in the levels folder {} nor in the CD folder's LEVELS", name,
                     customFolder.empty() ? "(not found)" : "\"" + customFolder + "\"");
}

LevelBlockResult ReadLevelFromFiles(int16_t level, FILE* dat, FILE* tab, LevelRecord& record,
                                    std::string* problem) {
  const std::span<uint8_t> scratch = LevelScratch();
  // The table takes the start of the scratch, at most 4000 bytes or 1000 offsets. ReadLevelBlock
  // must take the bounds from it before the archive read overwrites the same bytes.
  const uint32_t tabBytes = myread(tab, scratch.data(), kLevelsTabBytes);
  const LevelDatReader reader{SizeOfOpenFile(dat),
                              [dat](uint64_t offset, std::size_t length, uint8_t* into) {
                                return std::fseek(dat, static_cast<long>(offset), SEEK_SET) == 0 &&
                                       myread(dat, into, static_cast<uint32_t>(length)) == length;
                              }};
  return ReadLevelBlock(level, scratch.first(tabBytes), reader, scratch, record, problem);
}

// A user level the game cannot read leaves the level from LEVELS.DAT in place.
void LoadUserLevelFile(const std::string& path, LevelRecord& record) {
  FILE* file = myopen(path.c_str(), kOpenRead);
  if (!file) {
    Log().warn("User level {} does not open; playing the level from LEVELS.DAT", path);
    return;
  }
  const uint64_t size = SizeOfOpenFile(file);
  const UserLevelLayout layout = UserLevelLayoutOfSize(size);
  // A Refused size gives an empty vector, so nothing is read and the error below is logged. The
  // 32-bit cast is exact for both accepted sizes.
  std::vector<uint8_t> bytes(layout == UserLevelLayout::Refused ? 0 : size);
  const bool read =
      !bytes.empty() && myread(file, bytes.data(), static_cast<uint32_t>(size)) == size;
  std::fclose(file);
  if (!read) {
    Log().error(
        "User level {} has {} bytes, neither a stored level ({}) nor an editor image ({}) or it reads short; "
        "playing the level from LEVELS.DAT",
        path, size, kStoredLevelRecordBytes, kEditorLevelImageBytes);
    return;
  }
  ApplyUserLevelImage(layout, bytes, record);
  Log().info("User level {} loaded", path);
}

}  // namespace

void ConvertLevelRecord(const uint8_t* stored, LevelRecord& record) {
  ConvertLevelImage(stored, kStoredLevelOrderBytes, record);
}

LevelBlockResult ReadLevelBlock(int16_t level, std::span<const uint8_t> tab,
                                const LevelDatReader& dat, std::span<uint8_t> scratch,
                                LevelRecord& record, std::string* problem) {
  // An empty archive returns before the table is looked at, with the record untouched and nothing
  // reported. The caller decides whether this counts as loaded.
  if (dat.size == 0) {
    return LevelBlockResult::EmptyArchive;
  }
  LevelBlockBounds bounds;
  if (!FindLevelBlock(level, tab, dat.size, scratch.size(), bounds, problem)) {
    return LevelBlockResult::BadBlock;
  }
  const std::size_t span = static_cast<std::size_t>(bounds.end - bounds.offset);
  if (!dat.read(bounds.offset, span, scratch.data())) {
    Report(problem, fmt::format("LEVELS.DAT: level {} reads short (offsets {} to {})", level,
                                bounds.offset, bounds.end));
    return LevelBlockResult::BadBlock;
  }
  // The block is unpacked in place over itself, and the output is bounded by the scratch's size.
  const int32_t unpacked = RncUnpack(scratch.data(), span, scratch.data(), scratch.size());
  if (unpacked < 0) {
    Log().error("ERROR decompressing LEVELS.DAT\n");
    if (problem) {
      *problem = fmt::format("LEVELS.DAT: level {} does not unpack (offsets {} to {})", level,
                             bounds.offset, bounds.end);
    }
    return LevelBlockResult::Damaged;
  }
  // A result of 0 makes the raw span count as the record bytes, so a plain 26,116-byte block
  // passes the check below as it is.
  const std::size_t recordBytes = unpacked > 0 ? static_cast<std::size_t>(unpacked) : span;
  if (recordBytes < kStoredLevelRecordBytes) {
    Report(problem,
           fmt::format(
               "LEVELS.DAT: level {} holds {} bytes, less than a level record (offsets {} to {})",
               level, recordBytes, bounds.offset, bounds.end));
    return LevelBlockResult::BadBlock;
  }
  // The record bytes are copied out before the scratch is zeroed, and conversion reads the copy.
  // The record is written only here, after every check, so each earlier return leaves it
  // unchanged.
  std::vector<uint8_t> stored(scratch.begin(), scratch.begin() + kStoredLevelRecordBytes);
  std::memset(scratch.data(), 0, kStoredLevelRecordBytes);
  ConvertLevelRecord(stored.data(), record);
  return LevelBlockResult::Loaded;
}

// Only the two exact sizes are accepted; a file one byte longer or shorter is Refused.
UserLevelLayout UserLevelLayoutOfSize(uint64_t size) {
  if (size == kStoredLevelRecordBytes) {
    return UserLevelLayout::Stored;
  }
  if (size == kEditorLevelImageBytes) {
    return UserLevelLayout::EditorImage;
  }
  return UserLevelLayout::Refused;
}

void ApplyUserLevelImage(UserLevelLayout layout, std::span<const uint8_t> bytes,
                         LevelRecord& record) {
  // These size checks stop a layout from reading past a shorter span; when the layout and the span
  // disagree, nothing is converted.
  if (layout == UserLevelLayout::Stored && bytes.size() >= kStoredLevelRecordBytes) {
    ConvertLevelImage(bytes.data(), kStoredLevelOrderBytes, record);
  } else if (layout == UserLevelLayout::EditorImage && bytes.size() >= kEditorLevelImageBytes) {
    ConvertLevelImage(bytes.data(), sizeof(LevelOrderEntry), record);
  }
}

void ApplyLevelTypeSettings(const LevelRecord& record) {
  auto& settings = D41A0_0.m_GameSettings;
  // Only MapType 0 gets 198/244 and parameter 2. Night, cave and any other value get 199/245 and
  // 19.
  const bool day = record.MapType == kDayMap;
  SetSpellLevelEntry(4, day ? 198 : 199, day ? 2 : 19);
  SetSpellLevelEntry(19, day ? 244 : 245, day ? 2 : 19);
  // The flag is cleared before the switch, so only a cave leaves it at 1. A type outside 0 to 2
  // reaches the default case and changes no transparency, sound bank or colour set.
  CaveLevel = 0;
  switch (record.MapType) {
    case kDayMap:
      settings.str_0x2196.transparency_0x2198 = 0;
      PlatformServices.loadSoundBank(0);
      InterfaceColourSet = 1;
      break;
    case kNightMap:
      settings.str_0x2196.transparency_0x2198 = 0;
      PlatformServices.loadSoundBank(1);
      InterfaceColourSet = 9;
      break;
    case kCaveMap:
      settings.str_0x2196.transparency_0x2198 = 1;
      CaveLevel = 1;
      // On other maps this keeps the previous level's value.
      CaveCeilingHeight = record.byte_0x2FED3;
      PlatformServices.loadSoundBank(2);
      InterfaceColourSet = 10;
      break;
    default:
      break;
  }
  ActorServices.resetSpellFlags();
  D41A0_0.byte_0x36E02 = 1;
  D41A0_0.word_0x36DFC = 0;
  D41A0_0.word_0x36DFE = 0;
  D41A0_0.byte_0x36E0B &= static_cast<uint8_t>(~3u);
  settings.m_Display.xxxx_0x2191 = 0;
  D41A0_0.str_0x21AE.xxxx_0x21B1 = 0;
  LevelLoadFrameFlag = 0;
  Scale2D = ScreenMode == 1 ? 1 : 3;
  D41A0_0.dword_0x4 = record.levelID_2FED0;
}

bool LevelDecompress_533B0(int16_t level, LevelRecord& record, const std::string& userLevelPath,
                           std::string* problem, EmptyLevelsFile empty) {
  // At or above kLevelCount the call succeeds at once: no file opens, and neither the record nor
  // the settings change.
  if (level >= kLevelCount) {
    return true;
  }
  if (level < 0) {
    Report(problem, fmt::format("Level {} does not exist; nothing loaded", level));
    return false;
  }
  FILE* dat = OpenLevelsFile("LEVELS.DAT");
  if (!dat) {
    // A missing file is reported only through problem; with none given, false is returned without
    // a log line.
    if (problem) {
      *problem = MissingLevelsFileText("LEVELS.DAT");
    }
    return false;
  }
  FILE* tab = OpenLevelsFile("LEVELS.TAB");
  if (!tab) {
    std::fclose(dat);
    if (problem) {
      *problem = MissingLevelsFileText("LEVELS.TAB");
    }
    return false;
  }
  const LevelBlockResult result = ReadLevelFromFiles(level, dat, tab, record, problem);
  // Both files are closed before the result is examined, whatever it is.
  std::fclose(tab);
  std::fclose(dat);
  if (result == LevelBlockResult::BadBlock || result == LevelBlockResult::Damaged) {
    return false;
  }
  // With KeepsTheRecord an empty archive falls through, so the user level and the settings apply
  // to the record as it was passed in.
  if (result == LevelBlockResult::EmptyArchive && empty == EmptyLevelsFile::Refused) {
    Report(problem, fmt::format("LEVELS.DAT is empty; level {} is not in it", level));
    return false;
  }
  // The user level overwrites the archive record, and the settings come last so that they follow
  // its MapType.
  if (!userLevelPath.empty()) {
    LoadUserLevelFile(userLevelPath, record);
  }
  ApplyLevelTypeSettings(record);
  return true;
}
