#pragma once
// Searches around a cell in order of growing distance. The cell offsets come from one
// table grouped into 32 rings (DATA/SEARCH.DAT, built once at start-up); each running
// scan keeps its place in one of 99 scan slots.
//
// A scan: `slot = BeginRingScan(first, last)`; when it is not 0, call `StepRingScan` until
// it returns false (the slot is then free again), or stop early with `EndRingScan`. A scan
// visits every entry of its rings in table order except the last entry of its last ring.
#include <cstddef>
#include <cstdint>

inline constexpr int kRingCount = 32;
inline constexpr int kRingScanSlots = 100;  // slot 0 is never handed out
inline constexpr int kSearchGridSide = 32;
inline constexpr std::size_t kSearchDatBytes = kSearchGridSide * kSearchGridSide;

#pragma pack(push, 1)
struct RingOffsetEntry {
  int8_t dx;
  int8_t dy;
  uint8_t ring;
};
#pragma pack(pop)

struct RingRecord {
  const RingOffsetEntry* first;  // the ring's first entry; the next ring's entries follow its last
  int16_t count;
};
extern RingRecord RingOffsetTable[kRingCount];

struct RingScanSlot {
  int32_t firstRing = 0;
  int32_t lastRing = 0;
  int32_t currentRing = -1;  // -1: the slot is free
  int32_t index = 0;         // entries of the current ring read so far
  const RingRecord* ring = nullptr;
  const RingOffsetEntry* next = nullptr;
};
extern RingScanSlot RingScanSlots[kRingScanSlots];

// Builds RingOffsetTable from the 32 x 32 grid of ring numbers in SEARCH.DAT's first 1,024
// bytes and frees every scan slot. False, with the table unchanged, when there are fewer
// than 1,024 bytes or no cell of ring 0 (the centre); the caller then stops the start-up.
// (Declared for the game shell in engine/world/world.h.)
bool BuildRingOffsetTable(const uint8_t* searchDat, std::size_t size);

// A new scan from the first entry of ring `first` to ring `last` (at most 31); the slot
// number 1..99, or 0 when every slot is busy or `first` is not a ring (no slot changes).
int BeginRingScan(int32_t first, int32_t last);

// The next offset of the scan in `slot`: true with it in `offset`; false when the scan has
// ended, its slot then free. Empty rings are passed over.
bool StepRingScan(int slot, RingOffsetEntry& offset);

// Frees the slot of a scan that stops early.
void EndRingScan(int slot);

// The cell an offset visits around the centre cell, wrapping at the map's edges.
constexpr int RingScanCell(int centreX, int centreY, const RingOffsetEntry& offset) {
  return (((centreY + offset.dy) & 255) << 8) | ((centreX + offset.dx) & 255);
}
