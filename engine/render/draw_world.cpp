#include "engine/render/draw_world.h"
#include "engine/shell/data/level_textures.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/render/render.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"

namespace {

constexpr int32_t kSlopeLimit = 100;
constexpr int32_t kEyeSpread = 20;
constexpr uint32_t kSideBySideScreenWidth = 640;
constexpr int32_t kSideBySidePitch = 1280;
constexpr uint16_t kSideBySideEyeWidth = 312;
constexpr int32_t kSideBySideEyeOffset = 5;
constexpr int32_t kGhostSpeed = 80;
constexpr uint8_t kWholeScreenViewSize = 40;

uint8_t HeightAt(uint8_t cellX, uint8_t cellY) { return MapHeightPlane[cellY * kMapSide + cellX]; }

// The cell whose corner is nearest below the position: cell less 1 in the cell's first half.
uint8_t SampleCell(uint16_t position) {
  return static_cast<uint8_t>((position >> 8) - ((position & 0xFF) < 128));
}

// Step 1: the eye pulled a little downhill, smoothed over frames (1/8 per frame with
// arithmetic shifts, so from a negative slope it settles at -7, not 0).
void FollowSlope(RendererPassState& state, uint16_t x, uint16_t y) {
  const uint8_t cx = SampleCell(x);
  const uint8_t cy = SampleCell(y);
  const int32_t h00 = HeightAt(cx, cy);
  const int32_t h20 = HeightAt(static_cast<uint8_t>(cx + 2), cy);
  const int32_t h02 = HeightAt(cx, static_cast<uint8_t>(cy + 2));
  const int32_t h22 = HeightAt(static_cast<uint8_t>(cx + 2), static_cast<uint8_t>(cy + 2));
  const int32_t tx = std::clamp(2 * (h00 + h02 - h20 - h22), -kSlopeLimit, kSlopeLimit);
  const int32_t ty = std::clamp(2 * (h00 + h20 - h02 - h22), -kSlopeLimit, kSlopeLimit);
  state.SlopeX += (tx - state.SlopeX) >> 3;
  state.SlopeY += (ty - state.SlopeY) >> 3;
}

uint8_t Blend(uint8_t a, uint8_t b) { return ColourLookupBlock[(64u + a) * 256u + b]; }

void SetWholeScreenView(uint8_t* screen) {
  if (static_cast<uint16_t>(ScreenWidth) != 0) {
    ViewPort.ViewPitch = static_cast<uint16_t>(ScreenWidth);
    ViewPort.ViewWidth = static_cast<uint16_t>(ScreenWidth);
  }
  if (static_cast<uint16_t>(ScreenHeight) != 0) {
    ViewPort.ViewHeight = static_cast<uint16_t>(ScreenHeight);
  }
  ViewPort.ViewPointer = screen;
}

// The wizard of the local player runs fast enough for the speed ghost. Indexes from
// saves, sequences or peers may lie outside the player and thing tables: no ghost then.
bool LocalWizardRunsFast() {
  const uint16_t slot = D41A0_0.LevelIndex_0xc;
  if (slot >= kPlayerSlots) {
    return false;
  }
  const PlayerRecord& player = D41A0_0.array_0x2BDE[slot];
  if (player.MenuState_0x3DF_2BE4_12221 != 0) {
    return false;
  }
  const uint16_t wizard = player.playerIndex_0x00a_2BE4_11240;
  if (wizard >= kThingCount) {
    return false;
  }
  const int16_t speed = static_cast<int16_t>(D41A0_0.struct_0x6E8E[wizard].word_0x82_130);
  return std::abs(int32_t{speed}) > kGhostSpeed;
}

// The new image (in `second`) blended over the old one in the view.
// kept: the last
// ViewWidth & 3 pixels of a row keep their old value, and in ghost mode 1 the first four
// pixels of the first row take the operands the other way round.
void BlendGhostImage(const uint8_t* second, bool swapFirstFour) {
  const int32_t blended = ViewPort.ViewWidth & ~3;
  const int32_t swapped = swapFirstFour ? std::min(blended, 4) : 0;
  for (int32_t r = 0; r < ViewPort.ViewHeight; ++r) {
    uint8_t* screenRow = ViewPort.Row(r);
    const uint8_t* secondRow = second + static_cast<std::ptrdiff_t>(r) * ViewPort.ViewPitch;
    const int32_t swappedHere = r == 0 ? swapped : 0;
    for (int32_t i = 0; i < swappedHere; ++i) {
      screenRow[i] = Blend(screenRow[i], secondRow[i]);
    }
    for (int32_t i = swappedHere; i < blended; ++i) {
      screenRow[i] = Blend(secondRow[i], screenRow[i]);
    }
  }
}

// Each pixel but those of the last row and column becomes the blend of its 2 x 2 block,
// all four read before the filter changed them: row by row, left to right, in place, a
// pixel is written only after the last read of it.
void SoftenView() {
  for (int32_t r = 0; r + 1 < ViewPort.ViewHeight; ++r) {
    uint8_t* row = ViewPort.Row(r);
    const uint8_t* below = ViewPort.Row(r + 1);
    for (int32_t c = 0; c + 1 < ViewPort.ViewWidth; ++c) {
      row[c] = Blend(Blend(below[c + 1], row[c + 1]), Blend(below[c], row[c]));
    }
  }
}

WorldPassHook& WorldPassHookSlot() {
  static WorldPassHook hook;
  return hook;
}

}  // namespace

void SetWorldPassHook(WorldPassHook hook) { WorldPassHookSlot() = std::move(hook); }

bool RunWorldPassHook(const char* renderer, const WorldPassView& view, int32_t eyeOffset) {
  const WorldPassHook& hook = WorldPassHookSlot();
  if (!hook) {
    return false;
  }
  hook(renderer, view, eyeOffset);
  return true;
}

void DrawWorldFrame(RendererPassState& state, const WorldPass& worldPass, DrawWorldBuffers buffers,
                    const DrawWorldArgs& args) {
  FollowSlope(state, args.x, args.y);
  const uint16_t vx = static_cast<uint16_t>(args.x + state.SlopeX);
  const uint16_t vy = static_cast<uint16_t>(args.y + state.SlopeY);
  const uint16_t yaw = args.yaw & kAngleMask;
  const int32_t cs = (SineTable[yaw + kAngleTurn / 4] * kEyeSpread) >> 16;
  const int32_t sn = (SineTable[yaw] * kEyeSpread) >> 16;
  auto pass = [&](int32_t x, int32_t y) {
    worldPass(WorldPassView{static_cast<uint16_t>(x), static_cast<uint16_t>(y), yaw,
                            static_cast<int16_t>(args.z), args.pitch, args.roll, args.fov});
  };

  GameSettings& settings = D41A0_0.m_GameSettings;
  const uint8_t stereoMode = settings.m_Display.m_uiScreenSize;
  const bool sideBySide = settings.str_0x2192.xxxx_0x2193 != 0;
  // Half the screen less 40 rows per eye; a screen too low for that (at pitch 1280 the
  // rows would run past its end) draws the other modes instead.
  const int32_t sideBySideHeight = static_cast<int32_t>(ScreenHeight >> 1) - 40;

  if (sideBySide && stereoMode != 0 && ScreenWidth == kSideBySideScreenWidth &&
      sideBySideHeight >= 1) {
    ViewPort.ViewPitch = kSideBySidePitch;
    ViewPort.ViewPointer = buffers.screen;
    ViewPort.ViewWidth = kSideBySideEyeWidth;
    ViewPort.ViewHeight = static_cast<uint16_t>(sideBySideHeight);
    state.EyeOffset = -kSideBySideEyeOffset;
    pass(vx - cs, vy - sn);
    ViewPort.ViewPointer = buffers.screen + (ScreenWidth >> 1);
    state.EyeOffset = kSideBySideEyeOffset;
    pass(vx + cs, vy + sn);
    state.EyeOffset = 0;
    // kept: the view is left covering the whole screen, not the sized view.
    SetWholeScreenView(buffers.screen);
    return;
  }

  if (stereoMode == 1 && !sideBySide) {
    state.EyeOffset = ViewPort.ViewPitch / 40;
    pass(vx + cs, vy + sn);
    uint8_t* const firstEye = ViewPort.ViewPointer;
    // kept: without a second buffer both eyes land in the same view.
    uint8_t* const secondEye = buffers.secondEye != nullptr ? buffers.secondEye : buffers.second;
    if (secondEye != nullptr) {
      ViewPort.ViewPointer = secondEye;
    }
    state.EyeOffset = ViewPort.ViewPitch / -40;
    pass(vx - cs, vy - sn);
    ViewPort.ViewPointer = firstEye;
    state.EyeOffset = 0;
    return;
  }

  const uint8_t ghostMode = settings.m_Display.xxxx_0x2191;
  if (ScreenMode == 1 && buffers.second != nullptr &&
      settings.m_Graphics.m_wViewPortSize == kWholeScreenViewSize && LocalWizardRunsFast()) {
    settings.m_Display.xxxx_0x2191 = 1;
  }
  const uint8_t frameGhost = settings.m_Display.xxxx_0x2191;
  if (D41A0_0.str_0x21AE.xxxx_0x21B1 != 0 && frameGhost != 0 && buffers.second != nullptr) {
    uint8_t* const view = ViewPort.ViewPointer;
    ViewPort.ViewPointer = buffers.second;
    pass(vx, vy);
    ViewPort.ViewPointer = view;
    BlendGhostImage(buffers.second, frameGhost == 1);
  } else {
    pass(vx, vy);
    if (settings.str_0x2192.xxxx_0x2192 != 0) {
      SoftenView();
    }
  }
  settings.m_Display.xxxx_0x2191 = ghostMode;
}
