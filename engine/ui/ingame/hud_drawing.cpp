// HUD lines and rectangles.
#include "engine/ui/ingame/hud_drawing.h"

#include <algorithm>
#include <cstdlib>

#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_textures.h"
#include "engine/ui/output/screen_output.h"

namespace {

enum Outside { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

struct Point {
  int64_t x, y;
};

int OutsideCode(Point p, int64_t width, int64_t height) {
  return (p.x < 0 ? kLeft : 0) | (p.x >= width ? kRight : 0) | (p.y < 0 ? kTop : 0) |
         (p.y >= height ? kBottom : 0);
}

// Moves the ends outside 0 <= x < width, 0 <= y < height along the line onto its edges;
// false when no part of the line is inside.
bool ClipLine(Point& a, Point& b, int64_t width, int64_t height) {
  // Each end moves onto at most two edges; rounding may ask for one more move.
  for (int moves = 0; moves < 8; ++moves) {
    const int codeA = OutsideCode(a, width, height);
    const int codeB = OutsideCode(b, width, height);
    if ((codeA | codeB) == 0) {
      return true;
    }
    if ((codeA & codeB) != 0) {
      return false;
    }
    Point& end = codeA != 0 ? a : b;
    const int code = codeA != 0 ? codeA : codeB;
    const Point from = end;
    const Point to = codeA != 0 ? b : a;
    if (code & (kTop | kBottom)) {
      end.y = (code & kTop) ? 0 : height - 1;
      end.x = from.x + (to.x - from.x) * (end.y - from.y) / (to.y - from.y);
    } else {
      end.x = (code & kLeft) ? 0 : width - 1;
      end.y = from.y + (to.y - from.y) * (end.x - from.x) / (to.x - from.x);
    }
  }
  return false;
}

// Writes pixels of the window.
// mend: the window's corner plus the screen's size can pass the buffer's end (a window
// inside a picture); no pixel is written outside the draw target.
class LinePen {
 public:
  explicit LinePen(uint8_t colour)
      : colour_(colour),
        origin_(int64_t{ClipTop} * ScreenWidth + ClipLeft),
        target_(static_cast<int64_t>(ScreenTargetBytes())) {}
  void Put(int64_t x, int64_t y) const {
    const int64_t at = origin_ + y * ScreenWidth + x;
    if (at >= 0 && at < target_) {
      ScreenBuffer[at] = colour_;
    }
  }

 private:
  uint8_t colour_;
  int64_t origin_;
  int64_t target_;
};

void DrawClippedLine(int x1, int y1, int x2, int y2, uint8_t colour) {
  if (ScreenBuffer == nullptr) {
    return;
  }
  Point a{x1, y1}, b{x2, y2};
  if (!ClipLine(a, b, ScreenWidth, ScreenHeight)) {
    return;
  }
  const LinePen pen(colour);
  const int64_t dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  const int64_t sx = b.x < a.x ? -1 : 1, sy = b.y < a.y ? -1 : 1;
  // Bresenham along the longer axis: the other moves when the error turns non-negative.
  const bool alongX = dx >= dy;
  const int64_t major = alongX ? dx : dy, minor = alongX ? dy : dx;
  int64_t error = 2 * minor - major;
  Point p = a;
  pen.Put(p.x, p.y);
  for (int64_t step = 0; step < major; ++step) {
    if (error >= 0) {
      (alongX ? p.y : p.x) += alongX ? sy : sx;
      error -= 2 * major;
    }
    (alongX ? p.x : p.y) += alongX ? sx : sy;
    error += 2 * minor;
    pen.Put(p.x, p.y);
  }
}

void DrawClippedLineLowRes(int x1, int y1, int x2, int y2, uint8_t colour) {
  DrawClippedLine(x1 / 2, y1 / 2, x2 / 2, y2 / 2, colour);
}

// Every pixel of the rectangle through `table` (256 bytes).
void MapRect(int x, int y, int width, int height, const uint8_t* table) {
  if (ScreenBuffer == nullptr) {
    return;
  }
  if (ScreenMode == 1) {
    x /= 2;
    y /= 2;
    width /= 2;
    height /= 2;
  }
  // mend: cut at the screen's edges; the 1995 loops wrote wherever the rectangle lay.
  const int64_t left = std::max(x, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + width, ScreenWidth);
  const int64_t top = std::max(y, 0);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + height, ScreenHeight);
  const auto target = static_cast<int64_t>(ScreenTargetBytes());
  for (int64_t row = top; row < bottom; ++row) {
    const int64_t start = row * ScreenWidth;
    const int64_t end = std::min(right, target - start);
    for (int64_t column = left; column < end; ++column) {
      uint8_t& pixel = ScreenBuffer[start + column];
      pixel = table[pixel];
    }
  }
}

}  // namespace

void DrawHudLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  const auto line = (ScreenMode & 1) ? &DrawClippedLineLowRes : &DrawClippedLine;
  line(x1, y1, x2, y2, colour);
  RepeatForSecondEye([&] { line(x1, y1, x2, y2, colour); });
}

void BlendRect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t colour) {
  MapRect(x, y, width, height, ColourLookupBlock + kBlendRowsOffset + colour * 256);
}

void ShadeRect(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t row) {
  MapRect(x, y, width, height, ColourLookupBlock + row * 256);
}
