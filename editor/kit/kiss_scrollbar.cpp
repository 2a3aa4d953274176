// The vertical scrollbar: up arrow, slider and down arrow over 444 pixels, a fraction 0 ... 1
// moved by the arrows (repeating every 140 ms while held) or by dragging the slider.
#include <cmath>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_hooks.h"
#include "editor/kit/kiss_widget_parts.h"
#include "editor/kit/kiss_widgets.h"

using kiss_parts::DefaultImage;
using kiss_parts::HasFocus;
using kiss_parts::Inside;
using kiss_parts::NoteExposed;
using kiss_parts::SetDraw;
using kiss_parts::Shows;

namespace {

constexpr int kBarHeight = 444;
constexpr int kInnerHeight = 436;  // the bar less 4 pixels above and below the slider's way
constexpr uint32_t kRepeatMs = 140;
// Repeated 0.1 steps do not add up to exactly 1: ten of them give 0.9999999999999999. Snapping
// values within a millionth of an end lets the ends be reached exactly.
constexpr double kEndSlack = 0.000001;

// Clamps to 0 ... 1, a value within kEndSlack of an end counting as that end.
double Clamped(double fraction) {
  if (fraction < kEndSlack) {
    return 0;
  }
  if (fraction > 1 - kEndSlack) {
    return 1;
  }
  return fraction;
}

void PlaceSlider(KissScrollbar* bar) {
  // The slider's top is the bar's top, plus the up arrow, plus 4, plus the travel scaled by the
  // fraction. For example, maxpos 200 and fraction 0.5 put it 100 pixels down its way.
  bar->sliderrect.y =
      bar->rect.y + bar->up.h + 4 + static_cast<int>(std::lround(bar->maxpos * bar->fraction));
}

void TakeFocus(KissScrollbar* bar) {
  bar->focus = 1;
  if (bar->wdw != nullptr) {
    bar->wdw->focus = 0;
  }
}

}  // namespace

int KissScrollbarNew(KissScrollbar* bar, KissWindow* wdw, int x, int y) {
  if (bar == nullptr) {
    return -1;
  }
  DefaultImage(&bar->up, KissUp);
  DefaultImage(&bar->down, KissDown);
  DefaultImage(&bar->vslider, KissVslider);
  bar->wdw = wdw;
  bar->rect = SDL_Rect{x, y, bar->up.w, kBarHeight};
  bar->uprect = SDL_Rect{x, y, bar->up.w, bar->up.h};
  bar->downrect = SDL_Rect{x, y + kBarHeight - bar->down.h, bar->down.w, bar->down.h};
  bar->sliderrect = SDL_Rect{x, 0, bar->vslider.w, bar->vslider.h};
  // maxpos is the travel left for the slider once both arrows and the slider are taken from the
  // 436 inner pixels. A negative value makes New return -1, and Event and Draw then do nothing.
  bar->maxpos = kInnerHeight - (bar->up.h + bar->down.h + bar->vslider.h);
  bar->fraction = 0;
  bar->step = 0.1;
  bar->lasttick = 0;
  bar->upclicked = bar->downclicked = bar->sliderclicked = 0;
  bar->visible = 0;
  bar->focus = 0;
  if (bar->maxpos < 0) {
    return -1;
  }
  PlaceSlider(bar);
  return 0;
}

int KissScrollbarEvent(KissScrollbar* bar, const SDL_Event* event, int* draw) {
  if (bar == nullptr || bar->maxpos < 0) {
    return 0;
  }
  // Exposure is noted before the focus test, so it is seen even while another widget holds focus.
  NoteExposed(event, draw);
  if (!HasFocus(bar->focus, bar->wdw)) {
    return 0;
  }
  const uint32_t now = KissTicks();
  const bool leftHeld = (KissMouseButtons() & SDL_BUTTON_LMASK) != 0;
  // Repeat steps run on any call while the left button is held on an arrow, at most once per 140
  // ms. They read the time and buttons through the hooks, not through the event.
  if (leftHeld && (bar->upclicked || bar->downclicked) && now - bar->lasttick > kRepeatMs) {
    bar->fraction = Clamped(bar->fraction + (bar->upclicked ? -bar->step : bar->step));
    bar->lasttick = now;
    SetDraw(draw);
    // Reaching either end stops the repeat.
    if (bar->fraction == 0 || bar->fraction == 1) {
      bar->upclicked = bar->downclicked = 0;
    }
    PlaceSlider(bar);
    return 1;
  }
  // Letting go of the button anywhere stops the repeat, even if the release event never reaches
  // this bar.
  if (!leftHeld) {
    bar->upclicked = bar->downclicked = 0;
    bar->lasttick = 0;
  }
  int result = 0;
  if (event != nullptr && event->type == SDL_MOUSEBUTTONDOWN) {
    const int x = event->button.x;
    const int y = event->button.y;
    // An arrow press is ignored when the step is 0 or the fraction is already at that arrow's end.
    if (Inside(bar->uprect, x, y) && bar->step > 0 && bar->fraction > 0) {
      bar->upclicked = 1;
      TakeFocus(bar);
      // The first step comes at once, then one per repeat interval.
      bar->lasttick = now - kRepeatMs - 1;
    } else if (Inside(bar->downrect, x, y) && bar->step > 0 && bar->fraction < 1) {
      bar->downclicked = 1;
      TakeFocus(bar);
      bar->lasttick = now - kRepeatMs - 1;
    } else if (Inside(bar->sliderrect, x, y)) {
      bar->sliderclicked = 1;
      TakeFocus(bar);
    }
  } else if (event != nullptr && event->type == SDL_MOUSEBUTTONUP) {
    // Any button release ends every click and returns focus to the window.
    bar->upclicked = bar->downclicked = bar->sliderclicked = 0;
    bar->focus = 0;
    if (bar->wdw != nullptr) {
      bar->wdw->focus = 1;
    }
  } else if (event != nullptr && event->type == SDL_MOUSEMOTION &&
             (event->motion.state & SDL_BUTTON_LMASK) != 0 && bar->sliderclicked) {
    // A travel of 0 leaves the slider no way to go.
    if (bar->maxpos > 0) {
      // Dragging the slider's full travel covers the whole range. For example, with maxpos 200, a
      // move of yrel 10 adds 0.05.
      bar->fraction = Clamped(bar->fraction + static_cast<double>(event->motion.yrel) /
                                                  static_cast<double>(bar->maxpos));
    }
    SetDraw(draw);
    result = 1;
  }
  // The slider is placed again after every event this bar handles.
  PlaceSlider(bar);
  return result;
}

int KissScrollbarDraw(KissScrollbar* bar, SDL_Renderer* renderer) {
  if (bar == nullptr || bar->maxpos < 0 || !Shows(&bar->visible, bar->wdw)) {
    return 0;
  }
  KissRenderImage(renderer, &bar->up, bar->uprect.x, bar->uprect.y);
  KissRenderImage(renderer, &bar->vslider, bar->sliderrect.x, bar->sliderrect.y);
  KissRenderImage(renderer, &bar->down, bar->downrect.x, bar->downrect.y);
  return 1;
}
