#pragma once
// The built-in sprite tables of things: which tmap shows a thing, how tall it is drawn and
// how eagerly the tmap cache keeps it; and which sprite records a level thing entry needs.
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct ThingSpriteRecord {
  uint16_t tmap;         // first tmap (0..503) of the sprite's images
  uint32_t tag;          // 0x2A212C in every record; not used
  uint16_t width;        // 0 in the table; completed at start-up from the tmap's aspect ratio
  uint16_t height;       // world height of the sprite
  uint8_t modeColumn;    // column of the sprite mode table; non-zero also means no shadow
  uint8_t loadPriority;  // tmap cache priority; 255 = kept loaded for the whole level
  uint8_t kind;          // 0 in the table; copied at start-up from the tmap header
  uint8_t spare;
};
#pragma pack(pop)
static_assert(sizeof(ThingSpriteRecord) == 14);

inline constexpr int kThingSpriteRecords = 346;
// The records and the end record (all zero).
extern ThingSpriteRecord ThingSpriteTable[kThingSpriteRecords + 1];
// Puts the built-in values back (start-up completes widths and kinds in place).
void RestoreThingSpriteTable();

// One record of the level entry table: a level thing's type and subtype and the
// ThingSpriteTable indices it needs, ended by a word with bit 15 set.
struct LevelEntrySpriteRecord {
  int16_t type;
  int16_t subtype;
  uint16_t sprites[15];
};
static_assert(sizeof(LevelEntrySpriteRecord) == 34);
// 58 records and the end record (negative type).
inline constexpr int kLevelEntrySpriteRecords = 59;
extern const LevelEntrySpriteRecord LevelEntrySpriteTable[kLevelEntrySpriteRecords];

// The sprite list of a level thing entry as the level start reads it: the last record
// whose type and subtype match, its words up to the first with bit 15 set. The words run
// on into the following records when a record has no end word. Empty when none matches.
std::vector<uint16_t> LevelEntrySprites(uint16_t type, uint16_t subtype);
