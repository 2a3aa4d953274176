// SetLowResMode and SetHighResMode.
#include "engine/ui/output/screen_modes.h"

#include "engine/shell/core/screen_state.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"

uint16_t VideoModeNumber = 0;

namespace {

constexpr uint16_t kVgaMode13 = 19;

int SwitchScreenSize(uint16_t width, uint16_t height, const uint8_t* palette) {
  DisplaySize = {width, height};
  Screen2DSize = {width, height};
  // Only a zero mode number becomes 19; a nonzero value set earlier is left as it is through every
  // later switch.
  if (VideoModeNumber == 0) {
    VideoModeNumber = kVgaMode13;
  }
  ScreenWidth = width;
  ScreenHeight = height;
  SetPalette(palette);
  // The window and the clip target both span the whole new size: a 640 x 480 switch gives window
  // (0, 0, 640, 480) with target 640 x 480.
  SetDrawWindow(0, 0, width, height, width, height);
  return 0;
}

}  // namespace

int SetLowResMode(const uint8_t* palette) { return SwitchScreenSize(320, 200, palette); }

int SetHighResMode(const uint8_t* palette) { return SwitchScreenSize(640, 480, palette); }

int SetScreenSizeMode(uint16_t width, uint16_t height, const uint8_t* palette) {
  return SwitchScreenSize(width, height, palette);
}
