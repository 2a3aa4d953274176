// The small drawing helpers of the menu screens: timed sprite animations, the Bresenham
// stepper that walks markers and scenes across the level map, dots drawn into the map
// picture, and the expansion of the mirror-coded frame picture.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/screen_output.h"

namespace {

constexpr uint32_t kAnimationStepMask = ~uint32_t{7};
constexpr uint32_t kSpriteLoopStep = 15;
constexpr int kPathDotSprite = 139;
constexpr uint8_t kDirectionUp = 1;  // the coordinate grows toward the target
constexpr uint8_t kDirectionDown = 2;

// The direction byte of one axis: 2 when the target lies below the start, 1 above it, the old
// value when they are equal.
uint8_t AxisDirection(int16_t start, int16_t target, uint8_t old) {
  if (target < start) {
    return kDirectionDown;
  }
  if (start < target) {
    return kDirectionUp;
  }
  return old;
}

int16_t AxisStep(int d, int16_t step) {
  if (d < 0) {
    return static_cast<int16_t>(-step);
  }
  return d == 0 ? int16_t{0} : step;
}

// A stepper overshoots by up to one step; the direction byte pulls it back onto the target.
void ClampToTarget(int16_t& value, int16_t target, uint8_t direction) {
  if ((direction == kDirectionUp && value > target) ||
      (direction == kDirectionDown && value < target)) {
    value = target;
  }
}

}  // namespace

bool StepMenuAnimation(int16_t xOffset, int16_t yOffset, MenuAnimationRecord& record, int16_t first,
                       int16_t last) {
  bool wrapped = false;
  const uint32_t now = MenuTime();
  if (static_cast<int32_t>((now - record.time) & kAnimationStepMask) > 0) {
    record.time = now;
    if (record.frame > last) {
      record.frame = first;
      wrapped = true;
    } else {
      // kept: the frames run up to last + 1 before they wrap.
      ++record.frame;
    }
  }
  DrawSprite(static_cast<int16_t>(record.x - xOffset), static_cast<int16_t>(record.y - yOffset),
             MenuSprite(record.frame), 1);
  return wrapped;
}

int InitLineStep(LineStepRecord& record, int16_t targetX, int16_t targetY, int16_t startX,
                 int16_t startY, int16_t stepX, int16_t stepY) {
  const int dx = targetX - startX;
  const int dy = targetY - startY;
  record.ax = static_cast<int16_t>(2 * std::abs(dx));
  record.ay = static_cast<int16_t>(2 * std::abs(dy));
  record.xStep = AxisStep(dx, stepX);
  record.yStep = AxisStep(dy, stepY);
  record.targetX = targetX;
  record.targetY = targetY;
  record.error = record.ay < record.ax ? static_cast<int16_t>((record.ay - record.ax) >> 1)
                                       : static_cast<int16_t>(record.ax - (record.ay >> 1));
  record.zero = 0;
  record.xDirection = AxisDirection(startX, targetX, record.xDirection);
  record.yDirection = AxisDirection(startY, targetY, record.yDirection);
  return 2;
}

int StepLine(int16_t& x, int16_t& y, LineStepRecord& record) {
  if (record.ay < record.ax) {
    if (x == record.targetX) {
      return 1;
    }
    if (record.error >= 0) {
      y = static_cast<int16_t>(y + record.yStep);
      record.error = static_cast<int16_t>(record.error - record.ax);
    }
    x = static_cast<int16_t>(x + record.xStep);
    record.error = static_cast<int16_t>(record.error + record.ay);
  } else {
    if (y == record.targetY) {
      return 1;
    }
    if (record.error >= 0) {
      x = static_cast<int16_t>(x + record.xStep);
      record.error = static_cast<int16_t>(record.error - record.ay);
    }
    y = static_cast<int16_t>(y + record.yStep);
    record.error = static_cast<int16_t>(record.error + record.ax);
  }
  ClampToTarget(x, record.targetX, record.xDirection);
  ClampToTarget(y, record.targetY, record.yDirection);
  return 0;
}

void StepMenuSprite(MenuSpriteLoop& record, int16_t x, int16_t y) {
  const uint32_t now = MenuTime();
  if (now - record.time > kSpriteLoopStep) {
    record.frame = record.frame > record.last - 1 ? int16_t{record.first}
                                                  : static_cast<int16_t>(record.frame + 1);
    record.time = now;
  }
  DrawSprite(x, y, MenuSprite(record.frame), 1);
}

void DrawMapSprite1280(int16_t x, int16_t y) {
  if (LevelMapPicture == nullptr) {
    return;
  }
  // mend: the 1995 routine handed the draw target the screen's size afterwards, not the
  // target's own; the scoped switch puts back every size as it was.
  ScopedDrawTarget map(LevelMapPicture, kLevelMapBytes, kLevelMapWidth, kLevelMapHeight);
  DrawSprite(x, y, MenuSprite(kPathDotSprite), 1);
}

namespace {

constexpr int kQuarterWidth = 320;
constexpr int kQuarterRows = 240;
constexpr int kPictureWidth = 640;
constexpr int kPictureRows = 480;
constexpr int kRowsWithEndPixel = 19;

// Writes the four copies of the quarter's pixels into ScreenBuffer, never past its end.
class SymmetricWriter {
 public:
  SymmetricWriter() : limit_(ScreenTargetBytes()) {}

  void Put(int row, int column, uint8_t pixel) const {
    PutLeft(row, column, pixel);
    // kept: column 0 mirrors to column 640, the first byte of the next row.
    Write(int64_t{row} * kPictureWidth + kPictureWidth - column, pixel);
    Write(int64_t{kPictureRows - 1 - row} * kPictureWidth + kPictureWidth - column, pixel);
  }
  void PutLeft(int row, int column, uint8_t pixel) const {
    Write(int64_t{row} * kPictureWidth + column, pixel);
    Write(int64_t{kPictureRows - 1 - row} * kPictureWidth + column, pixel);
  }

 private:
  void Write(int64_t at, uint8_t pixel) const {
    // mend: the bottom row's mirrored column 0 lay one byte past the screen.
    if (at >= 0 && static_cast<std::size_t>(at) < limit_) {
      ScreenBuffer[at] = pixel;
    }
  }
  std::size_t limit_;
};

// Reads the signed 16-bit run words of the coded quarter, never past its end.
class RunReader {
 public:
  RunReader(const uint8_t* source, std::size_t bytes) : source_(source), bytes_(bytes) {}
  bool Word(int16_t& value) {
    if (bytes_ - at_ < 2) {
      return false;
    }
    std::memcpy(&value, source_ + at_, 2);
    at_ += 2;
    return true;
  }
  bool Byte(uint8_t& value) {
    if (at_ >= bytes_) {
      return false;
    }
    value = source_[at_++];
    return true;
  }

 private:
  const uint8_t* source_;
  std::size_t bytes_;
  std::size_t at_ = 0;
};

}  // namespace

void ExpandSymmetricPicture(const uint8_t* source, std::size_t bytes) {
  if (source == nullptr || ScreenBuffer == nullptr) {
    return;
  }
  const SymmetricWriter out;
  RunReader in(source, bytes);
  for (int row = 0; row < kQuarterRows; ++row) {
    int column = 0;
    bool anyPixel = false;
    uint8_t lastPixel = 0;
    int16_t run = 0;
    while (in.Word(run) && run != 0) {
      if (run < 0) {
        column += -run;
        continue;
      }
      for (int i = 0; i < run; ++i) {
        uint8_t pixel = 0;
        if (!in.Byte(pixel)) {
          return;
        }
        // mend: a run past the quarter's width wrote over the other quarters' rows.
        if (column < kQuarterWidth) {
          out.Put(row, column, pixel);
        }
        lastPixel = pixel;
        anyPixel = true;
        ++column;
      }
    }
    if (row < kRowsWithEndPixel && anyPixel && column <= kQuarterWidth) {
      out.PutLeft(row, column, lastPixel);
    }
  }
}
