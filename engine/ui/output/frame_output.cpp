// The frame clock and the hand-over of a finished frame to the platform.
#include "engine/ui/output/frame_output.h"

#include <atomic>
#include <utility>

#include "engine/platform/platform.h"
#include "engine/shell/core/program_clock.h"

namespace {

// 100-ns units: 1,000,000 ns becomes 10,000.
int64_t SteadyFrameClock() { return static_cast<int64_t>(ProgramNanos() / 100); }
// Atomic, so a swapped clock is read as a whole pointer; it starts as the steady clock.
std::atomic<FrameClock> ActiveFrameClock{&SteadyFrameClock};

FrameOutput& ActiveFrameOutput() {
  static FrameOutput output;
  return output;
}

}  // namespace

void SetFrameClock(FrameClock clock) {
  ActiveFrameClock = clock != nullptr ? clock : &SteadyFrameClock;
}

int64_t FrameClockNow() { return ActiveFrameClock.load()(); }

void SetFrameOutput(FrameOutput output) { ActiveFrameOutput() = std::move(output); }

void PresentToPlatform(const uint8_t* buffer) {
  // An empty std::function falls back to the platform's PresentFrame.
  if (const auto& present = ActiveFrameOutput().present) {
    present(buffer);
  } else {
    PresentFrame(buffer);
  }
}

void TextToPlatform(const char* text, uint8_t* buffer) {
  if (const auto& draw = ActiveFrameOutput().text) {
    draw(text, buffer);
  } else {
    DebugTextToBuffer(text, buffer);
  }
}
