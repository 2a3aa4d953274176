#pragma once
// The scan tables of rolled sprites: how a line tilted by the view's roll runs through the
// pixels of the view, as a staircase of pixel offsets (one record per view column for flat
// lines, per view row for steep ones) and the list of records where the staircase steps.
#include <cstdint>
#include <span>

#include "engine/render/view_port.h"

// One record of the staircase.
struct ScanRecord {
  int32_t Delta;        // offset change from the previous record
  int32_t Offset;       // pixel offset from the start of the line, in bytes of the view
  int32_t StepsBefore;  // steps the staircase took before this record
};

struct ScanStateRecord {
  int32_t Octant = 0;    // c >> 8
  int32_t SinValue = 0;  // Sin(c'), c' = c - 512 x (Octant >> 1)
  int32_t CosValue = 0;
  int32_t Slope = 0;  // 16.16; 65,536 on the exact diagonals
  int32_t StepCount = 0;
  int32_t MinusStepCount = 0;
  int32_t Along = 0;  // records in use
  int32_t Across = 0;
  int32_t WidthPlusHeight = 0;
  int32_t AcrossMinusSteps = 0;
  int32_t LastStep = -1;  // index of the last entry of the step list, -1 when there is none
  int32_t CrossStep = 0;  // offset from one line to the next
};

// Builds the tables for the angle c = (-roll) & 0x7FF over the view (width, height, pitch).
// A view that needs more records than `records` (or step entries than `steps`) holds is
// refused with an error log: the state then has no records and no steps.
void BuildScanTables(ScanStateRecord& state, std::span<ScanRecord> records,
                     std::span<int32_t> steps, const ViewPortRecord& view, uint16_t c);
// The offset from one record to the next where the staircase takes no step, in the octant
// `octant` of a view with `pitch` bytes per row.
int32_t ScanRecordStep(int32_t octant, int32_t pitch);
