// Draws the two debug-font images the platform layer loads, font/16x16-font.bmp and
// font/8x8-font.bmp: 16 x 16 cells in a 24-bit bitmap, cell c holding character c, white
// (255) on black (0), from a monospaced TrueType font. The 8 x 8 font is the 16 x 16 one
// halved (a pixel is set when any of its four was), since outlines do not survive 8 pixels.
//
// velkor-debug-fonts <ttf file> <output folder>
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <string>

namespace {

// The largest point size whose line fits the cell.
TTF_Font* OpenFitting(const char* ttf, int cell) {
  // Point sizes are tried from `cell` down to 5, and the first whose line height fits the cell is
  // returned still open; larger ones are closed. A failed open returns null at once, and a cell of
  // 4 or less tries nothing and returns null.
  for (int size = cell; size > 4; --size) {
    TTF_Font* font = TTF_OpenFont(ttf, size);
    if (font == nullptr) {
      return nullptr;
    }
    if (TTF_FontHeight(font) <= cell) {
      return font;
    }
    TTF_CloseFont(font);
  }
  return nullptr;
}

bool Save(SDL_Surface* image, const std::string& path) {
  const bool saved = SDL_SaveBMP(image, path.c_str()) == 0;
  if (!saved) {
    std::fprintf(stderr, "velkor-debug-fonts: %s: %s\n", path.c_str(), SDL_GetError());
  }
  return saved;
}

SDL_Surface* Halve(SDL_Surface* big) {
  SDL_Surface* small =
      SDL_CreateRGBSurfaceWithFormat(0, big->w / 2, big->h / 2, 24, SDL_PIXELFORMAT_BGR24);
  const auto* from = static_cast<const uint8_t*>(big->pixels);
  auto* to = static_cast<uint8_t*>(small->pixels);
  for (int y = 0; y < small->h; ++y) {
    for (int x = 0; x < small->w; ++x) {
      uint8_t any = 0;
      // Each small pixel ORs the first byte of its 2 x 2 block, d / 2 picking the row and d % 2
      // the column. DrawFont writes only 0 or 255, so one set pixel of four gives 255.
      for (int d = 0; d < 4; ++d) {
        any |= from[static_cast<size_t>(y * 2 + d / 2) * big->pitch +
                    static_cast<size_t>(x * 2 + d % 2) * 3];
      }
      uint8_t* p = to + static_cast<size_t>(y) * small->pitch + static_cast<size_t>(x) * 3;
      p[0] = p[1] = p[2] = any;
    }
  }
  return small;
}

SDL_Surface* DrawFont(const char* ttf, int cell) {
  TTF_Font* font = OpenFitting(ttf, cell);
  if (font == nullptr) {
    std::fprintf(stderr, "velkor-debug-fonts: %s at %d pixels: %s\n", ttf, cell, TTF_GetError());
    return nullptr;
  }
  SDL_Surface* image =
      SDL_CreateRGBSurfaceWithFormat(0, cell * 16, cell * 16, 24, SDL_PIXELFORMAT_BGR24);
  SDL_FillRect(image, nullptr, 0);
  auto* pixels = static_cast<uint8_t*>(image->pixels);
  // Only codes 33 to 126 are drawn; the control codes, the space and codes from 127 up stay black
  // cells.
  for (int code = 33; code < 127; ++code) {
    SDL_Surface* glyph =
        TTF_RenderGlyph_Blended(font, static_cast<uint16_t>(code), SDL_Color{255, 255, 255, 255});
    if (glyph == nullptr) {
      continue;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(glyph);
    // Code c sits at column c % 16 and row c / 16, centred in its cell: code 65 in 16-pixel cells
    // is column 1, row 4, so left = 16 + (16 - width) / 2.
    const int left = code % 16 * cell + (cell - argb->w) / 2;
    const int top = code / 16 * cell + (cell - argb->h) / 2;
    for (int y = 0; y < argb->h; ++y) {
      for (int x = 0; x < argb->w; ++x) {
        const int px = left + x;
        const int py = top + y;
        // The pitch is in bytes, so dividing by 4 gives the row length in 32-bit ARGB pixels.
        const uint32_t value = static_cast<const uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x];
        // Pixels falling outside the glyph's own cell are dropped, so a glyph wider than the cell
        // cannot spill into its neighbours.
        const bool inside = px >= code % 16 * cell && px < (code % 16 + 1) * cell &&
                            py >= code / 16 * cell && py < (code / 16 + 1) * cell;
        // Alpha at or above 128 becomes full white and anything lower stays black, so the image
        // holds only 0 and 255.
        if (inside && (value >> 24) >= 128) {
          uint8_t* p =
              pixels + static_cast<size_t>(py) * image->pitch + static_cast<size_t>(px) * 3;
          p[0] = p[1] = p[2] = 255;
        }
      }
    }
    SDL_FreeSurface(argb);
  }
  TTF_CloseFont(font);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velkor-debug-fonts <ttf file> <output folder>\n");
    return 2;
  }
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "velkor-debug-fonts: %s\n", TTF_GetError());
    return 1;
  }
  const std::string folder = argv[2];
  SDL_Surface* big = DrawFont(argv[1], 16);
  // The 8 x 8 image is drawn only once the 16 x 16 one was both drawn and saved, and `made` then
  // reports the second save.
  bool made = big != nullptr && Save(big, folder + "/16x16-font.bmp");
  if (made) {
    SDL_Surface* small = Halve(big);
    made = Save(small, folder + "/8x8-font.bmp");
    SDL_FreeSurface(small);
  }
  SDL_FreeSurface(big);
  TTF_Quit();
  // The exit code is 0 when both files were written, 1 on any failure, and 2 for a wrong argument
  // count.
  return made ? 0 : 1;
}
