/*
 * Keeps tmaps (pixel images with a small header) in one byte pool, loading them a TAB group at a
 * time from one of three DAT sets, from per-tmap override files, or from packed data when no DAT
 * is open. TmapPoolEntry slots hold the blocks. order_ lists them in pool address order,
 * entryTable_/blockTable_ map a tmap to its slot, and free_/total_ count the bytes, so freeing a
 * block slides every later block down and the pool stays gap-free. Eviction picks the loaded group
 * with the lowest stamp from the turn counter, and preloadMarks_ shield groups unless every loaded
 * group is marked. Init, or PrepareLevel/ReloadLevel which call it, must run before EnsureLoaded
 * or LoadGroup does anything. The free functions at the end drive one engine-wide cache whose
 * callbacks read the globals on each call.
 */
#include "engine/render/tmap_cache.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/level_record.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/data/rnc.h"

namespace fs = std::filesystem;

namespace {

// One packed file per tmap set, indexed by set 0 to 2; OpenFiles looks for each under CDATA first,
// then DATA.
constexpr const char* kDatNames[3] = {"TMAPS0-0.DAT", "TMAPS1-0.DAT", "TMAPS2-0.DAT"};
// Indexed by map type; LoadHighRes appends "NNN-JJ.data" to these under the high-resolution
// folder.
constexpr const char* kHighResPrefixes[3] = {"TMAPS/TMAPS2-0-", "TMAPS/TMAPS2-1-",
                                             "TMAPS/TMAPS2-2-"};
// At most this many frame files are tried per tmap, and the first missing or short one ends the
// search.
constexpr int kHighResFrames = 30;
// Bit 0 of a tmap's first u16 marks it animated: one frame count byte follows its pixels, and
// LoadGroup gives it an animation record.
constexpr uint16_t kAnimatedFlag = 0x01;
// LoadGroup sets this bit in the first u16 of every member of four fixed groups.
constexpr uint16_t kGroupAnimationFlag = 0x20;

// Little-endian, as in the TAB and tmap headers: bytes {0x34, 0x12} read as 0x1234.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Low byte first, the mirror of Read16.
void Write16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// Bytes a tmap's header says it needs: header and pixels, and the frame count byte when
// it is animated.
uint64_t NeededBytes(const uint8_t* header) {
  // Header layout used throughout: u16 flags at 0, u16 width at 2, u16 height at 4, then one byte
  // per pixel. An animated 64 x 32 tmap needs kTmapHeaderBytes + 2048 + 1 bytes.
  const uint64_t pixels = uint64_t{Read16(header + 2)} * Read16(header + 4);
  return kTmapHeaderBytes + pixels + ((Read16(header) & kAnimatedFlag) ? 1 : 0);
}

// The count byte after the pixels, 0 when the bytes end before it.
uint8_t FrameCountByte(const uint8_t* tmap, uint64_t bytes) {
  // Same offset NeededBytes ends at: the byte right after the pixels.
  const uint64_t at = kTmapHeaderBytes + uint64_t{Read16(tmap + 2)} * Read16(tmap + 4);
  return at < bytes ? tmap[at] : 0;
}

// One "%d" as sscanf reads it: optional white space and sign, then digits. False when no
// digit follows or the value does not fit an int.
bool ScanInt(const std::string& text, std::size_t& at, int& value) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) {
    return false;
  }
  int64_t number = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    number = number * 10 + (text[at] - '0');
    // The bound is checked after each digit, so the int64 can never overflow. INT_MAX + 1 is let
    // through so that "-2147483648" still parses; the sign is applied below.
    if (number > int64_t{INT_MAX} + 1) {
      return false;  // mend: a number out of int range is no tmap name
    }
    ++at;
  }
  number = negative ? -number : number;
  // Catches "+2147483648", which passed the per-digit bound but does not fit once positive.
  if (number > INT_MAX || number < INT_MIN) {
    return false;
  }
  value = static_cast<int>(number);
  return true;
}

// Resets each pointer after freeing, so a second call on the same slot frees nothing twice.
void FreeSlotImages(TmapSlotRecord& slot) {
  delete[] slot.actdatax;
  slot.actdatax = nullptr;
  for (uint8_t*& frame : slot.frames) {
    delete[] frame;
    frame = nullptr;
  }
}

}  // namespace

// Accepts names such as "TMAPS2-1-17.DAT", giving set 1 and tmap 17. The prefix is the same for
// all three sets, and anything after the second number is not checked. ScanInt also lets white
// space and a sign through, so "TMAPS2- 1-+17" gives the same result.
bool ParseTmapOverrideName(const std::string& name, int& set, int& tmap) {
  static const std::string kPrefix = "TMAPS2-";
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) {
    return false;
  }
  std::size_t at = kPrefix.size();
  int first = 0;
  int second = 0;
  if (!ScanInt(name, at, first) || at >= name.size() || name[at] != '-') {
    return false;
  }
  ++at;
  if (!ScanInt(name, at, second)) {
    return false;
  }
  // Both compared as unsigned, so negative numbers fall out too.
  if (static_cast<unsigned>(first) > 2 || static_cast<unsigned>(second) > kTmapCount - 1) {
    return false;
  }
  set = first;
  tmap = second;
  return true;
}

// Frees the high-resolution images of all kTmapSlots slot records.
void ReleaseTmapSlotImages(TmapSlotRecord* slots) {
  for (int i = 0; i < kTmapSlots; ++i) {
    FreeSlotImages(slots[i]);
  }
}

// The TAB as far as its buffer holds whole entries.
struct TmapCache::Tab {
  // TAB entries are kTmapTabEntryBytes long: u32 unpacked size at 0, u32 file offset at 4, u16
  // group at 8. The integer division in Entries drops a trailing partial entry.
  std::span<const uint8_t> bytes;
  int Entries() const { return static_cast<int>(bytes.size() / kTmapTabEntryBytes); }
  bool Usable() const { return Entries() >= kTmapTabMinEntries; }
  bool Holds(int i) const { return i >= 0 && i < Entries(); }
  uint32_t Unpacked(int i) const { return Read32(&bytes[i * kTmapTabEntryBytes]); }
  uint32_t Offset(int i) const { return Read32(&bytes[i * kTmapTabEntryBytes + 4]); }
  uint16_t Group(int i) const { return Read16(&bytes[i * kTmapTabEntryBytes + 8]); }
};

TmapCache::TmapCache(TmapCacheSetup setup) : setup_(std::move(setup)) {}

TmapCache::~TmapCache() { Drop(); }

// The TAB callback is asked on each call, so a replaced or emptied index takes effect at once. No
// callback gives an empty span, zero entries and an unusable TAB.
TmapCache::Tab TmapCache::CurrentTab() const {
  return Tab{setup_.tab ? setup_.tab() : std::span<const uint8_t>{}};
}

// mend: a TAB too short to give every tmap its packed length loads nothing (said once per
// level) instead of reading past its buffer.
bool TmapCache::TabUsable() {
  // The error is logged only the first time; Drop clears tabErrorLogged_, so it can appear once
  // again after that.
  if (CurrentTab().Usable()) {
    return true;
  }
  if (!tabErrorLogged_) {
    Log().error("Tmap index holds {} entries, {} needed: no tmap is loaded", CurrentTab().Entries(),
                kTmapTabMinEntries);
    tabErrorLogged_ = true;
  }
  return false;
}

// The block is a multiple of 4 and at least 10 bytes above the unpacked size: 1000 gives (1013 &
// ~3) = 1012. A tmap outside the TAB gives 0.
uint64_t TmapCache::BlockSize(uint16_t tmap) const {
  const Tab tab = CurrentTab();
  if (!tab.Holds(tmap)) {
    return 0;
  }
  // mend: computed wide, so a size near 4 GiB gives a block that fits nowhere instead of
  // wrapping to a small one.
  return (uint64_t{tab.Unpacked(tmap)} + 13) & ~uint64_t{3};
}

// 0xFFFF, like any value at or above kTmapCount, is treated as no group by the callers.
uint16_t TmapCache::GroupOf(uint16_t tmap) const {
  const Tab tab = CurrentTab();
  return tab.Holds(tmap) ? tab.Group(tmap) : 0xFFFF;
}

// A set found in neither folder keeps a null handle, and ReadTmap then turns to packed data for
// it. Reopening also reloads the overrides and marks every cached frame count unknown (-1).
void TmapCache::OpenFiles() {
  CloseFiles();  // mend: a second open would leak the handles still open
  const TmapCachePaths paths = setup_.paths ? setup_.paths() : TmapCachePaths{};
  highRes_ = paths.highRes;
  for (int set = 0; set < 3; ++set) {
    for (const char* sub : {"CDATA", "DATA"}) {
      const std::string path = FindDataFileIn(paths.gameFolder, sub, kDatNames[set]);
      if (!path.empty()) {
        files_[set] = myopen(path.c_str(), kOpenRead);
      }
      if (files_[set]) {
        break;
      }
    }
  }
  currentFile_ = files_[0];
  currentSet_ = 0;
  LoadOverrides();
  frameCounts_.assign(3 * kTmapCount, -1);
}

void TmapCache::CloseFiles() {
  for (FILE*& file : files_) {
    if (file) {
      std::fclose(file);
      file = nullptr;
    }
  }
  currentFile_ = nullptr;
}

// Only switches the handle; overrides and frame counts are already indexed by set, so nothing is
// reloaded.
void TmapCache::SelectSet(uint8_t set) {
  if (set > 2) {
    // mend: the override table and the high-resolution prefixes have three sets only.
    Log().warn("Tmap set {} does not exist; set {} stays selected", set, currentSet_);
    return;
  }
  currentSet_ = set;
  currentFile_ = files_[set];
}

// All buffers are cleared first, so an override file removed since the last open stops applying. A
// directory error simply ends the loop.
void TmapCache::LoadOverrides() {
  for (int i = 0; i < 3 * kTmapCount; ++i) {
    setup_.overrides[i].clear();
  }
  const TmapCachePaths paths = setup_.paths ? setup_.paths() : TmapCachePaths{};
  if (paths.fixedTmapsFolder.empty()) {
    return;
  }
  const std::string folder = FindDataFileStr(paths.fixedTmapsFolder);
  if (folder.empty()) {
    return;
  }
  std::error_code ec;
  fs::directory_iterator it(ResolveDataPath(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) {
      continue;
    }
    const std::string path = it->path().string();
    // With no separator, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is
    // used as the name.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    int set = 0;
    int tmap = 0;
    if (!ParseTmapOverrideName(name, set, tmap)) {
      continue;
    }
    // Two files naming the same set and tmap share this buffer, so which one remains depends on
    // the directory order.
    std::vector<uint8_t>& buffer = setup_.overrides[set * kTmapCount + tmap];
    const uint64_t size = it->file_size(typeError);
    if (typeError || size < kTmapHeaderBytes || size > kTmapPoolBytes) {
      // mend: nothing larger than the work block is read into memory.
      Log().warn("Tmap override {} ignored: {} bytes", path, size);
      continue;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      continue;
    }
    buffer.resize(size);
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    if (got != size) {
      buffer.clear();
      continue;
    }
    // The earlier size check guarantees the header is present before NeededBytes reads it.
    if (NeededBytes(buffer.data()) > size) {
      // mend: an override must hold the pixels its header promises.
      Log().warn("Tmap override {} ignored: {} bytes do not hold its {} x {} pixels", path, size,
                 Read16(buffer.data() + 2), Read16(buffer.data() + 4));
      buffer.clear();
    }
  }
}

// Returns -1 when the tmap cannot be read, -2 when unpacking fails, 0 when there is neither a file
// nor packed data, and otherwise the byte count written to out. It needs the TAB entry of tmap + 1
// because the packed length is the difference between the next offset and this one. An override
// takes priority only when it fits the block; a larger one falls through to the DAT.
int32_t TmapCache::ReadTmap(uint16_t tmap, uint8_t* out, std::size_t* decoded) {
  const Tab tab = CurrentTab();
  if (tmap >= kTmapCount || !tab.Holds(tmap + 1)) {
    return -1;
  }
  const uint64_t blockSize = BlockSize(tmap);
  const std::vector<uint8_t>& override = setup_.overrides[currentSet_ * kTmapCount + tmap];
  if (!override.empty() && override.size() <= blockSize) {
    std::memcpy(out, override.data(), override.size());
    return static_cast<int32_t>(override.size());
  }
  // A next offset below this one makes the length negative; the file path rejects that below.
  const int32_t packedLength = static_cast<int32_t>(tab.Offset(tmap + 1) - tab.Offset(tmap));
  // With no DAT open for the set, the packed-data reader fills out and reports its unpacked count
  // through decoded. Its capacity is clamped so it fits a u32.
  if (!currentFile_) {
    if (setup_.packedData && setup_.packedData()) {
      uint32_t written = 0;
      const int32_t result = ReadTmapFromMeta(
          currentSet_, tab.Offset(tmap), packedLength, out,
          static_cast<uint32_t>(std::min<uint64_t>(blockSize, UINT32_MAX)), written);
      if (decoded) {
        *decoded = written;
      }
      return result;
    }
    return 0;
  }
  // mend: a negative length or one larger than the block is not read.
  if (packedLength < 0 || static_cast<uint64_t>(packedLength) > blockSize) {
    return -1;
  }
  if (std::fseek(currentFile_, static_cast<long>(tab.Offset(tmap)), SEEK_SET) != 0) {
    return -1;
  }
  const uint32_t length = static_cast<uint32_t>(packedLength);
  if (myread(currentFile_, out, length) != length) {
    return -1;
  }
  // mend: the unpacker gets the block as its capacity.
  const int32_t unpacked = RncUnpack(out, length, out, blockSize, decoded);
  if (unpacked < 0) {
    DebugPrintf("ERROR decompressing tmap%03d\n", tmap);
    return -2;
  }
  return unpacked == 0 ? static_cast<int32_t>(length) : unpacked;
}

// The pool comes from the work block when one is set, otherwise from an own allocation of
// poolBytes, with exit on failure. With neither, free_ stays 0 and LoadGroup's strict size test
// loads nothing.
void TmapCache::Init() {
  total_ = free_ = 0;
  memory_.reset();
  pool_ = nullptr;
  const std::span<uint8_t> workBlock = setup_.workBlock ? setup_.workBlock() : std::span<uint8_t>{};
  if (!workBlock.empty()) {
    // The pool lies in the work block the front end also uses between levels.
    pool_ = workBlock.data();
    // Pool sizes are kept in int32 fields, so a larger work block is clamped.
    total_ = free_ = static_cast<int32_t>(std::min<std::size_t>(workBlock.size(), INT32_MAX));
  } else if (setup_.poolBytes > 0) {
    memory_.reset(new (std::nothrow) uint8_t[setup_.poolBytes]);
    if (!memory_) {
      DebugPrintf("ERROR 1: NOT ENOUGH MEMORY. (%ld / %ld)\n", 0L,
                  static_cast<long>(setup_.poolBytes));
      ExitProcess(1);
    }
    pool_ = memory_.get();
    total_ = free_ = static_cast<int32_t>(std::min<uint32_t>(setup_.poolBytes, INT32_MAX));
  }
  for (int i = 0; i < kTmapCount; ++i) {
    entries_[i] = TmapPoolEntry{};
    order_[i] = nullptr;
  }
  used_ = 0;
  initialized_ = true;
  // One record per tmap, all free; RegisterAnimated claims them as animated tmaps load.
  animated_.assign(kTmapCount, TmapAnimRecord{});
  OpenFiles();
  SelectSet(setup_.mapType ? setup_.mapType() : 0);
  std::fill(std::begin(entryTable_), std::end(entryTable_), nullptr);
  std::fill(std::begin(blockTable_), std::end(blockTable_), nullptr);
  std::fill(std::begin(stamps_), std::end(stamps_), 0u);
  std::fill(std::begin(preloadMarks_), std::end(preloadMarks_), uint8_t{0});
  // The sprite table ends at its first record with zero width and height. A record at priority 255
  // marks its tmap, whose group is then loaded below and protected from FreeGroup.
  for (int r = 0; r <= kThingSpriteRecords; ++r) {
    const ThingSpriteRecord& sprite = setup_.sprites[r];
    if (sprite.width == 0 && sprite.height == 0) {
      break;
    }
    if (sprite.loadPriority == 255 && sprite.tmap < kTmapCount) {
      preloadMarks_[sprite.tmap] = 255;
    }
  }
  for (int i = 0; i < kTmapCount; ++i) {
    if (preloadMarks_[i] != 0) {
      LoadGroup(static_cast<uint16_t>(i));
    }
  }
}

// Adds the group number once for each member, counted from the entry whose index equals the group
// for as long as the next entries keep that group. Group 7 with entries 7, 8 and 9 gives 21.
int64_t TmapCache::GroupEstimate(const Tab& tab, uint16_t group) const {
  // kept: the estimate adds the group values, not the sizes; eviction counts the same way.
  int64_t sum = 0;
  if (group >= kTmapCount) {
    return 0;
  }
  for (int i = group; i < kTmapCount && tab.Group(i) == group; ++i) {
    sum += group;
  }
  return sum;
}

bool TmapCache::EnsureLoaded(uint16_t tmap) {
  if (tmap >= kTmapCount || !initialized_ || !TabUsable()) {
    return false;
  }
  const Tab tab = CurrentTab();
  // Example: an estimate of 21 with free_ at 10 gives need 31. Each round subtracts what Evict
  // reports, and an eviction that frees nothing still uses up a round.
  int64_t need = GroupEstimate(tab, tab.Group(tmap)) - free_ + 20;
  for (int round = 0; need > 0; ++round) {
    // After four rounds with need still positive, nothing is loaded, and the result only says
    // whether the tmap was already there.
    if (round == 4) {
      return entryTable_[tmap] != nullptr;
    }
    need -= Evict(static_cast<int32_t>(std::min<int64_t>(need, INT32_MAX)));
  }
  LoadGroup(tmap);
  return entryTable_[tmap] != nullptr;
}

// The requested amount is ignored: one group is evicted per call. It reports that group's
// GroupEstimate, not its byte size, so that EnsureLoaded can subtract it from its own estimate.
int32_t TmapCache::Evict(int32_t /*needed*/) {
  if (!TabUsable()) {
    return 0;
  }
  const Tab tab = CurrentTab();
  // The groups in TAB order: one visit at each group's first entry.
  auto forEachGroup = [&](auto&& visit) {
    for (int i = 0; i < kTmapCount;) {
      const uint16_t group = tab.Group(i);
      if (group < kTmapCount) {
        visit(group);
      }
      while (i < kTmapCount && tab.Group(i) == group) {
        ++i;
      }
    }
  };
  // True when every loaded group head is preload-marked, and also when nothing is loaded; then
  // marked groups become candidates too.
  bool allPreloaded = true;
  forEachGroup([&](uint16_t group) {
    if (entryTable_[group]) {
      allPreloaded = allPreloaded && preloadMarks_[group] != 0;
    }
  });
  int chosen = -1;
  forEachGroup([&](uint16_t group) {
    if (entryTable_[group] && (preloadMarks_[group] == 0 || allPreloaded)) {
      if (chosen < 0 || stamps_[group] < stamps_[chosen]) {
        chosen = group;  // kept: on a tie the group earlier in TAB order goes
      }
    }
  });
  if (chosen < 0) {
    return 0;
  }
  const uint16_t group = static_cast<uint16_t>(chosen);
  // FreeGroup refuses marked groups, so when all loaded groups are marked their members are freed
  // directly.
  if (allPreloaded) {
    if (group == tab.Group(0)) {
      return 0;  // kept: the group of tmap 0 is never evicted
    }
    FreeMembers(tab, group);
  } else if (!FreeGroup(group)) {
    return 0;
  }
  return static_cast<int32_t>(GroupEstimate(tab, group));
}

// Only members that are loaded are touched. Each loses its animation record and its block, and the
// pool is compacted for each block freed.
void TmapCache::FreeMembers(const Tab& tab, uint16_t group) {
  for (int i = group; i < kTmapCount && tab.Group(i) == group; ++i) {
    if (!entryTable_[i]) {
      continue;
    }
    const uint8_t* data = entryTable_[i]->data;
    // Flags are read from data, which for a high-resolution tmap is the assembled image;
    // LoadHighRes copies the first u16 from the block into it.
    TmapAnimRecord* record = (Read16(data) & kAnimatedFlag) ? AnimRecord(i) : nullptr;
    if (record) {
      record->active = 0;
      record->holdsTmap = false;
    }
    FreeBlock(*blockTable_[i]);
    entryTable_[i] = nullptr;
    blockTable_[i] = nullptr;
    stamps_[i] = 0;
  }
}

// Takes any tmap and frees its whole group. It refuses a preload-marked group and one whose head
// entry (index == group) is not loaded.
bool TmapCache::FreeGroup(uint16_t tmap) {
  if (tmap >= kTmapCount || !TabUsable()) {
    return false;
  }
  const Tab tab = CurrentTab();
  const uint16_t group = tab.Group(tmap);
  if (group >= kTmapCount || preloadMarks_[group] != 0 || !entryTable_[group]) {
    return false;
  }
  FreeMembers(tab, group);
  return true;
}

// Compacts the pool: every block after the freed one in order_ moves down by its size. With
// A(100), B(200) and C(50) at 0, 100 and 300, freeing B moves C to 100 and adds 200 to free_. A
// span taken from Bytes before a free can cover other data afterwards.
void TmapCache::FreeBlock(TmapPoolEntry& entry) {
  // A free slot has size 0, so freeing it a second time changes nothing.
  if (entry.ownIndex >= kTmapCount || entry.size == 0) {
    return;
  }
  free_ += entry.size;
  uint8_t* next = entry.block;
  entry.size = 0;
  // The source and destination can overlap, hence memmove. The block data pointers are moved along
  // with it.
  for (int k = entry.orderPosition + 1; k < used_; ++k) {
    TmapPoolEntry* moved = order_[k];
    order_[k - 1] = moved;
    moved->orderPosition = static_cast<uint16_t>(k - 1);
    std::memmove(next, moved->block, static_cast<std::size_t>(moved->size));
    // The assembled high-resolution image lives outside the pool and stays where it is.
    if (moved->data == moved->block) {
      moved->data = next;
    }
    moved->block = next;
    next += moved->size;
  }
  // entry keeps its stale orderPosition; LoadGroup sets it again when it reuses the slot.
  --used_;
  order_[used_] = nullptr;
}

// Loads each missing member of tmap's group into the end of the used pool. Members whose block
// does not fit, or for which no free slot is left, are skipped, and the rest of the group still
// loads.
void TmapCache::LoadGroup(uint16_t tmap) {
  if (tmap >= kTmapCount || !initialized_ || !TabUsable()) {
    return;
  }
  const Tab tab = CurrentTab();
  const uint16_t group = tab.Group(tmap);
  if (group >= kTmapCount) {
    return;  // mend: such a group value would index past the tables
  }
  for (int i = group; i < kTmapCount && tab.Group(i) == group; ++i) {
    if (entryTable_[i]) {
      continue;
    }
    const uint64_t blockSize = BlockSize(static_cast<uint16_t>(i));
    // Strictly less than free_, so a block exactly filling the remaining pool is not taken; a
    // negative free_ counts as 0.
    if (!(blockSize < static_cast<uint64_t>(std::max(free_, 0)))) {
      continue;
    }
    TmapPoolEntry* entry = nullptr;
    for (TmapPoolEntry& candidate : entries_) {
      if (candidate.size == 0) {
        entry = &candidate;
        break;
      }
    }
    if (!entry) {
      continue;
    }
    entry->ownIndex = static_cast<uint16_t>(entry - entries_);
    entry->size = static_cast<int32_t>(blockSize);
    // Blocks are contiguous from pool_, so total_ - free_ is both the bytes in use and the address
    // of the first free byte.
    entry->block = entry->data = pool_ + (total_ - free_);
    entry->tmap = static_cast<uint16_t>(i);
    entry->orderPosition = used_;
    free_ -= entry->size;
    order_[used_++] = entry;

    if (!ReadTmapBlock(static_cast<uint16_t>(i), entry->block, blockSize)) {
      continue;  // kept: the block stays allocated and is lost until the level ends
    }
    if (highRes_) {
      LoadHighRes(static_cast<uint16_t>(i), *entry);
    }
    entryTable_[i] = blockTable_[i] = entry;
    stamps_[i] = setup_.turnCounter ? setup_.turnCounter() : 0;
    // animated_ is empty between Drop and the next Init, and then no record is claimed.
    if ((Read16(entry->data) & kAnimatedFlag) && !animated_.empty()) {
      RegisterAnimated(static_cast<uint16_t>(i), *entry);
    }
    // Only these four groups get the bit. It is written through data, so on an assembled
    // high-resolution image it lands in that image's header.
    if (group == 311 || group == 480 || group == 488 || group == 496) {
      Write16(entry->data, Read16(entry->data) | kGroupAnimationFlag);
    }
  }
}

// Turns any ReadTmap result except -1 into a usable block: the tail after the good bytes is
// zeroed. A header promising more pixels than those bytes is cleared, so the block holds a 0 x 0
// tmap. A result of 0, with no source, leaves an all-zero block, which is still registered.
bool TmapCache::ReadTmapBlock(uint16_t tmap, uint8_t* out, uint64_t blockSize) {
  std::size_t decoded = 0;
  const int32_t result = ReadTmap(tmap, out, &decoded);
  if (result == -1) {
    return false;
  }
  uint64_t got = result > 0 ? std::min<uint64_t>(static_cast<uint64_t>(result), blockSize) : 0;
  uint64_t span = got;  // the bytes the tmap's header may describe
  if (result == -2) {
    // kept: a tmap that failed to unpack keeps what the unpacker wrote and is registered
    // all the same (a wrong checksum on a complete image loses nothing). mend: the rest of
    // its block held leftovers of the packed stream and is zeroed like every block's tail;
    // the tmap spans its block.
    got = decoded;
    span = blockSize;
  }
  std::memset(out + got, 0, blockSize - got);
  // Example: 1000 good bytes whose header says 40 x 25 need kTmapHeaderBytes + 1000, more than
  // 1000, so the header is cleared.
  if (span < kTmapHeaderBytes || NeededBytes(out) > span) {
    // mend: bytes that do not hold the header's pixels give an empty tmap, still
    // registered, so that nothing reads past its block.
    std::memset(out, 0, kTmapHeaderBytes);
  }
  return true;
}

// Needs map type 0 to 2 and sides of 1 to 511; the bound keeps 4 x 511 = 2044 within the u16 sides
// written below. Each frame is (4 x width) x (4 x height) bytes. The low-resolution block stays in
// the pool, and only entry.data moves to the assembled image.
void TmapCache::LoadHighRes(uint16_t tmap, TmapPoolEntry& entry) {
  const uint8_t mapType = setup_.mapType ? setup_.mapType() : 0;
  const uint16_t width = Read16(entry.block + 2);
  const uint16_t height = Read16(entry.block + 4);
  if (mapType > 2 || width < 1 || width > 511 || height < 1 || height > 511) {
    return;
  }
  TmapSlotRecord& slot = setup_.slots[tmap];
  // Slots are indexed by tmap number only, so loading the same tmap again replaces its previous
  // images.
  FreeSlotImages(slot);
  const std::string prefix = setup_.paths().highResFolder + "/" + kHighResPrefixes[mapType];
  const std::size_t frameBytes = std::size_t{16} * width * height;
  int found = 0;
  for (int j = 0; j < kHighResFrames; ++j) {
    char name[32];
    // Tmap 17, frame 3 gives "017-03.data" after the prefix.
    std::snprintf(name, sizeof name, "%03d-%02d.data", tmap, j);
    const std::string path = prefix + name;
    FILE* file = myopent(path.c_str());
    if (!file) {
      Log().debug("ffile_exists:false-{}", path);
      break;
    }
    Log().debug("ffile_exists:true-{}", path);
    auto* frame = new uint8_t[frameBytes];
    const std::size_t got = std::fread(frame, 1, frameBytes, file);
    std::fclose(file);
    if (got != frameBytes) {
      // mend: a short frame file counts as missing.
      delete[] frame;
      break;
    }
    slot.frames[j] = frame;
    ++found;
  }
  // entry.data still points at the block, so the rest of the code sees an ordinary tmap.
  if (found == 0) {
    return;  // no frame 00: the low-resolution tmap is shown
  }
  // A 6-byte header, frame 0's pixels and a trailing u16 frame total: 8 bytes more than one frame.
  slot.actdatax = new uint8_t[frameBytes + 8];
  Write16(slot.actdatax, Read16(entry.block));
  Write16(slot.actdatax + 2, static_cast<uint16_t>(4 * width));
  Write16(slot.actdatax + 4, static_cast<uint16_t>(4 * height));
  std::memcpy(slot.actdatax + 6, slot.frames[0], frameBytes);
  Write16(slot.actdatax + 6 + frameBytes, static_cast<uint16_t>(found));
  Log().trace("BIG_SPRITES_BUFFERx[i].actdatax->word_0: {}", Read16(slot.actdatax));
  Log().trace("BIG_SPRITES_BUFFERx[i].actdatax->width: {}", Read16(slot.actdatax + 2));
  Log().trace("BIG_SPRITES_BUFFERx[i].actdatax->height: {}", Read16(slot.actdatax + 4));
  Log().trace("BIG_SPRITES_BUFFERx[i].actdatax frames: {}", found);
  Log().trace("BIG_SPRITES_BUFFERx[i].actdatax->texture buffer start: {}",
              static_cast<void*>(slot.actdatax + 6));
  Log().trace("BIG_SPRITES_BUFFERx[i].actdatax->texture buffer end: {}",
              static_cast<void*>(slot.actdatax + 6 + frameBytes));
  entry.data = slot.actdatax;
}

// First looks from the end for a free record. If that finds only record 0, or none, it looks from
// the end for a record that is held but inactive. If both searches fail, the tmap loads but is not
// animated.
void TmapCache::RegisterAnimated(uint16_t tmap, TmapPoolEntry& entry) {
  const int count = static_cast<int>(animated_.size());
  int chosen = -1;
  for (int r = count - 1; r >= 0; --r) {
    if (!animated_[r].holdsTmap) {
      chosen = r;
      break;
    }
  }
  if (chosen <= 0) {
    // kept: record 0 is taken only through the second rule
    chosen = -1;
    for (int r = count - 1; r >= 0; --r) {
      if (animated_[r].holdsTmap && animated_[r].active == 0) {
        chosen = r;
        break;
      }
    }
  }
  if (chosen < 0) {
    return;
  }
  const uint8_t* data = entry.data;
  const uint16_t width = Read16(data + 2);
  const uint16_t height = Read16(data + 4);
  const uint32_t pixels = uint32_t{width} * height;
  TmapAnimRecord& record = animated_[chosen];
  record.holdsTmap = true;
  record.pixelOffset = kTmapHeaderBytes;
  record.firstOffset = pixels + kTmapHeaderBytes;
  record.currentOffset = record.firstOffset;
  // The count byte is read as signed and then widened, so 0xFE becomes 65534. For a low-resolution
  // block, ReadTmapBlock's header check keeps this byte inside the block whenever the animated
  // flag is set.
  record.frameCount = static_cast<uint16_t>(static_cast<int8_t>(data[kTmapHeaderBytes + pixels]));
  record.width = width;
  record.height = height;
  record.frameNumber = 1;
  record.active = 1;
  record.ownIndex = static_cast<uint16_t>(chosen);
  record.tmapIndex = tmap;
}

TmapAnimRecord* TmapCache::AnimRecord(uint16_t tmap) {
  return const_cast<TmapAnimRecord*>(std::as_const(*this).AnimRecord(tmap));
}

// The first held record naming tmap wins; records freed by FreeMembers drop out through holdsTmap.
const TmapAnimRecord* TmapCache::AnimRecord(uint16_t tmap) const {
  for (const TmapAnimRecord& record : animated_) {
    if (record.holdsTmap && record.tmapIndex == tmap) {
      return &record;
    }
  }
  return nullptr;
}

std::optional<uint16_t> TmapCache::AnimFrameCount(uint16_t tmap) const {
  const TmapAnimRecord* record = AnimRecord(tmap);
  return record ? std::optional<uint16_t>(record->frameCount) : std::nullopt;
}

// A pool tmap spans its whole block, zero tail included. An assembled image spans its header,
// pixels and 2-byte frame total.
std::span<uint8_t> TmapCache::Bytes(uint16_t tmap) const {
  const TmapPoolEntry* entry = Entry(tmap);
  if (!entry) {
    return {};
  }
  if (entry->data == entry->block) {
    return {entry->block, static_cast<std::size_t>(entry->size)};
  }
  // The assembled high-resolution image: header, pixels and its u16 frame total.
  const uint8_t* image = entry->data;
  return {entry->data, kTmapHeaderBytes + std::size_t{Read16(image + 2)} * Read16(image + 4) + 2};
}

// Cached per set, with -1 meaning unknown. Only OpenFiles and Drop reset the cache, so a count
// read once is kept while tmaps come and go.
uint8_t TmapCache::FrameCountOf(uint16_t tmap) {
  if (tmap >= kTmapCount) {
    return 0;
  }
  // Makes sure the cache exists even when no open has filled it yet.
  frameCounts_.resize(3 * kTmapCount, -1);
  int16_t& known = frameCounts_[currentSet_ * kTmapCount + tmap];
  if (known >= 0) {
    return static_cast<uint8_t>(known);
  }
  // The low-resolution block even with high-resolution graphics on, whose assembled image
  // holds its own frame total there.
  if (const TmapPoolEntry* entry = Entry(tmap)) {
    known = FrameCountByte(entry->block, static_cast<uint64_t>(entry->size));
    return static_cast<uint8_t>(known);
  }
  // An unloaded tmap is read into a temporary block that is then discarded. A failed read, or a
  // block outside the range, caches 0.
  const uint64_t blockSize = BlockSize(tmap);
  std::vector<uint8_t> scratch;
  if (blockSize >= kTmapHeaderBytes && blockSize <= kTmapPoolBytes) {
    scratch.resize(blockSize);
  }
  known = !scratch.empty() && ReadTmapBlock(tmap, scratch.data(), blockSize)
              ? FrameCountByte(scratch.data(), blockSize)
              : 0;
  return static_cast<uint8_t>(known);
}

// Goes from highest priority down to 1, loading the group of each unloaded tmap at that mark while
// its estimate is below free_. Once a group does not fit and under 1024 bytes are free, all
// loading stops. A group that does not fit while more space is free is skipped, and smaller ones
// may still load.
void TmapCache::PriorityLoad(const uint8_t* marks, int highest) {
  const Tab tab = CurrentTab();
  bool stop = false;
  for (int priority = highest; priority >= 1 && !stop; --priority) {
    for (int j = 0; j < kTmapCount && !stop; ++j) {
      if (marks[j] != priority || entryTable_[j]) {
        continue;
      }
      if (GroupEstimate(tab, tab.Group(j)) < free_) {
        LoadGroup(static_cast<uint16_t>(j));
      } else if (free_ < 1024) {
        stop = true;
      }
    }
  }
}

// Marks each group used by the level with its sprite's load priority, frees every unmarked group
// the preload marks allow, and then loads by priority from 255 down.
void TmapCache::PrepareLevel(std::span<const LevelThingEntry> entries) {
  std::fill(std::begin(levelMarks_), std::end(levelMarks_), uint8_t{0});
  const Tab tab = CurrentTab();
  for (const LevelThingEntry& thing : entries) {
    for (const uint16_t sprite : LevelEntrySprites(thing.type_0x30311, thing.subtype_0x30311)) {
      // Sprite indices run up to kThingSpriteRecords inclusive, as in Init's loop.
      if (sprite > kThingSpriteRecords) {
        continue;
      }
      const ThingSpriteRecord& record = setup_.sprites[sprite];
      if (!tab.Holds(record.tmap) || tab.Group(record.tmap) >= kTmapCount) {
        continue;  // mend: such a group value would index past the marks
      }
      // A group reached by several sprites keeps the last priority written, which can be 0 and
      // leaves it unmarked.
      levelMarks_[tab.Group(record.tmap)] = record.loadPriority;
    }
  }
  if (!initialized_) {
    Init();
  }
  SelectSet(setup_.mapType ? setup_.mapType() : 0);
  // Every group starts the level with the same stamp, so until stamped again Evict breaks the tie
  // by TAB order.
  std::fill(std::begin(stamps_), std::end(stamps_), 0u);
  if (!TabUsable()) {
    return;
  }
  for (int i = 0; i < kTmapCount; ++i) {
    if (levelMarks_[i] == 0) {
      FreeGroup(static_cast<uint16_t>(i));
    }
  }
  PriorityLoad(levelMarks_, 255);
}

// Per tmap: 2 for loaded and preload-marked, 1 for loaded, 0 for not loaded; ReloadLevel reads
// these marks back.
void TmapCache::MarkInUse() {
  if (!setup_.inUseMarks) {
    return;
  }
  std::fill(setup_.inUseMarks, setup_.inUseMarks + kTmapCount, uint8_t{0});
  for (int i = 0; i < kTmapCount; ++i) {
    if (entryTable_[i]) {
      setup_.inUseMarks[i] = preloadMarks_[i] != 0 ? 2 : 1;
    }
  }
}

void TmapCache::ReloadLevel() {
  if (!initialized_) {
    Init();
  }
  if (!setup_.inUseMarks || !TabUsable()) {
    return;
  }
  // FreeGroup frees by group, so a zero mark on any member, such as one that was never loaded,
  // frees the whole group.
  for (int i = 0; i < kTmapCount; ++i) {
    if (setup_.inUseMarks[i] == 0) {
      FreeGroup(static_cast<uint16_t>(i));
    }
  }
  PriorityLoad(setup_.inUseMarks, 2);
}

// Fills in each sprite record's missing side from its tmap's aspect ratio, and its kind from the
// high byte of the tmap's flags. The files are opened here and closed at the end, so Init later
// opens them again.
void TmapCache::InitSpriteSizes() {
  OpenFiles();
  std::vector<uint8_t> scratch;
  for (int r = 0; r <= kThingSpriteRecords; ++r) {
    ThingSpriteRecord& sprite = setup_.sprites[r];
    if (sprite.width == 0 && sprite.height == 0) {
      break;
    }
    // mend: a scratch of the tmap's block, not the screen buffer, which may be absent or
    // smaller than the tmap. It only grows: zeroing a whole block for each of the records
    // wrote gigabytes at every start when the table lists large tmaps. Only the header is
    // read back, and it is cleared for each record, so a read that writes nothing leaves no
    // other tmap's size behind.
    const uint64_t blockSize = std::min<uint64_t>(BlockSize(sprite.tmap), kTmapPoolBytes);
    scratch.resize(
        std::max<std::size_t>(scratch.size(), std::max<uint64_t>(blockSize, kTmapHeaderBytes)));
    std::fill_n(scratch.begin(), kTmapHeaderBytes, uint8_t{0});
    // A zero block size means the tmap is not in the TAB, and it counts as a failed read without
    // reading.
    const int32_t result = blockSize ? ReadTmap(sprite.tmap, scratch.data()) : -1;
    uint32_t width = Read16(scratch.data() + 2);
    uint32_t height = Read16(scratch.data() + 4);
    uint8_t kind = scratch[1];
    // A failed read or an empty tmap is treated as 255 x 255 of kind 1.
    if (result == -1 || width == 0 || height == 0) {
      width = height = 255;
      kind = 1;
    }
    if (sprite.width == 0) {
      // Example: height 40 on a 64 x 32 tmap gives a width of 40 x 64 / 32 = 80.
      sprite.width = static_cast<uint16_t>(uint32_t{sprite.height} * width / height);
    } else if (sprite.height == 0) {
      sprite.height = static_cast<uint16_t>(uint32_t{sprite.width} * height / width);
    }
    sprite.kind = kind;
  }
  CloseFiles();
}

// Returns the cache to its unbuilt state, so the next PrepareLevel or ReloadLevel runs Init again.
// preloadMarks_ and the slot images are left as they are; Init sets the marks anew and LoadHighRes
// replaces the images.
void TmapCache::Drop() {
  memory_.reset();
  pool_ = nullptr;
  total_ = free_ = 0;
  used_ = 0;
  for (int i = 0; i < kTmapCount; ++i) {
    entries_[i] = TmapPoolEntry{};
    order_[i] = nullptr;
  }
  initialized_ = false;
  animated_.clear();
  std::fill(std::begin(levelMarks_), std::end(levelMarks_), uint8_t{0});
  std::fill(std::begin(entryTable_), std::end(entryTable_), nullptr);
  std::fill(std::begin(blockTable_), std::end(blockTable_), nullptr);
  std::fill(std::begin(stamps_), std::end(stamps_), 0u);
  tabErrorLogged_ = false;
  CloseFiles();
  frameCounts_.assign(3 * kTmapCount, -1);
}

// Stamps the group's head index, which is the index Evict compares.
void TmapCache::StampGroup(uint16_t group) {
  if (group < kTmapCount) {
    stamps_[group] = setup_.turnCounter ? setup_.turnCounter() : 0;
  }
}

namespace {
// Read by the workBlock callback only when Init runs, so a new block takes effect at the next
// Init.
uint8_t* TmapWorkBlock = nullptr;
uint32_t TmapWorkBlockBytes = 0;
}  // namespace

void SetTmapWorkBlock(uint8_t* block, uint32_t bytes) {
  TmapWorkBlock = block;
  // A null block always gives a zero size, so the span built from these two is empty.
  TmapWorkBlockBytes = block ? bytes : 0;
}

// One function-local cache, built on first use. Its callbacks read the configuration and level
// globals afresh on each call.
TmapCache& EngineTmapCache() {
  static TmapCache cache(TmapCacheSetup{
      .poolBytes = kTmapPoolBytes,
      .paths =
          [] {
            return TmapCachePaths{ConfigGlobals.gameFolder, ConfigGlobals.fixedTmapsFolder,
                                  ConfigGlobals.highResGraphics, ResolvedHighResFolder};
          },
      .tab =
          [] {
            // The span covers the resource buffer's capacity, and Tab counts only the whole
            // entries within it.
            return std::span<const uint8_t>(TmapTab, TmapTab ? ResourceBufferCapacity(TmapTab) : 0);
          },
      .turnCounter = [] { return TurnTick; },
      .mapType = [] { return D41A0_0.str_2FECE.MapType; },
      .packedData = [] { return !PackedDataFile.empty(); },
      .inUseMarks = D41A0_0.array_0x39,
      .workBlock = [] { return std::span<uint8_t>(TmapWorkBlock, TmapWorkBlockBytes); },
  });
  return cache;
}

void InitTmapSpriteSizes() { EngineTmapCache().InitSpriteSizes(); }
void SelectTmapSet(uint8_t set) { EngineTmapCache().SelectSet(set); }
void PrepareLevelTmaps() {
  // The entries the level-start placement examines: all but the first.
  const auto& entries = D41A0_0.str_2FECE.array_0x30311;
  EngineTmapCache().PrepareLevel(
      std::span<const LevelThingEntry>(entries + 1, std::size(entries) - 1));
}
bool EnsureTmapLoaded(uint16_t tmap) { return EngineTmapCache().EnsureLoaded(tmap); }
void MarkTmapsInUse() { EngineTmapCache().MarkInUse(); }
void ReloadLevelTmaps() { EngineTmapCache().ReloadLevel(); }
void DropTmapCache() { EngineTmapCache().Drop(); }
// An animation index at or above kThingSpriteRecords gives an empty shape.
ThingAnimationShape ThingAnimationShapeOf(uint16_t animation) {
  if (animation >= kThingSpriteRecords) {
    return {};
  }
  const ThingSpriteRecord& sprite = ThingSpriteTable[animation];
  return {sprite.width, sprite.height, EngineTmapCache().FrameCountOf(sprite.tmap)};
}
bool IsTmapLoaded(uint16_t tmap) { return EngineTmapCache().Entry(tmap) != nullptr; }
std::optional<uint16_t> TmapAnimFrameCount(uint16_t tmap) {
  return EngineTmapCache().AnimFrameCount(tmap);
}
// Resets the tmap's animation with fastForward set, then reports the animation's frame count only
// if the tmap is loaded and holds an animation record.
std::optional<uint16_t> FastForwardThingAnimation(uint16_t animation) {
  if (animation >= kThingSpriteRecords) {
    return std::nullopt;
  }
  const uint16_t tmap = ThingSpriteTable[animation].tmap;
  ResetTmapAnimation(tmap, true);
  return IsTmapLoaded(tmap) ? TmapAnimFrameCount(tmap) : std::nullopt;
}
