// Sprite-set tables, their expansion into descriptors, and the per-level sprite-set loads.
#include "engine/ui/draw/sprite_sets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/open_file_size.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/data/rnc.h"
#include "engine/ui/output/screen_output.h"

namespace {

// The descriptor arrays behind the sets, each reached through a pointer variable below. The
// pointer is needed because a SpriteSetEntry holds a SpriteDescriptor**, not the array itself.
SpriteDescriptor PointerArray[kSpriteSetCapacity];
SpriteDescriptor Font0Array[kSpriteSetCapacity];
SpriteDescriptor Font1Array[kSpriteSetCapacity];
SpriteDescriptor MapTypeArray[kSpriteSetCapacity];
SpriteDescriptor LargeFontArray[kSpriteSetCapacity];
SpriteDescriptor BuildingArray[kSpriteSetCapacity];
SpriteDescriptor WebArray[kMenuSpriteCapacity];

// Each entry stores the address of one of these variables, so ExpandEntry writes into whichever
// array the variable points at when it runs.
SpriteDescriptor* PointerDescriptors = PointerArray;
SpriteDescriptor* Font0Descriptors = Font0Array;
SpriteDescriptor* Font1Descriptors = Font1Array;
SpriteDescriptor* MapTypeDescriptors = MapTypeArray;
SpriteDescriptor* LargeFontDescriptors = LargeFontArray;
SpriteDescriptor* BuildingDescriptors = BuildingArray;

// The web block: the DAT from its start, the TAB from (DAT size + 8) & ~7.
std::unique_ptr<uint8_t[]> WebBlock;
// These three point into WebBlock and are null whenever no web set is loaded. ReleaseWebBlock
// resets them together with the block.
uint8_t* WebDat = nullptr;
uint8_t* WebTab = nullptr;
uint8_t* WebTabEnd = nullptr;
// Size of the web DAT inside WebBlock. kWebSet refers to it because the web DAT is not a
// resource-table buffer.
std::size_t WebDatBytes = 0;
// Owns MenuWorkBlock. MenuWorkBlock and SecondEyeBuffer are raw views into it, so they must be
// cleared whenever it is reset.
std::unique_ptr<uint8_t[]> OwnedMenuWorkBlock;

// Builds an entry for a resource-loaded set. datBytes is null, so DatBytesOf asks the resource
// table for the size. The argument order (dat, tab, tabEnd) differs from the field order (tab,
// tabEnd, dat).
constexpr SpriteSetEntry Set(uint8_t** dat, uint8_t** tab, uint8_t** tabEnd,
                             SpriteDescriptor** array) {
  return {tab, tabEnd, dat, array, nullptr, kSpriteSetCapacity};
}
// Only tabBegin matters here: ExpandList stops at the entry whose tabBegin is &SpriteListEnd and
// reads none of its other fields.
constexpr SpriteSetEntry kListEnd = {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0};
constexpr SpriteSetEntry kPointerSet =
    Set(&PointerSpritesData, &PointerSpritesIndex, &PointerSpritesIndexEnd, &PointerDescriptors);
constexpr SpriteSetEntry kFont0Set =
    Set(&Font0Data, &Font0Index, &Font0IndexEnd, &Font0Descriptors);
constexpr SpriteSetEntry kFont1Set =
    Set(&Font1Data, &Font1Index, &Font1IndexEnd, &Font1Descriptors);
constexpr SpriteSetEntry kLargeFontSet =
    Set(&LargeFontData, &LargeFontIndex, &LargeFontIndexEnd, &LargeFontDescriptors);
// The one entry with a datBytes variable, and the one sized for WebArray. It goes through
// WebSprites, which points at WebArray.
constexpr SpriteSetEntry kWebSet = {&WebTab,     &WebTabEnd,   &WebDat,
                                    &WebSprites, &WebDatBytes, kMenuSpriteCapacity};

// Each byte is widened before shifting, so the 24-bit shift stays unsigned. Example: bytes 10 02
// 00 00 give 0x210, which is 528.
uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Resource-loaded sets take their size from the resource table's buffer capacity. The web set
// takes it from WebDatBytes.
std::size_t DatBytesOf(const SpriteSetEntry& entry) {
  if (entry.datBytes != nullptr) {
    return *entry.datBytes;
  }
  return ResourceBufferCapacity(*entry.datBase);
}

// Fills one entry's descriptors from its TAB: drawable (data resolved, sizes doubled in the
// 320 x 200 mode) or contracted (bare offsets, sizes halved in that mode).
void ExpandEntry(const SpriteSetEntry& entry, bool drawable, bool lowRes) {
  // An entry with no descriptor variable, or with a null array, is left untouched.
  SpriteDescriptor* descriptors = entry.descriptors ? *entry.descriptors : nullptr;
  if (descriptors == nullptr) {
    return;
  }
  const uint8_t* tab = *entry.tabBegin;
  const uint8_t* tabEnd = entry.tabEnd ? *entry.tabEnd : nullptr;
  // Only whole 6-byte records count, so a 20-byte TAB gives 3 sprites and the 2 spare bytes are
  // ignored. A null or inverted range gives 0, and the fill below then empties the whole array.
  std::size_t count = (tab != nullptr && tabEnd > tab)
                          ? static_cast<std::size_t>(tabEnd - tab) / kTabEntryBytes
                          : 0;
  if (count > entry.capacity) {
    // mend: the 1995 loader wrote past the descriptor array when a TAB listed more sprites.
    Log().warn("Sprite set lists {} sprites, {} fit; the rest are dropped", count, entry.capacity);
    count = entry.capacity;
  }
  uint8_t* dat = *entry.datBase;
  // With no DAT this stays 0, and the offset test below is skipped.
  const std::size_t datBytes = dat != nullptr ? DatBytesOf(entry) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* record = tab + i * kTabEntryBytes;
    SpriteDescriptor& d = descriptors[i];
    d.offset = ReadLe32(record);
    uint8_t width = record[4];
    uint8_t height = record[5];
    // Reset on every pass so that a contraction, or an out-of-range offset, never keeps data from
    // an earlier expansion.
    d.data = nullptr;
    d.bytesLeft = 0;
    if (drawable) {
      if (lowRes) {
        // kept: sizes of 128 and above wrap in the 8-bit fields.
        width = static_cast<uint8_t>(width * 2);
        height = static_cast<uint8_t>(height * 2);
      }
      // mend: no DAT leaves the sprite without data (sizes kept); an offset past the DAT
      // empties it; neither points outside the file.
      if (dat != nullptr && d.offset >= datBytes) {
        width = height = 0;
      } else if (dat != nullptr) {
        d.data = dat + d.offset;
        // Clamped so a DAT larger than 4 GiB cannot truncate the count.
        d.bytesLeft = static_cast<uint32_t>(std::min<std::size_t>(datBytes - d.offset, UINT32_MAX));
      }
    } else if (lowRes) {
      // The TAB's own size is halved with truncation, so 7 becomes 3.
      width /= 2;
      height /= 2;
    }
    d.width = width;
    d.height = height;
  }
  // mend: descriptors the TAB no longer lists are emptied rather than left stale.
  std::fill(descriptors + count, descriptors + entry.capacity, SpriteDescriptor{});
}

// Walks forward until the end entry, so `entry` must have a kListEnd after it in the same array.
// Bit 0 of ScreenMode is read once for the whole list.
void ExpandList(SpriteSetEntry* entry, bool drawable) {
  if (entry == nullptr) {
    return;
  }
  const bool lowRes = (ScreenMode & 1) != 0;
  for (; entry->tabBegin != &SpriteListEnd; ++entry) {
    ExpandEntry(*entry, drawable, lowRes);
  }
}

// The old block and its views are dropped before allocating. If the allocation fails,
// MenuWorkBlock and SecondEyeBuffer are null with size 0 rather than pointing into freed memory.
void ReplaceMenuWorkBlock() {
  OwnedMenuWorkBlock.reset();
  MenuWorkBlock = nullptr;
  MenuWorkBlockBytes = 0;
  SecondEyeBuffer = nullptr;
  SecondEyeBufferBytes = 0;
  // mend: 3,000,000 bytes held the second eye only up to about 2.8 million pixels.
  const std::size_t pixels = std::size_t(std::max(ConfigGlobals.gameResWidth, 0)) *
                             std::size_t(std::max(ConfigGlobals.gameResHeight, 0));
  // Example: 640 x 480 gives 200000 + 307200 = 507200, so 3,000,000 is used. 2560 x 1440 gives
  // 3,886,400, which exceeds it. Negative resolutions count as 0.
  const std::size_t bytes = std::max<std::size_t>(3000000, kSecondEyeOffset + pixels);
  // Zero-filled by the value-initialising ().
  OwnedMenuWorkBlock.reset(new (std::nothrow) uint8_t[bytes]());
  if (!OwnedMenuWorkBlock) {
    Log().error("ERROR: Allocation MenuWorkBlock.");
    return;
  }
  MenuWorkBlock = OwnedMenuWorkBlock.get();
  MenuWorkBlockBytes = bytes;
  SecondEyeBuffer = MenuWorkBlock + kSecondEyeOffset;
  SecondEyeBufferBytes = bytes - kSecondEyeOffset;
}

// WebArray is emptied so that no descriptor's data outlives the block it pointed into.
void ReleaseWebBlock() {
  WebBlock.reset();
  WebDat = WebTab = WebTabEnd = nullptr;
  WebDatBytes = 0;
  std::fill(WebArray, WebArray + kMenuSpriteCapacity, SpriteDescriptor{});
}

// Reads a plain or RNC-packed file into `out` (unpacked): LoadPackedFile's result.
int32_t LoadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  // The file is opened only to learn its size and read the header; LoadPackedFile opens it again
  // by path. The buffer holds the larger of the file size and the RNC unpacked size, and is at
  // least 1 byte.
  FILE* file = myopen(path.c_str(), kOpenRead);
  if (file == nullptr) {
    return 0;
  }
  const uint64_t fileSize = SizeOfOpenFile(file);
  uint8_t head[kRncHeaderSize] = {};
  const uint32_t headBytes = myread(file, head, sizeof head);
  std::fclose(file);
  RncHeader header;
  uint64_t capacity = fileSize;
  if (ReadRncHeader(head, headBytes, header)) {
    capacity = std::max<uint64_t>(capacity, header.unpackedSize);
  }
  out.assign(static_cast<std::size_t>(std::max<uint64_t>(capacity, 1)), 0);
  // On a result of 0 or less, `out` keeps its zeroed capacity and the result is passed through.
  const int32_t size = LoadPackedFile(path.c_str(), out.data(), out.size());
  if (size > 0) {
    out.resize(static_cast<std::size_t>(size));
  }
  return size;
}

std::string CdPath(const std::string& name) { return ResolvedCdFolder + "/" + name; }

}  // namespace

uint8_t* SpriteListEnd = nullptr;
// Entry 4 starts bound to the low-resolution variables, and LoadSpriteSets rebinds it for each
// mode. Entry 10 is an end entry alone, so it forms an empty list.
constinit SpriteSetEntry SpriteSetTable[kSpriteSetEntries] = {
    kPointerSet,
    kFont0Set,
    kFont1Set,
    kListEnd,
    Set(&LowResSpritesData, &LowResSpritesIndex, &LowResSpritesIndexEnd, &MapTypeDescriptors),
    kListEnd,
    kLargeFontSet,
    kListEnd,
    Set(&BuildingSpritesData, &BuildingSpritesIndex, &BuildingSpritesIndexEnd,
        &BuildingDescriptors),
    kListEnd,
    kListEnd};
// These entries hold the same variable addresses as the table's entries, so a reload that moves
// Font1Data and its kin is still seen here. Rebinding a table entry does not reach these copies.
constinit SpriteSetEntry SpriteSetSubTable[4] = {kFont0Set, kFont1Set, kLargeFontSet, kFont1Set};

uint32_t FontSetKind = 0;
// Starts at FONT0's array so text drawn before any SelectFont call has a font.
SpriteDescriptor* CurrentFont = Font0Array;
SpriteDescriptor* WebSprites = WebArray;
uint8_t* MenuWorkBlock = nullptr;
std::size_t MenuWorkBlockBytes = 0;

SpriteSetEntry* ActiveSpriteSetEntry() { return &SpriteSetTable[kMenuSpriteList]; }

// Valid indices run from 0 to 10. Any other index gives null.
SpriteSetEntry* SpriteSetTableEntry(int index) {
  if (index < 0 || index >= kSpriteSetEntries) {
    return nullptr;
  }
  return &SpriteSetTable[index];
}

void sub_6EB90(SpriteSetEntry* entry) { ExpandList(entry, true); }

void ExpandSpriteTablesLowRes(SpriteSetEntry* entry) { ExpandList(entry, false); }

// Example: number 5, or HFONT3 before a high-resolution load (glyph 0 has no data), falls back to
// FONT0. FONT0 itself is not checked.
SpriteDescriptor* SelectFont(int number) {
  SpriteDescriptor* chosen = nullptr;
  if (number >= 0 && number < 4 && FontTable[number].descriptors != nullptr) {
    chosen = *FontTable[number].descriptors;
  }
  if (chosen == nullptr || chosen[0].data == nullptr) {
    chosen = Font0Descriptors;
  }
  CurrentFont = chosen;
  return chosen;
}

// Example: map type 1 gives names such as DATA/MSPRN0-0.DAT and DATA/HWEBN0-0.TAB.
bool SpriteSetFilesFor(uint8_t mapType, SpriteSetFiles& files) {
  static constexpr char kLetters[] = {'D', 'N', 'C'};
  if (mapType > 2) {
    return false;
  }
  const std::string tail = std::string(1, kLetters[mapType]) + "0-0.";
  files = {"DATA/MSPR" + tail + "DAT", "DATA/MSPR" + tail + "TAB", "DATA/HSPR" + tail + "DAT",
           "DATA/HSPR" + tail + "TAB", "DATA/MWEB" + tail + "DAT", "DATA/MWEB" + tail + "TAB",
           "DATA/HWEB" + tail + "DAT", "DATA/HWEB" + tail + "TAB"};
  return true;
}

int32_t LoadWebSprites(uint8_t mapType) {
  // mend: the previous block is freed first, so its descriptors go with it instead of
  // pointing into freed memory when this load fails.
  ReleaseWebBlock();
  SpriteSetFiles files;
  if (!SpriteSetFilesFor(mapType, files)) {
    return 0;
  }
  // The file choice tests ScreenMode == 1, while the expansion below tests bit 0 only.
  const bool lowRes = ScreenMode == 1;
  // mend: each file gets its own buffer; the 1995 loader used ScreenBuffer as scratch, which
  // a web set larger than the 320 x 200 screen overran.
  std::vector<uint8_t> dat;
  // Every early return leaves the web set released, as it was emptied above.
  int32_t result = LoadWholeFile(CdPath(lowRes ? files.webLowDat : files.webHighDat), dat);
  if (result <= 0) {
    return result;
  }
  std::vector<uint8_t> tab;
  result = LoadWholeFile(CdPath(lowRes ? files.webLowTab : files.webHighTab), tab);
  if (result <= 0) {
    return result;
  }
  // kept: the TAB starts at the first multiple of 8 above the DAT's size.
  const std::size_t tabOffset = WebTabOffsetFor(dat.size());
  // Zero-filled, so the bytes between the DAT and the TAB are 0.
  WebBlock.reset(new (std::nothrow) uint8_t[tabOffset + tab.size()]());
  if (!WebBlock) {
    return 0;
  }
  std::memcpy(WebBlock.get(), dat.data(), dat.size());
  std::memcpy(WebBlock.get() + tabOffset, tab.data(), tab.size());
  WebDat = WebBlock.get();
  WebDatBytes = dat.size();
  WebTab = WebBlock.get() + tabOffset;
  WebTabEnd = WebTab + tab.size();
  // Expanded at once, so WebSprites is drawable before the TAB's byte count is returned.
  ExpandEntry(kWebSet, true, (ScreenMode & 1) != 0);
  return result;
}

void LoadSpriteSets() {
  // For a map type above 2 the resource paths keep their previous values and the group is loaded
  // from those.
  const uint8_t mapType = D41A0_0.str_2FECE.MapType;
  SpriteSetFiles files;
  if (SpriteSetFilesFor(mapType, files)) {
    ResourceTable[kResourceGroupLowResSprites].path = CdPath(files.lowDat);
    ResourceTable[kResourceGroupLowResSprites + 1].path = CdPath(files.lowTab);
    ResourceTable[kResourceGroupHighResSprites].path = CdPath(files.highDat);
    ResourceTable[kResourceGroupHighResSprites + 1].path = CdPath(files.highTab);
  }
  SpriteSetEntry& set = SpriteSetTable[kMapTypeSpriteSet];
  // Entry 4 is rebound before the sub_6EB90(&set) call at the end, so the expansion reads the
  // group just loaded.
  if (ScreenMode == 1) {
    LoadResourceTable(kResourceGroupLowResSprites);
    set.tabBegin = &LowResSpritesIndex;
    set.tabEnd = &LowResSpritesIndexEnd;
    set.datBase = &LowResSpritesData;
    ReplaceMenuWorkBlock();
    FontSetKind = 1;
  } else {
    LoadResourceTable(kResourceGroupHighResSprites);
    if (ConfigGlobals.fixedMenuGraphics && (ScreenMode & 1) == 0) {
      LoadFixedMenuGraphics();
    }
    set.tabBegin = &HighResSpritesIndex;
    set.tabEnd = &HighResSpritesIndexEnd;
    set.datBase = &HighResSpritesData;
    ReplaceMenuWorkBlock();
    // Only the high-resolution path expands the HFONT3 list. FontSetKind 8 then makes
    // ResourceFontInUse use FontTable[2].
    sub_6EB90(&SpriteSetTable[kLargeFontList]);
    FontSetKind = 8;
    if (ConfigGlobals.extendedFonts) {
      LoadFixedFonts(2, "HFONT3");
    }
  }
  sub_6EB90(&set);
  // The result is not checked; a failed load simply leaves no web sprites.
  LoadWebSprites(mapType);
}

void ReleaseSpriteSetBlocks() {
  // SecondEyeBuffer is cleared only while it still points into this block, so a buffer installed
  // elsewhere is left alone.
  if (MenuWorkBlock != nullptr && SecondEyeBuffer == MenuWorkBlock + kSecondEyeOffset) {
    SecondEyeBuffer = nullptr;
    SecondEyeBufferBytes = 0;
  }
  OwnedMenuWorkBlock.reset();
  MenuWorkBlock = nullptr;
  MenuWorkBlockBytes = 0;
  ReleaseWebBlock();
}
