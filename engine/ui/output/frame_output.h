#pragma once
// Where a finished frame goes and the clock frames are timed by: the platform's PresentFrame
// and DebugTextToBuffer and the steady clock, unless a test installs its own.
#include <cstdint>
#include <functional>

// The frame clock (100-ns units, monotonic). Tests inject one; null puts the steady clock back.
using FrameClock = int64_t (*)();
void SetFrameClock(FrameClock clock);
int64_t FrameClockNow();

// Where a finished frame and its message text go: the platform's PresentFrame and
// DebugTextToBuffer, unless a test installs its own (empty members put the platform's back).
struct FrameOutput {
  std::function<void(const uint8_t* buffer)> present;
  std::function<void(const char* text, uint8_t* buffer)> text;
};
void SetFrameOutput(FrameOutput output);

// Hands `buffer` (null: the last frame again) to the installed output.
void PresentToPlatform(const uint8_t* buffer);
// Draws `text` into `buffer` through the installed output.
void TextToPlatform(const char* text, uint8_t* buffer);
