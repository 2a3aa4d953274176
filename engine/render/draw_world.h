#pragma once
// DrawWorld, shared by the three renderers: the view position pulled downhill, the eye
// shift of the stereo modes, the choice of view mode around the renderer's world pass,
// and the ghost image and soften filters.
#include <cstdint>
#include <functional>

// The members every renderer's passes share, in the order of the 1995 object's tail.
struct RendererPassState {
  int32_t SlopeX = 0;  // low-pass offset of the view position, kept from frame to frame
  int32_t SlopeY = 0;
  uint8_t PolygonKind = 0;      // kind of the next triangle (0..26)
  uint8_t PolygonColour = 112;  // flat colour or shade row of the next triangle
  int32_t EyeOffset = 0;        // horizontal eye offset in pixels of the view being drawn
  uint8_t ShadowsOn = 0;
  uint8_t NotDayLevel = 0;
  uint8_t ThingPassFlag = 0;
  uint16_t ViewYaw = 0;
  uint16_t ViewY = 0;
  uint16_t ViewX = 0;
  const uint8_t* PolygonTexture = nullptr;  // texture of the next triangle, 256-byte rows
};

// DrawWorld's arguments: map position in 8.8 cell units, yaw (low 11 bits used), eye
// height (128 already added), pitch, roll, field of view.
struct DrawWorldArgs {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t yaw = 0;
  uint16_t z = 0;
  int16_t pitch = 0;
  uint16_t roll = 0;
  int16_t fov = 0;
};

// What one world pass draws: the eye position and the view angles.
struct WorldPassView {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t yaw = 0;  // 0..2047
  int16_t z = 0;
  int16_t pitch = 0;
  uint16_t roll = 0;
  int16_t fov = 0;
};

// The frame buffer the stereo half views use and the buffer of the second eye and the
// ghost image (may be null).
struct DrawWorldBuffers {
  uint8_t* screen = nullptr;
  uint8_t* second = nullptr;
  // Where the two-view stereo mode draws its second eye when not in `second` (null: there).
  uint8_t* secondEye = nullptr;
};

using WorldPass = std::function<void(const WorldPassView&)>;

// A test's stand-in for the renderers' world passes: while one is set, DrawWorld hands each
// world pass to it (with the renderer's name, "Original", "NG" or "HD", and its eye offset)
// instead of drawing the world. An empty hook removes it.
using WorldPassHook =
    std::function<void(const char* renderer, const WorldPassView& view, int32_t eyeOffset)>;
void SetWorldPassHook(WorldPassHook hook);
// Runs the hook when one is set; false when there is none.
bool RunWorldPassHook(const char* renderer, const WorldPassView& view, int32_t eyeOffset);

// Draws one frame of the world into the current ViewPort through `worldPass`, once or
// twice, and leaves ViewPort, EyeOffset and the ghost mode setting as the view mode says.
void DrawWorldFrame(RendererPassState& state, const WorldPass& worldPass, DrawWorldBuffers buffers,
                    const DrawWorldArgs& args);
