#pragma once
// The screen state the 2D drawing reads: the drawing window inside ScreenBuffer, the
// stereo switch, the byte size of the current target, and the clipped line fills of the
// in-game frame.
#include <cstddef>
#include <cstdint>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"

// The 2D window. ClipLeft/ClipTop: the window's corner in the frame buffer (sprite
// positions are relative to it); DrawTargetWidth/Height: the limits that decide whether a
// sprite needs clipping; ClipRight: the right limit of a clipped sprite's pixels and the
// line fills' pitch; ClipBottom: the line fills' bottom limit.
extern int32_t ClipLeft;
extern int32_t ClipTop;
extern int32_t ClipRight;
extern int32_t ClipBottom;
extern int32_t DrawTargetWidth;
extern int32_t DrawTargetHeight;

// The stereo mode, kept in the game settings: 1 repeats the 2D drawing into SecondEyeBuffer.
inline uint8_t& StereoMode() { return D41A0_0.m_GameSettings.m_Display.m_uiScreenSize; }

// True at the two standard screen sizes, 320 x 200 and 640 x 480, where the 2D drawing
// keeps the 640 x 480 layout whatever the screen mode.
inline bool StandardScreenSize() {
  return (ScreenWidth == 320 && ScreenHeight == 200) || (ScreenWidth == 640 && ScreenHeight == 480);
}

// The one setter of the window: the screen-mode switches, the pointer image and the big
// map picture all go through it.
void SetDrawWindow(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t targetWidth,
                   int32_t targetHeight);

// Bytes writable at SecondEyeBuffer (set with it; 0: ScreenWidth x ScreenHeight).
extern std::size_t SecondEyeBufferBytes;

// Bytes that may be written from ScreenBuffer on: the size a ScopedDrawTarget gave for it;
// else the rest of the process's screen block when ScreenBuffer lies in it; else
// ScreenWidth x ScreenHeight.
std::size_t ScreenTargetBytes();

// Moves the drawing to another buffer for its scope, the one way ScreenBuffer is switched:
// ScreenBuffer, its byte size, ScreenWidth/Height and the window are saved and put back
// afterwards. The first form draws into a picture of its own (window 0, 0 to width x
// height: the pointer image, an off-screen picture); the second keeps sizes and window
// (the second eye's repeat of a drawing).
class ScopedDrawTarget {
 public:
  ScopedDrawTarget(uint8_t* buffer, std::size_t bytes, uint32_t width, uint32_t height);
  ScopedDrawTarget(uint8_t* buffer, std::size_t bytes);
  ~ScopedDrawTarget();
  ScopedDrawTarget(const ScopedDrawTarget&) = delete;
  ScopedDrawTarget& operator=(const ScopedDrawTarget&) = delete;

 private:
  uint8_t* buffer_;
  uint32_t width_, height_;
  int32_t window_[6];
  const uint8_t* previousSizedBuffer_;
  std::size_t previousSizedBytes_;
};

// Runs `draw` once more with ScreenBuffer on the second eye in stereo mode 1.
template <typename Draw>
void RepeatForSecondEye(Draw draw) {
  // mend: stereo mode without a second-eye buffer skips the repeat instead of writing at 0.
  if (StereoMode() != 1 || SecondEyeBuffer == nullptr) {
    return;
  }
  const std::size_t bytes =
      SecondEyeBufferBytes != 0 ? SecondEyeBufferBytes : std::size_t{ScreenWidth} * ScreenHeight;
  ScopedDrawTarget secondEye(SecondEyeBuffer, bytes);
  draw();
}

// One-pixel separator lines, clipped to the window: a horizontal run on the clip top row
// from x0 to x1, or (x0 == x1) a vertical run from the clip top row down to y1.
// FillClippedLine draws at full resolution with ClipRight as the pitch.
void FillClippedLine(uint16_t x0, uint16_t x1, uint16_t y1, uint8_t colour);
// The same in 640 x 480 units into the 320 x 200 screen (pitch 320).
void FillClippedLineLowRes(uint16_t x0, uint16_t x1, uint16_t y1, uint8_t colour);

// The display memory of the 1995 planar output: four layers of 65,536 bytes addressed by the
// same offsets (layer 0 is the 65,536-byte window every other user sees). The line-pair
// stereo output writes it; nothing shows it.
inline constexpr std::size_t kPlanarLayerBytes = 65536;
inline constexpr int kPlanarLayers = 4;
extern uint8_t PlanarOutputMemory[kPlanarLayers * kPlanarLayerBytes];
