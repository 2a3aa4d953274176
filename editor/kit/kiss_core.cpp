// The kit's start and end, its resources and its drawing primitives.
#include <SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_hooks.h"
#include "editor/kit/kiss_text_cache.h"
#include "editor/kit/kiss_widget_parts.h"
#include "engine/shell/core/process_exit.h"

SDL_Renderer* KissRenderer = nullptr;
int KissScreenWidth = 0;
int KissScreenHeight = 0;
int KissEdge = 0;
KissFont KissTextFont;
KissFont KissButtonFont;
KissTextCache* KissKeptTexts = nullptr;
KissImage KissNormal, KissPrelight, KissActive, KissBar, KissVslider, KissHslider, KissUp, KissDown,
    KissLeft, KissLeftSel, KissRight, KissRightSel, KissCombo, KissSelected, KissUnselected;

namespace {

constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 800;
constexpr int kTextPoints = 15;
constexpr int kButtonPoints = 20;

struct ImageFile {
  KissImage* image;
  const char* name;
};

const ImageFile kImageFiles[] = {
    {&KissNormal, "kiss/kiss_normal.png"},
    {&KissPrelight, "kiss/kiss_prelight.png"},
    {&KissActive, "kiss/kiss_active.png"},
    {&KissBar, "kiss/kiss_bar.png"},
    {&KissVslider, "kiss/kiss_vslider.png"},
    {&KissHslider, "kiss/kiss_hslider.png"},
    {&KissUp, "kiss/kiss_up.png"},
    {&KissDown, "kiss/kiss_down.png"},
    {&KissLeft, "kiss/kiss_left.png"},
    {&KissLeftSel, "kiss/kiss_left_sel.png"},
    {&KissRight, "kiss/kiss_right.png"},
    {&KissRightSel, "kiss/kiss_right_sel.png"},
    {&KissCombo, "kiss/kiss_combo.png"},
    {&KissSelected, "kiss/kiss_selected.png"},
    {&KissUnselected, "kiss/kiss_unselected.png"},
};
constexpr const char* kFontFile = "kiss/kiss_font.ttf";

void ForgetKitGlobals() {
  KissRenderer = nullptr;
  KissScreenWidth = 0;
  KissScreenHeight = 0;
  KissEdge = 0;
  KissTextFont = KissFont{};
  KissButtonFont = KissFont{};
  for (const ImageFile& file : kImageFiles) {
    *file.image = KissImage{};
  }
  KissKeptTexts = nullptr;
}

using kiss_parts::DrawingFailed;

std::string ResourcePath(const char* name) { return KissResourceFolder() + "/" + name; }

// The fonts and images onto `renderer`, recorded in `a`. Every file is tried, so one start
// names all that are missing, one line each.
int LoadResources(SDL_Renderer* renderer, KissArray* a, std::size_t keptTexts) {
  KissRenderer = renderer;
  KissScreenWidth = kWindowWidth;
  KissScreenHeight = kWindowHeight;
  // Without kept texts every draw renders its texts.
  KissKeptTexts = keptTexts > 0 ? new KissTextCache(renderer, keptTexts) : nullptr;
  int missing = 0;
  const std::string font = ResourcePath(kFontFile);
  // Both fonts come from one file: a missing file is named once.
  if (KissLoadFont(&KissTextFont, font.c_str(), a, kTextPoints) != 0 ||
      KissLoadFont(&KissButtonFont, font.c_str(), a, kButtonPoints) != 0) {
    ++missing;
  }
  for (const ImageFile& file : kImageFiles) {
    missing += KissLoadImage(file.image, ResourcePath(file.name).c_str(), a, renderer) != 0;
  }
  return missing == 0 ? 0 : -1;
}

}  // namespace

// mend: every failed primitive ends the process with one line naming what failed and status
// 1; ending with 0, or without a word, would report a broken screen as a clean exit.
void kiss_parts::DrawingFailed(const char* what) {
  std::fprintf(stderr, "%s failed: %s\n", what, SDL_GetError());
  std::fflush(stderr);
  ExitProcess(1);
}

int KissStartOnRenderer(SDL_Renderer* renderer, KissArray* a, std::size_t keptTexts) {
  if (a == nullptr || KissArrayNew(a) != 0) {
    return -1;
  }
  ForgetKitGlobals();
  IMG_Init(IMG_INIT_PNG);
  TTF_Init();
  return LoadResources(renderer, a, keptTexts);
}

SDL_Renderer* KissInit(const char* title, KissArray* a) {
  if (a == nullptr) {
    return nullptr;
  }
  *a = KissArray{};
  ForgetKitGlobals();
  if (SDL_Init(SDL_INIT_EVERYTHING) != 0) {
    std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    SDL_Quit();
    return nullptr;
  }
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(0, &display) != 0 || display.w < kWindowWidth ||
      display.h < kWindowHeight) {
    std::fprintf(stderr, "Display 0 is %dx%d, smaller than the editor's %dx%d\n", display.w,
                 display.h, kWindowWidth, kWindowHeight);
    SDL_Quit();
    return nullptr;
  }
  IMG_Init(IMG_INIT_PNG);
  TTF_Init();
  if (KissArrayNew(a) != 0) {
    KissClean(a);
    return nullptr;
  }
  SDL_Window* window = SDL_CreateWindow(
      title != nullptr ? title : "", display.w / 2 - kWindowWidth / 2,
      display.h / 2 - kWindowHeight / 2, kWindowWidth, kWindowHeight, SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
    KissClean(a);
    return nullptr;
  }
  KissArrayAppend(a, kKissWindowItem, window);
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) {
    // A virtual display (Xvfb, SDL's dummy driver) offers only the software renderer.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer == nullptr) {
    std::fprintf(stderr, "SDL_CreateRenderer failed: %s\n", SDL_GetError());
    KissClean(a);
    return nullptr;
  }
  KissArrayAppend(a, kKissRendererItem, renderer);
  if (LoadResources(renderer, a, kKissKeptTexts) != 0) {
    KissClean(a);
    return nullptr;
  }
  return renderer;
}

void KissClean(KissArray* a) {
  // The kept texts go first: their textures belong to the renderer among the items.
  delete KissKeptTexts;
  KissKeptTexts = nullptr;
  if (a != nullptr) {
    for (int i = a->length - 1; i >= 0; --i) {
      void* item = a->data[i];
      switch (a->id[i]) {
        case kKissFontItem:
          TTF_CloseFont(static_cast<TTF_Font*>(item));
          break;
        case kKissTextureItem:
          SDL_DestroyTexture(static_cast<SDL_Texture*>(item));
          break;
        case kKissRendererItem:
          SDL_DestroyRenderer(static_cast<SDL_Renderer*>(item));
          break;
        case kKissWindowItem:
          SDL_DestroyWindow(static_cast<SDL_Window*>(item));
          break;
        case kKissArrayItem:
          KissArrayFree(static_cast<KissArray*>(item));
          break;
        default:
          std::free(item);
          break;
      }
      a->data[i] = nullptr;
    }
    // Every item is released: the array keeps only its storage to free.
    a->length = 0;
    a->ref = 1;
    KissArrayFree(a);
  }
  ForgetKitGlobals();
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
}

int KissLoadImage(KissImage* image, const char* fname, KissArray* a, SDL_Renderer* renderer) {
  if (image == nullptr || fname == nullptr) {
    return -1;
  }
  // mend: the path is used whole; cut to 199 bytes, a program folder deeper than that made
  // every resource fail to load.
  SDL_Texture* texture = IMG_LoadTexture(renderer, fname);
  if (texture == nullptr) {
    std::fprintf(stderr, "Cannot load image %s\n", fname);
    return -1;
  }
  *image = KissImage{};
  image->image = texture;
  SDL_QueryTexture(texture, nullptr, nullptr, &image->w, &image->h);
  image->magic = kKissLoaded;
  if (a != nullptr) {
    KissArrayAppend(a, kKissTextureItem, texture);
  }
  return 0;
}

int KissLoadFont(KissFont* font, const char* fname, KissArray* a, int size) {
  if (font == nullptr || fname == nullptr) {
    return -1;
  }
  TTF_Font* opened = TTF_OpenFont(fname, size);
  if (opened == nullptr) {
    std::fprintf(stderr, "Cannot load font %s\n", fname);
    return -1;
  }
  *font = KissFont{};
  font->font = opened;
  font->fontheight = TTF_FontHeight(opened);
  font->lineheight = font->fontheight;
  font->ascent = TTF_FontAscent(opened);
  TTF_GlyphMetrics(opened, 'W', nullptr, nullptr, nullptr, nullptr, &font->advance);
  font->magic = kKissLoaded;
  if (a != nullptr) {
    KissArrayAppend(a, kKissFontItem, opened);
  }
  return 0;
}

int KissRenderImage(SDL_Renderer* renderer, const KissImage* image, int x, int y) {
  if (renderer == nullptr || image == nullptr || image->image == nullptr) {
    return -1;
  }
  const SDL_Rect to{x, y, image->w, image->h};
  if (SDL_RenderCopy(renderer, image->image, nullptr, &to) != 0) {
    DrawingFailed("SDL_RenderCopy");
  }
  return 0;
}

int KissFillRect(SDL_Renderer* renderer, const SDL_Rect* rect, SDL_Color colour) {
  // The colour's pixel is made in the format renderers keep their textures in (ARGB8888): a
  // software renderer then stretches it by a plain copy instead of converting every pixel.
  SDL_Surface* pixel = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  if (pixel == nullptr) {
    DrawingFailed("CreateRGBSurface");
  }
  *static_cast<uint32_t*>(pixel->pixels) =
      SDL_MapRGBA(pixel->format, colour.r, colour.g, colour.b, colour.a);
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pixel);
  SDL_FreeSurface(pixel);
  if (texture == nullptr) {
    DrawingFailed("CreateTextureFromSurface");
  }
  // An opaque colour gives the same pixels unblended, and unblended the stretch is a copy.
  if (colour.a == 255) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  }
  const int copied = SDL_RenderCopy(renderer, texture, nullptr, rect);
  SDL_DestroyTexture(texture);
  if (copied != 0) {
    DrawingFailed("SDL_RenderCopy");
  }
  return 0;
}

int KissDecorate(SDL_Renderer* renderer, const SDL_Rect* rect, SDL_Color colour) {
  if (rect == nullptr || rect->w < 10 || rect->h < 10) {
    return 0;
  }
  if (SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a) != 0) {
    DrawingFailed("SDL_SetRenderDrawColor");
  }
  for (int inset : {2, 3}) {
    const SDL_Rect outline{rect->x + inset, rect->y + inset, rect->w - 2 * inset,
                           rect->h - 2 * inset};
    if (SDL_RenderDrawRect(renderer, &outline) != 0) {
      DrawingFailed("SDL_RenderDrawRect");
    }
  }
  return 0;
}

int KissRenderText(SDL_Renderer* renderer, const char* text, int x, int y, const KissFont* font,
                   SDL_Color colour) {
  if (text == nullptr || text[0] == '\0') {
    return 0;
  }
  TTF_Font* ttf = font != nullptr ? font->font : nullptr;
  // Texts drawn on another renderer than the kit's are made for the one draw.
  const bool kept = KissKeptTexts != nullptr && KissKeptTexts->renderer() == renderer;
  const KissRenderedText rendered = kept ? KissKeptTexts->Get(text, ttf, colour)
                                         : KissRenderTextTexture(renderer, text, ttf, colour);
  const SDL_Rect to{x, y, rendered.w, rendered.h};
  const int copied = SDL_RenderCopy(renderer, rendered.texture, nullptr, &to);
  if (!kept) {
    SDL_DestroyTexture(rendered.texture);
  }
  if (copied != 0) {
    DrawingFailed("SDL_RenderCopy");
  }
  return 0;
}
