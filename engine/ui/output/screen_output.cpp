// The screen mode word, the 2D window and the draw target.
#include "engine/ui/output/screen_output.h"

#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"

int32_t ClipLeft = 0;
int32_t ClipTop = 0;
int32_t ClipRight = 0;
int32_t ClipBottom = 0;
int32_t DrawTargetWidth = 0;
int32_t DrawTargetHeight = 0;
std::size_t SecondEyeBufferBytes = 0;
uint8_t PlanarOutputMemory[kPlanarLayers * kPlanarLayerBytes] = {};

namespace {
// The buffer a ScopedDrawTarget sized, and its size; only valid while ScreenBuffer is it.
const uint8_t* SizedBuffer = nullptr;
// Pairs with SizedBuffer; ScreenTargetBytes uses it only while ScreenBuffer still equals that
// pointer, so a size given for one buffer is not applied to another.
std::size_t SizedBytes = 0;
}  // namespace

void SetDrawWindow(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t targetWidth,
                   int32_t targetHeight) {
  ClipLeft = left;
  ClipTop = top;
  ClipRight = right;
  ClipBottom = bottom;
  DrawTargetWidth = targetWidth;
  DrawTargetHeight = targetHeight;
}

std::size_t ScreenTargetBytes() {
  // The checks run in this order, so the size a ScopedDrawTarget gave wins even for a buffer that
  // lies inside the screen block.
  if (ScreenBuffer == nullptr) {
    return 0;
  }
  if (ScreenBuffer == SizedBuffer) {
    return SizedBytes;
  }
  const uint8_t* block = ProcessBuffers.screenBlock;
  if (block != nullptr && ScreenBuffer >= block &&
      ScreenBuffer < block + ProcessBuffersRecord::kScreenBlockBytes) {
    // The rest of the block from ScreenBuffer to its end: a ScreenBuffer 1,000 bytes into the
    // block gives kScreenBlockBytes - 1000.
    return static_cast<std::size_t>(block + ProcessBuffersRecord::kScreenBlockBytes - ScreenBuffer);
  }
  // Widened to std::size_t before multiplying, so 640 x 480 gives 307,200.
  return std::size_t{ScreenWidth} * ScreenHeight;
}

// Every value the destructor puts back is captured here before anything changes, including the
// previous sized buffer and size, so nested targets unwind in reverse order.
ScopedDrawTarget::ScopedDrawTarget(uint8_t* buffer, std::size_t bytes)
    : buffer_(ScreenBuffer),
      width_(ScreenWidth),
      height_(ScreenHeight),
      window_{ClipLeft, ClipTop, ClipRight, ClipBottom, DrawTargetWidth, DrawTargetHeight},
      previousSizedBuffer_(SizedBuffer),
      previousSizedBytes_(SizedBytes) {
  ScreenBuffer = buffer;
  SizedBuffer = buffer;
  SizedBytes = bytes;
}

ScopedDrawTarget::ScopedDrawTarget(uint8_t* buffer, std::size_t bytes, uint32_t width,
                                   uint32_t height)
    : ScopedDrawTarget(buffer, bytes) {
  // Runs after the delegating constructor has saved the old sizes and window, so the destructor
  // restores the caller's values, not these.
  ScreenWidth = width;
  ScreenHeight = height;
  const auto w = static_cast<int32_t>(width);
  const auto h = static_cast<int32_t>(height);
  SetDrawWindow(0, 0, w, h, w, h);
}

ScopedDrawTarget::~ScopedDrawTarget() {
  ScreenBuffer = buffer_;
  ScreenWidth = width_;
  ScreenHeight = height_;
  SizedBuffer = previousSizedBuffer_;
  SizedBytes = previousSizedBytes_;
  SetDrawWindow(window_[0], window_[1], window_[2], window_[3], window_[4], window_[5]);
}
