#include "engine/world/ring_scan.h"

#include "engine/shell/core/logging.h"

RingRecord RingOffsetTable[kRingCount];
RingScanSlot RingScanSlots[kRingScanSlots];

namespace {

// Every grid cell holds one entry at most.
RingOffsetEntry RingEntries[kSearchDatBytes];

int RingOfCell(const uint8_t* grid, int cell) { return static_cast<int8_t>(grid[cell]); }

int FindCentreCell(const uint8_t* grid) {
  for (int cell = 0; cell < static_cast<int>(kSearchDatBytes); ++cell) {
    if (RingOfCell(grid, cell) == 0) {
      return cell;
    }
  }
  return -1;
}

void FreeAllRingScanSlots() {
  for (RingScanSlot& slot : RingScanSlots) {
    slot.currentRing = -1;
  }
}

bool IsScanSlot(int slot) { return slot >= 1 && slot < kRingScanSlots; }

void MoveToNextRing(RingScanSlot& scan) {
  ++scan.ring;
  ++scan.currentRing;
  scan.index = 0;
}

}  // namespace

bool BuildRingOffsetTable(const uint8_t* searchDat, std::size_t size) {
  if (!searchDat || size < kSearchDatBytes) {
    Log().error("SEARCH.DAT holds {} bytes; the ring table needs {}", size, kSearchDatBytes);
    return false;
  }
  const int centre = FindCentreCell(searchDat);
  if (centre < 0) {
    Log().error("SEARCH.DAT has no cell of ring 0");
    return false;
  }
  const int centreColumn = centre % kSearchGridSide, centreRow = centre / kSearchGridSide;
  int entries = 0;
  for (int ring = 0; ring < kRingCount; ++ring) {
    RingOffsetTable[ring].first = &RingEntries[entries];
    const int firstOfRing = entries;
    for (int cell = 0; cell < static_cast<int>(kSearchDatBytes); ++cell) {
      if (RingOfCell(searchDat, cell) != ring) {
        continue;
      }
      RingEntries[entries++] = {static_cast<int8_t>(cell % kSearchGridSide - centreColumn),
                                static_cast<int8_t>(cell / kSearchGridSide - centreRow),
                                static_cast<uint8_t>(ring)};
    }
    RingOffsetTable[ring].count = static_cast<int16_t>(entries - firstOfRing);
  }
  FreeAllRingScanSlots();
  return true;
}

int BeginRingScan(int32_t first, int32_t last) {
  if (first < 0 || first >= kRingCount) {
    return 0;
  }
  for (int slot = 1; slot < kRingScanSlots; ++slot) {
    RingScanSlot& scan = RingScanSlots[slot];
    if (scan.currentRing != -1) {
      continue;
    }
    scan.firstRing = first;
    scan.currentRing = first;
    // The table has 32 rings: a scan asked to go further ends after the last of them.
    scan.lastRing = last < kRingCount ? last : kRingCount - 1;
    scan.index = 0;
    scan.ring = &RingOffsetTable[first];
    scan.next = scan.ring->first;
    return slot;
  }
  return 0;
}

bool StepRingScan(int slot, RingOffsetEntry& offset) {
  if (!IsScanSlot(slot) || RingScanSlots[slot].currentRing < 0) {
    return false;
  }
  RingScanSlot& scan = RingScanSlots[slot];
  // An empty ring has nothing to read; its successor's entries are not its own.
  while (scan.index >= scan.ring->count) {
    MoveToNextRing(scan);
    if (scan.currentRing > scan.lastRing) {
      EndRingScan(slot);
      return false;
    }
  }
  offset = *scan.next++;
  if (++scan.index >= scan.ring->count) {
    MoveToNextRing(scan);
    // kept: the entry that runs past the last ring is read but not visited, so a scan
    // leaves out the last entry of its last ring.
    if (scan.currentRing > scan.lastRing) {
      EndRingScan(slot);
      return false;
    }
  }
  return true;
}

void EndRingScan(int slot) {
  if (IsScanSlot(slot)) {
    RingScanSlots[slot].currentRing = -1;
  }
}
