#pragma once
// Handing a finished frame to the platform: the pointer drawn over it, the on-screen
// messages, the present and the sleep to the frame-rate limit; and the palette timer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ui/output/frame_output.h"

// Frame start, in 100-ns units of the frame clock; every frame loop notes it first.
extern int64_t FrameStartTime;
// FrameStartTime := now.
void NoteFrameStart();

// The pointer layer: its position (640 x 480 units), the position of the last button press,
// the buttons' held words and click latches, its 64 x 64 image (254 transparent) with size
// and row stride, the bytes it covered and the rectangle it was drawn in.
inline constexpr int kPointerImageSide = 64;
inline constexpr uint8_t kPointerTransparent = 254;
struct PointerStateRecord {
  int16_t x = 0;
  int16_t y = 0;
  int16_t pressX = 0;
  int16_t pressY = 0;
  uint16_t leftHeld = 0;
  uint16_t rightHeld = 0;
  uint16_t middleHeld = 0;
  int32_t leftLatch = 0;
  int32_t rightLatch = 0;
  int32_t middleLatch = 0;
  uint8_t image[kPointerImageSide * kPointerImageSide] = {};
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t stride = kPointerImageSide;
  uint8_t saveUnder[2][kPointerImageSide * kPointerImageSide] = {};
  int32_t drawnX = 0, drawnY = 0, drawnWidth = 0, drawnHeight = 0;
};
extern PointerStateRecord PointerState2D;
extern uint8_t PointerVisible;
extern uint8_t PointerDrawn;

// Draws the pointer image at the pointer position into ScreenBuffer.
void DrawPointer();
// DrawPointer while the pointer is shown (PointerVisible), noting it drawn (PointerDrawn).
void DrawPointerWhenShown();

// The on-screen messages: each text lives 400 presents. Any thread may add.
void AddScreenMessage(const std::string& text);
// Ages the messages, draws the live ones with the debug font, drops the dead ones.
void DrawScreenMessages();
// How many messages are listed (for the state monitor and tests).
std::size_t ScreenMessageCount();
void ClearScreenMessages();

// Pointer, present, then sleep to the limit (frames per second; <= 0: none).
void PaceAndPresentFrame(int32_t fpsLimit);
// The same with the messages drawn before the present.
void PaceAndPresentFrameWithMessages(int32_t unused, int32_t fpsLimit);
void PresentFrameWithMessages(int32_t fpsLimit);
// A frame that is not shown: the window's events are read all the same, so it answers, and
// the frame sleeps to the limit as a shown one does.
void PaceUnshownFrame(int32_t fpsLimit);

// The 50 Hz timer callback of a CD-track start: it only counts a palette step, on whatever
// thread the timer runs, and gives its value back. RunPendingPaletteSteps runs the counted
// steps (UpdateLevelPalette) on the main thread.
uint32_t PaletteTimerCallback(uint32_t value);
void RunPendingPaletteSteps();
