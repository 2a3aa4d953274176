/*
 * Sets up the widget kit on a software renderer that draws into an in-memory ARGB8888 surface,
 * with its resources written to a temporary folder and its hooks reading the canvas's public now
 * and buttons fields at each call. KissPicture draws the expected image on a surface of the same
 * format, using plain rectangle fills and SDL_ttf text. Both sides become KissPixels through one
 * reader that drops alpha, so KissPictureDifference compares like with like. The event builders
 * return zero-initialised SDL events with only the fields of their type filled in.
 */
#include "tests/editor/kiss_canvas.h"

#include <cstring>

// The folder is written before the hooks name it, and the hooks exist before the kit starts. The
// lambdas capture this and read now and buttons when called, so a test can change them between
// events; copying is deleted so that no copy is left with lambdas pointing at another canvas.
// started_ stays false if the renderer could not be made, and the start is then never tried.
KissCanvas::KissCanvas(int w, int h, std::vector<KissFolderImage> images, std::size_t keptTexts)
    : images_(std::move(images)) {
  WriteKissFolder(dir_.str(), images_);
  hooks_ = std::make_unique<ScopedKissHooks>(
      KissHooks{[this] { return now; }, [this] { return buttons; }, dir_.str()});
  // This is the same 32-bit format as KissPicture, so the two pictures' masked pixels can be
  // compared directly.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  started_ = renderer_ != nullptr && KissStartOnRenderer(renderer_, &resources_, keptTexts) == 0;
}

// The hooks and the temporary folder are members, so they are released only after this body, once
// the kit's resources and the renderer are gone.
KissCanvas::~KissCanvas() {
  // The textures go before the renderer that made them.
  KissClean(&resources_);
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
  }
  SDL_FreeSurface(surface_);
}

void KissCanvas::Clear(SDL_Color colour) {
  // The draw colour stays set on the renderer for any later draw that does not set its own.
  SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
  SDL_RenderClear(renderer_);
}

namespace {

// Rows are read through the surface's pitch, because a row may be wider in bytes than w * 4. The
// mask drops the alpha byte, so 0xFF0000FF becomes 0x0000FF, and a 3 x 2 surface yields six values
// in row-major order.
KissPixels PixelsOf(SDL_Surface* surface) {
  KissPixels pixels{surface->w, surface->h, {}};
  pixels.rgb.reserve(static_cast<size_t>(surface->w) * surface->h);
  for (int y = 0; y < surface->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      pixels.rgb.push_back(row[x] & 0xFFFFFF);
    }
  }
  return pixels;
}

uint32_t Mapped(SDL_Surface* surface, SDL_Color c) {
  // For this format, opaque red {255, 0, 0, 255} maps to 0xFFFF0000.
  return SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a);
}

}  // namespace

KissPixels KissCanvas::Pixels() const {
  // The flush makes the renderer carry out its queued commands on the surface before it is read,
  // so the last draws are in the picture.
  SDL_RenderFlush(renderer_);
  return PixelsOf(surface_);
}

KissPicture::KissPicture(int w, int h, SDL_Color background)
    : surface_(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {
  // A null rectangle fills the whole surface.
  SDL_FillRect(surface_, nullptr, Mapped(surface_, background));
}

KissPicture::~KissPicture() { SDL_FreeSurface(surface_); }

KissPicture& KissPicture::Fill(SDL_Rect rect, SDL_Color colour) {
  SDL_FillRect(surface_, &rect, Mapped(surface_, colour));
  return *this;
}

// The four strips are the top row, the bottom row, the left column and the right column, all
// inside r. For {10, 10, 5, 5} these are y 10 and y 14 and x 10 and x 14, and the corners are
// painted twice in the same colour.
KissPicture& KissPicture::Outline(SDL_Rect r, SDL_Color colour) {
  Fill({r.x, r.y, r.w, 1}, colour);
  Fill({r.x, r.y + r.h - 1, r.w, 1}, colour);
  Fill({r.x, r.y, 1, r.h}, colour);
  Fill({r.x + r.w - 1, r.y, 1, r.h}, colour);
  return *this;
}

// The two outlines are adjacent rings. For {0, 0, 20, 20} they run at 2 and 3 pixels in from every
// edge, leaving pixels 0, 1 and 4 onward untouched.
KissPicture& KissPicture::DoubleFrame(SDL_Rect r, SDL_Color colour) {
  Outline({r.x + 2, r.y + 2, r.w - 4, r.h - 4}, colour);
  Outline({r.x + 3, r.y + 3, r.w - 6, r.h - 6}, colour);
  return *this;
}

KissPicture& KissPicture::Image(const KissFolderImage& image, int x, int y) {
  // The white ring is one pixel wide. A 10 x 10 image at (0, 0) keeps white at x and y 0 and 9,
  // with its colour from 1 to 8.
  Fill({x, y, image.w, image.h}, kKissWhite);
  Fill({x + 1, y + 1, image.w - 2, image.h - 2}, SDL_Color{image.r, image.g, image.b, 255});
  return *this;
}

KissPicture& KissPicture::Text(const std::string& text, int x, int y, const KissFont& font,
                               SDL_Color colour) {
  // An empty text draws nothing and makes no SDL_ttf call.
  if (text.empty()) {
    return *this;
  }
  SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font.font, text.c_str(), colour);
  // Only x and y of the destination are used by the blit; the glyph surface's own size decides the
  // area drawn.
  SDL_Rect to{x, y, 0, 0};
  SDL_BlitSurface(glyphs, nullptr, surface_, &to);
  SDL_FreeSurface(glyphs);
  return *this;
}

KissPixels KissPicture::Pixels() const { return PixelsOf(surface_); }

std::string KissPictureDifference(const KissPixels& drawn, const KissPixels& expected) {
  // Pictures of different sizes are reported without comparing a pixel.
  if (drawn.w != expected.w || drawn.h != expected.h) {
    return "the pictures differ in size";
  }
  int count = 0;
  std::string first;
  for (int y = 0; y < drawn.h; ++y) {
    for (int x = 0; x < drawn.w; ++x) {
      // Every differing pixel is counted, but only the first in row order is described, because
      // count++ == 0 holds just once. The result reads like "3 pixels differ; first at (4, 0):
      // drawn 0000FF, expected FFFFFF".
      if (drawn.At(x, y) != expected.At(x, y) && count++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, " first at (%d, %d): drawn %06X, expected %06X", x, y,
                      drawn.At(x, y), expected.At(x, y));
        first = text;
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ;" + first;
}

SDL_Event KissPress(int x, int y, uint8_t button) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.state = SDL_PRESSED;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event KissRelease(int x, int y, uint8_t button) {
  // A release is the press with its type and state changed, so its position and button are the
  // same.
  SDL_Event e = KissPress(x, y, button);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  return e;
}

// state is the mask of held buttons, and yrel is the vertical move since the last motion.
SDL_Event KissMotion(int x, int y, uint32_t state, int yrel) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = state;
  e.motion.yrel = yrel;
  return e;
}

SDL_Event KissWheel(int amount, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = amount;
  // With the normal direction, a positive amount is not flipped.
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  return e;
}

SDL_Event KissTextInput(const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // At most size - 1 bytes are copied into the zeroed event, so the text always ends with a zero
  // byte; a longer text is cut at that size.
  std::strncpy(e.text.text, text.c_str(), sizeof e.text.text - 1);
  return e;
}

SDL_Event KissKey(SDL_Keycode key, uint16_t mod) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event KissExposed() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  // The window ID is left at zero.
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  return e;
}
