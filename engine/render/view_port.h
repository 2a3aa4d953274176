#pragma once
// The 3D view's window into ScreenBuffer: every drawing pass of the renderers addresses
// the view through it.
#include <cstddef>
#include <cstdint>

struct ViewPortRecord {
  uint8_t* ViewPointer = nullptr;  // the view's top-left pixel
  int32_t ViewPitch = 0;           // bytes from one view row to the next
  uint16_t ViewWidth = 0;
  uint16_t ViewHeight = 0;
  int32_t ViewOffset = 0;  // ViewPointer - ScreenBuffer, as SetViewPortSize last set it

  // Row r of the view. The 1995 code kept the address of row -1 beside ViewPointer
  // (ViewPointerMinusPitch) and stepped down from it; that address lies before the buffer,
  // so it is never formed here: rows are reached from ViewPointer alone.
  uint8_t* Row(int32_t r) const { return ViewPointer + static_cast<std::ptrdiff_t>(r) * ViewPitch; }
};

extern ViewPortRecord ViewPort;

// Places the view for a view size of 0..40 (40 = the whole screen) as a centred window of
// ScreenBuffer, from ScreenWidth and ScreenHeight. Sizes above 40 act as 40. A computed
// width or height of 0 keeps the previous one, limited to the room right of and below
// the new position.
void SetViewPortSize(uint8_t size);
