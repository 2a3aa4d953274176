// The separator lines of the in-game frame, clipped to the window.
#include <algorithm>
#include <cstring>

#include "engine/shell/core/screen_state.h"
#include "engine/ui/output/screen_output.h"

namespace {

// Both fills: `lowRes` doubles the clip values (640 x 480 units), halves the run and uses
// rows of 320 bytes; otherwise ClipRight is the pitch.
void FillRun(bool lowRes, int32_t x0, int32_t x1, int32_t y1, uint8_t colour) {
  const int32_t k = lowRes ? 2 : 1;
  const int32_t left = k * ClipLeft;
  const int32_t clipTop = k * ClipTop;
  const int32_t right = k * ClipRight;
  const int32_t bottom = k * ClipBottom;
  x0 = std::max(x0, left);
  if (x1 < left || x0 >= right) {
    return;
  }
  x1 = std::min(x1, right);
  const int32_t top = std::max(clipTop, 0);
  if (y1 < clipTop || top >= bottom) {
    return;
  }
  y1 = std::min(y1, bottom);
  // mend: a reversed run (x1 < x0) or an end above the top row gave a negative count that
  // the 1995 fill took as a huge one.
  if (x1 < x0 || y1 < top) {
    return;
  }
  // kept: every run starts on the clip top row, and the full-resolution pitch is ClipRight.
  const int64_t pitch = lowRes ? 320 : ClipRight;
  const int64_t start = lowRes ? int64_t{top / 2} * 320 + x0 / 2 : int64_t{top} * pitch + x0;
  const auto limit = static_cast<int64_t>(ScreenTargetBytes());
  if (x0 != x1) {
    const int64_t count = std::min<int64_t>(lowRes ? (x1 - x0) / 2 : x1 - x0, limit - start);
    if (count > 0) {
      std::memset(ScreenBuffer + start, colour, static_cast<std::size_t>(count));
    }
    return;
  }
  const int64_t rows = lowRes ? static_cast<uint16_t>(y1 - top) / 2 : y1 - top;
  for (int64_t r = 0, at = start; r < rows && at < limit; ++r, at += pitch) {
    ScreenBuffer[at] = colour;
  }
}

}  // namespace

void FillClippedLine(uint16_t x0, uint16_t x1, uint16_t y1, uint8_t colour) {
  FillRun(false, x0, x1, y1, colour);
}

void FillClippedLineLowRes(uint16_t x0, uint16_t x1, uint16_t y1, uint8_t colour) {
  FillRun(true, x0, x1, y1, colour);
}
