#include "engine/shell/data/resource_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/open_file_size.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/rnc.h"

uint8_t* SearchData = nullptr;
uint8_t* SearchDataEnd = nullptr;
uint8_t* Font0Data = nullptr;
uint8_t* Font0Index = nullptr;
uint8_t* Font0IndexEnd = nullptr;
uint8_t* Font1Data = nullptr;
uint8_t* Font1Index = nullptr;
uint8_t* Font1IndexEnd = nullptr;
uint8_t* TmapTab = nullptr;
uint8_t* PaletteData = nullptr;
uint8_t* PaletteMemory = nullptr;
uint8_t* PointerSpritesData = nullptr;
uint8_t* PointerSpritesIndex = nullptr;
uint8_t* PointerSpritesIndexEnd = nullptr;
uint8_t* BuildingSpritesData = nullptr;
uint8_t* BuildingSpritesIndex = nullptr;
uint8_t* BuildingSpritesIndexEnd = nullptr;
uint8_t* TextE = nullptr;
uint8_t* TextF = nullptr;
uint8_t* TextG = nullptr;
uint8_t* TextI = nullptr;
uint8_t* BlockTextures16 = nullptr;
uint8_t* BlockTextures = nullptr;
uint8_t* SecondBackScreen = nullptr;
uint8_t* SecondBackScreenEnd = nullptr;
uint8_t* SecondPalette = nullptr;
uint8_t* WorkScreen = nullptr;
uint8_t* WorkScreenEnd = nullptr;
uint8_t* BackScreen = nullptr;
uint8_t* BackScreenEnd = nullptr;
uint8_t* DayPalette = nullptr;
uint8_t* LowResSpritesData = nullptr;
uint8_t* LowResSpritesIndex = nullptr;
uint8_t* LowResSpritesIndexEnd = nullptr;
uint8_t* HighResSpritesData = nullptr;
uint8_t* HighResSpritesIndex = nullptr;
uint8_t* HighResSpritesIndexEnd = nullptr;
uint8_t* LargeFontData = nullptr;
uint8_t* LargeFontIndex = nullptr;
uint8_t* LargeFontIndexEnd = nullptr;
uint8_t* ColourData = nullptr;

namespace {

constexpr uint32_t kWorkScreenBytes = 307456;
constexpr uint32_t kSearchDataBytes = 4096;
constexpr uint32_t kPaletteDataBytes = 1024;
constexpr std::size_t kPaletteBytes = 768;

// Entries 0-43 as the game ships them; the rest of the table is empty. File paths are the
// names relative to the CD folder until InitResourcePaths puts the folder in front.
std::vector<ResourceEntry> DefaultEntries() {
  const ResourceEntry end{};
  return {
      {"*SearchD", &SearchData, &SearchDataEnd, kSearchDataBytes},
      {"DATA/FONT0.DAT", &Font0Data},
      {"DATA/FONT0.TAB", &Font0Index, &Font0IndexEnd},
      {"DATA/FONT1.DAT", &Font1Data},
      {"DATA/FONT1.TAB", &Font1Index, &Font1IndexEnd},
      {"DATA/TMAPS0-0.TAB", &TmapTab},
      {"*PalData", &PaletteData, nullptr, kPaletteDataBytes},
      {"*PalMem", &PaletteMemory, nullptr, 0},
      {"DATA/POINTERS.DAT", &PointerSpritesData},
      {"DATA/POINTERS.TAB", &PointerSpritesIndex, &PointerSpritesIndexEnd},
      end,
      {"DATA/BUILD0-0.DAT", &BuildingSpritesData},
      {"DATA/BUILD0-0.TAB", &BuildingSpritesIndex, &BuildingSpritesIndexEnd},
      end,
      {"DATA/ETEXT.DAT", &TextE},
      end,
      {"DATA/FTEXT.DAT", &TextF},
      end,
      {"DATA/GTEXT.DAT", &TextG},
      end,
      {"DATA/ITEXT.DAT", &TextI},
      end,
      {"DATA/BLOCK16.DAT", &BlockTextures16},
      {"DATA/BLOCK32.DAT", &BlockTextures},
      end,
      {"*BScreen", &SecondBackScreen, &SecondBackScreenEnd, kBackScreenBytes},
      {"DATA/PALD-0.DAT", &SecondPalette},
      end,
      {"*WScreen", &WorkScreen, &WorkScreenEnd, kWorkScreenBytes},
      {"*BScreen", &BackScreen, &BackScreenEnd, kBackScreenBytes},
      {"DATA/PALD-0.DAT", &DayPalette},
      end,
      {"DATA/MSPRD0-0.DAT", &LowResSpritesData},
      {"DATA/MSPRD0-0.TAB", &LowResSpritesIndex, &LowResSpritesIndexEnd},
      end,
      {"DATA/HSPRD0-0.DAT", &HighResSpritesData},
      {"DATA/HSPRD0-0.TAB", &HighResSpritesIndex, &HighResSpritesIndexEnd},
      {"DATA/HFONT3.DAT", &LargeFontData},
      {"DATA/HFONT3.TAB", &LargeFontIndex, &LargeFontIndexEnd},
      end,
      {"DATA/CLRD-0.DAT", &ColourData},
      end,
      {"DATA/SPELLS.DAT", &SpellDefinitionData},
      end,
  };
}

const std::vector<ResourceEntry>& Defaults() {
  static const std::vector<ResourceEntry> defaults = DefaultEntries();
  return defaults;
}

bool IsGroupEnd(const ResourceEntry& entry) { return entry.target == nullptr; }
bool IsAllocationOnly(const std::string& path) { return !path.empty() && path[0] == '*'; }
bool IsFileEntry(const ResourceEntry& entry) {
  return !IsGroupEnd(entry) && !IsAllocationOnly(entry.path);
}

struct OwnedBuffer {
  std::unique_ptr<uint8_t[]> bytes;
  std::size_t capacity = 0;
};

std::vector<OwnedBuffer>& OwnedBuffers() {
  static std::vector<OwnedBuffer> buffers;
  return buffers;
}

// A buffer of at least `size` bytes (never 0, so the first byte can always be cleared),
// its first `size` bytes zeroed: the one `current` points at when it is the table's and
// big enough, else a new one. Null when memory runs out.
uint8_t* AcquireBuffer(uint8_t* current, std::size_t size) {
  const std::size_t wanted = std::max<std::size_t>(size, 1);
  uint8_t* buffer = current;
  if (ResourceBufferCapacity(current) < wanted) {
    std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[wanted]);
    if (!fresh) {
      return nullptr;
    }
    buffer = fresh.get();
    OwnedBuffers().push_back({std::move(fresh), wanted});
  }
  std::memset(buffer, 0, size);
  return buffer;
}

int AllocateResource(const ResourceEntry& entry, std::size_t size, std::size_t endOffset) {
  uint8_t* buffer = AcquireBuffer(*entry.target, size);
  if (!buffer) {
    return -1;
  }
  *entry.target = buffer;
  if (entry.endTarget) {
    *entry.endTarget = buffer + endOffset;
  }
  return 1;
}

// What the header of a resource file promises.
struct ResourceFileSizes {
  uint64_t data = 0;      // the bytes the entry holds once loaded (the unpacked size)
  uint64_t capacity = 0;  // the buffer LoadPackedFile needs: the file and its unpacked bytes
};

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The unpacked size when the block begins with the header of an RNC method the decoder
// knows (1 or 2), else nothing.
bool PackedSizeOf(const uint8_t* head, std::size_t length, uint64_t& unpacked) {
  if (length < 8 || !HasRncSignature(head, length)) {
    return false;
  }
  const int method = head[3] & 3;
  if (method != 1 && method != 2) {
    return false;
  }
  unpacked = BigEndian32(head + 4);
  return true;
}

// Null when the file does not open. The 1995 loader sized only method-1 files by their
// header; here both methods get room for the file and for what it unpacks to.
bool ProbeResourceFile(const std::string& path, ResourceFileSizes& sizes) {
  FILE* file = myopen(path.c_str(), kOpenRead);
  if (!file) {
    return false;
  }
  const uint64_t fileSize = SizeOfOpenFile(file);
  uint8_t head[8] = {};
  const uint32_t headLength = myread(file, head, sizeof head);
  std::fclose(file);
  uint64_t unpacked = 0;
  if (PackedSizeOf(head, headLength, unpacked)) {
    sizes = {unpacked, std::max(fileSize, unpacked)};
  } else {
    sizes = {fileSize, fileSize};
  }
  return true;
}

// A file that cannot be read is no failure while the game runs from packed data: it gets
// a blank buffer.
int BlankOrFail(const ResourceEntry& entry) {
  if (PackedDataFile.empty()) {
    return 0;
  }
  return AllocateResource(entry, kBlankResourceBytes, kBlankResourceEndOffset);
}

int LoadResourceFile(const ResourceEntry& entry) {
  ResourceFileSizes sizes;
  if (!ProbeResourceFile(entry.path, sizes) || sizes.data == 0) {
    return BlankOrFail(entry);
  }
  uint8_t* buffer = AcquireBuffer(*entry.target, sizes.capacity);
  if (!buffer) {
    return -1;
  }
  *entry.target = buffer;
  const int32_t loaded = LoadPackedFile(entry.path.c_str(), buffer, ResourceBufferCapacity(buffer));
  if (loaded <= 0 || static_cast<uint64_t>(loaded) != sizes.data) {
    return 0;
  }
  if (entry.endTarget) {
    *entry.endTarget = buffer + sizes.data;
  }
  return 1;
}

// The 1995 report: the day palette, so the text is readable, then the message and a wait
// for the player. The message names "palette" whatever failed (a kept 1995 text), so the log says
// which file it was. The palette is skipped while entry 30 has none: the screens group
// loads after the first groups.
void ReportLoadFailure(const ResourceEntry& entry, int result) {
  Log().error("Resource {} could not be {}", entry.path, result < 0 ? "allocated" : "loaded");
  if (ResourceBufferCapacity(DayPalette) >= kPaletteBytes) {
    UiServices.setPalette(DayPalette);
  }
  DebugPrintf(result < 0 ? "ERROR: Allocation %s.\n" : "ERROR: File %s.\n", "palette");
  DebugPrintf("Press return to continue\n");
  WaitForReturnKey();  // mend: answered from the game window too, never a wait for ever
}

bool IsTableIndex(int index) { return index >= 0 && index < kResourceEntryCount; }

}  // namespace

ResourceEntry ResourceTable[kResourceEntryCount] = {};

namespace {
// Fills the table from the defaults before main runs (ResourceTable is zero-initialised
// first, so this ordering within the file is all that matters).
const bool kTableFilled = [] {
  const auto& defaults = Defaults();
  std::copy(defaults.begin(), defaults.end(), ResourceTable);
  return true;
}();
}  // namespace

void InitResourcePaths(const std::string& cdFolder) {
  const auto& defaults = Defaults();
  for (std::size_t i = 0; i < defaults.size(); ++i) {
    if (IsFileEntry(defaults[i])) {
      ResourceTable[i].path = cdFolder + "/" + defaults[i].path;
    }
  }
}

int LoadResource(const ResourceEntry& entry) {
  if (*entry.target) {
    (*entry.target)[0] = 0;
  }
  if (IsAllocationOnly(entry.path)) {
    return AllocateResource(entry, entry.size, entry.size);
  }
  return LoadResourceFile(entry);
}

bool LoadResourceTable(int table) {
  ResetResourceTable(table);
  bool anyFailed = false;
  for (int i = table; IsTableIndex(i) && !IsGroupEnd(ResourceTable[i]); ++i) {
    const ResourceEntry entry = ResourceTable[i];
    const int result = LoadResource(entry);
    if (result <= 0) {
      anyFailed = true;
      ReportLoadFailure(entry, result);
    }
  }
  return anyFailed;
}

int ResetResourceTable(int table) {
  int i = table;
  for (; IsTableIndex(i) && !IsGroupEnd(ResourceTable[i]); ++i) {
    if (uint8_t* buffer = *ResourceTable[i].target) {
      buffer[0] = 0;
    }
  }
  return i + 1;
}

int32_t LoadPackedFile(const char* path, uint8_t* buffer, std::size_t capacity) {
  FILE* file = myopen(path, kOpenRead);
  if (!file) {
    return 0;
  }
  const uint64_t fileSize = SizeOfOpenFile(file);
  uint8_t head[8] = {};
  uint64_t unpacked = 0;
  if (!PackedSizeOf(head, myread(file, head, sizeof head), unpacked)) {
    unpacked = 0;
  }
  const uint64_t needed = std::max(fileSize, unpacked);
  const uint64_t limit = std::min<uint64_t>(capacity, std::numeric_limits<int32_t>::max());
  if (needed > limit) {
    std::fclose(file);
    Log().error("{} needs {} bytes, more than its buffer of {} holds; not loaded", path, needed,
                capacity);
    return -3;
  }
  std::fseek(file, 0, SEEK_SET);
  const uint32_t read = fileSize ? myread(file, buffer, static_cast<uint32_t>(fileSize)) : 0;
  std::fclose(file);
  if (read != fileSize || fileSize == 0) {
    return 0;
  }
  const int32_t result = RncUnpack(buffer, fileSize, buffer, capacity);
  if (result < 0) {
    Log().error("ERROR decompressing");
    Log().error("{}: RNC unpacking failed with code {}", path, result);
    return -2;
  }
  return result > 0 ? result : static_cast<int32_t>(fileSize);
}

int32_t LoadPackedDataFile(const char* name, uint8_t* buffer, std::size_t capacity) {
  return LoadPackedFile((ResolvedCdFolder + "/" + name).c_str(), buffer, capacity);
}

std::size_t ResourceBufferCapacity(const uint8_t* buffer) {
  if (!buffer) {
    return 0;
  }
  for (const OwnedBuffer& owned : OwnedBuffers()) {
    if (owned.bytes.get() == buffer) {
      return owned.capacity;
    }
  }
  return 0;
}

bool ReserveResourceBuffer(uint8_t** target, std::size_t bytes) {
  const std::size_t held = ResourceBufferCapacity(*target);
  if (held >= bytes) {
    return true;
  }
  std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[bytes]());
  if (!fresh) {
    return false;
  }
  if (held > 0) {
    std::memcpy(fresh.get(), *target, held);
  }
  *target = fresh.get();
  OwnedBuffers().push_back({std::move(fresh), bytes});
  return true;
}

void ReleaseResourceBuffers() {
  for (ResourceEntry& entry : ResourceTable) {
    if (IsGroupEnd(entry)) {
      continue;
    }
    for (uint8_t** variable : {entry.target, entry.endTarget}) {
      if (variable) {
        *variable = nullptr;
      }
    }
  }
  SpellDefinitionData = &SpellDefinitionTable[0][0];
  OwnedBuffers().clear();
}
