#include "engine/render/view_port.h"

#include <algorithm>

#include "engine/shell/core/screen_state.h"

ViewPortRecord ViewPort;

namespace {
constexpr uint8_t kWholeScreenSize = 40;

uint16_t Low16(int64_t v) { return static_cast<uint16_t>(v); }
}  // namespace

void SetViewPortSize(uint8_t size) {
  // Larger sizes would place the view before the screen's first byte.
  size = std::min(size, kWholeScreenSize);
  const double a = ScreenWidth / 80.0;
  const double b = ScreenHeight / 80.0;
  const int t = kWholeScreenSize - size;
  const uint16_t row = Low16(static_cast<int64_t>(t * b));
  const uint16_t column = Low16(static_cast<int64_t>(t * a));
  ViewPort.ViewOffset = static_cast<int32_t>(uint32_t{row} * ScreenWidth + column);
  if (Low16(ScreenWidth) != 0) {
    ViewPort.ViewPitch = Low16(ScreenWidth);
  }
  // Without a screen there is no address to point at; the view keeps its pointer.
  if (ScreenBuffer != nullptr) {
    ViewPort.ViewPointer = ScreenBuffer + static_cast<uint32_t>(ViewPort.ViewOffset);
  }

  const uint16_t width = Low16(static_cast<int64_t>((a + a) * size));
  const uint16_t height = Low16(static_cast<int64_t>((b + b) * size));
  if (width != 0) {
    ViewPort.ViewWidth = width;
  }
  if (height != 0) {
    ViewPort.ViewHeight = height;
  }
  // A kept size from a larger view (size 0 after 40 puts a whole-screen view at the
  // centre) would reach past the screen's right and bottom edges.
  const int64_t roomRight = std::max<int64_t>(0, int64_t{ScreenWidth} - column);
  const int64_t roomBelow = std::max<int64_t>(0, int64_t{ScreenHeight} - row);
  ViewPort.ViewWidth = static_cast<uint16_t>(std::min<int64_t>(ViewPort.ViewWidth, roomRight));
  ViewPort.ViewHeight = static_cast<uint16_t>(std::min<int64_t>(ViewPort.ViewHeight, roomBelow));
}
