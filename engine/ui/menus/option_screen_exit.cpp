#include "engine/ui/menus/option_screen_exit.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/title_screen.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

namespace {

constexpr std::size_t kMenuScreenBytes = 640 * 480;
constexpr uint32_t kPaletteBytes = 768;
// The main menu's picture follows its palette at the start of the file.
constexpr uint32_t kMainMenuPictureBytes = 168081;
constexpr int64_t kMainMenuPointerSprite = 39;
constexpr uint8_t kFadeSteps = 16;
constexpr int32_t kFadeStepMs = 10;

// The menu picture when it holds a whole 640 x 480 screen, else null.
uint8_t* WholeTitlePicture() {
  return TitlePictureBytes >= kMenuScreenBytes ? TitlePicture : nullptr;
}

// A piece may be RNC-packed and unpacks in place, so the screen must hold a whole picture.
bool ScreenHoldsAPicture() {
  return ScreenBuffer != nullptr && ScreenTargetBytes() >= kMenuScreenBytes;
}

}  // namespace

void FadeOutAndClearMenuScreen() {
  FadePalette(nullptr, kFadeSteps, 0, kFadeStepMs);
  if (ScreenHoldsAPicture()) {
    std::memset(ScreenBuffer, 0, kMenuScreenBytes);
  }
  if (uint8_t* picture = WholeTitlePicture()) {
    std::memset(picture, 0, kMenuScreenBytes);
  }
  PaceAndPresentFrameWithMessages(0, MenuFrameRateLimit);
}

void RestoreMainMenuPicture() {
  const std::string path = MenuScreenFilePath();
  if (MenuPalette != nullptr && ScreenHoldsAPicture()) {
    const int pictureOffset =
        ReadScreenChunk(path.c_str(), {MenuPalette, kGamePaletteBytes}, 0, kPaletteBytes);
    if (pictureOffset != 0) {
      ReadScreenChunk(path.c_str(), {ScreenBuffer, ScreenTargetBytes()},
                      static_cast<uint32_t>(pictureOffset), kMainMenuPictureBytes);
    }
    SetPalette(MenuPalette);
  }
  SetPointerSprite(MenuSprite(kMainMenuPointerSprite));
  if (uint8_t* picture = WholeTitlePicture(); picture != nullptr && ScreenHoldsAPicture()) {
    std::memcpy(picture, ScreenBuffer, kMenuScreenBytes);
  }
}
