// Window, label, push button and select button.
#include <cstring>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_widget_parts.h"
#include "editor/kit/kiss_widgets.h"

using kiss_parts::DefaultFont;
using kiss_parts::DefaultImage;
using kiss_parts::Inside;
using kiss_parts::NoteExposed;
using kiss_parts::SetDraw;
using kiss_parts::Shows;
using kiss_parts::TakesEvent;

// A new window starts hidden, white and decorated, and takes focus, unlike labels, buttons and
// select buttons, which start without it; `wdw` is the window it lies in.
int KissWindowNew(KissWindow* window, KissWindow* wdw, int x, int y, int w, int h) {
  if (window == nullptr) {
    return -1;
  }
  window->wdw = wdw;
  window->rect = SDL_Rect{x, y, w, h};
  window->bg = kKissWhite;
  window->decorate = 1;
  window->visible = 0;
  window->focus = 1;
  return 0;
}

int KissWindowEvent(KissWindow* window, const SDL_Event* event, int* draw) {
  if (window == nullptr || !TakesEvent(event, draw, window->focus, window->wdw)) {
    return 0;
  }
  // Only a mouse press inside the rectangle reports 1, so callers know the click was the window's;
  // releases and motion always give 0.
  if (event->type == SDL_MOUSEBUTTONDOWN &&
      Inside(window->rect, event->button.x, event->button.y)) {
    return 1;
  }
  return 0;
}

int KissWindowDraw(KissWindow* window, SDL_Renderer* renderer) {
  if (window == nullptr || !Shows(&window->visible, window->wdw)) {
    return 0;
  }
  KissFillRect(renderer, &window->rect, window->bg);
  // KissDecorate draws no outline for a window narrower or lower than 10 pixels, so such a window
  // shows only its fill.
  if (window->decorate) {
    KissDecorate(renderer, &window->rect, kKissBlue);
  }
  return 1;
}

int KissLabelNew(KissLabel* label, KissWindow* wdw, const char* text, int x, int y) {
  if (label == nullptr || text == nullptr) {
    return -1;
  }
  DefaultFont(&label->font, KissTextFont);
  label->wdw = wdw;
  // A label has no size of its own: only its position is used when drawing.
  label->rect = SDL_Rect{x, y, 0, 0};
  label->textcolor = kKissBlack;
  KissStringCopy(label->text, sizeof label->text, text, nullptr);
  label->visible = 0;
  return 0;
}

int KissLabelEvent(KissLabel* label, const SDL_Event* event, int* draw) {
  if (label != nullptr) {
    NoteExposed(event, draw);
  }
  return 0;
}

int KissLabelDraw(KissLabel* label, SDL_Renderer* renderer) {
  if (label == nullptr || !Shows(&label->visible, label->wdw)) {
    return 0;
  }
  // The line buffer is as large as the label's text buffer, so any one line of the text fits with
  // its terminator.
  char line[kKissLabelBytes];
  const char* start = label->text;
  // Each '\n' starts a new row one line height lower: "A\nB" draws A at y and B at y + lineheight.
  // An empty line draws nothing but still takes its row.
  for (int row = 0;; ++row) {
    const char* end = std::strchr(start, '\n');
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start);
    std::memcpy(line, start, length);
    line[length] = '\0';
    KissRenderText(renderer, line, label->rect.x, label->rect.y + row * label->font.lineheight,
                   &label->font, label->textcolor);
    if (end == nullptr) {
      break;
    }
    start = end + 1;
  }
  return 1;
}

int KissButtonNew(KissButton* button, KissWindow* wdw, const char* text, int x, int y,
                  const KissImage* image) {
  if (button == nullptr || text == nullptr) {
    return -1;
  }
  // A given image counts only once loaded; it then stands for both the normal and the pressed
  // look, and the prelight look is set by DefaultImage in either case.
  const bool given = image != nullptr && image->magic == kKissLoaded;
  button->normalimg = given ? *image : KissNormal;
  button->activeimg = given ? *image : KissActive;
  DefaultImage(&button->prelightimg, KissPrelight);
  DefaultFont(&button->font, KissButtonFont);
  button->wdw = wdw;
  // The button's size is that of its normal image, so a given image sets the clickable area.
  button->rect = SDL_Rect{x, y, button->normalimg.w, button->normalimg.h};
  button->textcolor = kKissBlack;
  KissStringCopy(button->text, sizeof button->text, text, nullptr);
  // The text is centred in the image: a 100-pixel-wide image and a 40-pixel text put it at x + 30.
  button->textx = x + button->rect.w / 2 - KissTextWidth(&button->font, button->text, nullptr) / 2;
  button->texty = y + button->rect.h / 2 - button->font.fontheight / 2;
  button->active = 0;
  button->prelight = 0;
  button->visible = 0;
  button->focus = 0;
  return 0;
}

int KissButtonEvent(KissButton* button, const SDL_Event* event, int* draw) {
  if (button == nullptr || !TakesEvent(event, draw, button->focus, button->wdw)) {
    return 0;
  }
  switch (event->type) {
    case SDL_MOUSEBUTTONDOWN:
      if (Inside(button->rect, event->button.x, event->button.y)) {
        button->active = 1;
        SetDraw(draw);
      }
      return 0;
    case SDL_MOUSEBUTTONUP:
      // A release counts only after a press inside the button, so a press that began elsewhere and
      // ends here reports nothing.
      if (Inside(button->rect, event->button.x, event->button.y) && button->active) {
        button->active = 0;
        SetDraw(draw);
        return 1;
      }
      return 0;
    case SDL_MOUSEMOTION:
      if (Inside(button->rect, event->motion.x, event->motion.y)) {
        // The prelight changes, and asks for a redraw, only when the pointer crosses the edge, not
        // on every motion inside.
        if (!button->prelight) {
          button->prelight = 1;
          SetDraw(draw);
        }
        return 0;
      }
      if (button->prelight) {
        button->prelight = 0;
        SetDraw(draw);
      }
      if (button->active) {
        button->active = 0;
        SetDraw(draw);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

int KissButtonDraw(KissButton* button, SDL_Renderer* renderer) {
  if (button == nullptr || !Shows(&button->visible, button->wdw)) {
    return 0;
  }
  const KissImage* image = button->active     ? &button->activeimg
                           : button->prelight ? &button->prelightimg
                                              : &button->normalimg;
  KissRenderImage(renderer, image, button->rect.x, button->rect.y);
  KissRenderText(renderer, button->text, button->textx, button->texty, &button->font,
                 button->textcolor);
  return 1;
}

int KissSelectNew(KissSelectButton* select, KissWindow* wdw, int x, int y) {
  if (select == nullptr) {
    return -1;
  }
  DefaultImage(&select->selectedimg, KissSelected);
  DefaultImage(&select->unselectedimg, KissUnselected);
  select->wdw = wdw;
  // The clickable area is the size of the selected image.
  select->rect = SDL_Rect{x, y, select->selectedimg.w, select->selectedimg.h};
  select->selected = 0;
  select->visible = 0;
  select->focus = 0;
  return 0;
}

int KissSelectEvent(KissSelectButton* select, const SDL_Event* event, int* draw) {
  if (select == nullptr || !TakesEvent(event, draw, select->focus, select->wdw)) {
    return 0;
  }
  if (event->type == SDL_MOUSEBUTTONDOWN &&
      Inside(select->rect, event->button.x, event->button.y)) {
    // The state flips on the press itself, with no release needed: each press inside toggles and
    // reports 1.
    select->selected ^= 1;
    SetDraw(draw);
    return 1;
  }
  return 0;
}

int KissSelectDraw(KissSelectButton* select, SDL_Renderer* renderer) {
  if (select == nullptr || !Shows(&select->visible, select->wdw)) {
    return 0;
  }
  KissRenderImage(renderer, select->selected ? &select->selectedimg : &select->unselectedimg,
                  select->rect.x, select->rect.y);
  return 1;
}
