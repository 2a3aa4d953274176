// The two debug fonts and the debug text drawn with the 16 x 16 one.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"

namespace {

constexpr int kColumns = 40;
constexpr int kLastCell = 1200;  // kept: cells 0 to 1200 are drawn, one past 30 rows of 40
constexpr int kCell = 16;
constexpr int kWaitCalls = 20;

int gSavedCursor = 0;

// A font image: "font/<name>" in the working folder, else beside the executable.
SDL_Surface* LoadFontImage(const char* name, int size, uint8_t* atlas) {
  const std::string relative = std::string("font/") + name;
  SDL_RWops* file = SDL_RWFromFile(relative.c_str(), "rb");
  if (file == nullptr) {
    const std::string firstError = SDL_GetError();  // the working folder's reason is the one told
    file = SDL_RWFromFile((GetExeDirectory() + "/" + relative).c_str(), "rb");
    if (file == nullptr) {
      SDL_SetError("%s", firstError.c_str());
    }
  }
  SDL_Surface* image = file != nullptr ? DecodeFontImage(file, size, atlas) : nullptr;
  if (image == nullptr) {
    Log().error("Unable to load image {}! SDL Error: {}", name, SDL_GetError());
  }
  return image;
}

int NextRow(int cell) { return cell / kColumns * kColumns + kColumns; }

int32_t LittleEndian(const uint8_t* at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    v = v << 8 | at[i];
  }
  return bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

// True when the bitmap header declares `size` x `size` (rows up or down), so that no other
// image is decoded at all: a damaged header cannot make SDL allocate a huge surface.
bool HeaderDeclaresSize(SDL_RWops* source, int size) {
  uint8_t header[26] = {};
  const Sint64 start = SDL_RWtell(source);
  const size_t got = SDL_RWread(source, header, 1, sizeof header);
  SDL_RWseek(source, start, RW_SEEK_SET);
  if (got != sizeof header || header[0] != 'B' || header[1] != 'M') {
    return false;
  }
  const int32_t infoSize = LittleEndian(header + 14, 4);
  const int field = infoSize == 12 ? 2 : 4;  // the OS/2 header has 16-bit sizes
  const int32_t width = LittleEndian(header + 18, field);
  const int32_t height = LittleEndian(header + 18 + field, field);
  return width == size && (height == size || height == -size);
}

}  // namespace

SDL_Surface* DecodeFontImage(SDL_RWops* source, int size, uint8_t* atlas) {
  if (source == nullptr) {
    return nullptr;  // SDL's error says why there is no stream
  }
  if (!HeaderDeclaresSize(source, size)) {
    SDL_RWclose(source);
    SDL_SetError("not a 24-bit %dx%d bitmap", size, size);
    return nullptr;
  }
  SDL_Surface* image = SDL_LoadBMP_RW(source, 1);
  if (image != nullptr &&
      (image->w != size || image->h != size || image->format->BytesPerPixel != 3)) {
    // mend: the atlas copy read size x size x 3 bytes of whatever image it got
    SDL_SetError("not a 24-bit %dx%d bitmap", size, size);
    SDL_FreeSurface(image);
    image = nullptr;
  }
  if (image == nullptr) {
    return nullptr;
  }
  SDL_LockSurface(image);
  const auto* pixels = static_cast<const uint8_t*>(image->pixels);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      atlas[y * size + x] =
          pixels[static_cast<size_t>(y) * image->pitch + static_cast<size_t>(x) * 3];
    }
  }
  SDL_UnlockSurface(image);
  return image;
}

bool LoadDebugFonts() {
  SDL_FreeSurface(PlatformState.font16Surface);
  SDL_FreeSurface(PlatformState.font8Surface);
  PlatformState.font16Surface = LoadFontImage("16x16-font.bmp", 256, PlatformState.font16Pixels);
  PlatformState.font8Surface = LoadFontImage("8x8-font.bmp", 128, PlatformState.font8Pixels);
  return PlatformState.font16Surface != nullptr && PlatformState.font8Surface != nullptr;
}

void DebugTextToScreen(const char* text) {
  SDL_Surface* screen = PlatformState.screenSurface;
  if (screen == nullptr || PlatformState.font16Surface == nullptr || text == nullptr) {
    return;  // no window (under the harness, or before the platform starts)
  }
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0) {
    std::fprintf(stderr, "Can't lock screen: %s\n", SDL_GetError());
    return;
  }
  // SDL refuses blits onto a locked surface: one that needs locking is only tested for it.
  if (SDL_MUSTLOCK(screen)) {
    SDL_UnlockSurface(screen);
  }
  int& cursor = PlatformState.debugTextCursor;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto code = static_cast<unsigned char>(*p);
    if (code == '\n') {
      cursor = NextRow(cursor);
      continue;
    }
    if (cursor <= kLastCell) {
      SDL_Rect from{(code % 16) * kCell, (code / 16) * kCell, kCell, kCell};
      SDL_Rect to{cursor % kColumns * kCell, cursor / kColumns * kCell, kCell, kCell};
      SDL_BlitSurface(PlatformState.font16Surface, &from, screen, &to);
    }
    ++cursor;
  }
  BlitAndPresent();
}

void DebugTextToBuffer(const char* text, uint8_t* buffer) {
  SDL_Surface* screen = PlatformState.screenSurface;
  if (UnderHarness || screen == nullptr || text == nullptr || buffer == nullptr) {
    return;
  }
  if (screen->w != PlatformState.presentedWidth) {
    PlatformState.textBufferWaitCount = 1;
    return;
  }
  if (PlatformState.textBufferWaitCount < kWaitCalls) {
    ++PlatformState.textBufferWaitCount;
    return;
  }
  const int width = screen->w;
  const int height = screen->h;
  int cell = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto code =
        static_cast<unsigned char>(*p);  // mend: signed chars indexed before the atlas
    if (code == '\n') {
      cell = NextRow(cell);
      continue;
    }
    const int x = cell % kColumns * kCell;
    const int y = cell / kColumns * kCell;
    ++cell;
    // mend: cells past the buffer were written anyway; only whole glyphs inside are drawn
    if (x + kCell > width || y + kCell > height) {
      continue;
    }
    const uint8_t* glyph =
        PlatformState.font16Pixels + (code / 16) * kCell * 256 + (code % 16) * kCell;
    for (int row = 0; row < kCell; ++row) {
      std::memcpy(buffer + static_cast<size_t>(y + row) * width + x, glyph + row * 256, kCell);
    }
  }
}

void SaveDebugTextCursor() { gSavedCursor = PlatformState.debugTextCursor; }

void RestoreDebugTextCursor() { PlatformState.debugTextCursor = gSavedCursor; }
