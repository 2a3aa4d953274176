// SEARCH.DAT bytes -> ring table -> scans. The first 1,024 bytes are the grid; every four
// bytes after it start one scan: first ring, last ring (both signed bytes, so rings outside
// 0..31 come up too), centre x and y. Scans run to their end, except that an odd centre x
// leaves the scan running (holding its slot) after half its entries, so the pool fills up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_cells.h"
#include "engine/world/ring_scan.h"

namespace {

uint8_t visits[kMapCells];

void RunScan(int8_t first, int8_t last, uint8_t centreX, uint8_t centreY) {
  const int slot = BeginRingScan(first, last);
  if (slot == 0) {
    return;
  }
  if (slot < 1 || slot >= kRingScanSlots) {
    std::abort();
  }
  const bool leaveRunning = centreX & 1;
  RingOffsetEntry offset;
  int steps = 0;
  while (StepRingScan(slot, offset)) {
    const int cell = RingScanCell(centreX, centreY, offset);
    if (cell < 0 || cell >= kMapCells) {
      std::abort();
    }
    ++visits[cell];
    // A grid has 1,024 cells: a scan that visits more entries than that does not end.
    if (++steps > static_cast<int>(kSearchDatBytes)) {
      std::abort();
    }
    if (leaveRunning && steps > 16) {
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log().set_level(spdlog::level::off);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!BuildRingOffsetTable(data, size)) {
    return 0;
  }
  int listed = 0;
  for (const RingRecord& ring : RingOffsetTable) {
    if (ring.count < 0) {
      std::abort();
    }
    listed += ring.count;
  }
  if (listed < 1 || listed > static_cast<int>(kSearchDatBytes)) {
    std::abort();
  }
  for (size_t at = kSearchDatBytes; at + 4 <= size; at += 4) {
    RunScan(static_cast<int8_t>(data[at]), static_cast<int8_t>(data[at + 1]), data[at + 2],
            data[at + 3]);
  }
  for (int slot = 1; slot < kRingScanSlots; ++slot) {
    EndRingScan(slot);
  }
  return 0;
}
