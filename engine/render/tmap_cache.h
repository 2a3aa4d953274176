#pragma once
// The tmap cache: the sprite images of things (tmaps) of the current level's set, read from
// the TMAPS DAT files (or loose override files) into one pool. Groups of tmaps load and
// leave together; when the pool runs short the least recently drawn group is evicted and
// the later blocks are moved down, so the used bytes stay one run from the pool's start.
//
// One TmapCache holds the whole state. The engine uses EngineTmapCache() through the
// functions of render.h; tests build their own with a small pool and their own inputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "engine/render/thing_sprite_table.h"

struct LevelThingEntry;

inline constexpr int kTmapCount = 504;
// The packed length of tmap n is taken from entry n + 1, so a usable TAB has one more.
inline constexpr int kTmapTabMinEntries = kTmapCount + 1;
inline constexpr int kTmapTabEntryBytes = 10;
// The engine work block the pool lives in, and the room a file may take at most.
inline constexpr uint32_t kTmapPoolBytes = 20971520;
inline constexpr int kTmapHeaderBytes = 6;

// One block of the pool. `data` is what readers of the tmap see: normally the block, or
// the assembled high-resolution image; compaction moves the block and re-points `data`
// only where it was the block.
struct TmapPoolEntry {
  uint8_t* data = nullptr;
  uint8_t* block = nullptr;
  int32_t size = 0;  // 0 = free entry
  uint16_t orderPosition = 0;
  uint16_t ownIndex = 0;
  uint16_t tmap = 0;
};

// A registered animated tmap. It names its tmap by index and reaches the bytes through the
// entry table, so moving blocks never leaves it pointing at old bytes.
struct TmapAnimRecord {
  uint32_t active = 0;
  bool holdsTmap = false;  // the record's tmap is set (a free record holds none)
  uint32_t currentOffset = 0;
  uint16_t pixelOffset = 0;
  // mend: 32 bits, so the chain of a tmap of more than 65,529 pixels is found where it lies.
  uint32_t firstOffset = 0;
  uint16_t frameCount = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t frameNumber = 0;
  uint16_t ownIndex = 0;
  uint16_t tmapIndex = 0;
};

// The folders as the configuration gives them when the cache needs them.
struct TmapCachePaths {
  std::string gameFolder;        // holds CDATA or DATA with the DAT files (data-path search)
  std::string fixedTmapsFolder;  // override files (data-path search); "" none
  bool highRes = false;
  std::string highResFolder;  // already resolved
};

struct TmapCacheSetup {
  uint32_t poolBytes = kTmapPoolBytes;  // 0: no pool, nothing loads
  std::function<TmapCachePaths()> paths;
  std::function<std::span<const uint8_t>()> tab;  // the current set's TAB, within its size
  std::function<uint8_t()> turnCounter;           // the 8-bit turn counter
  std::function<uint8_t()> mapType;               // the level's map type
  std::function<bool()> packedData;               // the game runs from packed data
  uint8_t* inUseMarks = nullptr;                  // the saved marks, kTmapCount bytes
  // The engine work block, when it exists: the pool is laid in it (its whole size) instead
  // of a pool of poolBytes of its own.
  std::function<std::span<uint8_t>()> workBlock;
  ThingSpriteRecord* sprites = ThingSpriteTable;
  std::vector<uint8_t>* overrides = TmapVectorTable;  // 3 x kTmapCount buffers
  TmapSlotRecord* slots = TmapSlotTable;              // kTmapSlots records
};

class TmapCache {
 public:
  explicit TmapCache(TmapCacheSetup setup);
  ~TmapCache();
  TmapCache(const TmapCache&) = delete;
  TmapCache& operator=(const TmapCache&) = delete;

  void OpenFiles();
  void CloseFiles();
  void SelectSet(uint8_t set);
  void LoadOverrides();
  // The unpacked tmap into `out` (its block: block-size bytes): its length, 0 (no data),
  // -1 (unreadable, nothing usable) or -2 (unpacking failed). After -2, `decoded` (when
  // given) receives how many bytes at the start of `out` the unpacker wrote.
  int32_t ReadTmap(uint16_t tmap, uint8_t* out, std::size_t* decoded = nullptr);
  void Init();
  bool EnsureLoaded(uint16_t tmap);
  int32_t Evict(int32_t needed);
  bool FreeGroup(uint16_t tmap);
  void FreeBlock(TmapPoolEntry& entry);
  void LoadGroup(uint16_t tmap);
  void PrepareLevel(std::span<const LevelThingEntry> entries);
  void MarkInUse();
  void ReloadLevel();
  void InitSpriteSizes();
  // The level end: pool, animated list and the four tables dropped, files closed.
  void Drop();
  // The thing passes' stamp of a drawn tmap's group (index = the group value).
  void StampGroup(uint16_t group);

  // What the thing passes, the animation and tests read.
  bool HasPool() const { return initialized_; }
  int32_t PoolTotal() const { return total_; }
  int32_t PoolFree() const { return free_; }
  const uint8_t* PoolMemory() const { return pool_; }
  uint16_t UsedCount() const { return used_; }
  const TmapPoolEntry* OrderEntry(int position) const { return order_[position]; }
  TmapPoolEntry* Entry(uint16_t tmap) const {
    return tmap < kTmapCount ? entryTable_[tmap] : nullptr;
  }
  TmapPoolEntry* Block(uint16_t tmap) const {
    return tmap < kTmapCount ? blockTable_[tmap] : nullptr;
  }
  // Inline: the frame's animation step asks it of every loaded tmap.
  uint8_t* Data(uint16_t tmap) const {
    const TmapPoolEntry* entry = Entry(tmap);
    return entry ? entry->data : nullptr;
  }
  // The first tmap from `from` on that has an entry, or kTmapCount. The frame's animation
  // step walks the table with it every frame: runs of empty entries are passed four at a
  // time.
  int NextLoaded(int from) const {
    int i = std::max(from, 0);
    for (; i + 4 <= kTmapCount; i += 4) {
      if ((reinterpret_cast<uintptr_t>(entryTable_[i]) |
           reinterpret_cast<uintptr_t>(entryTable_[i + 1]) |
           reinterpret_cast<uintptr_t>(entryTable_[i + 2]) |
           reinterpret_cast<uintptr_t>(entryTable_[i + 3])) != 0) {
        break;
      }
    }
    while (i < kTmapCount && entryTable_[i] == nullptr) {
      ++i;
    }
    return i;
  }
  uint32_t Stamp(uint16_t index) const { return stamps_[index]; }
  uint8_t PreloadMark(uint16_t index) const { return preloadMarks_[index]; }
  uint8_t LevelMark(uint16_t index) const { return levelMarks_[index]; }
  const std::vector<TmapAnimRecord>& AnimatedList() const { return animated_; }
  // The record of tmap: the first one that holds it (null when none does).
  TmapAnimRecord* AnimRecord(uint16_t tmap);
  const TmapAnimRecord* AnimRecord(uint16_t tmap) const;
  // The frame count of tmap's animation record, when it has one.
  std::optional<uint16_t> AnimFrameCount(uint16_t tmap) const;
  // The frame-count byte after the pixels of tmap as the current set holds it, loaded or
  // not: 0 when the tmap cannot be read.
  uint8_t FrameCountOf(uint16_t tmap);
  // The bytes readers of a loaded tmap see, to the end of what holds them (its block, or
  // the assembled high-resolution image); empty when it is not loaded.
  std::span<uint8_t> Bytes(uint16_t tmap) const;
  const TmapSlotRecord& Slot(uint16_t tmap) const { return setup_.slots[tmap]; }
  // Whether high-resolution frames come with the tmaps: the setting as the files were opened
  // (asking the paths hook builds its strings, which the per-frame animation must not).
  bool HighResOn() const { return highRes_; }
  bool PackedDataOn() const { return setup_.packedData && setup_.packedData(); }
  bool HasFile(int set) const { return files_[set] != nullptr; }
  uint8_t CurrentSet() const { return currentSet_; }
  bool HasCurrentFile() const { return currentFile_ != nullptr; }
  // Block size of a tmap from its TAB entry (0 when the TAB does not hold it).
  uint64_t BlockSize(uint16_t tmap) const;
  // The group value of a tmap (0xFFFF when the TAB does not hold it).
  uint16_t GroupOf(uint16_t tmap) const;

 private:
  struct Tab;
  Tab CurrentTab() const;
  bool TabUsable();
  int64_t GroupEstimate(const Tab& tab, uint16_t group) const;
  void FreeMembers(const Tab& tab, uint16_t group);
  void PriorityLoad(const uint8_t* marks, int highest);
  bool ReadTmapBlock(uint16_t tmap, uint8_t* out, uint64_t blockSize);
  void LoadHighRes(uint16_t tmap, TmapPoolEntry& entry);
  void RegisterAnimated(uint16_t tmap, TmapPoolEntry& entry);

  TmapCacheSetup setup_;
  FILE* files_[3] = {};
  FILE* currentFile_ = nullptr;
  uint8_t currentSet_ = 0;

  bool initialized_ = false;
  bool highRes_ = false;
  std::unique_ptr<uint8_t[]> memory_;  // the pool's own memory when there is no work block
  uint8_t* pool_ = nullptr;
  int32_t total_ = 0;
  int32_t free_ = 0;
  TmapPoolEntry entries_[kTmapCount];
  TmapPoolEntry* order_[kTmapCount] = {};
  uint16_t used_ = 0;
  std::vector<TmapAnimRecord> animated_;

  TmapPoolEntry* entryTable_[kTmapCount] = {};
  TmapPoolEntry* blockTable_[kTmapCount] = {};
  uint32_t stamps_[kTmapCount] = {};
  uint8_t preloadMarks_[kTmapCount] = {};
  uint8_t levelMarks_[kTmapCount] = {};
  bool tabErrorLogged_ = false;
  // FrameCountOf's answers per set and tmap (-1: not asked yet), until the files reopen.
  std::vector<int16_t> frameCounts_;
};

// The engine's cache, over the engine's globals.
TmapCache& EngineTmapCache();

// Frees the high-resolution images and frames of every slot (process end, tests).
void ReleaseTmapSlotImages(TmapSlotRecord* slots);

// Reads a tmap name of the override folder: set and tmap when it has the form
// "TMAPS2-<set>-<tmap>..." with set <= 2 and tmap <= 503.
bool ParseTmapOverrideName(const std::string& name, int& set, int& tmap);
