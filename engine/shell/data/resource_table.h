#pragma once
// The resource table: the fixed data files under the CD folder's DATA (fonts, sprite sets,
// palettes, texts, block textures) and the screen buffers, each with the variable that
// receives its buffer. Groups of entries are loaded together; an entry with a null target
// ends a group.
//
// The table owns every buffer it hands out. A reload reuses an entry's buffer when it is
// big enough; a buffer that had to be replaced stays allocated until ReleaseResourceBuffers,
// because other code may still point into it.
#include <cstddef>
#include <cstdint>
#include <string>

struct ResourceEntry {
  std::string path;            // a path beginning with "*" names no file: the entry only allocates
  uint8_t** target = nullptr;  // receives the buffer; null ends a group
  uint8_t** endTarget = nullptr;  // when set, receives the address just past the data
  uint32_t size = 0;              // bytes to allocate for a "*" entry
  uint32_t flags = 0;             // 0 in every entry
};

inline constexpr int kResourceEntryCount = 100;
extern ResourceEntry ResourceTable[kResourceEntryCount];

// First entries of the groups the game loads.
inline constexpr int kResourceGroupStartup = 0;
inline constexpr int kResourceGroupBuildings = 11;
inline constexpr int kResourceGroupBlocks16 = 22;
inline constexpr int kResourceGroupBlocks32 = 23;
inline constexpr int kResourceGroupScreens = 28;
inline constexpr int kResourceGroupLowResSprites = 32;
inline constexpr int kResourceGroupHighResSprites = 35;

inline constexpr uint32_t kBackScreenBytes = 70920;
// What a file that cannot be read gets while the game runs from packed data.
inline constexpr uint32_t kBlankResourceBytes = 1048576;
inline constexpr uint32_t kBlankResourceEndOffset = 6000;

// The entries' variables, by entry number.
extern uint8_t* SearchData;  // 0
extern uint8_t* SearchDataEnd;
extern uint8_t* Font0Data;   // 1
extern uint8_t* Font0Index;  // 2
extern uint8_t* Font0IndexEnd;
extern uint8_t* Font1Data;   // 3
extern uint8_t* Font1Index;  // 4
extern uint8_t* Font1IndexEnd;
extern uint8_t* TmapTab;              // 5: the texture-map index, replaced per level type
extern uint8_t* PaletteData;          // 6
extern uint8_t* PaletteMemory;        // 7
extern uint8_t* PointerSpritesData;   // 8
extern uint8_t* PointerSpritesIndex;  // 9
extern uint8_t* PointerSpritesIndexEnd;
extern uint8_t* BuildingSpritesData;   // 11
extern uint8_t* BuildingSpritesIndex;  // 12
extern uint8_t* BuildingSpritesIndexEnd;
extern uint8_t* TextE;             // 14
extern uint8_t* TextF;             // 16
extern uint8_t* TextG;             // 18
extern uint8_t* TextI;             // 20
extern uint8_t* BlockTextures16;   // 22
extern uint8_t* BlockTextures;     // 23: the level's block textures, replaced per level type
extern uint8_t* SecondBackScreen;  // 25
extern uint8_t* SecondBackScreenEnd;
extern uint8_t* SecondPalette;  // 26
extern uint8_t* WorkScreen;     // 28
extern uint8_t* WorkScreenEnd;
extern uint8_t* BackScreen;  // 29: also the level loader's scratch
extern uint8_t* BackScreenEnd;
extern uint8_t* DayPalette;          // 30: also shown while a load error is reported
extern uint8_t* LowResSpritesData;   // 32
extern uint8_t* LowResSpritesIndex;  // 33
extern uint8_t* LowResSpritesIndexEnd;
extern uint8_t* HighResSpritesData;   // 35
extern uint8_t* HighResSpritesIndex;  // 36
extern uint8_t* HighResSpritesIndexEnd;
extern uint8_t* LargeFontData;   // 37
extern uint8_t* LargeFontIndex;  // 38
extern uint8_t* LargeFontIndexEnd;
// 40: the level's colour table, the CLR file of the map type; at least 65,536 bytes once
// the start-up palette ran.
extern uint8_t* ColourData;
extern uint8_t* SpellDefinitionData;  // 42: starts at the built-in SpellDefinitionTable
// 26 records of 80 bytes, one per spell kind; the target of DATA/SPELLS.DAT.
extern uint8_t SpellDefinitionTable[26][80];
// Level `level` (0-2) of spell kind `kind` (0-25): the 26 bytes from record byte 2 + 26 x
// level (strength i16, 0, cost i32, upkeep i32, single-player and multiplayer experience
// thresholds i32, name text i16, duration i16, parameter u8, flags u8).
inline constexpr int kSpellLevelEntryBytes = 26;
inline constexpr int kSpellLevelThreshold = 16;  // the multiplayer threshold
inline constexpr int kSpellLevelNameText = 20;
inline constexpr int kSpellLevelFlags = 25;
inline const uint8_t* SpellLevelEntry(int kind, int level) {
  return &SpellDefinitionTable[kind][2 + kSpellLevelEntryBytes * level];
}

// Loads one entry (LoadResourceTable passes a copy, so the table's own size stays):
// 1 loaded, 0 failed (missing, empty or short file), -1 no memory.
int LoadResource(const ResourceEntry& entry);

// Bytes usable at `buffer` when it is the start of a buffer the table owns; else 0.
std::size_t ResourceBufferCapacity(const uint8_t* buffer);
// Makes `*target` a buffer of the table with room for at least `bytes`: the one it names
// when that is big enough, else a new one holding its bytes and zeros after them (the old
// one stays allocated, as a replaced buffer does). False when memory runs out.
bool ReserveResourceBuffer(uint8_t** target, std::size_t bytes);

// Frees every buffer the table owns and clears the variables that pointed at them (process
// shutdown, and a fresh table per test).
void ReleaseResourceBuffers();

void InitResourcePaths(const std::string& cdFolder);
// Loads the group that starts at entry `table`; true when any entry failed.
bool LoadResourceTable(int table);
// Zeroes the first byte of each buffer of the group (buffers and variables stay); the
// entry after the group's end.
int ResetResourceTable(int table);
// Reads a whole file into `buffer` and unpacks it when it is RNC-packed: the (unpacked)
// size; 0 when the file cannot be opened, is empty or reads short; -3 when the file or its
// unpacked size exceeds `capacity` (nothing written); -2 when unpacking fails.
int32_t LoadPackedFile(const char* path, uint8_t* buffer, std::size_t capacity);
// LoadPackedFile of "<CD folder>/<name>" (the resolved CD folder).
int32_t LoadPackedDataFile(const char* name, uint8_t* buffer, std::size_t capacity);
