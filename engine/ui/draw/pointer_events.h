#pragma once
// The pointer layer: the window's mouse events keep the game pointer (PointerState2D.x/.y,
// 640 x 480 units) inside the screen and latch the button presses the input handlers read.
#include <cstdint>

// The buttons as the events left them: held while down; a latch set by a press while clear
// (with the pointer there as the press position) stays set until a reader clears it.
struct PointerButtonsRecord {
  int32_t eventFlags = 0;  // the flags of the last event
  uint16_t leftHeld = 0, rightHeld = 0, middleHeld = 0;
  int32_t leftLatch = 0, rightLatch = 0, middleLatch = 0;
  int16_t pressX = 0, pressY = 0;
};
extern PointerButtonsRecord PointerButtons;

// One pointer event in pointer space (flags as input_events.h names them, 0x20/0x40 the middle
// button): the pointer kept inside the screen (the system pointer
// warped back when it was cut), the buttons' held words and latches updated. Nothing while
// the pointer is not shown.
void HandlePointerEvent(uint8_t flags, int x, int y);
// Makes the pointer image blank (254, the transparent colour) and shows the pointer; false
// when the pointer could not be set up.
bool AllocMenuBuffers();
// A right-button press the debugging runs simulate: held, and a click when no other button
// is down and none is pending.
void SimulateRightButtonPress();
