// The steps around a film that the intro and cut-scene screens share.
#include "engine/ui/menus/film_screen_steps.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/platform.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/menus/front_end.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"

namespace {

constexpr std::size_t kLowResScreenBytes = 64000;
constexpr std::size_t kMenuScreenBytes = 307200;
// A hooked menu input may never clear the pending key: the drain gives up after this many.
constexpr int kMostDrainedKeys = 256;

std::size_t FilmScreenBytes() {
  const std::size_t bytes = (ScreenMode & 1) != 0 ? kLowResScreenBytes : kMenuScreenBytes;
  return std::min(bytes, ScreenTargetBytes());
}

}  // namespace

void ClearFilmScreen() {
  if (ScreenBuffer != nullptr) {
    std::memset(ScreenBuffer, 0, FilmScreenBytes());
  }
}

void CopyToFilmScreen(const std::vector<uint8_t>& picture) {
  if (ScreenBuffer != nullptr) {
    std::memcpy(ScreenBuffer, picture.data(), std::min(picture.size(), FilmScreenBytes()));
  }
}

void DrainMenuKeys() {
  for (int i = 0; i < kMostDrainedKeys && KeyPressedFlag != 0; ++i) {
    ReadMenuInput();
  }
}

void CloseFilmScreen() {
  FadePalette(nullptr, 16, 0, 10);
  StopAllSamples();
  StopMusic();
  FadePalette(nullptr, 16, 0, 10);
  std::memset(GamePalette, 0, kGamePaletteBytes);
  ClearFilmScreen();
  PresentMenuFrame();
}
