/*
 * Turns the window's mouse events into the game pointer and button state. HandlePointerEvent
 * ignores every event until PointerVisible is set, which AllocMenuBuffers does after blanking the
 * pointer image. It then clamps the position into pointer space, stores it in PointerState2D and
 * updates the held words and latches in PointerButtons. Readers of those latches clear them
 * themselves.
 */
#include "engine/ui/draw/pointer_events.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/input_events.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/frame_present.h"

PointerButtonsRecord PointerButtons;

namespace {

constexpr uint8_t kTransparentColour = 254;
constexpr uint8_t kMiddlePressed = 0x20, kMiddleReleased = 0x40;

struct Size {
  int width, height;
};

// 640 x 480 in mode 1 and at either standard size (even 320 x 200), else the screen's own size; an
// 800 x 600 screen gives 800 x 600.
Size PointerSpace() {
  if (ScreenMode == 1 || (ScreenWidth == 320 && ScreenHeight == 200) ||
      (ScreenWidth == 640 && ScreenHeight == 480)) {
    return {640, 480};
  }
  return {int(ScreenWidth), int(ScreenHeight)};
}

// A latch is set only when the button was up and no click was pending, so a repeated press neither
// re-latches nor moves the press position. The position comes from PointerState2D, which the
// caller has already updated.
void Press(uint16_t& held, int32_t& latch) {
  if (held == 0 && latch == 0) {
    latch = 1;
    PointerButtons.pressX = PointerState2D.x;
    PointerButtons.pressY = PointerState2D.y;
  }
  held = 1;
}

}  // namespace

void HandlePointerEvent(uint8_t flags, int x, int y) {
  const Size space = PointerSpace();
  if (CommandLineOptions.mouse_off != 0) {
    x = 320;
    y = 200;
  }
  if (PointerVisible == 0) {
    return;
  }
  PointerButtons.eventFlags = flags;
  // mend: only the upper edge was kept, so a position left of or above the screen went
  // through and the pointer was drawn outside it; both edges hold now.
  const int keptX = std::clamp(x, 0, std::max(space.width - 2, 0));
  // The upper bound is size minus 2 (x ends up in 0..638 at 640 wide); max with 0 keeps
  // std::clamp's low bound at or below its high bound for tiny sizes.
  const int keptY = std::clamp(y, 0, std::max(space.height - 2, 0));
  PointerState2D.x = int16_t(keptX);
  PointerState2D.y = int16_t(keptY);
  if (keptX != x || keptY != y) {
    WarpPointer(keptX, keptY);
  }
  PointerButtonsRecord& b = PointerButtons;
  // Each press is applied before its release, so an event carrying both leaves the button up with
  // its click latched.
  if (flags & kLeftPressed) {
    Press(b.leftHeld, b.leftLatch);
  }
  if (flags & kLeftReleased) {
    b.leftHeld = 0;
  }
  if (flags & kRightPressed) {
    Press(b.rightHeld, b.rightLatch);
  }
  if (flags & kRightReleased) {
    b.rightHeld = 0;
  }
  if (flags & kMiddlePressed) {
    Press(b.middleHeld, b.middleLatch);
  }
  if (flags & kMiddleReleased) {
    b.middleHeld = 0;
  }
}

bool AllocMenuBuffers() {
  PointerVisible = 0;
  PointerStateRecord& pointer = PointerState2D;
  pointer.drawnX = 0;
  pointer.drawnY = 0;
  pointer.stride = kPointerImageSide;
  std::memset(pointer.image, kTransparentColour, sizeof pointer.image);
  PointerVisible = 1;
  return true;
}

// No press position is recorded here, unlike Press.
void SimulateRightButtonPress() {
  PointerButtonsRecord& b = PointerButtons;
  b.rightHeld = 1;
  if (b.leftHeld == 0 && b.middleHeld == 0 && b.leftLatch == 0 && b.rightLatch == 0 &&
      b.middleLatch == 0) {
    b.rightLatch = 1;
  }
}
