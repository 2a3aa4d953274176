/*
 * Builds, for one roll angle, the staircase that rolled-sprite drawing walks through the view: one
 * record per column or per row, plus the list of records where a cross step has been taken.
 * BuildScanTables fills a caller-owned ScanStateRecord and record/step spans. ScanRecordStep
 * returns the same per-record base offset that BuildScanTables uses for the octant.
 */
#include "engine/render/scan_tables.h"

#include "engine/shell/core/angles.h"
#include "engine/shell/core/logging.h"

namespace {

// Per octant: whether records run along the columns, the base step per record and the
// extra step of a stepping record (as multiples of 1 and of the pitch), and the cross step.
struct OctantWalk {
  bool alongColumns;
  int32_t baseOne, basePitch;
  int32_t extraOne, extraPitch;
  int32_t crossOne, crossPitch;
};
// Octants 0, 3, 4 and 7 run along the columns, so they take one record per view column; the others
// take one per row.
constexpr OctantWalk kOctants[8] = {
    {true, 1, 0, 0, 1, 0, 1},   {false, 0, 1, 1, 0, -1, 0},  {false, 0, 1, -1, 0, -1, 0},
    {true, -1, 0, 0, 1, 0, -1}, {true, -1, 0, 0, -1, 0, -1}, {false, 0, -1, -1, 0, 1, 0},
    {false, 0, -1, 1, 0, 1, 0}, {true, 1, 0, 0, -1, 0, 1},
};

constexpr int32_t kDiagonalSlope = 65536;

}  // namespace

void BuildScanTables(ScanStateRecord& state, std::span<ScanRecord> records,
                     std::span<int32_t> steps, const ViewPortRecord& view, uint16_t c) {
  c &= kAngleMask;
  const int32_t octant = c >> 8;
  // For c in 0..2047 this equals c & 511.
  const int32_t reduced = c - 512 * (octant >> 1);
  const OctantWalk& walk = kOctants[octant];
  const int32_t width = view.ViewWidth;
  const int32_t height = view.ViewHeight;
  const int32_t pitch = view.ViewPitch;
  const int32_t along = walk.alongColumns ? width : height;

  state = ScanStateRecord{};
  state.Octant = octant;
  state.SinValue = SineTable[reduced];
  state.CosValue = SineTable[reduced + 512];
  // The formula gives 65,543 on the exact diagonals (Sin(256) = 46,341): they step on every
  // record instead.
  const bool diagonal = (c & 511) == 256;
  int32_t slope = kDiagonalSlope;
  if (!diagonal) {
    // Only the low 16 bits of this 16.16 ratio drive the stepping below.
    slope = (octant & 1) == 0 ? (state.SinValue << 8) / (state.CosValue >> 8)
                              : (state.CosValue << 8) / (state.SinValue >> 8);
  }
  state.Slope = slope;
  state.WidthPlusHeight = width + height;
  state.Across = walk.alongColumns ? height : width;
  state.CrossStep = walk.crossOne + walk.crossPitch * pitch;
  // A refused view leaves Along, StepCount and the Minus fields at 0 and LastStep at -1, so
  // readers see an empty staircase.
  if (along > static_cast<int32_t>(records.size()) || along > static_cast<int32_t>(steps.size())) {
    Log().error("Scan tables: {} records needed, {} held; no rolled sprites this frame", along,
                records.size());
    state.AcrossMinusSteps = state.Across;
    return;
  }

  const int32_t base = walk.baseOne + walk.basePitch * pitch;
  const int32_t extra = walk.extraOne + walk.extraPitch * pitch;
  const uint32_t fraction = static_cast<uint32_t>(slope) & 0xFFFF;
  // Record i steps when (i + 1) x fraction wraps past 65,536. With fraction 0x8000, records 1, 3,
  // 5, ... step, and the step list reads 2, 4, 6, ...
  uint32_t accumulator = fraction;
  int32_t offset = 0;
  int32_t stepCount = 0;
  for (int32_t i = 0; i < along; ++i) {
    ScanRecord& record = records[i];
    record.Offset = offset;
    record.StepsBefore = stepCount;
    record.Delta = i == 0 ? 0 : offset - records[i - 1].Offset;
    // The diagonal's fraction is 0, which would never step, so the flag forces a step on every
    // record.
    const bool stepsHere = diagonal || fraction > accumulator;
    accumulator = (accumulator + static_cast<uint32_t>(slope)) & 0xFFFF;
    if (stepsHere) {
      offset += extra;
      // The offset of the extra step shows first in record i + 1, which is the record this entry
      // names.
      steps[stepCount] = i + 1;
      ++stepCount;
    }
    offset += base;
  }
  state.Along = along;
  state.StepCount = stepCount;
  state.MinusStepCount = -stepCount;
  state.AcrossMinusSteps = state.Across - stepCount;
  state.LastStep = stepCount - 1;
}

int32_t ScanRecordStep(int32_t octant, int32_t pitch) {
  const OctantWalk& walk = kOctants[octant & 7];
  return walk.baseOne + walk.basePitch * pitch;
}
