// SetPalette, CapturePalette and FadePalette.
#include "engine/ui/output/palette_output.h"

#include <SDL.h>

#include <cstring>

#include "engine/platform/platform.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_exit.h"
#include "engine/ui/output/frame_output.h"

uint8_t FadeSourcePalette[kGamePaletteBytes] = {};
int16_t FadeStep = 0;
uint8_t FadeRunning = 0;

namespace {

// Step `step` of `steps` from FadeSourcePalette toward `target` (null: black), set.
void SetFadeStep(const uint8_t* target, int32_t step, int32_t steps) {
  uint8_t palette[kGamePaletteBytes];
  for (int i = 0; i < kGamePaletteBytes; ++i) {
    const int32_t source = FadeSourcePalette[i];
    const int32_t goal = target != nullptr ? target[i] : 0;
    // kept: a sum outside 0..255 wraps to 8 bits.
    palette[i] = static_cast<uint8_t>(source + (goal - source) * step / steps);
  }
  SetPalette(palette);
}

// The same step, shown, then `delayMs` slept.
void ShowFadeStep(const uint8_t* target, int32_t step, int32_t steps, int32_t delayMs) {
  SetFadeStep(target, step, steps);
  PresentToPlatform(nullptr);
  if (delayMs > 0) {
    SleepMs(static_cast<unsigned>(delayMs));
  }
}

}  // namespace

void SetPalette(const uint8_t* palette) {
  if (CommandLineOptions.show_debug_show_perifery) {
    UnknownPeripheralWarning();
  }
  std::memcpy(PlatformState.paletteCopy, palette, kGamePaletteBytes);
  for (int i = 0; i < 256; ++i) {
    SDL_Color& colour = PlatformState.sdlColours[i];
    // kept: 63 becomes 252, and values above 63 wrap in 8 bits.
    colour.r = static_cast<uint8_t>(palette[3 * i] << 2);
    colour.g = static_cast<uint8_t>(palette[3 * i + 1] << 2);
    colour.b = static_cast<uint8_t>(palette[3 * i + 2] << 2);
  }
  if (SDL_Surface* screen = PlatformState.screenSurface) {
    SDL_SetPaletteColors(screen->format->palette, PlatformState.sdlColours, 0, 256);
  }
}

void CapturePalette() {
  std::memcpy(FadeSourcePalette, PlatformState.paletteCopy, kGamePaletteBytes);
}

int16_t FadePalette(const uint8_t* target, uint8_t steps, uint8_t incremental, int32_t delayMs) {
  if (!UnderHarness) {
    InitPlatform();
  }
  // mend: a fade of 0 steps divided by zero on its first shown step; it is a full fade of no
  // steps, incremental or not: nothing is shown.
  if (incremental == 0 || steps == 0) {
    CapturePalette();
    // mend: a fade showed every step after the window's close box was used, a present and a
    // sleep each, which under a loaded machine held the way out for seconds; a closing window
    // gets only the fade's last palette, as the screens after it expect.
    if (WindowCloseRequested != 0 && steps > 0) {
      SetFadeStep(target, steps - 1, steps);
      FadeStep = steps;
      FadeRunning = 0;
      return steps;
    }
    for (FadeStep = 0; FadeStep < steps; ++FadeStep) {
      ShowFadeStep(target, FadeStep, steps, delayMs);
    }
    FadeRunning = 0;
    return steps;
  }
  if (FadeRunning != 0) {
    ++FadeStep;
    // mend: the fade ended only on a step equal to `steps`, so a fade joined past its end
    // (tint 1 after an unfinished longer fade) overshot with wrapped colours for ~65,500
    // frames; it ends once its step reaches or passes the end, showing the target.
    if (FadeStep >= steps) {
      FadeStep = steps;
      FadeRunning = 0;
    }
  } else {
    FadeRunning = 1;
    FadeStep = 0;
    CapturePalette();
  }
  ShowFadeStep(target, FadeStep, steps, delayMs);
  return FadeStep;
}
