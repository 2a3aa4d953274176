// A dotted line with an arrow head, as the menus' help lines point at their buttons.
#include <cstdint>
#include <cstdlib>

#include "engine/shell/core/angles.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/menus/menus.h"

namespace {

// The arrow head among the sprites around the dot sprite `dot`, by the 11-bit direction
// from the line's end back to its start.
int ArrowSprite(int dot, int angle) {
  switch (angle) {
    case 0:
      return dot - 1;
    case 512:
      return dot - 3;
    case 1024:
      return dot - 5;
    case 1536:
      return dot + 3;
    default:
      break;
  }
  if (angle < 512) {
    return dot - 2;
  }
  if (angle < 1024) {
    return dot - 4;
  }
  if (angle < 1536) {
    return dot + 4;
  }
  return dot + 2;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// Walks from (x, y) toward (endX, endY) in dot-sized steps, drawing a dot at each point
// short of the end; the end point may take the walk's last minor coordinate.
void DrawDots(int x, int y, int& endX, int& endY, const SpriteDescriptor& dot) {
  if (dot.width == 0 || dot.height == 0) {
    // mend: a missing dot sprite divided the step counts by zero.
    return;
  }
  const int stepX = dot.width * Sign(endX - x);
  const int stepY = dot.height * Sign(endY - y);
  const int countX = std::abs(endX - x) / dot.width;
  const int countY = std::abs(endY - y) / dot.height;
  const bool xMajor = countX >= countY;
  const int major = xMajor ? countX : countY;
  const int minor = xMajor ? countY : countX;
  int error = major / 2;
  for (;;) {
    if ((xMajor && x == endX) || (!xMajor && y == endY)) {
      (xMajor ? endY : endX) = xMajor ? y : x;
      return;
    }
    int nextX = x;
    int nextY = y;
    error -= minor;
    const bool minorStep = error < 0;
    if (minorStep) {
      error += major;
    }
    if (xMajor) {
      nextX += stepX;
      nextY += minorStep ? stepY : 0;
    } else {
      nextY += stepY;
      nextX += minorStep ? stepX : 0;
    }
    const bool passes = xMajor ? (stepX > 0 ? nextX > endX : nextX < endX)
                               : (stepY > 0 ? nextY > endY : nextY < endY);
    if (passes || major == 0) {
      return;
    }
    DrawSprite(static_cast<int16_t>(nextX), static_cast<int16_t>(nextY), dot, 1);
    x = nextX;
    y = nextY;
  }
}

}  // namespace

void DrawDirectionArrow(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dotSprite) {
  const int angle =
      VectorAngle(static_cast<int16_t>(x0 - x1), static_cast<int16_t>(y0 - y1)) & 2047;
  int endX = x1;
  int endY = y1;
  DrawDots(x0, y0, endX, endY, MenuSprite(dotSprite));
  DrawSprite(static_cast<int16_t>(endX), static_cast<int16_t>(endY),
             MenuSprite(ArrowSprite(dotSprite, angle)), 1);
}
