#pragma once
// What every widget of the kit does alike: the focus rule, the exposure redraw, hit tests and
// the visibility a draw takes from the window.
#include <SDL.h>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_widgets.h"

namespace kiss_parts {

// Ends the process with status 1 after "<what> failed: <SDL's error>" on standard error.
[[noreturn]] void DrawingFailed(const char* what);

// Sets *draw for a window exposure; true when the event is one.
inline bool NoteExposed(const SDL_Event* event, int* draw) {
  const bool exposed = event != nullptr && event->type == SDL_WINDOWEVENT &&
                       event->window.event == SDL_WINDOWEVENT_EXPOSED;
  if (exposed && draw != nullptr) {
    *draw = 1;
  }
  return exposed;
}

inline void SetDraw(int* draw) {
  if (draw != nullptr) {
    *draw = 1;
  }
}

// A widget takes events while it or its window has the focus.
inline bool HasFocus(int focus, const KissWindow* wdw) {
  return focus != 0 || (wdw != nullptr && wdw->focus != 0);
}

// The start of every event function: notes an exposure, then true when there is an event and
// the widget has the focus to take it.
inline bool TakesEvent(const SDL_Event* event, int* draw, int focus, const KissWindow* wdw) {
  NoteExposed(event, draw);
  return event != nullptr && HasFocus(focus, wdw);
}

inline bool Inside(const SDL_Rect& rect, int x, int y) {
  return x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
}

// A widget shows while its window does: each draw takes the window's visibility.
inline bool Shows(int* visible, const KissWindow* wdw) {
  if (wdw != nullptr) {
    *visible = wdw->visible;
  }
  return *visible != 0;
}

// A widget's copy of an image: the one a caller set before New, else the kit's.
inline void DefaultImage(KissImage* image, const KissImage& kit) {
  if (image->magic != kKissLoaded) {
    *image = kit;
  }
}

inline void DefaultFont(KissFont* font, const KissFont& kit) {
  if (font->magic != kKissLoaded) {
    *font = kit;
  }
}

// Motion and button events carry the mouse position; others none.
inline bool MousePosition(const SDL_Event* event, int* x, int* y) {
  switch (event->type) {
    case SDL_MOUSEMOTION:
      *x = event->motion.x;
      *y = event->motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      *x = event->button.x;
      *y = event->button.y;
      return true;
    case SDL_MOUSEWHEEL:
      *x = event->wheel.mouseX;
      *y = event->wheel.mouseY;
      return true;
    default:
      return false;
  }
}

}  // namespace kiss_parts
