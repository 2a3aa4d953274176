#pragma once
// Terrain tiles by corner kinds: which tile types fit a cell whose four corners (top-left,
// top-right, bottom-right, bottom-left) carry given terrain kinds, and turned which way.
#include <cstdint>

// Kinds 0..6 have patterns; kind 7 (which world effects can paint) has none.
inline constexpr int kPatternKinds = 7;
inline constexpr int kTilePatternRows = 148;

// Row i is tile type i: the corner kinds (top-left, top-right, bottom-right, bottom-left)
// it is drawn for, or -1 everywhere on rows that are no terrain pattern.
extern const int8_t TilePatternTable[kTilePatternRows][4];

// A tile type with its orientation, a multiple of 16 (terrain bits 4-6).
struct TileChoice {
  uint8_t tileType;
  uint8_t orientation;
};
inline constexpr TileChoice kNoFittingTile{1, 0};

// Every tile that fits one combination of corner kinds, in the order the patterns were
// listed; at most 12 are kept. The layout is the 25-byte slot of the generator's lookup.
#pragma pack(push, 1)
struct TileSlot {
  static constexpr int kCapacity = 12;
  uint8_t count;
  uint8_t tileTypes[kCapacity];
  uint8_t orientations[kCapacity];

  // Adds a fitting tile; ignored once the slot holds kCapacity.
  void Append(uint8_t tileType, uint8_t orientation) {
    if (count == kCapacity) {
      return;
    }
    tileTypes[count] = tileType;
    orientations[count] = orientation;
    ++count;
  }
};
#pragma pack(pop)
static_assert(sizeof(TileSlot) == 25);

// The slot of corners (a, b, c, d); an empty slot when a kind is outside 0..6. Built from
// TilePatternTable on first use (60,025 bytes of the generator's own storage) and never
// changed after.
const TileSlot& TileSlotFor(int a, int b, int c, int d);

// Fills the first-tile table of MapGenState: each slot's first entry, or kNoFittingTile.
void BuildFirstTileTable();

// The first-tile table's entry for corners (a, b, c, d), as terrain edits re-tile a cell
// without randomness. Kinds are terrain bits 0-2; a corner of kind 7 fits no pattern and
// gives kNoFittingTile rather than reading past the table.
TileChoice FirstTileFor(int a, int b, int c, int d);
