// ShowTitleScreen.
#include "engine/ui/draw/title_screen.h"

#include <cstring>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/output/frame_output.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"

uint8_t* TitlePicture = nullptr;
std::size_t TitlePictureBytes = 0;

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr std::size_t kPictureBytes = kPictureWidth * kPictureHeight;
// Below the doubled picture's 400 lines of 320 bytes, 160 more lines are cleared.
constexpr std::size_t kClearedBelowBytes = 51200;

struct PictureBuffer {
  uint8_t* bytes;
  std::size_t capacity;
};

PictureBuffer TitlePictureBuffer() {
  if (TitlePicture != nullptr) {
    return {TitlePicture, TitlePictureBytes};
  }
  return {BackScreen, ResourceBufferCapacity(BackScreen)};
}

void CopyTitleToScreen(const uint8_t* picture) {
  if (ScreenMode & 1) {
    std::memcpy(ScreenBuffer, picture, kPictureBytes);
    return;
  }
  for (int y = 0; y < kPictureHeight; ++y) {
    const uint8_t* line = picture + y * kPictureWidth;
    std::memcpy(ScreenBuffer + 2 * y * kPictureWidth, line, kPictureWidth);
    std::memcpy(ScreenBuffer + (2 * y + 1) * kPictureWidth, line, kPictureWidth);
  }
  // kept: the planar window is not cleared below the picture.
  if (ScreenBuffer != PlanarOutputMemory) {
    std::memset(ScreenBuffer + 2 * kPictureBytes, 0, kClearedBelowBytes);
  }
}

}  // namespace

void ShowTitleScreen(uint8_t secondHalf) {
  FadePalette(nullptr, 16, 0, 10);
  FadePalette(GamePalette, 32, 0, 10);
  const PictureBuffer picture = TitlePictureBuffer();
  // mend: without a picture buffer of 64,000 bytes (before the screens group is loaded) the
  // 1995 copy read past it; nothing is loaded or copied then.
  if (picture.bytes != nullptr && picture.capacity >= kPictureBytes && ScreenBuffer != nullptr) {
    LoadPackedDataFile(secondHalf ? "DATA/SMATITL2.DAT" : "DATA/SMATITLE.DAT", picture.bytes,
                       picture.capacity);
    CopyTitleToScreen(picture.bytes);
  }
  DrawPointerWhenShown();
  NoteFrameStart();
  if ((ScreenMode & 1) == 0) {
    DrawScreenMessages();
  }
  PresentToPlatform(ScreenBuffer);
  LoadPackedDataFile(secondHalf ? "DATA/SMATITL2.PAL" : "DATA/SMATITLE.PAL", GamePalette,
                     sizeof GamePalette);
  FadePalette(GamePalette, 32, 0, 10);
  D41A0_0.dword_0x23a = 1;
  D41A0_0.dword_0x23e = 0;
  D41A0_0.dword_0x242 = 0;
}
