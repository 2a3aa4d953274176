// The image view: a caller's map surface, zoomed by the wheel around the cell under the mouse
// and panned by dragging with the right button. A cell is 2 x zoom pixels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_widget_parts.h"
#include "editor/kit/kiss_widgets.h"

using kiss_parts::Inside;
using kiss_parts::SetDraw;
using kiss_parts::Shows;
using kiss_parts::TakesEvent;

namespace {

constexpr float kMaxZoom = 64;
constexpr int kLastCell = 255;

// The wheel's zoom factor: 2, 4, 8 up and their inverses down; 1 for other amounts.
float WheelFactor(int amount) {
  switch (amount) {
    case 1:
      return 2;
    case 2:
      return 4;
    case 3:
      return 8;
    case -1:
      return 0.5f;
    case -2:
      return 0.25f;
    case -3:
      return 0.125f;
    default:
      return 1;
  }
}

// The cell coordinate under a pixel of the view, `from` pixels in from its edge.
double CellAt(int offset, int from, float zoom) {
  return offset + static_cast<double>(from) / (2.0 * zoom);
}

int LimitedCell(double cell) {
  if (cell < 0) {
    return 0;
  }
  if (cell > kLastCell) {
    return kLastCell;
  }
  return static_cast<int>(cell);
}

// The surface's pixels, row by row with its pitch.
std::span<const uint8_t> SurfacePixels(const SDL_Surface& surface) {
  return {static_cast<const uint8_t*>(surface.pixels),
          static_cast<std::size_t>(surface.pitch) * static_cast<std::size_t>(surface.h)};
}

// Whether the view's texture was made on `renderer` from the pixels its surface holds now.
bool TextureShowsSurface(const KissImageView& view, SDL_Renderer* renderer) {
  if (view.texture == nullptr || view.textureRenderer != renderer) {
    return false;
  }
  const std::span<const uint8_t> pixels = SurfacePixels(*view.surface);
  return std::equal(pixels.begin(), pixels.end(), view.texturePixels.begin(),
                    view.texturePixels.end());
}

void RemakeTexture(KissImageView* view, SDL_Renderer* renderer) {
  if (view->texture != nullptr) {
    SDL_DestroyTexture(view->texture);
  }
  view->texture = SDL_CreateTextureFromSurface(renderer, view->surface);
  if (view->texture == nullptr) {
    kiss_parts::DrawingFailed("CreateTextureFromSurface");
  }
  const std::span<const uint8_t> pixels = SurfacePixels(*view->surface);
  view->textureRenderer = renderer;
  view->texturePixels.assign(pixels.begin(), pixels.end());
}

}  // namespace

int KissImageViewNew(KissImageView* view, KissWindow* wdw, SDL_Surface* surface, int x, int y,
                     float* zoom, int* offsetx, int* offsety) {
  if (view == nullptr || surface == nullptr || zoom == nullptr || offsetx == nullptr ||
      offsety == nullptr) {
    return -1;
  }
  view->wdw = wdw;
  view->surface = surface;
  view->texture = nullptr;
  view->rect = SDL_Rect{x, y, surface->w, surface->h};
  view->zoom = zoom;
  view->offsetx = offsetx;
  view->offsety = offsety;
  view->state = kKissViewIdle;
  view->pressed = 0;
  view->visible = 0;
  view->focus = 0;
  return 0;
}

int KissImageViewEvent(KissImageView* view, const SDL_Event* event, int* draw, int* cellx,
                       int* celly) {
  if (view == nullptr || !TakesEvent(event, draw, view->focus, view->wdw)) {
    return 0;
  }
  const SDL_Rect& r = view->rect;
  switch (event->type) {
    case SDL_MOUSEWHEEL: {
      const int mx = event->wheel.mouseX;
      const int my = event->wheel.mouseY;
      if (!Inside(r, mx, my)) {
        return 0;
      }
      const float before = *view->zoom;
      float zoom = before * WheelFactor(event->wheel.y);
      if (zoom > kMaxZoom) {
        zoom = kMaxZoom;
      }
      if (zoom < 1) {
        *view->zoom = 1;
        *view->offsetx = 0;
        *view->offsety = 0;
      } else {
        // The cell under the mouse stays under it.
        const double cx = CellAt(*view->offsetx, mx - r.x, before);
        const double cy = CellAt(*view->offsety, my - r.y, before);
        *view->zoom = zoom;
        *view->offsetx = LimitedCell(cx - (mx - r.x) / (2.0 * zoom));
        *view->offsety = LimitedCell(cy - (my - r.y) / (2.0 * zoom));
      }
      SetDraw(draw);
      return kKissViewZoomed;
    }
    case SDL_MOUSEBUTTONDOWN: {
      const int mx = event->button.x;
      const int my = event->button.y;
      if (!Inside(r, mx, my)) {
        return 0;
      }
      if (event->button.button == SDL_BUTTON_RIGHT) {
        view->state = kKissViewPanning;
        view->pressed = 1;
        view->pressx = mx;
        view->pressy = my;
        view->pressoffsetx = *view->offsetx;
        view->pressoffsety = *view->offsety;
        return kKissViewPanStart;
      }
      if (event->button.button == SDL_BUTTON_LEFT) {
        view->pressed = 1;
        if (cellx != nullptr) {
          *cellx = static_cast<int>(CellAt(*view->offsetx, mx - r.x, *view->zoom));
        }
        if (celly != nullptr) {
          *celly = static_cast<int>(CellAt(*view->offsety, my - r.y, *view->zoom));
        }
        return kKissViewCellPressed;
      }
      return 0;
    }
    case SDL_MOUSEBUTTONUP:
      if (!view->pressed || !Inside(r, event->button.x, event->button.y)) {
        return 0;
      }
      view->pressed = 0;
      if (event->button.button == SDL_BUTTON_RIGHT && view->state == kKissViewPanning) {
        view->state = kKissViewIdle;
      }
      return 1;
    case SDL_MOUSEMOTION: {
      const int mx = event->motion.x;
      const int my = event->motion.y;
      if (!Inside(r, mx, my)) {
        const bool was = view->pressed != 0;
        if (view->state == kKissViewPanning) {
          view->state = kKissViewIdle;
        }
        view->pressed = 0;
        return was ? 1 : 0;
      }
      if (view->state == kKissViewPanning) {
        const double zoom2 = 2.0 * *view->zoom;
        *view->offsetx = static_cast<int>(view->pressoffsetx - (mx - view->pressx) / zoom2);
        *view->offsety = static_cast<int>(view->pressoffsety - (my - view->pressy) / zoom2);
        SetDraw(draw);
        return kKissViewPanned;
      }
      return 1;
    }
    default:
      return 0;
  }
}

int KissImageViewDraw(KissImageView* view, SDL_Renderer* renderer) {
  if (view == nullptr || !Shows(&view->visible, view->wdw)) {
    return 0;
  }
  // A redraw for a moved pointer or a changed field leaves the map as it was: the texture
  // made from it, a megabyte sent to the renderer, was a fifth of the editor's redraw.
  if (!TextureShowsSurface(*view, renderer)) {
    RemakeTexture(view, renderer);
  }
  if (SDL_RenderCopy(renderer, view->texture, nullptr, &view->rect) != 0) {
    kiss_parts::DrawingFailed("SDL_RenderCopy");
  }
  return 1;
}
