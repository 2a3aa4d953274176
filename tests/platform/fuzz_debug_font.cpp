// Fuzzes the debug-font reader: any bytes as either font image. A result is always the
// requested size and fills the atlas without reading or writing past it.
#include <SDL.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "engine/platform/window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) {
    return 0;
  }
  for (int side : {256, 128}) {
    std::vector<uint8_t> atlas(static_cast<size_t>(side) * side);
    SDL_Surface* image =
        DecodeFontImage(SDL_RWFromConstMem(data, static_cast<int>(size)), side, atlas.data());
    if (image != nullptr) {
      if (image->w != side || image->h != side || image->format->BytesPerPixel != 3) {
        std::abort();
      }
      SDL_FreeSurface(image);
    }
  }
  return 0;
}
