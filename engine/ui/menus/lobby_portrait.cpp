// The lobby's wizard portrait in the colour the player holds: faded out when the colour
// changes, loaded from the screen data, faded in again.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/ui.h"

int16_t PortraitState = kPortraitReset;
uint16_t PortraitFade = 0;

namespace {

constexpr uint16_t kFadeStep = 16;
constexpr uint16_t kFadeFull = 255;
// The portrait area: 369 rows of 200 pixels from (208, 111); pixels above 158 belong to it.
constexpr int kAreaX = 208;
constexpr int kAreaY = 111;
constexpr int kAreaWidth = 200;
constexpr int kAreaRows = 369;
constexpr uint8_t kAreaFirstColour = 159;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// The height of the colour arrows' middle, which the portrait stands centred on.
constexpr int kPortraitCentreY = 300;

// One portrait per wizard colour: its picture and palette pieces of the screen data file and
// where it stands, centred in the portrait area between the colour arrows. A file without
// the pieces (one that ends before them) shows no portrait.
struct PortraitRecord {
  uint32_t pictureOffset = 0;
  uint32_t pictureBytes = 0;
  uint32_t paletteOffset = 0;
  uint32_t paletteBytes = 0;
  int16_t x = kAreaX;
  int16_t y = kAreaY;
  int16_t width = kAreaWidth;
  int16_t height = kAreaRows;
};
constexpr PortraitRecord Portrait(int colour) {
  namespace P = MenuPieces;
  return {P::PortraitPicture(colour).offset,
          P::PortraitPicture(colour).length,
          P::PortraitPalette(colour).offset,
          P::PortraitPalette(colour).length,
          kAreaX + (kAreaWidth - P::kPortraitWidth) / 2,
          kPortraitCentreY - P::kPortraitHeight / 2,
          P::kPortraitWidth,
          P::kPortraitHeight};
}
constexpr PortraitRecord kPortraits[8] = {Portrait(0), Portrait(1), Portrait(2), Portrait(3),
                                          Portrait(4), Portrait(5), Portrait(6), Portrait(7)};

std::vector<uint8_t> PortraitPicture;
const PortraitRecord* LoadedPortrait = nullptr;
// The palette the portrait fades in toward.
uint8_t SavedPalette[768] = {};

uint8_t* Palette() { return MenuPalette != nullptr ? MenuPalette : GamePalette; }

template <typename Change>
void ForPortraitEntries(Change change) {
  uint8_t* palette = Palette();
  for (int entry = 0; entry < 256; ++entry) {
    if ((entry >= 159 && entry <= 254) || entry == 148 || entry == 149) {
      for (int c = 0; c < 3; ++c) {
        change(palette[entry * 3 + c], SavedPalette[entry * 3 + c]);
      }
    }
  }
}

void ShowPaletteStep() {
  SetPalette(Palette());
  PaceAndPresentFrame(0);
  SleepMs(10);
}

void ClearPortraitArea() {
  if (ScreenBuffer == nullptr || ScreenWidth < kScreenWidth || ScreenHeight < kScreenHeight) {
    return;
  }
  for (int row = 0; row < kAreaRows && kAreaY + row < kScreenHeight; ++row) {
    uint8_t* line = ScreenBuffer + (kAreaY + row) * ScreenWidth + kAreaX;
    std::replace_if(
        line, line + kAreaWidth, [](uint8_t p) { return p >= kAreaFirstColour; }, 0);
  }
}

void LoadPortrait(uint16_t colour) {
  const PortraitRecord& record = kPortraits[colour & 7];
  LoadedPortrait = nullptr;
  std::memcpy(SavedPalette, Palette(), sizeof SavedPalette);
  if (record.pictureBytes == 0) {
    return;
  }
  const std::string path = MenuScreenFilePath();
  PortraitPicture.assign(record.pictureBytes, 0);
  if (ReadScreenChunk(path.c_str(), PortraitPicture, record.pictureOffset, record.pictureBytes) ==
      0) {
    return;
  }
  if (record.paletteBytes == sizeof SavedPalette) {
    ReadScreenChunk(path.c_str(), SavedPalette, record.paletteOffset, record.paletteBytes);
  }
  if (PortraitPicture.size() >= static_cast<std::size_t>(record.width) * record.height) {
    LoadedPortrait = &record;
  }
}

// Pixels 0 and 255 are holes; the portrait is clipped to the 640 x 480 screen.
void DrawPortrait() {
  if (LoadedPortrait == nullptr || ScreenBuffer == nullptr || ScreenWidth < kScreenWidth ||
      ScreenHeight < kScreenHeight) {
    return;
  }
  const PortraitRecord& r = *LoadedPortrait;
  for (int row = 0; row < r.height; ++row) {
    const int y = r.y + row;
    if (y < 0 || y >= kScreenHeight) {
      continue;
    }
    for (int column = 0; column < r.width; ++column) {
      const int x = r.x + column;
      const uint8_t pixel = PortraitPicture[static_cast<std::size_t>(row) * r.width + column];
      if (x >= 0 && x < kScreenWidth && pixel != 0 && pixel != 255) {
        ScreenBuffer[y * ScreenWidth + x] = pixel;
      }
    }
  }
}

}  // namespace

void DimPortraitPalette(int k) {
  k = std::min(k, 255);
  // kept: c x k / 256 rounds down, so a component of 1 is never dimmed to 0.
  ForPortraitEntries([k](uint8_t& c, uint8_t) { c = static_cast<uint8_t>(c - c * k / 256); });
  ShowPaletteStep();
}

void RestorePortraitPalette(int k) {
  k = std::min(k, 255);
  ForPortraitEntries([k](uint8_t& c, uint8_t saved) {
    c = c < saved ? static_cast<uint8_t>(saved * k / 256) : saved;
  });
  ShowPaletteStep();
}

void StepPortrait(LobbyData& lobby) {
  switch (PortraitState) {
    case kPortraitLoad:
      LoadPortrait(lobby.LobbyColour);
      PortraitFade = 0;
      PortraitState = kPortraitFadeIn;
      break;
    case kPortraitFadeOut:
      PortraitFade = static_cast<uint16_t>(PortraitFade + kFadeStep);
      DimPortraitPalette(PortraitFade);
      if (PortraitFade >= kFadeFull) {
        ClearPortraitArea();
        PortraitState = kPortraitLoad;
      }
      break;
    case kPortraitFadeIn:
      DrawPortrait();
      PortraitFade = static_cast<uint16_t>(PortraitFade + kFadeStep);
      RestorePortraitPalette(PortraitFade);
      if (PortraitFade >= kFadeFull) {
        PortraitState = kPortraitShown;
      }
      break;
    case kPortraitShown:
      DrawPortrait();
      break;
    case kPortraitReset: {
      ClearPortraitArea();
      DimPortraitPalette(kFadeFull);
      PortraitState = kPortraitLoad;
      const int holder = NetSlotTable.tokenHolder & 7;
      lobby.records[lobby.LobbySlot & 7].value = lobby.records[holder].value;
      break;
    }
    default:
      break;
  }
}
