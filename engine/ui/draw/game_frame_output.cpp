// PresentGameFrame and the line-pair stereo output.
#include "engine/ui/draw/game_frame_output.h"

#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/output/screen_output.h"

namespace {

constexpr int kEyeWidth = 320;
constexpr int kEyeHeight = 200;
constexpr int kPlaneLineBytes = kEyeWidth / 4;  // one eye's line in one plane

}  // namespace

void PresentGameFrame() {
  const int32_t fps = ConfigGlobals.maxGameFps;
  // kept: a stereo frame presents nothing, so the window keeps its last image; stereo modes
  // above 1 present as 0.
  if (StereoMode() == 1) {
    ConvertToPlanarLinePairs();
    return;
  }
  if ((ScreenMode & 1) == 0) {
    PaceAndPresentFrameWithMessages(0, fps);
  } else if (StandardScreenSize() || ScreenMode == 1) {
    PaceAndPresentFrame(fps);
  } else {
    PresentFrameWithMessages(fps);
  }
}

uint8_t ConvertToPlanarLinePairs() {
  if (CommandLineOptions.show_debug_show_perifery) {
    UnknownPeripheralWarning();
  }
  // kept: the eyes are read as 320 x 200 whatever the screen size.
  const uint8_t* eyes[2] = {ScreenBuffer, SecondEyeBuffer};
  for (int y = 0; y < kEyeHeight; ++y) {
    for (int plane = 0; plane < 4; ++plane) {
      uint8_t* out = PlanarOutputMemory + plane * kPlanarLayerBytes + 2 * kPlaneLineBytes * y;
      for (int eye = 0; eye < 2; ++eye, out += kPlaneLineBytes) {
        if (eyes[eye] == nullptr) {
          // The second eye reads as colour 0 until a sprite-set load gives it a buffer.
          std::memset(out, 0, kPlaneLineBytes);
          continue;
        }
        const uint8_t* line = eyes[eye] + kEyeWidth * y;
        for (int k = 0; k < kPlaneLineBytes; ++k) {
          out[k] = line[4 * k + plane];
        }
      }
    }
  }
  std::memset(ScreenBuffer, 0, kEyeWidth * kEyeHeight);
  return 0;
}
